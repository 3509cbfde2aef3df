#pragma once

#include <cstdint>

namespace taliven {

// A font back end: one face at one size and weight, turning a character code into a glyph bitmap.
// The glyph fills a cell of advance x cell height pixels: its bitmap of width x rows pixels starts
// at (left, top) inside the cell, neither negative, and never reaches past the cell.
class CFont {
public:
    // How GetGlyph reads its code.
    enum CHAR_MODE {
        CHAR_MODE_SJIS = 0,  // a double-byte character as lead << 8 | trail, a single byte as itself
        CHAR_MODE_EUC = 1,   // the same packing
        CHAR_MODE_UTF16 = 2, // a UTF-16 code unit
    };

    CFont() = default;
    CFont(const CFont&) = delete;
    CFont& operator=(const CFont&) = delete;
    virtual ~CFont() = default;

    // Replaces the font; false on success. Back ends that refuse a face return true so the
    // caller can try the next one.
    virtual bool Create(const char* face, int charset, uint8_t size, bool bold, bool italic, bool mono) = 0;
    // false on success. pixels holds rows x pitch bytes until the next call on this back end (null
    // and a 0 x 0 bitmap for a blank glyph); bytesPerPixel 1 is coverage 0-255 (one bit per pixel,
    // most significant first, for a mono font), 4 is B, G, R, A.
    virtual bool GetGlyph(uint16_t code, const unsigned char*& pixels, int& advance, int& cellHeight, int& left,
                          int& top, int& width, int& rows, int& bytesPerPixel, int& pitch) = 0;
    virtual uint8_t GetSize() const { return size; }
    // Line thickness 0 means the face draws no such line; positions are rows from the cell top.
    virtual int GetStrikeoutSize() const { return strikeoutSize; }
    virtual int GetStrikeoutPosition() const { return strikeoutPosition; }
    virtual int GetUnderlineSize() const { return underlineSize; }
    virtual int GetUnderlinePosition() const { return underlinePosition; }

    void SetCharMode(int mode) { charMode = mode; }

protected:
    uint8_t size = 0;
    int strikeoutSize = 0;
    int strikeoutPosition = 0;
    int underlineSize = 0;
    int underlinePosition = 0;
    int charMode = CHAR_MODE_SJIS;
};

} // namespace taliven
