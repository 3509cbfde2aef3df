#include <gtest/gtest.h>

#include <memory>

#include "GRAPHICS/CSurfaceFactory.h"
#include "base/CPoint.h"
#include "text/CFontRenderer.h"
#include "FakeFont.h"

namespace taliven {
namespace {

using test::FakeFont;

// The cache and atlases are process-wide: each test renders under faces of its own, and tests of
// packing use their own size buckets.
class FontRendererTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        font = std::make_shared<FakeFont>();
        renderer = std::make_unique<CFontRenderer>(std::vector<std::shared_ptr<CFont>>{font}, &factory);
    }

    // A one-byte coverage glyph from rows of values.
    static FakeFont::Glyph Grey(int advance, int cellHeight, int left, int top,
                                const std::vector<std::vector<unsigned char>>& rows)
    {
        FakeFont::Glyph g;
        g.advance = advance;
        g.cellHeight = cellHeight;
        g.left = left;
        g.top = top;
        g.rows = static_cast<int>(rows.size());
        g.width = rows.empty() ? 0 : static_cast<int>(rows[0].size());
        g.pitch = (g.width + 3) & ~3;
        g.pixels.assign(static_cast<size_t>(g.pitch * g.rows), 0);
        for (int y = 0; y < g.rows; ++y)
            for (int x = 0; x < g.width; ++x)
                g.pixels[static_cast<size_t>(y * g.pitch + x)] = rows[y][x];
        return g;
    }

    // The cell's pixel as 0xAARRGGBB.
    static uint32_t Pixel(const CFontRenderer::CClippedSurface& cell, int x, int y)
    {
        return static_cast<uint32_t>(cell.surface->GetPixel(CPoint(cell.rect.GetX() + x, cell.rect.GetY() + y)));
    }

    void Select(const char* face, uint8_t size, bool underline = false, bool strikeout = false, bool mono = false)
    {
        ASSERT_FALSE(renderer->SelectFont(face, 128, size, false, false, underline, strikeout, mono));
    }

    CSurfaceFactory factory;
    std::shared_ptr<FakeFont> font;
    std::unique_ptr<CFontRenderer> renderer;
};

TEST_F(FontRendererTest, NoFontGivesAnEmptyCell)
{
    const CFontRenderer::CClippedSurface cell = renderer->RenderGlyph('A', 0xFFFFFF, 0, 0);
    EXPECT_FALSE(cell.surface);
    EXPECT_EQ(cell.rect.GetWidth(), 0);
}

TEST_F(FontRendererTest, SelectFontTakesTheFirstBackEndThatAccepts)
{
    auto first = std::make_shared<FakeFont>();
    first->faces = {"only-this"};
    auto second = std::make_shared<FakeFont>();
    second->faces = {"other", "only-this"};
    second->glyphs['A'] = Grey(3, 3, 0, 0, {{255}});
    CFontRenderer chooser({first, second}, &factory);
    chooser.SetCharset(2);
    EXPECT_EQ(first->GetCharMode(), 2);
    EXPECT_EQ(second->GetCharMode(), 2);

    EXPECT_FALSE(chooser.SelectFont("other", 128, 200, true, false, true, false, false));
    EXPECT_EQ(first->creates, 1);
    EXPECT_EQ(second->creates, 1);
    EXPECT_TRUE(chooser.IsBold());
    EXPECT_TRUE(chooser.IsUnderline());
    EXPECT_FALSE(chooser.IsItalic());
    EXPECT_TRUE(chooser.RenderGlyph('A', 1, 2, 3).surface);

    // Refused by all: the face and style are taken, the back end stays.
    EXPECT_TRUE(chooser.SelectFont("nobody", 128, 201, false, true, false, true, false));
    EXPECT_EQ(chooser.GetFace(), "nobody");
    EXPECT_EQ(chooser.GetSize(), 201);
    EXPECT_TRUE(chooser.IsItalic());
    EXPECT_TRUE(chooser.IsStrikeout());
    EXPECT_FALSE(chooser.IsBold());
    EXPECT_EQ(second->GetSize(), 200);
    EXPECT_TRUE(chooser.RenderGlyph('A', 1, 2, 3).surface);
}

