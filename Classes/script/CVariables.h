#pragma once

#include "base/MbString.h"
#include "script/CVariant.h"

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace taliven {

// A table of named script values. Reads of a missing name give 0 or "" and create nothing.
class CVariables {
public:
    CVariables();
    virtual ~CVariables() = default;

    // The variable of that name, or null; the pointer stays valid until the name is erased.
    virtual CVariant* Find(const std::string& name);
    virtual int32_t GetInt(const std::string& name);
    virtual std::string GetString(const std::string& name);
    // Set the named variable (made when missing); always false.
    virtual bool SetInt(const std::string& name, int32_t value);
    virtual bool SetString(const std::string& name, const std::string& value);
    // Removes one variable; the empty name removes every variable of the table.
    virtual void Erase(const std::string& name);

    // Every variable of the table as text, by name.
    void ToMap(std::map<std::string, std::string>& out) const;
    // The same without copying: name and text of every variable, by name; valid until the table
    // changes.
    void ToSortedViews(std::vector<std::pair<std::string_view, std::string_view>>& out) const;

    // Sets the named variable, directly in the table, to the last-write time of a file of the save
    // folder formatted by pattern ("yyyy/MM/dd hh:mm:ss" when empty). True when the file cannot be
    // opened or its name would leave the save folder (absolute, a drive, ".."); the variable is then
    // left alone. The pattern is walked in the charset kind, so a token is never taken from inside
    // a multibyte character.
    bool FormatFileUpdateTime(const std::string& name, const std::string& file, const std::string& pattern,
                              CharsetKind kind = CharsetKind_ShiftJis);

protected:
    std::unordered_map<std::string, CVariant> table;
};

} // namespace taliven
