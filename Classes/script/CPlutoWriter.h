#pragma once

#include <lua.hpp>

#include <cstdint>
#include <string>

namespace taliven {

// Writes one Lua value in the pluto stream form. Raises a Lua error (leaving the stack to the
// error) on a value it cannot keep or on nesting deeper than pluto::kMaxDepth.
class CPlutoWriter {
public:
    // `permanents` is the absolute index of the table from values to their permanent keys.
    CPlutoWriter(lua_State* state, int permanents);
    CPlutoWriter(const CPlutoWriter&) = delete;
    CPlutoWriter& operator=(const CPlutoWriter&) = delete;

    // The magic and the value at the absolute `index`.
    void Write(int index);
    const std::string& GetBytes() const { return bytes; }

private:
    void WriteValue(int index, int depth);
    bool WritePermanent(int index, int depth);
    bool WriteReference(int index);
    void Register(int index);
    void WriteTable(int index, int depth);
    void WriteFunction(int index, int depth);
    void U32(uint32_t value);

    lua_State* state;
    int permanents;
    int seen = 0;
    uint32_t references = 0;
    std::string bytes;
};

} // namespace taliven