TEST_F(FontRendererTest, ReleasedGlyphsAreMadeAgainInSurfacesOfTheFactoryThenInUse)
{
    // The glyph cache outlives a graphics system; a new one brings a factory of its own.
    font->glyphs['A'] = Grey(4, 5, 1, 1, {{255, 128}});
    Select("release-face", 24);
    const auto first = renderer->RenderGlyph('A', 0x102030, 0, 0);
    ASSERT_TRUE(first.surface);
    CFontRenderer::ReleaseSharedSurfaces();
    CSurfaceFactory other;
    CFontRenderer next({font}, &other);
    ASSERT_FALSE(next.SelectFont("release-face", 128, 24, false, false, false, false, false));
    const auto again = next.RenderGlyph('A', 0x102030, 0, 0);
    EXPECT_EQ(font->glyphCalls, 2);
    ASSERT_TRUE(again.surface);
    EXPECT_NE(again.surface, first.surface);
    EXPECT_EQ(Pixel(again, 1, 1), Pixel(first, 1, 1));
}

TEST_F(FontRendererTest, GlyphsAreRenderedOncePerKey)
{
    font->glyphs['A'] = Grey(4, 5, 1, 1, {{255, 128}});
    Select("cache-face", 24);
    const auto first = renderer->RenderGlyph('A', 0x102030, 0, 0);
    const auto again = renderer->RenderGlyph('A', 0x102030, 0, 0);
    ASSERT_TRUE(first.surface);
    EXPECT_EQ(font->glyphCalls, 1);
    EXPECT_EQ(again.surface, first.surface);
    EXPECT_TRUE(again.rect.Equals(first.rect));

    const auto recoloured = renderer->RenderGlyph('A', 0x102031, 0, 0);
    EXPECT_EQ(font->glyphCalls, 2);
    EXPECT_FALSE(recoloured.rect.Equals(first.rect) && recoloured.surface == first.surface);

    // Another renderer over the same face shares the cache.
    CFontRenderer other({font}, &factory);
    other.SelectFont("cache-face", 128, 24, false, false, false, false, false);
    const auto shared = other.RenderGlyph('A', 0x102030, 0, 0);
    EXPECT_EQ(font->glyphCalls, 2);
    EXPECT_EQ(shared.surface, first.surface);

    // Failures are not cached.
    EXPECT_FALSE(renderer->RenderGlyph('Z', 0, 0, 0).surface);
    EXPECT_FALSE(renderer->RenderGlyph('Z', 0, 0, 0).surface);
    EXPECT_EQ(font->glyphCalls, 4);
    EXPECT_FALSE(renderer->RenderGlyph(0, 0, 0, 0).surface);
    EXPECT_EQ(font->glyphCalls, 4);
}

TEST_F(FontRendererTest, SizesOfOneEightPixelBucketShareAnAtlas)
{
    font->glyphs['B'] = Grey(2, 2, 0, 0, {{255}});
    Select("bucket-face", 208);
    const auto a = renderer->RenderGlyph('B', 0, 0, 0);
    Select("bucket-face", 215);
    const auto b = renderer->RenderGlyph('B', 0, 0, 0);
    Select("bucket-face", 207);
    const auto c = renderer->RenderGlyph('B', 0, 0, 0);
    ASSERT_TRUE(a.surface && b.surface && c.surface);
    EXPECT_EQ(a.surface, b.surface);
    EXPECT_EQ(b.rect.GetX(), a.rect.GetX() + 3);
    EXPECT_NE(a.surface, c.surface);
    EXPECT_EQ(a.surface->GetWidth(), 512);
    EXPECT_EQ(a.surface->GetHeight(), 512);
    EXPECT_EQ(a.surface->GetPixelBits(), ISurface::PIXEL_BITS_32);
}

TEST(FontAtlasTest, ShelfPackingWithOnePixelGaps)
{
    CSurfaceFactory factory;
    CFontRenderer::CAtlas atlas(&factory, 20, 10);
    const auto a = atlas.Allocate(8, 3);
    const auto b = atlas.Allocate(8, 5);
    const auto c = atlas.Allocate(4, 2); // 18 + 4 > 20: next row, below the tallest
    const auto d = atlas.Allocate(11, 2);
    const auto e = atlas.Allocate(5, 4); // 6 + 4 > 10: a new surface
    const struct {
        const CFontRenderer::CClippedSurface& cell;
        int x, y, w, h;
    } expected[] = {{a, 0, 0, 8, 3}, {b, 9, 0, 8, 5}, {c, 0, 6, 4, 2}, {d, 5, 6, 11, 2}, {e, 0, 0, 5, 4}};
    for (const auto& x : expected) {
        ASSERT_TRUE(x.cell.surface);
        EXPECT_EQ(x.cell.rect.GetX(), x.x);
        EXPECT_EQ(x.cell.rect.GetY(), x.y);
        EXPECT_EQ(x.cell.rect.GetWidth(), x.w);
        EXPECT_EQ(x.cell.rect.GetHeight(), x.h);
    }
    EXPECT_EQ(a.surface, d.surface);
    EXPECT_NE(a.surface, e.surface);
    EXPECT_EQ(a.surface->GetWidth(), 20);
    EXPECT_EQ(e.surface->GetHeight(), 10);
}

