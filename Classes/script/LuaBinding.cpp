/*
 * Carries values, method calls and errors between C++ and the Lua stack. RegisterClass must run
 * before PushInstance for the same name, since the instance takes its metatable from the registry
 * entry made there. CheckCall later compares against that same metatable before it unwraps the
 * object pointer. Guard wraps a whole function body and turns C++ exceptions into Lua errors.
 */
#include "script/LuaBinding.h"

#include <cmath>
#include <cstdio>
#include <exception>

namespace taliven::lua {

int32_t NumberToInt(lua_Number value)
{
    // The test is written as a negated range because NaN fails every comparison and so lands here
    // too.
    if (!(value >= -2147483648.0 && value < 2147483648.0)) {
        return INT32_MIN;
    }
    // The default floating-point environment rounds to nearest, ties to even.
    const double rounded = std::nearbyint(value);
    // 2147483647.5 passes the first test but rounds to 2147483648, which no longer fits and must
    // not reach the cast.
    if (rounded >= 2147483648.0) {
        return INT32_MIN;
    }
    return static_cast<int32_t>(rounded);
}

int32_t ToInt(lua_State* state, int index)
{
    if (lua_type(state, index) == LUA_TNUMBER) {
        return NumberToInt(lua_tonumber(state, index));
    }
    if (lua_type(state, index) == LUA_TSTRING && lua_isnumber(state, index)) {
        // lua_tonumber converts a copy, never the value on the stack.
        return NumberToInt(lua_tonumber(state, index));
    }
    return 0;
}

std::string ErrorText(lua_State* state, int index)
{
    switch (lua_type(state, index)) {
    case LUA_TSTRING: {
        size_t length = 0;
        const char* text = lua_tolstring(state, index, &length);
        return std::string(text, length);
    }
    case LUA_TNUMBER: {
        // Formatted here: lua_tostring would change the value in place and may allocate.
        char text[64];
        std::snprintf(text, sizeof text, LUA_NUMBER_FMT, lua_tonumber(state, index));
        return text;
    }
    default:
        return std::string("(error object is a ") + lua_typename(state, lua_type(state, index)) + " value)";
    }
}

void RegisterClass(lua_State* state, const char* name, const luaL_Reg* methods)
{
    lua_newtable(state);
    for (const luaL_Reg* method = methods; method->name; ++method) {
        lua_pushcfunction(state, method->func);
        lua_setfield(state, -2, method->name);
    }
    luaL_newmetatable(state, name);
    lua_pushvalue(state, -2);
    lua_setfield(state, -2, "__index");
    // A false __metatable makes a script's getmetatable return false and its setmetatable raise an
    // error, so scripts cannot swap the methods' metatable that way.
    lua_pushboolean(state, 0);
    lua_setfield(state, -2, "__metatable");
    lua_pop(state, 1);
    lua_setglobal(state, name);
}

void PushInstance(lua_State* state, const char* name, void* object)
{
    *static_cast<void**>(lua_newuserdata(state, sizeof(void*))) = object;
    luaL_getmetatable(state, name);
    lua_setmetatable(state, -2);
}

void* CheckCall(lua_State* state, const char* name, const char* method, int arguments)
{
    // The object itself is argument 1 and is not counted. A call with an empty stack gives -1,
    // which the message shows as 0.
    const int given = lua_gettop(state) - 1;
    if (given != arguments) {
        luaL_error(state, "%s:%s takes %d argument%s (%d given)", name, method, arguments, arguments == 1 ? "" : "s",
                   given < 0 ? 0 : given);
    }
    void* instance = lua_touserdata(state, 1);
    // lua_getmetatable pushes nothing when there is no metatable, so the two pops below are
    // balanced only inside this branch.
    if (instance && lua_getmetatable(state, 1)) {
        luaL_getmetatable(state, name);
        const bool same = lua_rawequal(state, -1, -2) != 0;
        lua_pop(state, 2);
        if (same) {
            return *static_cast<void**>(instance);
        }
    }
    luaL_error(state, "%s:%s must be called on the %s object", name, method, name);
    return nullptr;
}

int Guard(lua_State* state, int (*body)(lua_State*))
{
    std::string failure;
    try {
        return body(state);
    } catch (const std::exception& error) {
        // Lua's own errors are not std::exception and pass through untouched.
        failure = error.what();
    }
    // The error is raised after the catch block has ended, so the caught exception is already
    // destroyed. Lua takes its own copy of the message, which lets the string be emptied first.
    lua_pushlstring(state, failure.data(), failure.size());
    failure = std::string();
    return lua_error(state);
}

} // namespace taliven::lua
