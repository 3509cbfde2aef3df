#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "GRAPHICS/ISurface.h"
#include "GRAPHICS/ISurfaceFactory.h"
#include "base/CRect.h"
#include "text/CFont.h"

namespace taliven {

// The font front end of the text layout: picks the first back end that accepts a font, turns text
// into character codes and renders each glyph once per process into shared atlas surfaces.
// Rendered cells are cached for good, keyed by face, colours, style, size and code, and shared by
// every renderer; a cell's pixels never change after it was returned.
class CFontRenderer {
public:
    // One glyph: an atlas surface and the glyph's rectangle in it. No surface means no glyph.
    class CClippedSurface {
    public:
        CClippedSurface() = default;
        CClippedSurface(std::shared_ptr<ISurface> surface, const CRect& rect) : surface(std::move(surface)), rect(rect) {}
        CClippedSurface(const CClippedSurface&) = default;
        CClippedSurface& operator=(const CClippedSurface&) = default;
        virtual ~CClippedSurface() = default;

        std::shared_ptr<ISurface> surface;
        CRect rect;
    };

    // Shelf packing of cells into 32-bit surfaces, left to right with a 1-pixel gap, a new row
    // below the tallest cell of the row, a new surface when the height runs out. Surfaces handed
    // out stay alive through their cells.
    class CAtlas {
    public:
        CAtlas(ISurfaceFactory* factory, int width, int height);
        virtual ~CAtlas() = default;
        // A cleared cell of w x h; a cell larger than the atlas gets a surface of its own. An
        // empty result when no surface can be made.
        CClippedSurface Allocate(int w, int h);

    private:
        std::shared_ptr<ISurface> MakeSurface(int w, int h);

        ISurfaceFactory* factory;
        int width;
        int height;
        std::shared_ptr<ISurface> surface;
        int cursorX = 0;
        int cursorY = 0;
        int rowHeight = 0;
    };

    class CGlyphKey {
    public:
        std::string face;
        int color = 0;
        int shadowColor = 0;
        int outlineColor = 0;
        int code = 0; // style bits << 24 | size << 16 | character code
        bool operator==(const CGlyphKey& other) const = default;
    };
    struct CGlyphKeyHash {
        size_t operator()(const CGlyphKey& key) const;
    };

    enum STYLE_BIT {
        STYLE_BIT_BOLD = 0x01,
        STYLE_BIT_ITALIC = 0x02,
        STYLE_BIT_UNDERLINE = 0x04,
        STYLE_BIT_STRIKEOUT = 0x08,
        STYLE_BIT_SHADOW = 0x10,
        STYLE_BIT_OUTLINE = 0x20,
        STYLE_BIT_MONO = 0x40,
    };

    // Back ends are asked in the given order; the factory (not owned) makes the atlas surfaces.
    CFontRenderer(std::vector<std::shared_ptr<CFont>> fonts, ISurfaceFactory* surfaceFactory);
    virtual ~CFontRenderer() = default;

    virtual int GetCharset() const { return charset; }
    // 0 Shift_JIS, 1 EUC-JP, 2 UTF-8; each back end reads its codes to match.
    virtual void SetCharset(int charset);

    // True when no back end accepts the font; the previous back end then stays current.
    bool SelectFont(const char* face, int charset, uint8_t size, bool bold, bool italic, bool underline,
                    bool strikeout, bool mono);
    std::string GetFace() const { return face; }
    uint8_t GetSize() const { return size; }
    bool IsBold() const { return style & STYLE_BIT_BOLD; }
    bool IsItalic() const { return style & STYLE_BIT_ITALIC; }
    bool IsUnderline() const { return style & STYLE_BIT_UNDERLINE; }
    bool IsStrikeout() const { return style & STYLE_BIT_STRIKEOUT; }
    void SetShadow(bool on);
    void SetOutline(bool on);

    // The code of the character at text (0-terminated) in the current charset. A lead byte whose
    // trail is missing is a character of its own.
    int GetCharCode(const char* text) const;
    // The glyph in the text, shadow and outline colours (0xRRGGBB); an empty cell, not cached,
    // for code 0, no font, or a glyph the back end cannot make.
    CClippedSurface RenderGlyph(uint16_t code, int color, int shadowColor, int outlineColor);
    // Forgets every cached glyph and atlas of the process (shared by all renderers), as the
    // surface factory that made them goes; glyphs still held elsewhere stay valid.
    static void ReleaseSharedSurfaces();

private:
    std::vector<std::shared_ptr<CFont>> fonts;
    ISurfaceFactory* surfaceFactory;
    std::shared_ptr<CFont> font;
    int charset = 0;
    std::string face;
    uint8_t size = 0;
    uint8_t style = 0;
    std::vector<unsigned char*> cellRows; // the rows of the cell being drawn
};

} // namespace taliven
