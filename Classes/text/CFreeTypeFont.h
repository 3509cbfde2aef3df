#pragma once

#include <memory>
#include <string>
#include <vector>

#include "text/CFont.h"

struct FT_LibraryRec_;
struct FT_FaceRec_;

namespace taliven {

class CFile;
class CFileFactory;

// A font file from the game's files, rendered by FreeType in 8-bit grey. The face name is the
// file's path. Live instances share the bytes of a file they hold in common, so a font file is
// read once while any instance keeps it. Draws no underline or strikeout.
class CFreeTypeFont : public CFont {
public:
    // The factory (not owned) makes the reader the font files are read through.
    explicit CFreeTypeFont(CFileFactory& fileFactory);
    ~CFreeTypeFont() override;

    // Refuses mono. A name that does not open or whose bytes FreeType rejects returns true; in the
    // first case the previous face stays, in the second the back end is left without one.
    bool Create(const char* face, int charset, uint8_t size, bool bold, bool italic, bool mono) override;
    bool GetGlyph(uint16_t code, const unsigned char*& pixels, int& advance, int& cellHeight, int& left, int& top,
                  int& width, int& rows, int& bytesPerPixel, int& pitch) override;

private:
    using FontData = std::shared_ptr<const std::vector<unsigned char>>;

    FontData FindSharedData(const std::string& name) const;
    void ReleaseFace();

    std::shared_ptr<CFile> file;
    std::string faceName;
    FontData fontData;
    FT_LibraryRec_* library = nullptr;
    FT_FaceRec_* face = nullptr;
    int ascent = 0;
};

} // namespace taliven
