// Persisted Lua values of any bytes: unpersist must refuse malformed input with a Lua error,
// never crash or allocate from a length it has not checked.
#include <cstddef>
#include <cstdint>

#include "script/Pluto.h"

namespace {

lua_State* MakeState()
{
    lua_State* state = luaL_newstate();
    luaL_openlibs(state);
    taliven::OpenPluto(state);
    return state;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static lua_State* state = MakeState();
    lua_getglobal(state, "pluto");
    lua_getfield(state, -1, "unpersist");
    lua_newtable(state);
    lua_getglobal(state, "print");
    lua_setfield(state, -2, "print");
    lua_pushlstring(state, reinterpret_cast<const char*>(data), size);
    if (lua_pcall(state, 2, 1, 0) == 0) {
        // What was rebuilt must persist again.
        lua_getfield(state, -2, "persist");
        lua_newtable(state);
        lua_getglobal(state, "print");
        lua_pushstring(state, "print");
        lua_rawset(state, -3);
        lua_pushvalue(state, -3);
        lua_pcall(state, 2, 1, 0);
    }
    lua_settop(state, 0);
    lua_gc(state, LUA_GCSTEP, 200);
    return 0;
}
