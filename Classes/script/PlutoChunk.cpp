/*
 * Walks a precompiled Lua chunk field by field without loading it. CheckChunk matches the header,
 * follows the main function and its nested prototypes, and then requires that no bytes remain. The
 * steps share one cursor that only moves forward, so they must run in the order in which the dump
 * stores its fields. The first failing step returns false, and that result passes up through the
 * nested calls.
 */
#include "script/Pluto.h"

#include <climits>
#include <cstring>

namespace taliven::pluto {

namespace {

// Nesting of function prototypes, as deep as the Lua compiler itself allows.
constexpr int kMaxPrototypeDepth = LUAI_MAXCCALLS;

// Borrows the buffer, which must outlive the cursor. A Take that fails leaves the offset where it
// was.
class CChunkCursor {
public:
    CChunkCursor(const char* data, size_t size) : data(data), size(size) {}

    bool Take(size_t count, const char*& where)
    {
        // Comparing with the bytes left avoids the sum offset + count, which could wrap for a huge
        // count. The offset never passes size, so the subtraction cannot wrap.
        if (count > size - offset) {
            return false;
        }
        where = data + offset;
        offset += count;
        return true;
    }
    bool Skip(size_t count)
    {
        const char* unused;
        return Take(count, unused);
    }
    bool Byte(uint8_t& value)
    {
        const char* where;
        if (!Take(1, where)) {
            return false;
        }
        value = static_cast<uint8_t>(*where);
        return true;
    }
    // A count as the dump writes it (a native int), never negative.
    bool Count(size_t& value)
    {
        const char* where;
        int number = 0;
        if (!Take(sizeof(int), where)) {
            return false;
        }
        // Copied with memcpy because the field may lie at an address not aligned for an int.
        std::memcpy(&number, where, sizeof number);
        if (number < 0) {
            return false;
        }
        value = static_cast<size_t>(number);
        return true;
    }
    // Fails unless `count` items of at least `least` bytes each can still follow.
    bool Fits(size_t count, size_t least) const { return count <= (size - offset) / least; }
    bool String(bool mayBeEmpty)
    {
        const char* where;
        size_t length = 0;
        if (!Take(sizeof(size_t), where)) {
            return false;
        }
        std::memcpy(&length, where, sizeof length);
        // The stored length includes the closing zero byte, so an empty text has length 1 and a
        // length of 0 means there is no string.
        if (length == 0) {
            return mayBeEmpty;
        }
        return Skip(length);
    }
    bool AtEnd() const { return offset == size; }

private:
    const char* data;
    size_t size;
    size_t offset = 0;
};

// Checks one prototype and calls itself for those nested in it. Where a count is multiplied by an
// item size, Fits runs before Skip, so the product cannot overflow: with 100 bytes left, at most
// 25 four-byte instructions pass.
bool CheckFunction(CChunkCursor& cursor, int depth, int& upvalues)
{
    // Refusing here bounds the C++ recursion as well; the main function is depth 0.
    if (depth > kMaxPrototypeDepth) {
        return false;
    }
    uint8_t nups = 0;
    uint8_t unused = 0;
    size_t count = 0;
    // Source (may be absent), first and last line.
    if (!cursor.String(true) || !cursor.Skip(2 * sizeof(int))) {
        return false;
    }
    if (!cursor.Byte(nups) || !cursor.Byte(unused) || !cursor.Byte(unused) || !cursor.Byte(unused)) {
        return false;
    }
    // Set before the rest is checked, so the value counts only when the function returns true.
    upvalues = nups;
    // Code: at least one instruction (the final return).
    if (!cursor.Count(count) || count == 0 || !cursor.Fits(count, 4) || !cursor.Skip(count * 4)) {
        return false;
    }
    // Constants.
    if (!cursor.Count(count) || !cursor.Fits(count, 1)) {
        return false;
    }
    // Each constant takes at least its type byte, so the Fits test above has already limited this
    // loop to the bytes left.
    for (size_t i = 0; i < count; ++i) {
        uint8_t type = 0;
        if (!cursor.Byte(type)) {
            return false;
        }
        bool fine = false;
        switch (type) {
        case LUA_TNIL:
            fine = true;
            break;
        case LUA_TBOOLEAN:
            fine = cursor.Byte(unused) && unused <= 1;
            break;
        case LUA_TNUMBER:
            fine = cursor.Skip(sizeof(lua_Number));
            break;
        case LUA_TSTRING:
            fine = cursor.String(false);
            break;
        default:
            break;
        }
        if (!fine) {
            return false;
        }
    }
    // Nested prototypes.
    if (!cursor.Count(count) || !cursor.Fits(count, 1)) {
        return false;
    }
    for (size_t i = 0; i < count; ++i) {
        // The nested count is dropped, because the caller wants only that of the function it asked
        // about.
        int nested = 0;
        if (!CheckFunction(cursor, depth + 1, nested)) {
            return false;
        }
    }
    // Line information.
    if (!cursor.Count(count) || !cursor.Fits(count, sizeof(int)) || !cursor.Skip(count * sizeof(int))) {
        return false;
    }
    // Local variables: a name and two ints each.
    if (!cursor.Count(count) || !cursor.Fits(count, sizeof(size_t) + 2 * sizeof(int))) {
        return false;
    }
    for (size_t i = 0; i < count; ++i) {
        if (!cursor.String(false) || !cursor.Skip(2 * sizeof(int))) {
            return false;
        }
    }
    // Upvalue names: exactly one per upvalue, so every upvalue can be reached by number.
    if (!cursor.Count(count) || count != nups) {
        return false;
    }
    for (size_t i = 0; i < count; ++i) {
        if (!cursor.String(false)) {
            return false;
        }
    }
    return true;
}

bool HeaderMatches(CChunkCursor& cursor)
{
    // The first byte in memory of a 16-bit 1 is 1 on a little-endian machine and 0 on a big-endian
    // one.
    const uint16_t probe = 1;
    uint8_t little = 0;
    std::memcpy(&little, &probe, 1);
    // The sizes come from this build because the cursor reads its fields with them: a chunk dumped
    // with an 8-byte size_t is refused where size_t has 4 bytes.
    const char expected[] = {
        '\x1b', 'L', 'u', 'a', 0x51, 0, static_cast<char>(little), static_cast<char>(sizeof(int)),
        static_cast<char>(sizeof(size_t)), 4, static_cast<char>(sizeof(lua_Number)), 0,
    };
    const char* where;
    return cursor.Take(sizeof expected, where) && std::memcmp(where, expected, sizeof expected) == 0;
}

} // namespace

bool CheckChunk(const char* data, size_t size, int& upvalues)
{
    CChunkCursor cursor(data, size);
    // A local receives the count, so the caller's variable stays untouched when the check fails.
    int count = 0;
    if (!HeaderMatches(cursor) || !CheckFunction(cursor, 0, count) || !cursor.AtEnd()) {
        return false;
    }
    upvalues = count;
    return true;
}

} // namespace taliven::pluto
