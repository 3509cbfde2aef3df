#include "base/CByteCursor.h"

namespace taliven {

bool CByteCursor::ReadUInt32(uint32_t& out)
{
    if (Remaining() < 4)
        return false;
    const uint8_t* p = data + position;
    out = static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
          static_cast<uint32_t>(p[3]) << 24;
    position += 4;
    return true;
}

bool CByteCursor::ReadString(std::string& out)
{
    const size_t start = position;
    uint32_t length = 0;
    if (!ReadUInt32(length))
        return false;
    if (length > Remaining()) {
        position = start;
        return false;
    }
    out.assign(reinterpret_cast<const char*>(data + position), length);
    position += length;
    return true;
}

bool CByteCursor::Skip(size_t count)
{
    if (count > Remaining())
        return false;
    position += count;
    return true;
}

bool CByteCursor::Sub(size_t count, CByteCursor& out)
{
    if (count > Remaining())
        return false;
    out = CByteCursor(data + position, count);
    position += count;
    return true;
}

} // namespace taliven