TEST(FontAtlasTest, CellLargerThanTheAtlasGetsItsOwnSurface)
{
    CSurfaceFactory factory;
    CFontRenderer::CAtlas atlas(&factory, 512, 512);
    const auto small = atlas.Allocate(10, 10);
    const auto wide = atlas.Allocate(600, 20);
    const auto tall = atlas.Allocate(20, 513);
    const auto next = atlas.Allocate(10, 10);
    ASSERT_TRUE(wide.surface && tall.surface);
    EXPECT_EQ(wide.surface->GetWidth(), 600);
    EXPECT_EQ(wide.surface->GetHeight(), 20);
    EXPECT_EQ(wide.rect.GetX(), 0);
    EXPECT_EQ(tall.surface->GetHeight(), 513);
    EXPECT_NE(wide.surface, small.surface);
    // The shared atlas carries on where it was.
    EXPECT_EQ(next.surface, small.surface);
    EXPECT_EQ(next.rect.GetX(), 11);
    EXPECT_EQ(next.rect.GetY(), 0);
    const auto full = atlas.Allocate(512, 512);
    EXPECT_NE(full.surface, small.surface);
    EXPECT_EQ(full.surface->GetWidth(), 512);
}

TEST_F(FontRendererTest, SpaceIsATransparentCellOfItsAdvance)
{
    font->glyphs[0x20] = Grey(7, 9, 0, 0, {});
    font->SetLines(2, 6, 1, 3);
    for (bool underline : {false, true}) {
        Select(underline ? "space-u" : "space", 24, underline);
        renderer->SetShadow(true);
        renderer->SetOutline(true);
        const auto cell = renderer->RenderGlyph(0x20, 0xFFFFFF, 0x808080, 0x404040);
        ASSERT_TRUE(cell.surface);
        EXPECT_EQ(cell.rect.GetWidth(), 7 + 3);
        EXPECT_EQ(cell.rect.GetHeight(), 9 + 3);
        const int calls = font->glyphCalls;
        EXPECT_EQ(renderer->RenderGlyph(0x20, 0xFFFFFF, 0x808080, 0x404040).rect.GetX(), cell.rect.GetX());
        EXPECT_EQ(font->glyphCalls, calls);
        for (int y = 0; y < cell.rect.GetHeight(); ++y)
            for (int x = 0; x < cell.rect.GetWidth(); ++x) {
                const uint32_t p = Pixel(cell, x, y);
                if (!underline) {
                    EXPECT_EQ(p, 0u) << x << "," << y;
                } else if (y == 7 || y == 8) {
                    EXPECT_EQ(p, 0xFFFFFFFFu) << x << "," << y; // the text colour's line at p + 1
                } else if (y == 6 || y == 9) {
                    EXPECT_EQ(p, 0xFF3F3F3Fu) << x << "," << y; // outline lines at p and p + 2
                } else if (y == 10) {
                    // The shadow line at p + 3, scaled once by the outline pass (m = 0).
                    EXPECT_EQ(p, 0xFE7F7F7Fu) << x << "," << y;
                } else {
                    EXPECT_EQ(p, 0u) << x << "," << y;
                }
            }
    }
}

