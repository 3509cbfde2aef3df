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
