#include "script/CTalivenVariables.h"

namespace taliven {

namespace {

bool HasPrefix(const std::string& name, const char* prefix)
{
    return name.compare(0, 2, prefix) == 0;
}

} // namespace

CTalivenVariables::~CTalivenVariables()
{
    for (CTalivenVariables* scope : scopes)
        delete scope;
}

CVariant* CTalivenVariables::Find(const std::string& name)
{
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
    auto* scope = new CTalivenVariables();
    scope->SetCharsetKind(charsetKind);
    scopes.push_back(scope);
    return scope;
}

void CTalivenVariables::PopScope()
{
    if (scopes.empty())
        return;
    delete scopes.back();
    scopes.pop_back();
}

CTalivenVariables* CTalivenVariables::TopScope()
{
    return scopes.empty() ? nullptr : scopes.back();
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

} // namespace taliven
