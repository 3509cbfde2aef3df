/*
 * Measures and draws UTF-8 text in one system font, from glyphs rendered once and kept. Create
 * opens the face and restates its metrics as distances down from the top of the line. Make renders
 * a character and sorts its pixels into fully covered ones and edges, GlyphOf remembers the
 * result, and Measure and Draw both walk the text through GlyphOf. They add up the same advances,
 * so Draw returns x plus the measured width.
 */
#include "platform/gdi/TextFont.h"

#include <algorithm>
#include <cstring>

#include "platform/gdi/Fonts.h"
#include "platform/os/Utf8.h"

namespace taliven {


TextFont::~TextFont() = default;

std::unique_ptr<TextFont> TextFont::Create(const std::string& family, int cellHeight, bool bold)
{
    std::unique_ptr<SystemFontFace> opened = SystemFontFace::Open(family, std::max(cellHeight, 1), bold, false);
    if (!opened)
        return nullptr;
    std::unique_ptr<TextFont> font(new TextFont());
    const SystemFontMetrics& metrics = opened->GetMetrics();
    font->height = metrics.ascent + metrics.descent;
    font->ascent = metrics.ascent;
    font->underlineSize = std::max(1, metrics.underlineSize);
    // From height above the baseline to rows below the line's top: ascent 17 and position -2 give
    // 19.
    font->underlineTop = metrics.ascent - metrics.underlinePosition;
    font->face = std::move(opened);
    return font;
}

TextFont::Glyph TextFont::Make(char32_t c)
{
    Glyph glyph;
    if (c < 0x20 || c == 0x7F)
        return glyph;
    SystemGlyphBox box;
    // The first call only asks for the size and the box. A space answers 0 but still has its
    // advance, which is why that is stored before the next return.
    const long size = face->GetGlyph(c, GLYPH_GREY256, nullptr, 0, box);
    if (size == kGlyphError)
        return glyph;
    glyph.advance = box.cellIncX;
    if (size <= 0)
        return glyph;
    scratch.resize(static_cast<size_t>(size));
    if (face->GetGlyph(c, GLYPH_GREY256, scratch.data(), scratch.size(), box) <= 0)
        return glyph;
    glyph.left = box.originX;
    glyph.top = ascent - box.originY;
    glyph.width = box.blackBoxX;
    glyph.rows = box.blackBoxY;
    // GetGlyph pads its rows and coverage does not: a glyph 5 wide is read every 8 bytes and
    // stored every 5.
    const size_t pitch = static_cast<size_t>((glyph.width + 3) & ~3);
    glyph.coverage.resize(static_cast<size_t>(glyph.width) * glyph.rows);
    for (int y = 0; y < glyph.rows; ++y) {
        const unsigned char* in = scratch.data() + y * pitch;
        std::copy_n(in, glyph.width, glyph.coverage.data() + static_cast<size_t>(y) * glyph.width);
        for (int x = 0; x < glyph.width; ++x) {
            // Row and column share one word, so both must stay below 65536: row 3, column 5 is
            // 0x30005.
            const uint32_t at = static_cast<uint32_t>(y) << 16 | static_cast<uint32_t>(x);
            if (in[x] == 255)
                glyph.solid.push_back(at);
            else if (in[x] != 0)
                glyph.edges.push_back(Glyph::Edge{at, in[x]});
        }
    }
    return glyph;
}

// A character that cannot be rendered is remembered too, as an empty glyph, so it is not tried
// again.
const TextFont::Glyph& TextFont::GlyphOf(char32_t c)
{
    if (c < ascii.size()) {
        std::unique_ptr<Glyph>& slot = ascii[c];
        if (!slot)
            slot = std::make_unique<Glyph>(Make(c));
        return *slot;
    }
    auto found = others.find(c);
    if (found == others.end())
        found = others.emplace(c, Make(c)).first;
    return found->second;
}

int TextFont::Measure(std::string_view text)
{
    int width = 0;
    const char* p = text.data();
    const char* end = p + text.size();
    // Decode has to move p forward on each call, or this loop would not end.
    while (p < end)
        width += GlyphOf(utf8::Decode(p, end)).advance;
    return width;
}

namespace {

// A pixel word 0xAARRGGBB spread to one 16-bit lane a channel (B, R, G, A from the low end).
constexpr uint64_t kLanes = 0x00FF00FF00FF00FFull;

inline uint64_t Spread(uint32_t pixel)
{
    // The shifted copy brings green and alpha into the upper lanes: 0xFF112233 becomes
    // 0x00FF002200110033.
    return (pixel | (static_cast<uint64_t>(pixel) << 24)) & kLanes;
}

} // namespace

int TextFont::Draw(const Canvas& canvas, int x, int y, std::string_view text, uint32_t rgb)
{
    const uint32_t colour = (rgb & 0xFFFFFF) | 0xFF000000u;
    const uint64_t colourLanes = Spread(colour);
    // (colour * a + pixel * (255 - a)) / 255 in every channel at once, rounded; exact at 0 and 255.
    const auto blend = [colourLanes](unsigned char* pixel, uint32_t a) {
        uint32_t d;
        std::memcpy(&d, pixel, 4);
        // A lane holds at most 255 * 255 + 128 = 65153, so nothing carries into its neighbour.
        // Adding the high byte and shifting by 8 then divides by 255: colour 200 over 100 at a =
        // 128 gives 38428, then 38578 >> 8 = 150.
        uint64_t t = colourLanes * a + Spread(d) * (255 - a) + 0x0080008000800080ull;
        t = ((t + ((t >> 8) & kLanes)) >> 8) & kLanes;
        // Folds the lanes back into one word, the reverse of Spread, and makes the pixel opaque.
        const uint32_t blended = static_cast<uint32_t>(t | (t >> 24)) | 0xFF000000u;
        std::memcpy(pixel, &blended, 4);
    };
    const char* p = text.data();
    const char* end = p + text.size();
    while (p < end) {
        const Glyph& glyph = GlyphOf(utf8::Decode(p, end));
        const int gx = x + glyph.left, gy = y + glyph.top;
        // Moved before any clipping, so glyphs off the canvas still count in the returned
        // position.
        x += glyph.advance;
        if (gx >= 0 && gy >= 0 && gx + glyph.width <= canvas.width && gy + glyph.rows <= canvas.height) {
            // Wholly inside: only the covered pixels are touched, the full ones without a blend.
            unsigned char* origin = canvas.Row(gy) + gx * 4;
            for (const uint32_t at : glyph.solid)
                std::memcpy(origin + static_cast<long>(at >> 16) * canvas.pitch + (at & 0xFFFF) * 4, &colour, 4);
            for (const Glyph::Edge& edge : glyph.edges)
                blend(origin + static_cast<long>(edge.at >> 16) * canvas.pitch + (edge.at & 0xFFFF) * 4, edge.a);
            continue;
        }
        // A glyph at gx = -3 starts from its column 3. One wholly outside gets an empty range and
        // draws nothing.
        const int fromX = std::max(0, -gx), fromY = std::max(0, -gy);
        const int toX = std::min(glyph.width, canvas.width - gx), toY = std::min(glyph.rows, canvas.height - gy);
        for (int row = fromY; row < toY; ++row) {
            const unsigned char* in = glyph.coverage.data() + static_cast<size_t>(row) * glyph.width;
            unsigned char* out = canvas.Row(gy + row) + gx * 4;
            for (int column = fromX; column < toX; ++column)
                if (in[column] != 0)
                    blend(out + column * 4, in[column]);
        }
    }
    return x;
}

void TextFont::Underline(const Canvas& canvas, int x, int y, int width, uint32_t rgb) const
{
    // Raised when it would pass the line's bottom: with height 20 and size 2, a top of 19 becomes
    // 18.
    FillRect(canvas, x, y + std::min(underlineTop, height - underlineSize), width, underlineSize, rgb);
}

} // namespace taliven
