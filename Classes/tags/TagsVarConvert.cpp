#include "babel/babel.h"
#include "base/Base64Url.h"
#include "script/CTaliven.h"
#include "tags/TagAttributes.h"
#include "tags/VarFunctions.h"

#include <cstdint>
#include <string_view>

namespace taliven::tags {

namespace {

const char* const kNoCodes =
    "%s(%d): [var system=\"convert_encoding\"] 変換元文字コード(from)または変換先文字コード(to)の指定がありません。";
const char* const kUnknownFrom =
    "%s(%d): [var system=\"convert_encoding\"] 変換元文字コード(from)に未知の文字コードが指定されています。";
const char* const kUnknownTo =
    "%s(%d): [var system=\"convert_encoding\"] 変換先文字コード(to)に未知の文字コードが指定されています。";
// Says why the signature is empty without showing the key or the message.
const char* const kShortKey =
    "%s(%d): [var system=\"hmac_sha1_base64\"] keyが20バイト未満のため、結果は空の文字列になります。";

constexpr size_t kMinimumKeyLength = 20;

using Converter = std::string (*)(std::string_view);

// The codes by word, in the order of the table's rows and columns.
constexpr const char* kCodeWords[] = {"sjis", "euc", "jis", "utf8"};
constexpr int kCodeCount = 4;
// [from][to]; a code to itself has no converter.
constexpr Converter kConverters[kCodeCount][kCodeCount] = {
    {nullptr, babel::sjis_to_euc, babel::sjis_to_jis, babel::sjis_to_utf8},
    {babel::euc_to_sjis, nullptr, babel::euc_to_jis, babel::euc_to_utf8},
    {babel::jis_to_sjis, babel::jis_to_euc, nullptr, babel::jis_to_utf8},
    {babel::utf8_to_sjis, babel::utf8_to_euc, babel::utf8_to_jis, nullptr},
};

// The code's row in the table, or -1 for a word that names none (compared exactly).
int CodeIndex(const std::string& word)
{
    for (int i = 0; i < kCodeCount; ++i) {
        if (word == kCodeWords[i]) {
            return i;
        }
    }
    return -1;
}

int DigitValue(char c, bool hexadecimal)
{
    const int value = HexDigitValue(static_cast<unsigned char>(c));
    return hexadecimal || value < 10 ? value : -1;
}

constexpr uint32_t kLastCodePoint = 0x10FFFF;

// Every "&#" + decimal digits, or "&#x" / "&#X" + hexadecimal digits, with the ";" after them when
// there is one, becomes the UTF-8 bytes of that code point. A reference without digits, or one that
// names no character (0, a surrogate, beyond U+10FFFF), stays as text, so no 0 byte is made and no
// byte after the digits is lost. Neither '&' nor '#' is a Shift_JIS trail byte, so a match never
// starts inside a double-byte character.
std::string DecodeCharacterReferences(const std::string& source)
{
    std::string out;
    out.reserve(source.size());
    const size_t size = source.size();
    size_t i = 0;
    while (i < size) {
        if (source[i] != '&' || i + 1 >= size || source[i + 1] != '#') {
            out += source[i++];
            continue;
        }
        size_t end = i + 2;
        const bool hexadecimal = end < size && (source[end] == 'x' || source[end] == 'X');
        if (hexadecimal) {
            ++end;
        }
        const size_t digits = end;
        uint32_t value = 0;
        bool tooLarge = false;
        for (; end < size; ++end) {
            const int digit = DigitValue(source[end], hexadecimal);
            if (digit < 0) {
                break;
            }
            if (!tooLarge) {
                value = value * (hexadecimal ? 16 : 10) + static_cast<uint32_t>(digit);
                tooLarge = value > kLastCodePoint;
            }
        }
        if (end == digits || tooLarge || value == 0 || (value >= 0xD800 && value <= 0xDFFF)) {
            out += source[i++];
            continue;
        }
        std::u16string units;
        if (value > 0xFFFF) {
            value -= 0x10000;
            units += static_cast<char16_t>(0xD800 + (value >> 10));
            units += static_cast<char16_t>(0xDC00 + (value & 0x3FF));
        } else {
            units += static_cast<char16_t>(value);
        }
        out += babel::unicode_to_utf8(units);
        if (end < size && source[end] == ';') {
            ++end;
        }
        i = end;
    }
    return out;
}

void ConvertEncoding(CTaliven& interpreter, const CScriptBlock& block)
{
    const char* message = nullptr;
    const int from = CodeIndex(Attribute(block, "from"));
    const int to = CodeIndex(Attribute(block, "to"));
    if (!Has(block, "from") || !Has(block, "to")) {
        message = kNoCodes;
    } else if (from < 0) {
        message = kUnknownFrom;
    } else if (to < 0 || to == from) {
        message = kUnknownTo;
    }
    if (message) {
        interpreter.Log(1, interpreter.Localize(message).c_str(), interpreter.caret.file.c_str(), block.line);
        return;
    }
    interpreter.variables->SetString(Attribute(block, "name"), kConverters[from][to](Attribute(block, "source")));
}

} // namespace

bool RunVarConversion(CTaliven& interpreter, const std::string& function, const CScriptBlock& block)
{
    const std::string& name = Attribute(block, "name");
    const std::string& source = Attribute(block, "source");
    CTalivenVariables& variables = *interpreter.variables;
    if (function == "convert_encoding") {
        ConvertEncoding(interpreter, block);
    } else if (function == "to_utf8") {
        variables.SetString(name, babel::sjis_to_utf8(source));
    } else if (function == "to_sjis") {
        variables.SetString(name, babel::utf8_to_sjis(source));
    } else if (function == "character_reference_to_utf8") {
        variables.SetString(name, DecodeCharacterReferences(source));
    } else if (function == "url_encode") {
        variables.SetString(name, UrlEncode(source));
    } else if (function == "url_decode") {
        variables.SetString(name, UrlDecode(source));
    } else if (function == "base64_encode") {
        variables.SetString(name, Base64Encode(source.data(), static_cast<uint32_t>(source.size())));
    } else if (function == "hmac_sha1_base64") {
        const std::string& key = Attribute(block, "key");
        if (key.size() < kMinimumKeyLength) {
            interpreter.Log(1, interpreter.Localize(kShortKey).c_str(), interpreter.caret.file.c_str(), block.line);
        }
        variables.SetString(name, HmacSha1Base64(key, Attribute(block, "message")));
    } else {
        return false;
    }
    return true;
}

} // namespace taliven::tags
