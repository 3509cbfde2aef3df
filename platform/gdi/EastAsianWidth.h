#pragma once
// The East Asian width class of a character, as vertical writing sorts characters: wide ones stand
// upright in a vertical line, narrow ones lie along it, and the others follow the face's own width.
#include <cstdint>

namespace taliven {

enum EAST_ASIAN_WIDTH {
    EAST_ASIAN_WIDTH_WIDE = 0,   // wide or full-width: CJK ideographs, kana, full-width forms, CJK punctuation
    EAST_ASIAN_WIDTH_NARROW = 1, // narrow or half-width: ASCII, half-width katakana and forms
    EAST_ASIAN_WIDTH_OTHER = 2,  // ambiguous or neutral: wide in a Japanese face, narrow in a Latin one
};

// The class of a Unicode code point (of the Basic Multilingual Plane; above it, OTHER).
EAST_ASIAN_WIDTH EastAsianWidthOf(uint32_t codePoint);

} // namespace taliven
