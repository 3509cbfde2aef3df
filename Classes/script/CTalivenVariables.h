#pragma once

#include "base/ISerializable.h"
#include "script/CCompute.h"

#include <deque>
#include <memory>
#include <string>

namespace taliven {

// The interpreter's variable store: its own table, local scopes for calls and macros, and change
// flags for the "g." (global) and "s." (system) variables that the save files watch.
// Reads look in the top scope first, then in the own table; writes always go to the own table.
class CTalivenVariables : public CCompute, public ISerializable {
public:
    CTalivenVariables() = default;
    ~CTalivenVariables() override = default;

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
    size_t GetScopeCount() const { return scopes.size(); }

    // Return the change flag and clear it.
    bool TakeGlobalDirty();
    bool TakeSystemDirty();

    // The own variables whose names begin with prefix, as texts, under tag.
    void WritePrefixed(CSerializer& archive, const std::string& prefix, uint32_t tag);
    // Sets each variable read under tag as text; others stay, no flag is set.
    void ReadPrefixed(CSerializer& archive, uint32_t tag);

    // A game's variables: quote characters (tag 1), the own variables other than "g.", "s." and
    // "t." ones (tag 2) and the scopes whole (tag 3).
    void Write(CSerializer& archive) override;
    // Replaces the own table by what tag 2 holds (empty when absent) and the scopes by tag 3's.
    void Read(CSerializer& archive) override;

protected:
    // The scopes, top last.
    std::deque<std::unique_ptr<CTalivenVariables>> scopes;
    bool globalDirty = false;
    bool systemDirty = false;
    // A scope saves its variables of every prefix.
    bool isScope = false;

private:
    void MarkChanged(const std::string& name);
};

} // namespace taliven