TEST_F(FontRendererTest, PlainGreyAndColourGlyphs)
{
    font->glyphs['g'] = Grey(3, 2, 1, 0, {{255, 64}});
    FakeFont::Glyph colour;
    colour.advance = 2;
    colour.cellHeight = 1;
    colour.width = 1;
    colour.rows = 1;
    colour.bytesPerPixel = 4;
    colour.pitch = 4;
    colour.pixels = {0x11, 0x22, 0x33, 0x44};
    font->glyphs['c'] = colour;
    Select("plain", 24);
    const auto g = renderer->RenderGlyph('g', 0xAABBCC, 0, 0);
    EXPECT_EQ(g.rect.GetWidth(), 3);
    EXPECT_EQ(g.rect.GetHeight(), 2);
    EXPECT_EQ(Pixel(g, 0, 0), 0u);
    EXPECT_EQ(Pixel(g, 1, 0), 0xFFAABBCCu);
    EXPECT_EQ(Pixel(g, 2, 0), 0x40AABBCCu);
    EXPECT_EQ(Pixel(g, 1, 1), 0u);
    const auto c = renderer->RenderGlyph('c', 0xAABBCC, 0, 0);
    EXPECT_EQ(Pixel(c, 0, 0), 0x44332211u);
}

TEST_F(FontRendererTest, OutlineRingAndShadowPlaces)
{
    // One full pixel at (2, 2) of a 5 x 5 cell.
    font->glyphs['o'] = Grey(5, 5, 2, 2, {{255}});
    Select("ring", 24);
    renderer->SetShadow(true);
    renderer->SetOutline(true);
    const auto cell = renderer->RenderGlyph('o', 0xFF0000, 0x0000FF, 0x00FF00);
    ASSERT_EQ(cell.rect.GetWidth(), 8);
    ASSERT_EQ(cell.rect.GetHeight(), 8);
    // Glyph at (2 + 1, 2 + 1); its ring around it ((o x 255) >> 8); shadow at (2 + 3, 2 + 3).
    EXPECT_EQ(Pixel(cell, 3, 3), 0xFFFF0000u);
    for (int y = 2; y <= 4; ++y)
        for (int x = 2; x <= 4; ++x)
            if (x != 3 || y != 3) {
                EXPECT_EQ(Pixel(cell, x, y), 0xFF00FE00u) << x << "," << y;
            }
    // With a shadow the outline pass blends over every pixel, the shadow's included.
    EXPECT_EQ(Pixel(cell, 5, 5), 0xFE0000FDu);
    // Outside the ring and the shadow: the outline pass scaled the transparent pixels to nothing.
    EXPECT_EQ(Pixel(cell, 1, 1), 0u);
    EXPECT_EQ(Pixel(cell, 6, 6), 0u);
    EXPECT_EQ(Pixel(cell, 5, 4), 0u);
}

TEST_F(FontRendererTest, ShadowCompositingArithmetic)
{
    // A half-covered pixel over its own shadow one pixel down and right.
    font->glyphs['h'] = Grey(2, 2, 0, 0, {{128, 0}, {0, 0}});
    Select("shadow-math", 24);
    renderer->SetShadow(true);
    const auto cell = renderer->RenderGlyph('h', 0xFFFFFF, 0x804020, 0);
    ASSERT_EQ(cell.rect.GetWidth(), 3);
    // Glyph at (0, 0) over nothing: A' = 128, each channel ((255 x 128) >> 8) x 255 / 128.
    EXPECT_EQ(Pixel(cell, 0, 0), 0x80FDFDFDu);
    // The zero-coverage glyph pixel at (1, 1) still composites over the shadow:
    // A' = (255 x 128) >> 8 = 127, each channel ((c x 255) >> 8) x 255 / 127.
    EXPECT_EQ(Pixel(cell, 1, 1), 0x7F7E3E1Eu);
    // Shadow of the zero-coverage pixels: nothing.
    EXPECT_EQ(Pixel(cell, 2, 2), 0u);
}

TEST_F(FontRendererTest, UnderlineAndStrikeoutRows)
{
    font->glyphs['u'] = Grey(4, 6, 0, 0, {});
    font->SetLines(1, 4, 2, 1);
    Select("lines", 24, true, true);
    const auto cell = renderer->RenderGlyph('u', 0x123456, 0, 0);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(Pixel(cell, x, y), (y == 1 || y == 2 || y == 4) ? 0xFF123456u : 0u) << x << "," << y;

    // A line starting above the cell, or running past its foot, is cut there.
    font->glyphs['v'] = Grey(2, 3, 0, 0, {});
    font->SetLines(5, 1, 4, -1);
    const auto cut = renderer->RenderGlyph('v', 0x123456, 0, 0);
    for (int y = 0; y < 3; ++y)
        EXPECT_EQ(Pixel(cut, 0, y), y >= 1 ? 0xFF123456u : 0u) << y;

    // A back end without lines (size 0) draws none.
    font->glyphs['w'] = Grey(2, 3, 0, 0, {});
    font->SetLines(0, 1, 0, 1);
    const auto none = renderer->RenderGlyph('w', 0x123456, 0, 0);
    for (int y = 0; y < 3; ++y)
        EXPECT_EQ(Pixel(none, 0, y), 0u);
}

