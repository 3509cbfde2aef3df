#pragma once

#include <lua.hpp>

#include <cstdint>
#include <string>

// The small binding layer over the Lua C API: registering a class of methods on one userdata
// type, strict argument checks, number conversion and error texts. Lua is built as C++ here, so
// a Lua error unwinds C++ frames and destructors run.
namespace taliven::lua {

// A Lua number as a 32-bit integer: to the nearest, halves to even; NaN and numbers outside the
// 32-bit range give INT32_MIN (the integer the 32-bit conversion yields).
int32_t NumberToInt(lua_Number value);

// Any value as lua_tointeger takes it (numbers and numeric strings, else 0), rounded as above.
int32_t ToInt(lua_State* state, int index);

// The text of an error value: strings and numbers as text, anything else a fixed text naming its
// type. Never raises an error and never gives a null pointer.
std::string ErrorText(lua_State* state, int index);

// Registers a global class table `name` holding the methods, and a metatable (under the same
// name in the registry) whose __index is that table. The class table cannot be called, so
// scripts cannot make instances.
void RegisterClass(lua_State* state, const char* name, const luaL_Reg* methods);

// Pushes a new instance of the class holding `object`.
void PushInstance(lua_State* state, const char* name, void* object);

// The object behind the first argument, after checking that exactly `arguments` values follow
// it; either check failing raises a Lua error naming `method`.
void* CheckCall(lua_State* state, const char* name, const char* method, int arguments);

// Runs `body` as a Lua function: C++ exceptions it throws become Lua errors, so none crosses the
// interpreter's frames.
int Guard(lua_State* state, int (*body)(lua_State*));

} // namespace taliven::lua
