// Pre-rendered font files over arbitrary bytes: record views of a spread of codes, read and sought
// to their ends (nothing outside a record may be reached), and glyphs decoded from the records.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "GRAPHICS/CGraphicLoaders.h"
#include "GRAPHICS/CPng.h"
#include "support/MemoryFile.h"
#include "text/CRenderedFont.h"
#include "text/CRenderedFontFile.h"

// Works in two passes over the same bytes: raw record views first, then a whole font built on
// them. Input the reader refuses just moves on, while an abort marks a broken guarantee.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace taliven;
    fuzzing::MemoryFileFactory files(data, size);
    static const int kCodes[] = {0, 0x20, 0x41, 0xA5, 0x8140, 0x82A0, 0x3042, 0xE000, 0xF9FC, 0xFFFF};
    std::vector<unsigned char> buffer;
    for (int code : kCodes) {
        CRenderedFontFile view(&files);
        // Open answers true on failure, so a code with no record is skipped.
        if (view.Open("font", code))
            continue;
        const int length = view.GetSize();
        if (length <= 0 || static_cast<size_t>(length) > size)
            std::abort();
        // The 16 spare bytes let a read that runs past the record show up as a count above length.
        buffer.resize(static_cast<size_t>(length) + 16);
        if (view.Read(buffer.data(), static_cast<uint32_t>(buffer.size())) != length || view.Read(buffer.data(), 1) != 0)
            std::abort();
        // The cursor stands at length after the full read. Seeking one past the end, or one before
        // the start, must fail and leave it there.
        if (view.Seek(1, 1) != -1 || view.Seek(-length - 1, 2) != -1 || view.Tell() != length)
            std::abort();
    }
    CGraphicLoaders loaders(&files);
    loaders.AddLoader(new CPng());
    CRenderedFont font(&loaders, &files);
    if (font.Create("font", 0, 24, false, false, false))
        return 0;
    for (int code : kCodes) {
        const unsigned char* pixels = nullptr;
        int advance, cellHeight, left, top, width, rows, bytesPerPixel, pitch;
        if (font.GetGlyph(static_cast<uint16_t>(code), pixels, advance, cellHeight, left, top, width, rows, bytesPerPixel,
                          pitch))
            continue;
        // Rows may be padded but not shorter than their pixels: width 10 at 4 bytes needs a pitch
        // of at least 40.
        if (pixels && (pitch < width * bytesPerPixel || (bytesPerPixel != 1 && bytesPerPixel != 4)))
            std::abort();
    }
    return 0;
}
