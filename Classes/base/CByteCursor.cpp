/*
 * Steps through a byte range by checking each request against Remaining before moving the
 * position, which therefore never exceeds size and keeps that subtraction from wrapping.
 */
#include "base/CByteCursor.h"

#include "base/ByteOrder.h"

namespace taliven {

bool CByteCursor::ReadUInt32(uint32_t& out)
{
    if (Remaining() < 4)
        return false;
    out = LittleEndian32(data + position);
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
        // The length field has been consumed already, so stepping back lets the caller retry from
        // the same place.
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
