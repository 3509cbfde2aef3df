#pragma once

#include "script/CCompute.h"

#include <deque>
#include <memory>
#include <string>

namespace taliven {

// The interpreter's variable store: its own table, local scopes for calls and macros, and change
// flags for the "g." (global) and "s." (system) variables that the save files watch.
// Reads look in the top scope first, then in the own table; writes always go to the own table.
class CTalivenVariables : public CCompute {
public:
    CTalivenVariables() = default;
    ~CTalivenVariables() override;

    CVariant* Find(const std::string& name) override;
    int32_t GetInt(const std::string& name) override;
    std::string GetString(const std::string& name) override;
    // Unchanged values set nothing and no flag; a change of a "g." or "s." name sets its flag.
    bool SetInt(const std::string& name, int32_t value) override;
    bool SetString(const std::string& name, const std::string& value) override;
    // Removing a "g." or "s." variable (or all of them, by the empty name) sets its flag, so the
    // save files follow; scopes are never touched.
    void Erase(const std::string& name) override;

    // A new empty scope with this store's character set, on top of the others; owned by the store.
    CTalivenVariables* PushScope();
    // Deletes the top scope; nothing when there is none.
    void PopScope();
    // The top scope, or null.
    CTalivenVariables* TopScope();
    const std::deque<CTalivenVariables*>& GetScopes() const { return scopes; }

    // Return the change flag and clear it.
    bool TakeGlobalDirty();
    bool TakeSystemDirty();

protected:
    // The scopes, top last; owned (the archive reads new ones into this container).
    std::deque<CTalivenVariables*> scopes;
    bool globalDirty = false;
    bool systemDirty = false;

private:
    void MarkChanged(const std::string& name);
};

} // namespace taliven
