/*
 * Rebuilds one Lua value from a byte string by recursive descent: Read checks the magic, ReadValue
 * picks a case by the tag byte, and ReadTable and ReadFunction call back into it for their parts.
 * Each finished value is left on top of the Lua stack. Tables and functions are numbered in the
 * order they are met, so a later reference tag finds the same object again. Bad input leaves
 * through Fail as a Lua error, so Read must run inside a protected call.
 */
#include "script/CPlutoReader.h"

#include "base/ByteOrder.h"
#include "script/Pluto.h"

#include <cstdlib>
#include <cstring>

namespace taliven {

using namespace pluto;

namespace {

struct CChunkSpan {
    const char* data;
    size_t size;
};

// Hands lua_load the whole chunk on the first call, then size zero and null, which end the input.
const char* ReadChunk(lua_State*, void* source, size_t* size)
{
    auto* span = static_cast<CChunkSpan*>(source);
    *size = span->size;
    span->size = 0;
    return *size ? span->data : nullptr;
}

} // namespace

CPlutoReader::CPlutoReader(lua_State* state, int permanents, const char* data, size_t size)
    : state(state), permanents(permanents), data(data), size(size)
{
}

void CPlutoReader::Fail(const char* what)
{
    luaL_error(state, "pluto: %s", what);
    // luaL_error never returns; it unwinds to the protected call.
    std::abort();
}

const char* CPlutoReader::Take(size_t wanted)
{
    // The offset never exceeds size, so the subtraction cannot wrap as offset + wanted could. With
    // size 10 and offset 8, asking for 4 compares 4 > 2 and fails.
    if (wanted > size - offset) {
        Fail("data cut short");
    }
    const char* where = data + offset;
    offset += wanted;
    return where;
}

uint8_t CPlutoReader::Byte() { return static_cast<uint8_t>(*Take(1)); }

uint32_t CPlutoReader::U32()
{
    return LittleEndian32(reinterpret_cast<const uint8_t*>(Take(4)));
}

void CPlutoReader::Read()
{
    if (std::memcmp(Take(sizeof kMagic), kMagic, sizeof kMagic) != 0) {
        Fail("not a persisted value");
    }
    lua_newtable(state);
    references = lua_gettop(state);
    ReadValue(0);
    if (offset != size) {
        Fail("data after the value");
    }
    lua_remove(state, references);
}

// Numbers the object on top of the stack, counting from 1. It must run before the object's
// contents are read, so that a cycle can refer back to it and the numbers match the writer's.
void CPlutoReader::Register()
{
    lua_pushvalue(state, -1);
    lua_rawseti(state, references, static_cast<int>(++count));
}

void CPlutoReader::ReadValue(int depth)
{
    if (depth > kMaxDepth) {
        Fail("values nested too deeply");
    }
    if (!lua_checkstack(state, 8)) {
        Fail("out of stack space");
    }
    switch (Byte()) {
    case TAG_NIL:
        lua_pushnil(state);
        return;
    case TAG_FALSE:
        lua_pushboolean(state, 0);
        return;
    case TAG_TRUE:
        lua_pushboolean(state, 1);
        return;
    case TAG_NUMBER: {
        const uint64_t low = U32();
        const uint64_t bits = low | (static_cast<uint64_t>(U32()) << 32);
        double number = 0;
        std::memcpy(&number, &bits, sizeof number);
        lua_pushnumber(state, number);
        return;
    }
    case TAG_STRING: {
        const uint32_t length = U32();
        const char* text = Take(length);
        lua_pushlstring(state, text, length);
        return;
    }
    case TAG_TABLE:
        ReadTable(depth);
        return;
    case TAG_FUNCTION:
        ReadFunction(depth);
        return;
    case TAG_REFERENCE: {
        const uint32_t reference = U32();
        if (reference == 0 || reference > count) {
            Fail("reference to nothing");
        }
        lua_rawgeti(state, references, static_cast<int>(reference));
        return;
    }
    case TAG_PERMANENT: {
        // The key is read as a value of its own; lua_rawget then replaces it with the permanent it
        // names.
        ReadValue(depth + 1);
        const int type = lua_type(state, -1);
        if (type != LUA_TSTRING && type != LUA_TNUMBER && type != LUA_TBOOLEAN) {
            Fail("bad permanent key");
        }
        lua_rawget(state, permanents);
        if (lua_isnil(state, -1)) {
            Fail("permanent not found");
        }
        return;
    }
    default:
        Fail("unknown value tag");
    }
}

void CPlutoReader::ReadTable(int depth)
{
    lua_newtable(state);
    const int table = lua_gettop(state);
    Register();
    for (;;) {
        // A table key is never nil, so a nil tag here marks the end of the pairs. When the data
        // has run out, ReadValue is reached instead and fails.
        if (offset < size && static_cast<uint8_t>(data[offset]) == TAG_NIL) {
            ++offset;
            break;
        }
        ReadValue(depth + 1);
        ReadValue(depth + 1);
        lua_rawset(state, table);
    }
    ReadValue(depth + 1);
    if (lua_istable(state, -1)) {
        lua_setmetatable(state, table);
    } else if (lua_isnil(state, -1)) {
        lua_pop(state, 1);
    } else {
        Fail("bad metatable");
    }
}

void CPlutoReader::ReadFunction(int depth)
{
    const uint32_t length = U32();
    CChunkSpan span{Take(length), length};
    int upvalues = 0;
    if (!CheckChunk(span.data, span.size, upvalues)) {
        Fail("bad function");
    }
    if (lua_load(state, ReadChunk, &span, "=pluto") != 0) {
        lua_error(state);
    }
    const int function = lua_gettop(state);
    Register();
    if (Byte() != upvalues) {
        Fail("bad upvalue count");
    }
    for (int i = 1; i <= upvalues; ++i) {
        ReadValue(depth + 1);
        if (!lua_setupvalue(state, function, i)) {
            Fail("bad upvalue");
        }
    }
    // Nil stands for the globals, which lua_load has already given the function as its
    // environment.
    ReadValue(depth + 1);
    if (lua_istable(state, -1)) {
        lua_setfenv(state, function);
    } else if (lua_isnil(state, -1)) {
        lua_pop(state, 1);
    } else {
        Fail("bad environment");
    }
}

} // namespace taliven
