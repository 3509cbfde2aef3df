#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace taliven {

// Reads little-endian values from a borrowed byte range. A read that needs more bytes than remain
// fails, leaves its output and the position untouched, and so can never pass the range's end.
class CByteCursor {
public:
    CByteCursor(const uint8_t* data, size_t size) : data(data), size(size) {}

    size_t Remaining() const { return size - position; }
    bool ReadUInt32(uint32_t& out);
    // A u32 length and that many bytes.
    bool ReadString(std::string& out);
    bool Skip(size_t count);
    // The next count bytes as a cursor of their own, which this one steps over.
    bool Sub(size_t count, CByteCursor& out);

private:
    const uint8_t* data;
    size_t size;
    size_t position = 0;
};

} // namespace taliven
