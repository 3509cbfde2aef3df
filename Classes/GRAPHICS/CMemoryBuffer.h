#pragma once

namespace taliven {

// Growable byte buffer the PNG writer fills from its start. The buffer owns data (array new);
// with data null a writer only counts the size.
struct CMemoryBuffer {
    CMemoryBuffer() = default;
    explicit CMemoryBuffer(int initialCapacity);
    CMemoryBuffer(const CMemoryBuffer&) = delete;
    CMemoryBuffer& operator=(const CMemoryBuffer&) = delete;
    ~CMemoryBuffer();

    // Appends n bytes, doubling the capacity until they fit. False on success; true when the
    // buffer would pass MaxCapacity (nothing is appended then).
    bool Append(const void* bytes, int n);

    static constexpr int MaxCapacity = 1 << 30;

    unsigned char* data = nullptr;
    int capacity = 0;
    int size = 0;
};

} // namespace taliven
