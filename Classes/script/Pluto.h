#pragma once

#include <lua.hpp>

#include <cstddef>
#include <cstdint>

// The Lua persistence library: pluto.persist(permanents, value) gives a string from which
// pluto.unpersist(permanents, text) builds the value again. Kept: nil, booleans, numbers,
// strings, tables (cycles, shared references, metatables) and Lua functions with their upvalues
// and environment. Values found as keys of the permanents table are written as their values and
// looked up again in the unpersist permanents table (key to value). C functions, userdata and
// coroutines that are not permanent raise a Lua error. unpersist takes text from anywhere: it
// checks every length and nesting depth and raises a Lua error on anything malformed.
// Limits: two closures that shared one upvalue come back with one upvalue each, holding the same
// value; a function keeps the globals table as its environment unless it had another.
namespace taliven {

// Opens the global table `pluto` with `persist` and `unpersist`.
void OpenPluto(lua_State* state);

namespace pluto {

// Stream layout: the magic, then one value. A value is a tag byte and its body; integers are
// little-endian u32. Tables and functions get reference numbers 1, 2, ... in the order their
// tags appear.
constexpr char kMagic[4] = {'P', 'L', 'U', '\x01'};
enum TAG : uint8_t {
    TAG_NIL = 0,
    TAG_FALSE,
    TAG_TRUE,
    TAG_NUMBER,      // 8 bytes of an IEEE double
    TAG_STRING,      // length, bytes
    TAG_TABLE,       // (key value)* TAG_NIL, then the metatable or nil
    TAG_FUNCTION,    // chunk length, chunk, upvalue count byte, upvalues, environment or nil
    TAG_REFERENCE,   // reference number
    TAG_PERMANENT,   // the key: boolean, number or string
};
// Deepest nesting of values accepted either way.
constexpr int kMaxDepth = 1000;

// Checks a precompiled chunk of this Lua build before it is loaded: the header, every count
// against the bytes left, nesting, non-empty names, one name per upvalue, and nothing after the
// end. On success `upvalues` is the main function's upvalue count.
bool CheckChunk(const char* data, size_t size, int& upvalues);

} // namespace pluto
} // namespace taliven
