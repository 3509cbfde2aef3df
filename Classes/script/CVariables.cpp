#include "script/CVariables.h"

namespace taliven {

CVariables::CVariables() : table(11) {}

CVariant* CVariables::Find(const std::string& name)
{
    auto it = table.find(name);
    return it == table.end() ? nullptr : &it->second;
}

int32_t CVariables::GetInt(const std::string& name)
{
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

} // namespace taliven
