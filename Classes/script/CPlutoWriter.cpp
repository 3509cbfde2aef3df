/*
 * Turns one Lua value into a byte string by walking it depth first, in the form CPlutoReader takes
 * back. Write puts down the magic, and WriteValue emits simple values directly; everything else is
 * tried as a permanent, then as a reference to something already written, and only then written
 * out in full. The seen table maps each table or function to its number, which keeps shared
 * objects shared and lets cycles end. Indexes handed between the methods are absolute, since the
 * stack grows while they are in use.
 */
#include "script/CPlutoWriter.h"

#include "script/Pluto.h"

#include <cstring>

namespace taliven {

using namespace pluto;

namespace {

// A zero result tells lua_dump to go on; the chunk may arrive in several pieces, so each is
// appended.
int AppendChunk(lua_State*, const void* data, size_t size, void* target)
{
    static_cast<std::string*>(target)->append(static_cast<const char*>(data), size);
    return 0;
}

} // namespace

CPlutoWriter::CPlutoWriter(lua_State* state, int permanents) : state(state), permanents(permanents) {}

void CPlutoWriter::Write(int index)
{
    lua_newtable(state);
    seen = lua_gettop(state);
    bytes.assign(kMagic, sizeof kMagic);
    WriteValue(index, 0);
    lua_remove(state, seen);
}

void CPlutoWriter::U32(uint32_t value)
{
    // Lowest byte first: 0x01020304 becomes 04 03 02 01, which the reader's LittleEndian32 turns
    // back.
    for (int shift = 0; shift < 32; shift += 8) {
        bytes.push_back(static_cast<char>((value >> shift) & 0xFF));
    }
}

void CPlutoWriter::WriteValue(int index, int depth)
{
    if (depth > kMaxDepth) {
        luaL_error(state, "pluto: values nested deeper than %d", kMaxDepth);
    }
    if (!lua_checkstack(state, 8)) {
        luaL_error(state, "pluto: out of stack space");
    }
    switch (lua_type(state, index)) {
    case LUA_TNIL:
        bytes.push_back(static_cast<char>(TAG_NIL));
        return;
    case LUA_TBOOLEAN:
        bytes.push_back(static_cast<char>(lua_toboolean(state, index) ? TAG_TRUE : TAG_FALSE));
        return;
    case LUA_TNUMBER: {
        const double number = lua_tonumber(state, index);
        uint64_t bits = 0;
        std::memcpy(&bits, &number, sizeof bits);
        bytes.push_back(static_cast<char>(TAG_NUMBER));
        U32(static_cast<uint32_t>(bits));
        U32(static_cast<uint32_t>(bits >> 32));
        return;
    }
    case LUA_TSTRING: {
        size_t length = 0;
        // Reached for real strings only: lua_tolstring would change a number in place, which would
        // break the lua_next walk in WriteTable if that number were a key.
        const char* text = lua_tolstring(state, index, &length);
        if (length > UINT32_MAX) {
            luaL_error(state, "pluto: string too long");
        }
        bytes.push_back(static_cast<char>(TAG_STRING));
        U32(static_cast<uint32_t>(length));
        bytes.append(text, length);
        return;
    }
    default:
        break;
    }
    // Permanents come first, so an object listed there is written as its key and its contents are
    // not walked.
    if (WritePermanent(index, depth) || WriteReference(index)) {
        return;
    }
    switch (lua_type(state, index)) {
    case LUA_TTABLE:
        WriteTable(index, depth);
        return;
    case LUA_TFUNCTION:
        WriteFunction(index, depth);
        return;
    case LUA_TTHREAD:
        luaL_error(state, "pluto: cannot persist a coroutine");
        return;
    default:
        luaL_error(state, "pluto: cannot persist a %s", lua_typename(state, lua_type(state, index)));
        return;
    }
}

bool CPlutoWriter::WritePermanent(int index, int depth)
{
    lua_pushvalue(state, index);
    lua_rawget(state, permanents);
    const int type = lua_type(state, -1);
    if (type == LUA_TNIL) {
        lua_pop(state, 1);
        return false;
    }
    if (type != LUA_TSTRING && type != LUA_TNUMBER && type != LUA_TBOOLEAN) {
        luaL_error(state, "pluto: a permanent key must be a string, a number or a boolean");
    }
    bytes.push_back(static_cast<char>(TAG_PERMANENT));
    WriteValue(lua_gettop(state), depth + 1);
    lua_pop(state, 1);
    return true;
}

bool CPlutoWriter::WriteReference(int index)
{
    lua_pushvalue(state, index);
    lua_rawget(state, seen);
    if (lua_isnil(state, -1)) {
        lua_pop(state, 1);
        return false;
    }
    const auto reference = static_cast<uint32_t>(lua_tonumber(state, -1));
    lua_pop(state, 1);
    bytes.push_back(static_cast<char>(TAG_REFERENCE));
    U32(reference);
    return true;
}

// Gives the object the next number, starting at 1. It runs before the contents are written, as in
// the reader, so a root table that holds itself writes that entry as a reference to 1.
void CPlutoWriter::Register(int index)
{
    if (references == UINT32_MAX) {
        luaL_error(state, "pluto: too many tables and functions");
    }
    lua_pushvalue(state, index);
    lua_pushnumber(state, ++references);
    lua_rawset(state, seen);
}

void CPlutoWriter::WriteTable(int index, int depth)
{
    Register(index);
    bytes.push_back(static_cast<char>(TAG_TABLE));
    lua_pushnil(state);
    while (lua_next(state, index) != 0) {
        const int value = lua_gettop(state);
        // The key lies just below the value. Only the value is popped afterwards, because lua_next
        // needs the key to continue.
        WriteValue(value - 1, depth + 1);
        WriteValue(value, depth + 1);
        lua_pop(state, 1);
    }
    bytes.push_back(static_cast<char>(TAG_NIL));
    if (lua_getmetatable(state, index)) {
        WriteValue(lua_gettop(state), depth + 1);
        lua_pop(state, 1);
    } else {
        bytes.push_back(static_cast<char>(TAG_NIL));
    }
}

void CPlutoWriter::WriteFunction(int index, int depth)
{
    if (lua_iscfunction(state, index)) {
        luaL_error(state, "pluto: cannot persist a C function");
    }
    std::string chunk;
    // lua_dump takes the function on top of the stack and leaves out the values of its upvalues,
    // so those are written one by one below.
    lua_pushvalue(state, index);
    lua_dump(state, AppendChunk, &chunk);
    lua_pop(state, 1);
    if (chunk.size() > UINT32_MAX) {
        luaL_error(state, "pluto: function too large");
    }
    Register(index);
    bytes.push_back(static_cast<char>(TAG_FUNCTION));
    U32(static_cast<uint32_t>(chunk.size()));
    bytes += chunk;
    int count = 0;
    while (lua_getupvalue(state, index, count + 1)) {
        lua_pop(state, 1);
        ++count;
    }
    bytes.push_back(static_cast<char>(count));
    for (int i = 1; i <= count; ++i) {
        lua_getupvalue(state, index, i);
        WriteValue(lua_gettop(state), depth + 1);
        lua_pop(state, 1);
    }
    lua_getfenv(state, index);
    // The globals are written as nil, so a loaded function uses the globals of the loading state
    // and not a copy of them.
    if (lua_rawequal(state, -1, LUA_GLOBALSINDEX)) {
        bytes.push_back(static_cast<char>(TAG_NIL));
    } else {
        WriteValue(lua_gettop(state), depth + 1);
    }
    lua_pop(state, 1);
}

} // namespace taliven
