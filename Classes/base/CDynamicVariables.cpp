/*
 * Keeps named settings of mixed types in one map of std::any, reached through a single lazily
 * created instance. The setters store a copy under the parameter's type, and the getters go
 * through GetOr or TryGet, which look the name up without adding it and cast to exactly that type.
 */
#include "base/CDynamicVariables.h"

namespace taliven {

CDynamicVariables* CDynamicVariables::instance = nullptr;

CDynamicVariables* CDynamicVariables::GetInstance()
{
    if (!instance) {
        instance = new CDynamicVariables();
    }
    return instance;
}

void CDynamicVariables::DestroyInstance()
{
    delete instance;
    // Lets GetInstance build a fresh, empty store; pointers it handed out earlier are dangling
    // from here on.
    instance = nullptr;
}

void CDynamicVariables::SetBool(const std::string& name, bool value)
{
    values[name] = value;
}

void CDynamicVariables::SetInt(const std::string& name, int value)
{
    values[name] = value;
}

void CDynamicVariables::SetString(const std::string& name, const std::string& value)
{
    values[name] = value;
}

void CDynamicVariables::SetStringMap(const std::string& name, const StringMap& value)
{
    values[name] = value;
}

template <typename T> T CDynamicVariables::GetOr(const std::string& name, T fallback) const
{
    auto it = values.find(name);
    if (it == values.end()) {
        return fallback;
    }
    // The cast to a reference throws if the stored type differs, so the fallback covers only
    // missing names, not mistyped ones.
    return std::any_cast<const T&>(it->second);
}

template <typename T> bool CDynamicVariables::TryGet(const std::string& name, T& out) const
{
    auto it = values.find(name);
    if (it == values.end()) {
        return true;
    }
    out = std::any_cast<const T&>(it->second);
    return false;
}

bool CDynamicVariables::GetBool(const std::string& name) const
{
    return GetOr<bool>(name, false);
}

int CDynamicVariables::GetInt(const std::string& name) const
{
    return GetOr<int>(name, 0);
}

std::string CDynamicVariables::GetString(const std::string& name) const
{
    return GetOr<std::string>(name, std::string());
}

bool CDynamicVariables::TryGetBool(const std::string& name, bool& out) const
{
    // The template type comes from out, so it has to match what the setter stored.
    return TryGet(name, out);
}

bool CDynamicVariables::TryGetString(const std::string& name, std::string& out) const
{
    return TryGet(name, out);
}

bool CDynamicVariables::TryGetStringMap(const std::string& name, StringMap& out) const
{
    return TryGet(name, out);
}

} // namespace taliven
