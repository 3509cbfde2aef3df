// PNG reader over arbitrary bytes: a load either fails or yields a surface that encodes and reads
// back to the same pixels.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "GRAPHICS/CPng.h"
#include "GRAPHICS/CSurface.h"

namespace {

class MemoryFile : public taliven::CFile {
public:
    MemoryFile(const uint8_t* d, size_t n) : data(d), size(n) {}
    int Read(void* buffer, uint32_t count) override
    {
        const size_t n = std::min<size_t>(count, size - position);
        if (n)
            std::memcpy(buffer, data + position, n);
        position += n;
        return static_cast<int>(n);
    }
    int Seek(int32_t offset, int origin) override
    {
        const long long base = origin == 0 ? 0 : origin == 1 ? static_cast<long long>(position) : static_cast<long long>(size);
        const long long to = base + offset;
        if (to < 0 || to > static_cast<long long>(size))
            return -1;
        position = static_cast<size_t>(to);
        return 0;
    }
    int Tell() override { return static_cast<int>(position); }
    int GetSize() override { return static_cast<int>(size); }

private:
    const uint8_t* data;
    size_t size;
    size_t position = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace taliven;
    CPng png;
    {
        MemoryFile header(data, size);
        png.Load(nullptr, header);
    }
    MemoryFile file(data, size);
    CSurface surface;
    if (png.Load(&surface, file))
        return 0;
    if (static_cast<long long>(surface.GetByteSize()) > (1 << 22))
        return 0; // keep round trips of huge images out of the time budget
    CMemoryBuffer buffer(1024);
    if (png.Encode(surface, buffer, 1, png.text))
        std::abort();
    MemoryFile again(buffer.data, static_cast<size_t>(buffer.size));
    CSurface back;
    if (png.Load(&back, again) || back.GetWidth() != surface.GetWidth() || back.GetHeight() != surface.GetHeight() ||
        back.GetPixelBits() != surface.GetPixelBits())
        std::abort();
    for (int y = 0; y < surface.GetHeight(); ++y)
        for (int x = 0; x < surface.GetWidth(); ++x)
            for (int i = 0; i < surface.GetBytesPerPixel(); ++i) {
                if (surface.GetPixelBits() == ISurface::PIXEL_BITS_24 && i == 3)
                    continue;
                const int at = x * surface.GetBytesPerPixel() + i;
                if (surface.GetRow(y)[at] != back.GetRow(y)[at])
                    std::abort();
            }
    return 0;
}
