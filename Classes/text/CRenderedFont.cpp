/*
 * Serves glyphs from a pre-rendered font file. Create finds the file, reads its line metrics and
 * colour kind, and keeps the reader; GetGlyph then opens one record at a time on that reader and
 * has the image loaders decode it into the shared surface. Both return true on failure. The pixels
 * handed out belong to that surface, so a caller must use them before asking for the next glyph.
 */
#include "text/CRenderedFont.h"

#include <vector>

#include "GRAPHICS/CSurface.h"
#include "GRAPHICS/IGraphicLoader.h"
#include "base/CFile.h"
#include "base/CIni.h"
#include "text/CRenderedFontFile.h"

namespace taliven {

CRenderedFont::CRenderedFont(IGraphicLoader* loaders, CFileFactory* fileFactory)
    : loaders(loaders), fileFactory(fileFactory), decodeSurface(std::make_shared<CSurface>())
{
}

CRenderedFont::~CRenderedFont() = default;

bool CRenderedFont::Create(const char* face, int, uint8_t requestedSize, bool, bool, bool mono)
{
    if (mono || !face) {
        return true;
    }
    const std::string name = std::string(face) + "_" + std::to_string(requestedSize) + ".rft";
    CRenderedFontFile view(fileFactory);
    int lines[4] = {0, 0, 0, 0};
    bool colour = false;
    if (!view.Open(name, 0)) {
        // Only "rft3" files have a code 0: their header.
        std::vector<char> text(static_cast<size_t>(view.GetSize()));
        if (!text.empty() && view.Read(text.data(), static_cast<uint32_t>(text.size())) != view.GetSize()) {
            return true;
        }
        CIni header;
        header.Parse(text.data(), text.size());
        lines[0] = header.GetIntValue("FONT", "STRIKEOUT_SIZE");
        lines[1] = header.GetIntValue("FONT", "STRIKEOUT_POSITION");
        lines[2] = header.GetIntValue("FONT", "UNDERSCORE_SIZE");
        lines[3] = header.GetIntValue("FONT", "UNDERSCORE_POSITION");
        colour = header.IsTrue("FONT", "COLOR_32");
    } else if (view.Open(name, 'A')) {
        return true;
    } else {
        colour = view.Is32Bit();
    }
    // Members are set only after the checks have passed, so a failed Create leaves the font as it
    // was.
    fileName = name;
    // Shared with the view, so the file stays open when the view goes out of scope.
    file = view.GetReader();
    size = requestedSize;
    is32Bit = colour;
    strikeoutSize = lines[0];
    strikeoutPosition = lines[1];
    underlineSize = lines[2];
    underlinePosition = lines[3];
    return false;
}

bool CRenderedFont::GetGlyph(uint16_t code, const unsigned char*& pixels, int& advance, int& cellHeight, int& left,
                             int& top, int& width, int& rows, int& bytesPerPixel, int& pitch)
{
    if (!file || !loaders) {
        return true;
    }
    CRenderedFontFile view(fileFactory);
    if (view.Open(file, fileName, code)) {
        if (code == 0x20) {
            // Half the size, rounded up: 24 gives 12 and 25 gives 13.
            advance = (size + 1) / 2;
        } else if ((code == 0x8140 && charMode == CHAR_MODE_SJIS) || code == 0x3000) {
            advance = size;
        } else {
            return true;
        }
        pixels = nullptr;
        cellHeight = size;
        left = top = width = rows = bytesPerPixel = pitch = 0;
        return false;
    }
    ISurface& surface = *decodeSurface;
    if (loaders->Load(&surface, view)) {
        return true;
    }
    // The layout of the pixels is the picture's own; a picture of the other kind is refused.
    if (surface.GetBytesPerPixel() != (is32Bit ? 4 : 1)) {
        return true;
    }
    surface.Lock();
    pixels = surface.GetRow(0);
    surface.Unlock();
    advance = width = surface.GetWidth();
    cellHeight = rows = surface.GetHeight();
    left = top = 0;
    bytesPerPixel = surface.GetBytesPerPixel();
    pitch = surface.GetPitch();
    return pixels == nullptr;
}

} // namespace taliven
