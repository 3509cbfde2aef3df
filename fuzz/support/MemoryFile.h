#pragma once
// A reader over bytes in memory, so that a fuzz run costs no file system work, and a factory
// whose readers open every name onto the same bytes.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "base/CFile.h"
#include "base/CFileFactory.h"

namespace fuzzing {

class MemoryFile : public taliven::CFile {
public:
    MemoryFile(const uint8_t* data, size_t size) : data(data), size(size) {}
    bool Open(const std::string&) override
    {
        position = 0;
        return false;
    }
    int Read(void* buffer, uint32_t count) override
    {
        const size_t n = position < size ? std::min<size_t>(count, size - position) : 0;
        if (n)
            std::memcpy(buffer, data + position, n);
        position += n;
        return static_cast<int>(n);
    }
    int Seek(int32_t offset, int origin) override
    {
        const long long base = origin == 0 ? 0 : origin == 1 ? static_cast<long long>(position) : static_cast<long long>(size);
        const long long to = base + offset;
        if (origin < 0 || origin > 2 || to < 0 || to > static_cast<long long>(size))
            return -1;
        position = static_cast<size_t>(to);
        return 0;
    }
    int Tell() override { return static_cast<int>(position); }
    int GetSize() override { return static_cast<int>(size); }
    int Close() override { return 0; }

private:
    const uint8_t* data;
    size_t size;
    size_t position = 0;
};

class MemoryFileFactory : public taliven::CFileFactory {
public:
    MemoryFileFactory(const uint8_t* data, size_t size) : data(data), size(size) {}
    std::unique_ptr<taliven::CFile> Create() override { return std::make_unique<MemoryFile>(data, size); }

private:
    const uint8_t* data;
    size_t size;
};

// The width x height a JPEG's frame header claims, 0 when none is found: pictures that claim
// millions of pixels from a few bytes decode slowly through the library's filler, so the targets
// leave them to the size checks alone.
inline long long JpegPixels(const uint8_t* data, size_t size)
{
    for (size_t i = 2; i + 8 < size; ++i) {
        if (data[i] == 0xFF && data[i + 1] >= 0xC0 && data[i + 1] <= 0xCF && data[i + 1] != 0xC4 &&
            data[i + 1] != 0xC8 && data[i + 1] != 0xCC) {
            const long long height = data[i + 5] << 8 | data[i + 6];
            const long long width = data[i + 7] << 8 | data[i + 8];
            return width * height;
        }
    }
    return 0;
}

} // namespace fuzzing
