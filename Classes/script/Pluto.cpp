/*
 * Offers persist and unpersist to Lua, each checking its arguments and then handing the work to a
 * writer or a reader object. Both run through lua::Guard, so a C++ exception from either object
 * reaches the script as a Lua error.
 */
#include "script/Pluto.h"

#include "script/CPlutoReader.h"
#include "script/CPlutoWriter.h"
#include "script/LuaBinding.h"

namespace taliven {

namespace {

int PersistBody(lua_State* state)
{
    luaL_checktype(state, 1, LUA_TTABLE);
    luaL_checkany(state, 2);
    lua_settop(state, 2);
    CPlutoWriter writer(state, 1);
    writer.Write(2);
    const std::string& bytes = writer.GetBytes();
    lua_pushlstring(state, bytes.data(), bytes.size());
    return 1;
}

int UnpersistBody(lua_State* state)
{
    luaL_checktype(state, 1, LUA_TTABLE);
    luaL_checktype(state, 2, LUA_TSTRING);
    lua_settop(state, 2);
    size_t size = 0;
    // The pointer belongs to the Lua string, which must stay at index 2 while the reader uses it.
    const char* data = lua_tolstring(state, 2, &size);
    CPlutoReader reader(state, 1, data, size);
    reader.Read();
    return 1;
}

int Persist(lua_State* state) { return lua::Guard(state, PersistBody); }
int Unpersist(lua_State* state) { return lua::Guard(state, UnpersistBody); }

} // namespace

void OpenPluto(lua_State* state)
{
    static const luaL_Reg functions[] = {
        {"persist", Persist},
        {"unpersist", Unpersist},
        {nullptr, nullptr},
    };
    luaL_register(state, "pluto", functions);
    lua_pop(state, 1);
}

} // namespace taliven
