// JPEG decoder over arbitrary bytes: a flag byte (bit 0: with an alpha JPEG), two bytes giving the
// length of the colour JPEG, then the colour JPEG and the alpha JPEG. A decode either fails or
// yields a surface of the size and kind the streams declare.
#include <cstdint>
#include <cstdlib>

#include "GRAPHICS/CJpg.h"
#include "GRAPHICS/CSurface.h"
#include "support/MemoryFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace taliven;
    if (size < 3)
        return 0;
    const bool withAlpha = data[0] & 1;
    size_t colourSize = static_cast<size_t>(data[1] << 8 | data[2]);
    data += 3;
    size -= 3;
    if (!withAlpha || colourSize > size)
        colourSize = size;
    const uint8_t* alpha = data + colourSize;
    const size_t alphaSize = size - colourSize;
    if (fuzzing::JpegPixels(data, colourSize) > (1 << 22) || fuzzing::JpegPixels(alpha, alphaSize) > (1 << 22))
        return 0;
    CJpg jpg;
    CSurface surface;
    const bool failed = jpg.Decode(&surface, data, static_cast<int>(colourSize), withAlpha ? alpha : nullptr,
                                   static_cast<int>(alphaSize));
    if (!failed && (surface.GetWidth() <= 0 || (withAlpha && surface.GetPixelBits() != ISurface::PIXEL_BITS_32)))
        std::abort();
    // The loader path reads the same bytes from a file.
    fuzzing::MemoryFile file(data, colourSize);
    CSurface loaded;
    jpg.Load(&loaded, file);
    return 0;
}
