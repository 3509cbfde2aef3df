#pragma once
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace taliven {

// White space as the C library's isspace sees it in the "C" locale.
inline bool IsCSpace(unsigned char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// The value of a hexadecimal digit, or -1 for any other byte.
inline int HexDigitValue(unsigned char c)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// The number a text starts with, as atoi reads it (leading spaces, a sign, decimal digits; 0 when
// there are none), held to the 32-bit range instead of atoi's undefined overflow.
inline int32_t ParseLeadingInt(const std::string& text)
{
    const long long value = std::strtoll(text.c_str(), nullptr, 10);
    if (value > INT32_MAX) {
        return INT32_MAX;
    }
    if (value < INT32_MIN) {
        return INT32_MIN;
    }
    return static_cast<int32_t>(value);
}

// The number a text starts with, as a 32-bit strtoul reads it in `base` (10 or 16): leading
// spaces, a sign, "0x" in base 16, then digits; past 32 bits it gives 0xFFFFFFFF, and a minus
// sign negates in unsigned arithmetic.
uint32_t ParseLeadingUnsigned32(const std::string& text, int base);

} // namespace taliven
