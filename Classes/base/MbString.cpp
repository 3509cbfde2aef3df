/*
 * Walks, searches and converts byte strings that may hold Shift_JIS, EUC-JP or UTF-8, and formats
 * numbers beside that. IsLeadByte and IsTrailByte hold the charset rules, and CharLength combines
 * them into the step that most walkers advance by. Stepping by whole characters matters because a
 * Shift_JIS trail byte can equal an ASCII letter or a backslash. ReplaceAll searches by bytes
 * instead and tracks character state separately.
 */
#include "base/MbString.h"

#include <bit>
#include <cstdio>
#include <cstring>

namespace taliven {

namespace {

// Bytes of the character starting at p (*p != 0): the lead byte and the trail bytes that follow
// it, stopping at the first byte that is no trail, so the terminating 0 is never passed.
size_t CharLength(const unsigned char* p, CharsetKind kind) {
    int trailCount = 0;
    // A lone UTF-8 continuation byte counts as a lead with 0 trails, so it also has length 1 and
    // walkers always move forward.
    if (!IsLeadByte(*p, &trailCount, kind)) return 1;
    size_t length = 1;
    while (trailCount-- > 0 && IsTrailByte(p[length], kind)) ++length;
    return length;
}

// The charset ranges compare values from 0x80 up, which a signed char would present as negative.
const unsigned char* Bytes(const char* text) { return reinterpret_cast<const unsigned char*>(text); }

template <typename Map>
std::string MapAscii(const std::string& text, Map map, CharsetKind kind) {
    std::string result;
    result.reserve(text.size());
    const unsigned char* p = Bytes(text.c_str());
    const size_t size = text.size();
    size_t pos = 0;
    while (pos < size) {
        const size_t length = CharLength(p + pos, kind);
        // Only one-byte characters reach map. In Shift_JIS the pair 0x83 0x41 is copied whole,
        // though its second byte is the code of 'A'.
        if (length == 1)
            result += map(static_cast<char>(p[pos]));
        else
            result.append(text, pos, length);
        pos += length;
    }
    return result;
}

std::string Format(const char* format, uint32_t value) {
    // The longest result, "0x" with eight digits and the ending 0, takes 11 bytes.
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, format, static_cast<unsigned>(value));
    return buffer;
}

}  // namespace

CharsetKind CharsetKindOfSetting(const std::string& setting) {
    return ToLowerMb(setting) == "utf-8" ? CharsetKind_Utf8 : CharsetKind_ShiftJis;
}

bool IsLeadByte(unsigned char b, int* trailCount, CharsetKind kind) {
    int count = 0;
    switch (kind) {
    case CharsetKind_ShiftJis:
        if (!((b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC))) return false;
        count = 1;
        break;
    case CharsetKind_EucJp:
        if (!((b >= 0xA1 && b <= 0xF4) || b == 0x8E)) return false;
        count = 1;
        break;
    case CharsetKind_Utf8:
        if (b < 0x80) return false;
        // The leading one bits of a UTF-8 lead give the whole length: 0xE3 is 11100011, three
        // ones, so two trails. 0x80 has a single one and gives 0.
        count = std::countl_one(b) - 1;
        break;
    default:
        return false;
    }
    if (trailCount) *trailCount = count;
    return true;
}

bool IsTrailByte(unsigned char b, CharsetKind kind) {
    switch (kind) {
    case CharsetKind_ShiftJis: return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC);
    case CharsetKind_EucJp: return b >= 0xA1 && b <= 0xFE;
    case CharsetKind_Utf8: return b >= 0x80 && b <= 0xBF;
    default: return false;
    }
}

int GetCharPart(const char* text, int index, CharsetKind kind) {
    if (index < 0) return -1;
    const unsigned char* p = Bytes(text);
    size_t pos = 0;
    const size_t target = static_cast<size_t>(index);
    // Walks from the start because a byte's role depends on the characters before it; the loop
    // ends once the character containing target is found or the text runs out.
    while (p[pos] != 0 && pos <= target) {
        const size_t length = CharLength(p + pos, kind);
        if (target < pos + length) {
            if (!IsLeadByte(p[pos], nullptr, kind)) return 0;
            return static_cast<int>(target - pos) + 1;
        }
        pos += length;
    }
    return -1;
}

std::string SubstrChars(const std::string& text, int start, int count, CharsetKind kind) {
    const unsigned char* p = Bytes(text.c_str());
    const size_t size = text.size();
    // A negative counter never reaches zero, so it runs to the end of the text.
    auto step = [&](size_t pos, int chars) {
        // For start this yields the end of the text and so an empty result; for count it selects
        // everything from the start position on.
        if (chars < 0) return size;
        while (chars-- > 0 && pos < size) pos += CharLength(p + pos, kind);
        return pos;
    };
    const size_t from = step(0, start);
    const size_t to = step(from, count);
    return text.substr(from, to - from);
}

const char* ScanToChar(const char* text, char ch, CharsetKind kind, std::string* before) {
    const unsigned char* p = Bytes(text);
    const unsigned char wanted = static_cast<unsigned char>(ch);
    size_t pos = 0;
    while (p[pos] != 0) {
        // Skipping the whole character keeps a trail byte such as 0x5C from being taken for a
        // wanted backslash.
        if (IsLeadByte(p[pos], nullptr, kind)) {
            pos += CharLength(p + pos, kind);
            continue;
        }
        if (p[pos] == wanted) break;
        ++pos;
    }
    if (before) before->assign(text, pos);
    return text + pos;
}

