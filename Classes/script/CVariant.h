#pragma once

#include <cstdint>
#include <string>

namespace taliven {

// A script value: a text or a 32-bit signed integer, converted to the other kind on demand.
// The kind is the one it was last set with; conversions are cached until the next set.
class CVariant {
public:
    CVariant() = default;
    CVariant(const CVariant&) = default;
    CVariant& operator=(const CVariant&) = default;
    virtual ~CVariant() = default;

    // The text; an integer in decimal.
    virtual const std::string& GetString() const;
    // The integer; a text reads like a 32-bit strtoul ("0x" texts in base 16), taken as signed.
    virtual int32_t GetInt() const;
    virtual void SetString(const std::string& value);
    virtual void SetInt(int32_t value);
    virtual bool IsString() const { return isString; }
    // An integer, or a text of decimal digits after an optional "-", or "0x" and hex digits.
    virtual bool IsNumeric() const;

    // The 32-bit strtoul reading of a text that GetInt uses.
    static int32_t TextToInt(const std::string& text);

private:
    bool isString = false;
    mutable bool cacheValid = false;
    mutable std::string text;
    mutable int32_t number = 0;
};

} // namespace taliven
