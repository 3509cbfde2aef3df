#pragma once

#include <memory>
#include <string>

#include "text/CFont.h"

namespace taliven {

class CFile;
class CFileFactory;
class IGraphicLoader;
class ISurface;

// Pre-rendered glyphs from the file "<face>_<size>.rft": every glyph is a picture of its whole
// cell (its width the advance, its height the cell height), decoded through the image loaders,
// 8-bit coverage or, for "rft2" files and "rft3" files whose header sets COLOR_32, B, G, R, A. A
// picture of the other kind is refused. Spaces without a record still advance. Draws the
// underline and strikeout an "rft3" header sets.
class CRenderedFont : public CFont {
public:
    // Neither is owned; both must outlive the font.
    CRenderedFont(IGraphicLoader* loaders, CFileFactory* fileFactory);
    ~CRenderedFont() override;

    // Refuses mono, and a face whose file is missing or has neither a header nor a record for
    // "A"; the font stays as it was then.
    bool Create(const char* face, int charset, uint8_t size, bool bold, bool italic, bool mono) override;
    bool GetGlyph(uint16_t code, const unsigned char*& pixels, int& advance, int& cellHeight, int& left, int& top,
                  int& width, int& rows, int& bytesPerPixel, int& pitch) override;

    const std::string& GetFileName() const { return fileName; }
    bool Is32Bit() const { return is32Bit; }

private:
    IGraphicLoader* loaders;
    CFileFactory* fileFactory;
    std::string fileName;
    // The file, kept open while the font is: a glyph costs no open of its own.
    std::shared_ptr<CFile> file;
    bool is32Bit = false;
    // Every glyph is decoded into this one surface; its pixels are handed out until the next glyph.
    std::shared_ptr<ISurface> decodeSurface;
};

} // namespace taliven