std::string ToLowerMb(const std::string& text, CharsetKind kind) {
    return MapAscii(text, [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }, kind);
}

std::string ToUpperMb(const std::string& text, CharsetKind kind) {
    return MapAscii(text, [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }, kind);
}

std::string ReplaceAll(std::string text, const std::string& from, const std::string& to, CharsetKind kind) {
    // An empty from would match at every position without advancing, and the loop below would
    // never end.
    if (from.empty()) return text;
    std::string result;
    result.reserve(text.size());
    // How many trail bytes the last character of result still waits for; a match is tested
    // against the text as replaced so far, as a rescan from the start would.
    int pendingTrails = 0;
    auto append = [&](const char* bytes, size_t length) {
        for (size_t i = 0; i < length; ++i) {
            const unsigned char b = static_cast<unsigned char>(bytes[i]);
            int trails = 0;
            // A byte that cannot be a trail cancels the wait and is judged afresh as a possible
            // lead, the same resynchronising that CharLength does.
            if (pendingTrails > 0 && IsTrailByte(b, kind))
                --pendingTrails;
            else
                pendingTrails = IsLeadByte(b, &trails, kind) ? trails : 0;
        }
        result.append(bytes, length);
    };
    size_t pos = 0;
    for (size_t match; (match = text.find(from, pos)) != std::string::npos;) {
        append(text.data() + pos, match - pos);
        // The match begins inside a character. Replacing a backslash in the Shift_JIS pair 0x83
        // 0x5C, the 0x83 leaves one trail pending, so 0x5C is copied and the search resumes one
        // byte later.
        if (pendingTrails > 0 && IsTrailByte(static_cast<unsigned char>(text[match]), kind)) {
            append(text.data() + match, 1);
            pos = match + 1;
            continue;
        }
        // The replacement also updates pendingTrails, so one ending in a lead byte affects how the
        // next match is judged.
        append(to.data(), to.size());
        pos = match + from.size();
    }
    append(text.data() + pos, text.size() - pos);
    return result;
}

void SplitEscaped(const char* text, std::vector<std::string>& out, const std::string& delimiter,
                  const std::string& escapeChars, CharsetKind kind) {
    // Starts a new field rather than extending what out already holds; an empty text therefore
    // adds one empty field.
    out.emplace_back();
    const unsigned char* p = Bytes(text);
    const unsigned char* delim = Bytes(delimiter.c_str());
    const size_t delimLength = delimiter.size();
    // Only a whole delimiter counts; one cut off by the end of the text is text.
    auto delimiterAt = [&](const unsigned char* at) {
        if (delimLength == 0) return false;
        // Testing for 0 first stops the comparison at the end of the text, before any byte beyond
        // it is read.
        for (size_t i = 0; i < delimLength; ++i)
            if (at[i] == 0 || at[i] != delim[i]) return false;
        return true;
    };
    while (*p != 0) {
        if (escapeChars.find(static_cast<char>(*p)) != std::string::npos) {
            ++p;
            // An escape byte that ends the text is dropped and adds nothing.
            if (*p == 0) break;
            // Leaves the newline in place for the next pass, where it can match the delimiter or
            // else be copied as text.
            if (*p == '\n') continue;
            out.back() += static_cast<char>(*p++);
            continue;
        }
        // Tested only where a character starts, since the copy below consumes the trail bytes with
        // their lead.
        if (delimiterAt(p)) {
            out.emplace_back();
            p += delimLength;
            continue;
        }
        const size_t length = CharLength(p, kind);
        out.back().append(reinterpret_cast<const char*>(p), length);
        p += length;
    }
}

void Split(const char* text, std::vector<std::string>& out, const std::string& delimiter, CharsetKind kind) {
    SplitEscaped(text, out, delimiter, std::string(), kind);
}

std::string IntToString(int32_t value) { return std::to_string(value); }

std::string LongToString(int32_t value) { return std::to_string(value); }

std::string IntToHex(int32_t value, bool prefix, bool upper) {
    return LongToHex(static_cast<uint32_t>(value), prefix, upper);
}

std::string LongToHex(uint32_t value, bool prefix, bool upper) {
    static const char* const formats[2][2] = {{"%x", "%X"}, {"0x%x", "0x%X"}};
    // The flags serve as indexes: prefix picks the row, upper the column.
    return Format(formats[prefix][upper], value);
}

int32_t PercentToFixed(int32_t percent) {
    // Widened to 64 bits because a large percent times 65536 exceeds 32 bits. For 33, whole is 0
    // and fraction is 2162688 / 100 = 21626.
    const int64_t whole = static_cast<int64_t>(percent / 100) * 65536;
    const int64_t fraction = static_cast<int64_t>(percent % 100) * 65536 / 100;
    return static_cast<int32_t>(static_cast<uint32_t>(whole + fraction));
}

int32_t FixedToPercent(int32_t fixed) {
    const int32_t whole = fixed / 65536;
    const int32_t fraction = fixed % 65536;
    // The shift rounds down, not toward zero: 21626 gives 2162600 >> 16 = 32, while -21626 gives
    // -33.
    return static_cast<int32_t>(static_cast<uint32_t>(whole) * 100u) + ((fraction * 100) >> 16);
}

}  // namespace taliven
