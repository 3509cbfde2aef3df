/*
 * Reads text in one pass into a map of sections, each a map of keys to values, and answers lookups
 * from it. Parse runs a state machine whose state says which string the next character joins; a
 * finished pair goes into the current section's map, a finished section into sections. The getters
 * go through Find, and the numeric ones pass the text on to ToInt.
 */
#include "base/CIni.h"

#include <climits>
#include <cstring>

#include "base/MbCharLength.h"

namespace taliven {
namespace {

enum class ParseState { LineStart, Section, Key, Value, Comment };

bool IsBlank(char c)
{
    return c == '\r' || c == '\n' || c == '\t' || c == ' ';
}

} // namespace

CIni::CIni() : charsetKind(CharsetKind_ShiftJis) {}

CIni::~CIni() = default;

void CIni::Parse(const std::string& text)
{
    Parse(text.data(), text.size());
}

void CIni::Parse(const char* bytes, size_t length)
{
    sections.clear();
    // The old content is already gone here, so null input leaves just an empty section with an
    // empty name, and memchr is not called on a null pointer.
    if (!bytes)
        length = 0;
    const void* nul = length ? std::memchr(bytes, '\0', length) : nullptr;
    const size_t end = nul ? static_cast<size_t>(static_cast<const char*>(nul) - bytes) : length;

    ParseState state = ParseState::LineStart;
    std::string sectionName, key, value;
    Pairs pairs;
    auto finishPair = [&] {
        pairs[Trim(key)] = Trim(value);
        key.clear();
        value.clear();
    };
    // Assigning the whole map is what makes a repeated section replace the earlier one. Pairs that
    // come before any header are stored under the empty name.
    auto storeSection = [&] { sections[sectionName] = pairs; };

    size_t i = 0;
    while (i < end) {
        const size_t charLength = MbCharLength(bytes + i, end - i, charsetKind);
        // Multibyte characters are taken whole, ahead of the syntax checks. In Shift-JIS the
        // second byte can equal a bracket or a backslash, as in 0x83 0x5C, and would otherwise be
        // read as syntax.
        if (charLength > 1) {
            const std::string character(bytes + i, charLength);
            switch (state) {
            case ParseState::LineStart:
                key += character;
                state = ParseState::Key;
                break;
            case ParseState::Section: sectionName += character; break;
            case ParseState::Key: key += character; break;
            case ParseState::Value: value += character; break;
            case ParseState::Comment: break;
            }
            i += charLength;
            continue;
        }

        const char c = bytes[i++];
        switch (state) {
        case ParseState::LineStart:
            if (c == '[') {
                storeSection();
                sectionName.clear();
                pairs.clear();
                state = ParseState::Section;
            } else if (c == ';') {
                state = ParseState::Comment;
            } else if (!IsBlank(c)) {
                key += c;
                state = ParseState::Key;
            }
            break;
        case ParseState::Section:
            if (c == ']')
                state = ParseState::LineStart;
            else if (c == '\\') {
                if (i < end)
                    sectionName += bytes[i++];
            } else if (c != '\r')
                sectionName += c;
            break;
        case ParseState::Key:
            if (c == '=')
                state = ParseState::Value;
            else if (c == '\\') {
                // A backslash makes the next byte literal in section names and keys, so a\=b=1
                // gives the key a=b with value 1. Values have no escapes and keep their
                // backslashes.
                if (i < end)
                    key += bytes[i++];
            } else if (c != '\r')
                key += c;
            break;
        case ParseState::Value:
            if (c == '\n') {
                finishPair();
                state = ParseState::LineStart;
            } else if (c != '\r')
                value += c;
            break;
        case ParseState::Comment:
            if (c == '\n')
                state = ParseState::LineStart;
            break;
        }
    }
    // Text that ends without a line feed still has its last pair pending. LineStart puts a first
    // character into key before it switches to Key, so an empty key means nothing is pending.
    if (!key.empty())
        finishPair();
    storeSection();
}

std::string CIni::Trim(const std::string& text) const
{
    size_t begin = 0;
    while (begin < text.size() && IsBlank(text[begin]))
        ++begin;
    if (begin == text.size())
        return std::string();
    // cut marks the start of the latest blank run and goes back to the end of the text when
    // another character follows. For "  ab c  " it goes 8, 4, 8, 6, and the result is the 4 bytes
    // from index 2, "ab c".
    size_t cut = text.size();
    bool inBlankRun = false;
    size_t i = begin;
    while (i < text.size()) {
        const size_t charLength = MbCharLength(text.data() + i, text.size() - i, charsetKind);
        if (charLength == 1 && IsBlank(text[i])) {
            if (!inBlankRun) {
                cut = i;
                inBlankRun = true;
            }
        } else {
            inBlankRun = false;
            cut = text.size();
        }
        i += charLength;
    }
    return text.substr(begin, cut - begin);
}

int CIni::ToInt(const std::string& text)
{
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r')))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    long long magnitude = 0;
    const long long limit = negative ? -static_cast<long long>(INT_MIN) : INT_MAX;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        magnitude = magnitude * 10 + (text[i] - '0');
        // Clamping inside the loop keeps the next multiplication by ten far within long long.
        // -99999999999 reaches 9999999999 after ten digits, is cut to 2147483648 and returns
        // INT_MIN.
        if (magnitude >= limit) {
            magnitude = limit;
            break;
        }
    }
    return static_cast<int>(negative ? -magnitude : magnitude);
}

// The pointer refers into sections and stays good only until the next Parse.
const std::string* CIni::Find(const std::string& section, const std::string& key) const
{
    const auto foundSection = sections.find(section);
    if (foundSection == sections.end())
        return nullptr;
    const auto foundKey = foundSection->second.find(key);
    if (foundKey == foundSection->second.end())
        return nullptr;
    return &foundKey->second;
}

std::string CIni::GetString(const std::string& section, const std::string& key, const std::string& defaultValue) const
{
    const std::string* value = Find(section, key);
    return value ? *value : defaultValue;
}

std::string CIni::GetValue(const std::string& section, const std::string& key) const
{
    return GetString(section, key, std::string());
}

int CIni::GetInt(const std::string& section, const std::string& key, int defaultValue) const
{
    const std::string* value = Find(section, key);
    if (!value || value->empty())
        return defaultValue;
    return ToInt(*value);
}

bool CIni::GetBool(const std::string& section, const std::string& key, bool defaultValue) const
{
    const std::string* value = Find(section, key);
    if (!value || value->empty())
        return defaultValue;
    // Only a leading number counts, so the value "true" reads as 0 and answers false whatever the
    // default.
    return ToInt(*value) != 0;
}

int CIni::GetIntValue(const std::string& section, const std::string& key) const
{
    return GetInt(section, key, 0);
}

bool CIni::IsTrue(const std::string& section, const std::string& key) const
{
    return GetBool(section, key, false);
}

} // namespace taliven
