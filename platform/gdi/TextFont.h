#pragma once
// Fonts of the engine's own controls (the dialog box, the text field, captions): an installed font
// by family name, measured and drawn one line at a time into a canvas.
//
// Contract:
// - `Create` finds the family as `SystemFontFace::Open` does (an unknown family falls back to the
//   closest Japanese-capable font); null only when the system has no font. The height is the cell
//   height in pixels (ascent + descent).
// - Texts are UTF-8 (invalid bytes draw as U+FFFD); control characters draw nothing and advance
//   nothing. A character the face lacks draws its missing-glyph shape. Each glyph is made once and
//   kept for the font's life.
// - `Draw` puts the line with the top of its cell at y and blends the colour over what the canvas
//   holds by each pixel's coverage (256 levels); it clips to the canvas and never breaks lines.
// - Start-up thread only.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/gdi/Canvas.h"

namespace taliven {

class SystemFontFace;

class TextFont {
public:
    static std::unique_ptr<TextFont> Create(const std::string& family, int height, bool bold = false);
    ~TextFont();
    TextFont(const TextFont&) = delete;
    TextFont& operator=(const TextFont&) = delete;

    int GetHeight() const { return height; }
    int GetAscent() const { return ascent; }
    int GetAdvance(char32_t c) { return GlyphOf(c).advance; }
    int Measure(std::string_view text);
    // The pen position after the text.
    int Draw(const Canvas& canvas, int x, int y, std::string_view text, uint32_t rgb);
    // The face's underline below the line whose cell top is y, from x for width pixels.
    void Underline(const Canvas& canvas, int x, int y, int width, uint32_t rgb) const;

private:
    struct Glyph {
        // A partly covered pixel: its row << 16 | column, and its coverage.
        struct Edge {
            uint32_t at;
            uint32_t a;
        };
        int left = 0;  // right of the pen
        int top = 0;   // below the cell top
        int width = 0;
        int rows = 0;
        int advance = 0;
        std::vector<unsigned char> coverage;
        // The covered pixels, for a glyph drawn wholly inside the canvas.
        std::vector<uint32_t> solid;
        std::vector<Edge> edges;
    };

    TextFont() = default;
    const Glyph& GlyphOf(char32_t c);
    Glyph Make(char32_t c);

    std::unique_ptr<SystemFontFace> face;
    int height = 0;
    int ascent = 0;
    int underlineTop = 0;
    int underlineSize = 1;
    std::array<std::unique_ptr<Glyph>, 128> ascii;
    std::unordered_map<char32_t, Glyph> others;
    std::vector<unsigned char> scratch;
};

} // namespace taliven
