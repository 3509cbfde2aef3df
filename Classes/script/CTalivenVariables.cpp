/*
 * Keeps script variables in an own table with a stack of scopes above it, and notes which groups
 * need saving again. Setters and Erase report through MarkChanged, whose flags the Take methods
 * hand out once and clear. Saving takes two routes: WritePrefixed and ReadPrefixed carry the
 * variables of one prefix, while Write and Read carry a game's state with its scopes.
 */
#include "script/CTalivenVariables.h"

#include "base/CSerializer.h"

namespace taliven {

namespace {

bool HasPrefix(const std::string& name, const char* prefix)
{
    // Compares two characters, so prefix must be exactly two long; a shorter name simply does not
    // match.
    return name.compare(0, 2, prefix) == 0;
}

} // namespace

CVariant* CTalivenVariables::Find(const std::string& name)
{
    // Scopes below the top one are not searched. The qualified call looks in the scope's own
    // table, without running this override again.
    if (!scopes.empty())
        if (CVariant* v = scopes.back()->CVariables::Find(name))
            return v;
    return CVariables::Find(name);
}

int32_t CTalivenVariables::GetInt(const std::string& name)
{
    const CVariant* v = Find(name);
    return v ? v->GetInt() : 0;
}

std::string CTalivenVariables::GetString(const std::string& name)
{
    const CVariant* v = Find(name);
    return v ? v->GetString() : std::string();
}

void CTalivenVariables::MarkChanged(const std::string& name)
{
    if (HasPrefix(name, "g."))
        globalDirty = true;
    else if (HasPrefix(name, "s."))
        systemDirty = true;
}

bool CTalivenVariables::SetInt(const std::string& name, int32_t value)
{
    // Looks in the own table and not through Find, or a local of the same name could make a needed
    // write seem unchanged. A missing variable is created and flagged even for the value 0.
    auto it = table.find(name);
    if (it != table.end() && it->second.GetInt() == value)
        return false;
    MarkChanged(name);
    if (it == table.end())
        table[name].SetInt(value);
    else
        it->second.SetInt(value);
    return false;
}

bool CTalivenVariables::SetString(const std::string& name, const std::string& value)
{
    auto it = table.find(name);
    if (it != table.end() && it->second.GetString() == value)
        return false;
    MarkChanged(name);
    if (it == table.end())
        table[name].SetString(value);
    else
        it->second.SetString(value);
    return false;
}

void CTalivenVariables::Erase(const std::string& name)
{
    if (name.empty()) {
        // Marking has to come before the removal, while the names are still there; the scan can
        // stop once both flags are up.
        for (const auto& entry : table) {
            MarkChanged(entry.first);
            if (globalDirty && systemDirty)
                break;
        }
    } else if (table.count(name)) {
        MarkChanged(name);
    }
    CVariables::Erase(name);
}

CTalivenVariables* CTalivenVariables::PushScope()
{
    scopes.push_back(std::make_unique<CTalivenVariables>());
    scopes.back()->SetCharsetKind(charsetKind);
    scopes.back()->isScope = true;
    // The pointer stays good while further scopes are pushed, and ends with this scope's PopScope
    // or with a Read.
    return scopes.back().get();
}

void CTalivenVariables::PopScope()
{
    if (scopes.empty())
        return;
    scopes.pop_back();
}

CTalivenVariables* CTalivenVariables::TopScope()
{
    return scopes.empty() ? nullptr : scopes.back().get();
}

bool CTalivenVariables::TakeGlobalDirty()
{
    const bool dirty = globalDirty;
    globalDirty = false;
    return dirty;
}

bool CTalivenVariables::TakeSystemDirty()
{
    const bool dirty = systemDirty;
    systemDirty = false;
    return dirty;
}

void CTalivenVariables::WritePrefixed(CSerializer& archive, const std::string& prefix, uint32_t tag)
{
    std::unordered_map<std::string, std::string> selected(11);
    for (const auto& [name, value] : table)
        if (name.compare(0, prefix.size(), prefix) == 0)
            selected.emplace(name, value.GetString());
    archive.WriteStringHashMap(selected, tag);
}

void CTalivenVariables::ReadPrefixed(CSerializer& archive, uint32_t tag)
{
    std::unordered_map<std::string, std::string> read;
    archive.ReadStringHashMap(read, tag);
    for (const auto& [name, value] : read)
        table[name].SetString(value);
}

void CTalivenVariables::Write(CSerializer& archive)
{
    archive.WriteCharSet(quoteChars, 1);
    std::unordered_map<std::string, std::string> game(11);
    // The prefixes have a meaning only in the store itself; inside a scope, "t.x" is a plain local
    // and is kept.
    for (const auto& [name, value] : table)
        if (isScope || (!HasPrefix(name, "g.") && !HasPrefix(name, "s.") && !HasPrefix(name, "t.")))
            game.emplace(name, value.GetString());
    archive.WriteStringHashMap(game, 2);
    archive.WriteVariablesDeque(scopes, 3);
}

void CTalivenVariables::Read(CSerializer& archive)
{
    std::set<char> quotes = quoteChars;
    archive.ReadCharSet(quotes, 1);
    SetQuoteChars(quotes);
    std::unordered_map<std::string, std::string> game;
    archive.ReadStringHashMap(game, 2);
    // This drops "g.", "s." and "t." variables too, and Write leaves those out of tag 2, so a
    // caller that needs them must set them again afterwards.
    table.clear();
    for (const auto& [name, value] : game)
        table[name].SetString(value);
    archive.ReadVariablesDeque(scopes, 3);
    for (auto& scope : scopes) {
        // Write stores neither this mark nor the character set. Without the mark, the next save
        // would lose the scope's prefixed names.
        scope->isScope = true;
        scope->SetCharsetKind(charsetKind);
    }
}

} // namespace taliven
