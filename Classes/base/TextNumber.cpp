/*
 * Parses a leading number in one pass: spaces, sign, optional hexadecimal prefix, digits. It
 * accumulates in 64 bits so that passing 32 bits can be detected after each digit.
 */
#include "base/TextNumber.h"

namespace taliven {

uint32_t ParseLeadingUnsigned32(const std::string& text, int base)
{
    size_t i = 0;
    while (i < text.size() && IsCSpace(static_cast<unsigned char>(text[i]))) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    // The prefix is skipped only when a hexadecimal digit follows; otherwise "0x" parses as the
    // digit 0 and stops at the x.
    if (base == 16 && i + 2 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X') &&
        HexDigitValue(static_cast<unsigned char>(text[i + 2])) >= 0) {
        i += 2;
    }
    uint64_t value = 0;
    bool overflow = false;
    for (; i < text.size(); ++i) {
        const int digit = HexDigitValue(static_cast<unsigned char>(text[i]));
        // Letters have values from 10 up, so in base 10 they end the number.
        if (digit < 0 || digit >= base) {
            break;
        }
        if (!overflow) {
            value = value * base + digit;
            overflow = value > 0xFFFFFFFFull;
        }
    }
    // Checked before the sign, so an overflowing negative number also gives 0xFFFFFFFF; "-1"
    // reaches the same value by negation.
    if (overflow) {
        return 0xFFFFFFFFu;
    }
    const auto result = static_cast<uint32_t>(value);
    return negative ? 0u - result : result;
}

} // namespace taliven
