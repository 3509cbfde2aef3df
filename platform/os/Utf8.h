#pragma once
// UTF-8 walking for the platform folders (window messages, control texts, glyph drawing).
//
// - Decoding never reads past `end`; a byte that starts no valid sequence, or a sequence cut short,
//   comes back as U+FFFD and the walk moves on by one byte, so every text can be walked.
#include <cstddef>
#include <cstdint>
#include <string>

namespace taliven::utf8 {

// The code point at p (p < end), advancing p past it.
inline char32_t Decode(const char*& p, const char* end)
{
    const auto c = static_cast<unsigned char>(*p++);
    if (c < 0x80)
        return c;
    const int extra = c >= 0xF0 && c <= 0xF4 ? 3 : c >= 0xE0 ? 2 : c >= 0xC2 && c < 0xE0 ? 1 : -1;
    if (extra < 0 || end - p < extra)
        return U'\uFFFD';
    char32_t value = c & (0x3F >> extra);
    for (int i = 0; i < extra; ++i) {
        const auto next = static_cast<unsigned char>(p[i]);
        if ((next & 0xC0) != 0x80)
            return U'\uFFFD';
        value = (value << 6) | (next & 0x3F);
    }
    p += extra;
    return value;
}

inline void Append(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// The length of the well-formed sequence at text[at] (at < text.size()): the shortest form, no
// surrogate, nothing above U+10FFFF, nothing cut short; 0 when none starts there.
inline size_t WellFormedLength(const std::string& text, size_t at)
{
    const auto lead = static_cast<unsigned char>(text[at]);
    if (lead < 0x80)
        return 1;
    size_t length = 0;
    char32_t value = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        value = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        value = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        value = lead & 0x07;
    } else {
        return 0;
    }
    if (text.size() - at < length)
        return 0;
    for (size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[at + i]);
        if ((next & 0xC0) != 0x80)
            return 0;
        value = (value << 6) | (next & 0x3F);
    }
    const char32_t least = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
    if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return 0;
    return length;
}

// The offset of the character after the one at `at` (at < text.size()).
inline size_t Next(const std::string& text, size_t at)
{
    const char* p = text.data() + at;
    Decode(p, text.data() + text.size());
    return static_cast<size_t>(p - text.data());
}

// The offset of the character before `at` (at > 0): the last one whose walk ends at `at` or later.
inline size_t Previous(const std::string& text, size_t at)
{
    size_t start = at - 1;
    while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80 && at - start < 4)
        --start;
    // A stray continuation byte is a character of its own.
    return Next(text, start) >= at ? start : at - 1;
}

} // namespace taliven::utf8
