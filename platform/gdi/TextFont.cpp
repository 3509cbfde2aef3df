#include "platform/gdi/TextFont.h"

#include <algorithm>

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
    const size_t pitch = static_cast<size_t>((glyph.width + 3) & ~3);
    glyph.coverage.resize(static_cast<size_t>(glyph.width) * glyph.rows);
    for (int y = 0; y < glyph.rows; ++y)
        std::copy_n(scratch.data() + y * pitch, glyph.width, glyph.coverage.data() + static_cast<size_t>(y) * glyph.width);
    return glyph;
}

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
    while (p < end)
        width += GlyphOf(utf8::Decode(p, end)).advance;
    return width;
}

int TextFont::Draw(const Canvas& canvas, int x, int y, std::string_view text, uint32_t rgb)
{
    const unsigned colour[3] = {rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF};
    const char* p = text.data();
    const char* end = p + text.size();
    while (p < end) {
        const Glyph& glyph = GlyphOf(utf8::Decode(p, end));
        const int gx = x + glyph.left, gy = y + glyph.top;
        const int fromX = std::max(0, -gx), fromY = std::max(0, -gy);
        const int toX = std::min(glyph.width, canvas.width - gx), toY = std::min(glyph.rows, canvas.height - gy);
        for (int row = fromY; row < toY; ++row) {
            const unsigned char* in = glyph.coverage.data() + static_cast<size_t>(row) * glyph.width;
            unsigned char* out = canvas.Row(gy + row) + gx * 4;
            for (int column = fromX; column < toX; ++column) {
                const unsigned a = in[column];
                if (a == 0)
                    continue;
                unsigned char* pixel = out + column * 4;
                for (int channel = 0; channel < 3; ++channel) {
                    // Exact rounding of (colour * a + pixel * (255 - a)) / 255.
                    const unsigned t = colour[channel] * a + pixel[channel] * (255 - a) + 128;
                    pixel[channel] = static_cast<unsigned char>((t + (t >> 8)) >> 8);
                }
                pixel[3] = 255;
            }
        }
        x += glyph.advance;
    }
    return x;
}

void TextFont::Underline(const Canvas& canvas, int x, int y, int width, uint32_t rgb) const
{
    FillRect(canvas, x, y + std::min(underlineTop, height - underlineSize), width, underlineSize, rgb);
}

} // namespace taliven
