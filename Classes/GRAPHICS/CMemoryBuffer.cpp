/*
 * Collects bytes in a growing array, or only adds up their length while data is null. Append keeps
 * size within MaxCapacity, and a failed call leaves contents and size as they were.
 */
#include "GRAPHICS/CMemoryBuffer.h"

#include <cstring>
#include <new>

namespace taliven {

CMemoryBuffer::CMemoryBuffer(int initialCapacity)
{
    if (initialCapacity > 0 && initialCapacity <= MaxCapacity) {
        data = new unsigned char[static_cast<size_t>(initialCapacity)];
        capacity = initialCapacity;
    }
}

CMemoryBuffer::~CMemoryBuffer()
{
    delete[] data;
}

bool CMemoryBuffer::Append(const void* bytes, int n)
{
    if (n < 0 || static_cast<long long>(size) + n > MaxCapacity)
        return true;
    if (data && capacity - size < n) {
        // Doubling starts from at least one byte, so an empty buffer grows too.
        long long grown = capacity > 0 ? capacity : 1;
        // With capacity 4, size 3 and n 10, this goes 4, 8, 16. Clamping to MaxCapacity afterwards
        // still leaves room, because size + n was checked against it above.
        while (grown - size < n)
            grown *= 2;
        if (grown > MaxCapacity)
            grown = MaxCapacity;
        unsigned char* bigger = new (std::nothrow) unsigned char[static_cast<size_t>(grown)];
        if (!bigger)
            return true;
        std::memcpy(bigger, data, static_cast<size_t>(size));
        delete[] data;
        data = bigger;
        capacity = static_cast<int>(grown);
    }
    if (data && n > 0)
        std::memcpy(data + size, bytes, static_cast<size_t>(n));
    size += n;
    return false;
}

} // namespace taliven
