#pragma once

#include <lua.hpp>

#include <cstddef>
#include <cstdint>

namespace taliven {

// Builds one Lua value from the pluto stream form. Every length is checked against the bytes
// left before anything is made; malformed or truncated input raises a Lua error.
class CPlutoReader {
public:
    // `permanents` is the absolute index of the table from permanent keys to their values. The
    // bytes must outlive the reader.
    CPlutoReader(lua_State* state, int permanents, const char* data, size_t size);
    CPlutoReader(const CPlutoReader&) = delete;
    CPlutoReader& operator=(const CPlutoReader&) = delete;

    // Pushes the value; all the input must be used.
    void Read();

private:
    void ReadValue(int depth);
    void ReadTable(int depth);
    void ReadFunction(int depth);
    void Register();
    [[noreturn]] void Fail(const char* what);
    const char* Take(size_t count);
    uint8_t Byte();
    uint32_t U32();

    lua_State* state;
    int permanents;
    int references = 0;
    uint32_t count = 0;
    const char* data;
    size_t size;
    size_t offset = 0;
};

} // namespace taliven
