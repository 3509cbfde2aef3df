#pragma once
// System fonts: the installed fonts, found by family name through fontconfig and drawn by FreeType,
// with the metrics and glyph bitmaps the engine's system-font back end reads.
//
// Contract:
// - `SystemFontFace::Open` always gives a usable face while any font is installed: an unknown
//   family falls back to the closest match, matched for the Japanese language, so the default
//   Japanese face names find a Japanese font. Null only when the system has no font at all.
// - Family names are UTF-8. The pixel height is the cell height (ascent + descent).
// - A family name "@" + family opens that family set for vertical writing, as the desktop's
//   vertical faces are: a line drawn in it is turned a quarter clockwise as a whole, so each
//   full-width glyph (wide East Asian characters, and those of no fixed East Asian width that the
//   face draws at least 7/8 em wide) comes turned a quarter counter-clockwise, in its vertical
//   form where the font has one (OpenType `vrt2`/`vert`), and advances by its vertical advance
//   (`vmtx`, else the em height); half-width glyphs come as they are. "@" alone, or with an
//   unknown family, falls back as the plain names do.
// - Bold and italic are synthesised (emboldened or slanted outlines) when the matched face has no
//   such weight or slant of its own.
// - Faces opened for the same font file share one parsed face: opening a face again, at another
//   size or weight, neither reads nor parses the file again. Matches are remembered per request.
// - `GetGlyph` takes a Unicode code point and writes rows padded to a multiple of 4 bytes:
//   `GLYPH_GREY65` one byte per pixel with levels 0-64, `GLYPH_GREY256` one byte per pixel with
//   levels 0-255, `GLYPH_MONO` one bit per pixel, most significant bit first. It answers the bytes
//   written, 0 when the glyph has no pixels (spaces: the box still gives the advance) and
//   `kGlyphError` when the glyph cannot be made or does not fit the buffer. A character the face
//   lacks draws its missing-glyph shape. A turned glyph's box is that of the turned bitmap in the
//   line's own frame: the advance runs down the vertical line, and the glyph is centred across it.
// - Start-up thread only.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace taliven {

// Line metrics in pixels; positions are signed distances above the baseline (below is negative).
struct SystemFontMetrics {
    int ascent = 0;
    int descent = 0;
    int averageCharWidth = 0;
    int strikeoutSize = 0;
    int strikeoutPosition = 0;
    int underlineSize = 0;
    int underlinePosition = 0;
};

// Where a glyph's bitmap lies: originX right of the pen, originY above the baseline.
struct SystemGlyphBox {
    int blackBoxX = 0;
    int blackBoxY = 0;
    int originX = 0;
    int originY = 0;
    int cellIncX = 0;
};

enum SYSTEM_GLYPH_FORMAT {
    GLYPH_GREY65 = 0,
    GLYPH_MONO = 1,
    GLYPH_GREY256 = 2,
};

inline constexpr long kGlyphError = -1;

class SystemFontFace {
public:
    struct CShared;

    static std::unique_ptr<SystemFontFace> Open(const std::string& family, int pixelHeight, bool bold, bool italic);
    ~SystemFontFace();
    SystemFontFace(const SystemFontFace&) = delete;
    SystemFontFace& operator=(const SystemFontFace&) = delete;

    const SystemFontMetrics& GetMetrics() const { return metrics; }
    // The family fontconfig chose (UTF-8), without "@".
    const std::string& GetFamily() const { return family; }
    bool IsVertical() const { return vertical; }
    long GetGlyph(uint32_t codePoint, SYSTEM_GLYPH_FORMAT format, unsigned char* buffer, size_t capacity,
                  SystemGlyphBox& box);

private:
    struct CSize;
    SystemFontFace() = default;
    // Whether the glyph of codePoint stands upright in a vertical line (and so comes turned).
    bool IsTurned(uint32_t codePoint, unsigned glyphIndex) const;

    std::shared_ptr<CShared> shared;
    std::unique_ptr<CSize> size;
    std::string family;
    bool vertical = false;
    int pixelHeight = 0;
    int emHeight = 0; // pixels
    bool emboldenPixels = false;
    bool slant = false;
    SystemFontMetrics metrics;
};

} // namespace taliven
