// PNG reader over arbitrary bytes: a load either fails or yields a surface that encodes and reads
// back to the same pixels.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "GRAPHICS/CPng.h"
#include "GRAPHICS/CSurface.h"
#include "support/MemoryFile.h"

using fuzzing::MemoryFile;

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
