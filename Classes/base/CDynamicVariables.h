#pragma once

#include <any>
#include <map>
#include <string>
#include <unordered_map>

namespace taliven {

// The process-wide settings store: setting name -> one typed value (bool, int, string or string map).
// Names compare byte for byte. A value reads back only under the type it was stored with; reading it
// under another type throws std::bad_any_cast. Start-up thread only.
class CDynamicVariables {
public:
    using StringMap = std::map<std::string, std::string>;

    // Made on the first call, and again after DestroyInstance.
    static CDynamicVariables* GetInstance();
    // Deletes the store with its values; does nothing when there is none.
    static void DestroyInstance();

    virtual ~CDynamicVariables() = default;

    // Each setter replaces whatever the name held, whatever its type.
    void SetBool(const std::string& name, bool value);
    void SetInt(const std::string& name, int value);
    void SetString(const std::string& name, const std::string& value);
    void SetStringMap(const std::string& name, const StringMap& value);

    // A missing name gives false, 0 or "".
    bool GetBool(const std::string& name) const;
    int GetInt(const std::string& name) const;
    std::string GetString(const std::string& name) const;

    // True when the name is absent; `out` is then left untouched. Otherwise `out` takes a copy.
    bool TryGetBool(const std::string& name, bool& out) const;
    bool TryGetString(const std::string& name, std::string& out) const;
    bool TryGetStringMap(const std::string& name, StringMap& out) const;

private:
    CDynamicVariables() = default;

    template <typename T> T GetOr(const std::string& name, T fallback) const;
    template <typename T> bool TryGet(const std::string& name, T& out) const;

    static CDynamicVariables* instance;

    std::unordered_map<std::string, std::any> values;
};

} // namespace taliven
