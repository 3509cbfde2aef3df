#include "script/CVariant.h"

#include <cstdio>

namespace taliven {

namespace {

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

int DigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'Z')
        return c - 'A' + 10;
    return 99;
}

bool HasHexPrefix(const std::string& s)
{
    return s.size() >= 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X');
}

} // namespace

int32_t CVariant::TextToInt(const std::string& s)
{
    // strtoul of the original 32-bit platform: an out-of-range value gives 0xFFFFFFFF,
    // a minus sign negates in unsigned arithmetic.
    const int base = HasHexPrefix(s) ? 16 : 10;
    size_t i = 0;
    while (i < s.size() && IsSpace(s[i]))
        ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        negative = s[i] == '-';
        ++i;
    }
    if (base == 16 && i + 2 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')
        && DigitValue(s[i + 2]) < 16)
        i += 2;
    uint64_t value = 0;
    bool overflow = false;
    for (; i < s.size(); ++i) {
        const int d = DigitValue(s[i]);
        if (d >= base)
            break;
        if (!overflow) {
            value = value * base + d;
            if (value > 0xFFFFFFFFull)
                overflow = true;
        }
    }
    uint32_t result = overflow ? 0xFFFFFFFFu : static_cast<uint32_t>(value);
    if (negative && !overflow)
        result = 0u - result;
    return static_cast<int32_t>(result);
}

const std::string& CVariant::GetString() const
{
    if (!isString && !cacheValid) {
        char buffer[16];
        std::snprintf(buffer, sizeof buffer, "%d", number);
        text = buffer;
        cacheValid = true;
    }
    return text;
}

int32_t CVariant::GetInt() const
{
    if (isString && !cacheValid) {
        number = TextToInt(text);
        cacheValid = true;
    }
    return number;
}

void CVariant::SetString(const std::string& value)
{
    text = value;
    isString = true;
    cacheValid = false;
}

void CVariant::SetInt(int32_t value)
{
    number = value;
    isString = false;
    cacheValid = false;
}

bool CVariant::IsNumeric() const
{
    if (!isString)
        return true;
    if (text.empty())
        return false;
    size_t i = 0;
    if (HasHexPrefix(text)) {
        for (i = 2; i < text.size(); ++i)
            if (DigitValue(text[i]) >= 16)
                return false;
        return true;
    }
    if (text[0] == '-')
        i = 1;
    for (; i < text.size(); ++i)
        if (text[i] < '0' || text[i] > '9')
            return false;
    return true;
}

} // namespace taliven
