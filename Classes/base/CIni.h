#pragma once
#include <cstddef>
#include <map>
#include <string>

#include "base/MbString.h"

namespace taliven {

// An INI document: sections of key/value pairs, all compared byte for byte. Filled by Parse and
// then only read; getters never fail and answer their default for what is absent.
class CIni {
public:
    CIni();
    virtual ~CIni();

    // Replaces the whole content. The text ends after length bytes or at its first NUL byte.
    // Any bytes are accepted; a section that occurs twice keeps only its last occurrence.
    void Parse(const char* bytes, size_t length);
    void Parse(const std::string& text);

    std::string GetString(const std::string& section, const std::string& key, const std::string& defaultValue) const;
    std::string GetValue(const std::string& section, const std::string& key) const;
    // Decimal as atoi reads it (leading blanks, sign, digits), clamped to the int range;
    // the default when the value is absent or empty.
    int GetInt(const std::string& section, const std::string& key, int defaultValue) const;
    // True when the decimal value is not 0; the default when the value is absent or empty.
    bool GetBool(const std::string& section, const std::string& key, bool defaultValue) const;
    int GetIntValue(const std::string& section, const std::string& key) const;
    bool IsTrue(const std::string& section, const std::string& key) const;

    // Without leading and trailing CR, LF, TAB and space; a multibyte character is never cut.
    std::string Trim(const std::string& text) const;

    // atoi's reading of the text, clamped to the int range instead of overflowing.
    static int ToInt(const std::string& text);

private:
    using Pairs = std::map<std::string, std::string>;
    const std::string* Find(const std::string& section, const std::string& key) const;

    // Lead-byte rule of the parser; CharsetKind_ShiftJis for every document of the engine.
    CharsetKind charsetKind;
    std::map<std::string, Pairs> sections;
};

} // namespace taliven