TEST_F(FontRendererTest, MonoGlyphsWithOutlineAndShadow)
{
    FakeFont::Glyph bits;
    bits.advance = 4;
    bits.cellHeight = 5;
    bits.left = 1;
    bits.top = 1;
    bits.width = 2;
    bits.rows = 1;
    bits.pitch = 4;
    bits.pixels = {0x80, 0, 0, 0}; // only the first pixel set
    font->glyphs['m'] = bits;
    font->SetLines(1, 5, 0, 0);
    Select("mono", 24, true, false, true);
    renderer->SetOutline(true);
    renderer->SetShadow(true);
    const auto cell = renderer->RenderGlyph('m', 0xFF0000, 0x0000FF, 0x00FF00);
    ASSERT_EQ(cell.rect.GetWidth(), 7);
    ASSERT_EQ(cell.rect.GetHeight(), 8);
    EXPECT_EQ(Pixel(cell, 2, 2), 0xFFFF0000u); // glyph at left + 1, top + 1
    EXPECT_EQ(Pixel(cell, 1, 1), 0xFF00FF00u); // its ring
    EXPECT_EQ(Pixel(cell, 3, 3), 0xFF00FF00u);
    EXPECT_EQ(Pixel(cell, 4, 2), 0u);          // the unset bit has no ring
    EXPECT_EQ(Pixel(cell, 4, 4), 0xFF0000FFu); // shadow at left + 3, top + 3
    EXPECT_EQ(Pixel(cell, 6, 5), 0xFF00FF00u); // outline lines at p and p + 2
    EXPECT_EQ(Pixel(cell, 0, 7), 0xFF00FF00u);
    EXPECT_EQ(Pixel(cell, 3, 6), 0xFFFF0000u); // the text's line at p + 1
    EXPECT_EQ(Pixel(cell, 0, 0), 0u);          // the shadow line at p + 3 lies outside the cell
}

TEST_F(FontRendererTest, BadBitmapsAreNotRead)
{
    FakeFont::Glyph bad = Grey(3, 3, 0, 0, {{255, 255, 255}});
    bad.pitch = 1; // rows shorter than the width
    font->glyphs['x'] = bad;
    FakeFont::Glyph negative;
    negative.advance = -5;
    negative.cellHeight = -1;
    font->glyphs['y'] = negative;
    Select("bad", 24);
    const auto cell = renderer->RenderGlyph('x', 0xFFFFFF, 0, 0);
    ASSERT_TRUE(cell.surface);
    for (int x = 0; x < 3; ++x)
        EXPECT_EQ(Pixel(cell, x, 0), 0u);
    const auto empty = renderer->RenderGlyph('y', 0xFFFFFF, 0, 0);
    EXPECT_EQ(empty.rect.GetWidth(), 0);
    EXPECT_EQ(empty.rect.GetHeight(), 0);
}

TEST(FontRendererCharCodeTest, CodesPerCharset)
{
    CSurfaceFactory factory;
    CFontRenderer renderer({}, &factory);
    const struct {
        int charset;
        const char* text;
        int code;
    } cases[] = {
        {0, "A", 'A'},
        {0, "\x82\xA0", 0x82A0},
        {0, "\xB1", 0xB1},          // half-width katakana: one byte
        {0, "\x82", 0x82},          // lead byte at the end: the terminator is no trail
        {0, "\x82\n", 0x82},        // nor is a byte outside the trail range
        {1, "\xA4\xA2", 0xA4A2},
        {1, "\xA4", 0xA4},
        {2, "A", 'A'},
        {2, "\xE3\x81\x82rest", 0x3042},
        {2, "\xF0\x9F\x98\x80", 0xD83D}, // the first UTF-16 unit
        {2, "\xE3\x81", '?'},       // a cut sequence stops at the terminator
        {2, "", 0},
        {5, "A", 0},
    };
    for (const auto& c : cases) {
        renderer.SetCharset(c.charset);
        EXPECT_EQ(renderer.GetCharCode(c.text), c.code) << c.charset << " " << c.text;
    }
}

} // namespace
} // namespace taliven
