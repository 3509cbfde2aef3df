#pragma once

#include <memory>
#include <vector>

#include "text/CFont.h"

namespace taliven {

class SystemFontFace;

// An installed system font. Accepts every face name (the system substitutes one it has) and
// draws 65-level grey, or one-bit glyphs for a mono font. Shift_JIS and UTF-16 codes only.
// A face "@" + family is that family for vertical writing: full-width glyphs come turned a
// quarter counter-clockwise, in their vertical forms, advancing by their vertical advance, so that
// a line turned a quarter clockwise shows them upright.
class CSystemFont : public CFont {
public:
    CSystemFont();
    ~CSystemFont() override;

    // The face name is Shift_JIS, or UTF-8 in UTF-16 character mode (a UTF-8 game).
    bool Create(const char* face, int charset, uint8_t size, bool bold, bool italic, bool mono) override;
    // Spaces (0x20, full-width 0x8140 or U+3000) are blank glyphs of the average or double
    // average width; other glyphs without a bitmap, or larger than size x size x 2 bytes, fail.
    bool GetGlyph(uint16_t code, const unsigned char*& pixels, int& advance, int& cellHeight, int& left, int& top,
                  int& width, int& rows, int& bytesPerPixel, int& pitch) override;

private:
    void Release();

    std::unique_ptr<SystemFontFace> font;
    bool mono = false;
    int ascent = 0;
    int spaceAdvance = 0;
    int fullWidthSpaceAdvance = 0;
    std::vector<unsigned char> glyphBuffer;
};

} // namespace taliven
