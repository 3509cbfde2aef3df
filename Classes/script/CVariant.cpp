/*
 * Stores one value as text or as an integer and works out the other form when it is first asked
 * for. isString tells which field was set, and cacheValid tells whether the other field has been
 * derived from it. The const getters fill that second field, which is why the fields are mutable.
 */
#include "script/CVariant.h"

#include "base/TextNumber.h"

#include <cctype>
#include <cstdio>

namespace taliven {

namespace {

bool HasHexPrefix(const std::string& s)
{
    return s.size() >= 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X');
}

} // namespace

int32_t CVariant::TextToInt(const std::string& s)
{
    return static_cast<int32_t>(ParseLeadingUnsigned32(s, HasHexPrefix(s) ? 16 : 10));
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
    // The old text is still stored, so the flag must drop: after 5 was read as "5", setting 7
    // would otherwise still read as "5".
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
            if (!std::isxdigit(static_cast<unsigned char>(text[i])))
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
