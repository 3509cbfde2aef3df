/*
 * Holds script variables in one hash table from name to CVariant and hands them out as numbers,
 * text or listings. Reads go through Find and leave the table as it is, while the setters index
 * the table and so create a missing entry. The listings and the file-time formatter work on the
 * table directly instead of calling the virtual accessors. The formatter replaces date tokens one
 * unit at a time and stores its result last, so an early exit changes nothing.
 */
#include "script/CVariables.h"

#include <algorithm>

#include "app/OsHelpers.h"
#include "base/MbString.h"
#include "script/CSaveFile.h"

#include <cstdio>
#include <ctime>

namespace taliven {

CVariables::CVariables() : table(11) {}

CVariant* CVariables::Find(const std::string& name)
{
    auto it = table.find(name);
    return it == table.end() ? nullptr : &it->second;
}

int32_t CVariables::GetInt(const std::string& name)
{
    // The qualified call skips virtual dispatch, so a derived class that overrides only Find does
    // not change what this reads.
    const CVariant* v = CVariables::Find(name);
    return v ? v->GetInt() : 0;
}

std::string CVariables::GetString(const std::string& name)
{
    const CVariant* v = CVariables::Find(name);
    return v ? v->GetString() : std::string();
}

bool CVariables::SetInt(const std::string& name, int32_t value)
{
    table[name].SetInt(value);
    return false;
}

bool CVariables::SetString(const std::string& name, const std::string& value)
{
    table[name].SetString(value);
    return false;
}

void CVariables::Erase(const std::string& name)
{
    if (name.empty())
        table.clear();
    else
        table.erase(name);
}

void CVariables::ToMap(std::map<std::string, std::string>& out) const
{
    for (const auto& [name, value] : table)
        out[name] = value.GetString();
}

void CVariables::ToSortedViews(std::vector<std::pair<std::string_view, std::string_view>>& out) const
{
    out.clear();
    out.reserve(table.size());
    for (const auto& [name, value] : table)
        out.emplace_back(name, value.GetString());
    // GetString returns a reference to text kept inside the variant, filling its cache for an
    // integer, so these views point into the table and not at temporaries.
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
}

namespace {

std::string Format(const char* format, int value)
{
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}

// The double form when the pattern holds it, else the single form.
void ReplaceUnit(std::string& pattern, const char* twice, const char* once, const std::string& longForm,
                 const std::string& shortForm, CharsetKind kind)
{
    // The double form is tested first because it contains the single one: for March, replacing "M"
    // in "MM" would give "33" instead of "03".
    if (pattern.find(twice) != std::string::npos)
        pattern = ReplaceAll(pattern, twice, longForm, kind);
    else if (pattern.find(once) != std::string::npos)
        pattern = ReplaceAll(pattern, once, shortForm, kind);
}

} // namespace

bool CVariables::FormatFileUpdateTime(const std::string& name, const std::string& file, const std::string& pattern,
                                      CharsetKind kind)
{
    // The file is named relative to the save folder and must stay inside it; the path is joined
    // rather than the process's working folder changed.
    std::tm parts{};
    if (!CSaveFile::IsContainedName(file) || GetFileModifiedTime(CSaveFile::PathInSaveFolder(file), &parts) == 0)
        return true;

    std::string text = pattern.empty() ? std::string("yyyy/MM/dd hh:mm:ss") : pattern;
    // tm_year counts from 1900 and tm_mon from 0, so a tm_year of 124 gives 2024, or "24" for
    // "yy". Each replacement inserts only digits, so a later unit cannot match text put in by an
    // earlier one.
    const int year = parts.tm_year + 1900;
    if (text.find("yyyy") != std::string::npos)
        text = ReplaceAll(text, "yyyy", Format("%d", year), kind);
    else if (text.find("yy") != std::string::npos)
        text = ReplaceAll(text, "yy", Format("%02d", year % 100), kind);
    ReplaceUnit(text, "MM", "M", Format("%02d", parts.tm_mon + 1), Format("%d", parts.tm_mon + 1), kind);
    ReplaceUnit(text, "dd", "d", Format("%02d", parts.tm_mday), Format("%d", parts.tm_mday), kind);
    ReplaceUnit(text, "hh", "h", Format("%02d", parts.tm_hour), Format("%d", parts.tm_hour), kind);
    ReplaceUnit(text, "mm", "m", Format("%02d", parts.tm_min), Format("%d", parts.tm_min), kind);
    ReplaceUnit(text, "ss", "s", Format("%02d", parts.tm_sec), Format("%d", parts.tm_sec), kind);
    table[name].SetString(text);
    return false;
}

} // namespace taliven
