/*
 * Checks the glyphs CSystemFont makes: their metrics, blank spaces, grey and one-bit pixel
 * layouts, line positions, and the turned glyphs of faces that begin with "@". Create has to
 * succeed before a glyph can be had, and the char mode decides how codes, and the face name given
 * to Create, are read. Create and GetGlyph return true on failure. Two tests also go through
 * CFontRenderer, to see the glyphs as they land in its surface.
 */
#include <gtest/gtest.h>

#include <set>

#include "GRAPHICS/CSurfaceFactory.h"
#include "babel/babel.h"
#include "base/CPoint.h"
#include "text/CFontRenderer.h"
#include "text/Win32/CSystemFont.h"

namespace taliven {
namespace {

// Receives the results of one GetGlyph call; Get passes on its return value, so true means no
// glyph.
struct GlyphOut {
    const unsigned char* pixels = nullptr;
    int advance = 0, cellHeight = 0, left = 0, top = 0, width = 0, rows = 0, bytesPerPixel = 0, pitch = 0;
    bool Get(CFont& font, uint16_t code)
    {
        return font.GetGlyph(code, pixels, advance, cellHeight, left, top, width, rows, bytesPerPixel, pitch);
    }
};

// Shift_JIS is what Create expects for a name as long as the mode has not been set to UTF-16.
const std::string kDefaultFace = babel::utf8_to_sjis("ＭＳ ゴシック");

TEST(SystemFontTest, EveryFaceNameIsAccepted)
{
    CSystemFont font;
    GlyphOut g;
    EXPECT_TRUE(g.Get(font, 'A')); // no font yet
    // An unknown face still gets a font, so the success of Create does not tell whether the named
    // face was found.
    for (const std::string& face : {kDefaultFace, std::string("no such face"), std::string()}) {
        ASSERT_FALSE(font.Create(face.c_str(), 128, 24, false, false, false)) << face;
        EXPECT_EQ(font.GetSize(), 24);
        ASSERT_FALSE(g.Get(font, 0x82A0)) << face; // あ in Shift_JIS
        EXPECT_GT(g.width, 10);
        EXPECT_GE(g.cellHeight, 24);
        // The glyph's box must lie inside its cell: left + width within the advance, top + rows
        // within the cell height.
        EXPECT_GE(g.advance, g.left + g.width);
        EXPECT_GE(g.cellHeight, g.top + g.rows);
    }
    // A UTF-8 game names its faces in UTF-8 and reads UTF-16 codes.
    font.SetCharMode(CFont::CHAR_MODE_UTF16);
    ASSERT_FALSE(font.Create("ＭＳ ゴシック", 128, 24, false, false, false));
    ASSERT_FALSE(g.Get(font, 0x3042));
    EXPECT_GT(g.width, 10);
}

TEST(SystemFontTest, EucModeDrawsNothing)
{
    CSystemFont font;
    font.SetCharMode(CFont::CHAR_MODE_EUC);
    ASSERT_FALSE(font.Create(kDefaultFace.c_str(), 128, 24, false, false, false));
    GlyphOut g;
    // 0xA4A2 is あ in EUC-JP. Even the spaces fail in this mode, with no blank glyph in their
    // place, although Create succeeded.
    for (uint16_t code : {0x41, 0x20, 0xA4A2, 0x3000})
        EXPECT_TRUE(g.Get(font, code)) << code;
}

TEST(SystemFontTest, SpacesAreBlankGlyphsOfTheAverageWidth)
{
    CSystemFont font;
    ASSERT_FALSE(font.Create(kDefaultFace.c_str(), 128, 24, false, false, false));
    GlyphOut space;
    ASSERT_FALSE(space.Get(font, 0x20));
    EXPECT_GT(space.advance, 0);
    EXPECT_EQ(space.pixels, nullptr);
    EXPECT_EQ(space.cellHeight, 24);
    // A space has an advance and a cell height but no box and no pixels.
    EXPECT_EQ(space.width + space.rows + space.left + space.top + space.pitch + space.bytesPerPixel, 0);
    for (uint16_t full : {0x8140}) {
        GlyphOut g;
        ASSERT_FALSE(g.Get(font, full)) << full;
        // A full-width space is exactly two half-width ones, in Shift_JIS here and in UTF-16
        // below.
        EXPECT_EQ(g.advance, 2 * space.advance) << full;
        EXPECT_EQ(g.pixels, nullptr);
    }
    font.SetCharMode(CFont::CHAR_MODE_UTF16);
    GlyphOut ideographic;
    ASSERT_FALSE(ideographic.Get(font, 0x3000));
    EXPECT_EQ(ideographic.advance, 2 * space.advance);
    GlyphOut notSpace; // U+8140 is an ideograph, not the Shift_JIS space
    ASSERT_FALSE(notSpace.Get(font, 0x8140));
    EXPECT_GT(notSpace.width, 0);
}

TEST(SystemFontTest, GlyphsLargerThanTheBufferFail)
{
    // The buffer holds size x size x 2 bytes: 2 at size 1, less than one padded row.
    CSystemFont font;
    ASSERT_FALSE(font.Create(kDefaultFace.c_str(), 128, 1, false, false, false));
    GlyphOut g;
    EXPECT_TRUE(g.Get(font, 0x8ABF));
    // A blank glyph needs no room in the buffer, so the space works even at size 1.
    EXPECT_FALSE(g.Get(font, 0x20));
    ASSERT_FALSE(font.Create(kDefaultFace.c_str(), 128, 24, false, false, false));
    // At size 24 the buffer has 24 x 24 x 2 = 1152 bytes and the same code succeeds, so the
    // failure above came from the size.
    EXPECT_FALSE(g.Get(font, 0x8ABF));
}

TEST(SystemFontTest, GreyLevelsBecomeCoverage)
{
    CSystemFont font;
    ASSERT_FALSE(font.Create(kDefaultFace.c_str(), 128, 32, false, false, false));
    GlyphOut g;
    ASSERT_FALSE(g.Get(font, 0x8ABF)); // 漢
    EXPECT_EQ(g.bytesPerPixel, 1);
    // Rows are padded to a multiple of 4 bytes: a width of 30 gives 33 & ~3 = 32. Stepping through
    // the rows by width would drift.
    EXPECT_EQ(g.pitch, (g.width + 3) & ~3);
    std::set<int> seen;
    for (int y = 0; y < g.rows; ++y)
        for (int x = 0; x < g.width; ++x)
            seen.insert(g.pixels[y * g.pitch + x]);
    EXPECT_TRUE(seen.count(255));
    // Level 10 becomes 40 and level 63 becomes 252; level 64 would be 256, which does not fit in a
    // byte.
    for (int v : seen)
        EXPECT_TRUE(v == 255 || (v % 4 == 0 && v <= 252)) << v; // 64 levels times 4, and 64 as 255
    // More than 8 different values show real grey levels, not a two-valued picture.
    EXPECT_GT(seen.size(), 8u);
}

TEST(SystemFontTest, MonoGlyphsAreBitRows)
{
    CSystemFont font;
    ASSERT_FALSE(font.Create(kDefaultFace.c_str(), 128, 24, false, false, true));
    GlyphOut g;
    ASSERT_FALSE(g.Get(font, 'W'));
    // One byte per pixel is reported although each pixel is a single bit, so this field does not
    // tell mono glyphs from grey ones.
    EXPECT_EQ(g.bytesPerPixel, 1);
    // Rows of bits are padded to whole 32-bit words: a width of 13 gives 44 >> 3 = 5, cut to 4
    // bytes, and a width of 33 gives 8.
    EXPECT_EQ(g.pitch, ((g.width + 31) >> 3) & ~3);
    int set = 0;
    for (int i = 0; i < g.pitch * g.rows; ++i)
        set += __builtin_popcount(g.pixels[i]);
    EXPECT_GT(set, 20);
}

TEST(SystemFontTest, LinesLieBelowAndAcrossTheBaseline)
{
    CSystemFont font;
    ASSERT_FALSE(font.Create(kDefaultFace.c_str(), 128, 24, true, true, false));
    EXPECT_GE(font.GetUnderlineSize(), 1);
    EXPECT_GE(font.GetStrikeoutSize(), 1);
    // Positions count downwards from the top of the cell, so the underline has the larger one, and
    // the check after this keeps its last row within the 24 rows.
    EXPECT_GT(font.GetUnderlinePosition(), font.GetStrikeoutPosition());
    EXPECT_LT(font.GetUnderlinePosition() + font.GetUnderlineSize(), 24 + 1);
    EXPECT_GT(font.GetStrikeoutPosition(), 0);

    // Through the renderer: an underlined space is a line across the whole cell.
    CSurfaceFactory surfaces;
    // Kept outside the renderer too, because the underline's row is asked from the font after
    // SelectFont has set it up.
    auto shared = std::make_shared<CSystemFont>();
    CFontRenderer renderer({shared}, &surfaces);
    ASSERT_FALSE(renderer.SelectFont(kDefaultFace.c_str(), 128, 24, false, false, true, false, false));
    const auto cell = renderer.RenderGlyph(0x20, 0x00FF00, 0, 0);
    ASSERT_TRUE(cell.surface);
    const int row = shared->GetUnderlinePosition();
    ASSERT_LT(row, cell.rect.GetHeight()) << cell.rect.GetWidth() << " " << cell.rect.GetHeight();
    for (int x = 0; x < cell.rect.GetWidth(); ++x) {
        // The text colour 0x00FF00 comes out with full alpha over the cell's whole width.
        EXPECT_EQ(static_cast<uint32_t>(cell.surface->GetPixel(CPoint(cell.rect.GetX() + x, cell.rect.GetY() + row))),
                  0xFF00FF00u);
        // The row above must be empty, which pins the line's first row to the underline position.
        EXPECT_EQ(cell.surface->GetPixel(CPoint(cell.rect.GetX() + x, cell.rect.GetY() + row - 1)), 0);
    }
}

// A face "@" + family: its full-width glyphs come turned, in cells of their own in the atlas, so
// that the upright face's glyphs stay as they were; half-width glyphs come upright.
TEST(SystemFontTest, VerticalFacesTurnFullWidthGlyphsInCellsOfTheirOwn)
{
    CSurfaceFactory surfaces;
    CFontRenderer renderer({std::make_shared<CSystemFont>()}, &surfaces);
    const std::string vertical = "@" + kDefaultFace;
    // RenderGlyph draws in the face selected last, so each cell selects its face first. EXPECT is
    // used because ASSERT cannot stand in a function that returns a value.
    const auto cellOf = [&](const std::string& face, uint16_t code) {
        EXPECT_FALSE(renderer.SelectFont(face.c_str(), 128, 32, false, false, false, false, false));
        return renderer.RenderGlyph(code, 0xFFFFFF, 0, 0);
    };
    // Two results are the same cell when both the surface and the corner agree; the picture is not
    // compared.
    const auto same = [](const CFontRenderer::CClippedSurface& a, const CFontRenderer::CClippedSurface& b) {
        return a.surface == b.surface && a.rect.GetX() == b.rect.GetX() && a.rect.GetY() == b.rect.GetY();
    };
    const auto pixel = [](const CFontRenderer::CClippedSurface& cell, int x, int y) {
        return static_cast<uint32_t>(cell.surface->GetPixel(CPoint(cell.rect.GetX() + x, cell.rect.GetY() + y)));
    };
    const CFontRenderer::CClippedSurface upright = cellOf(kDefaultFace, 0x82A0); // あ
    const CFontRenderer::CClippedSurface turned = cellOf(vertical, 0x82A0);
    ASSERT_TRUE(upright.surface && turned.surface);
    EXPECT_FALSE(same(turned, upright));
    // IPA Gothic's あ fills a square em with its top bearing at the ascent, so the whole cell turns.
    ASSERT_EQ(upright.rect.GetWidth(), 32);
    ASSERT_EQ(upright.rect.GetHeight(), 32);
    ASSERT_EQ(turned.rect.GetWidth(), 32);
    ASSERT_EQ(turned.rect.GetHeight(), 32);
    int ink = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            // A quarter turn anticlockwise: the upright glyph's top right corner 31, 0 comes to 0,
            // 0, and its top left corner 0, 0 to 0, 31.
            ASSERT_EQ(pixel(turned, x, y), pixel(upright, 31 - y, x)) << x << "," << y;
            ink += pixel(turned, x, y) != 0;
        }
    // Two empty cells would pass the comparison too, so some ink is required.
    EXPECT_GT(ink, 50);
    // Each face keeps its own cell.
    const CFontRenderer::CClippedSurface again = cellOf(kDefaultFace, 0x82A0);
    // Going to the vertical face and back must find the first cell again, not draw the glyph a
    // second time.
    EXPECT_TRUE(same(again, upright));
    const CFontRenderer::CClippedSurface turnedAgain = cellOf(vertical, 0x82A0);
    EXPECT_TRUE(same(turnedAgain, turned));

    // A half-width letter lies along the line as it is.
    const CFontRenderer::CClippedSurface letter = cellOf(kDefaultFace, 'A');
    const CFontRenderer::CClippedSurface letterAlong = cellOf(vertical, 'A');
    ASSERT_TRUE(letter.surface && letterAlong.surface);
    ASSERT_EQ(letterAlong.rect.GetWidth(), letter.rect.GetWidth());
    ASSERT_EQ(letterAlong.rect.GetHeight(), letter.rect.GetHeight());
    for (int y = 0; y < letter.rect.GetHeight(); ++y)
        for (int x = 0; x < letter.rect.GetWidth(); ++x)
            ASSERT_EQ(pixel(letterAlong, x, y), pixel(letter, x, y)) << x << "," << y;

    // A UTF-8 game names the face in UTF-8.
    CSystemFont font;
    font.SetCharMode(CFont::CHAR_MODE_UTF16);
    ASSERT_FALSE(font.Create("@ＭＳ ゴシック", 128, 32, false, false, false));
    GlyphOut stop, flatStop;
    ASSERT_FALSE(stop.Get(font, 0x3002)); // 。 in its vertical form, towards the top of the cell
    // A plain turn would carry the upright 。 from the bottom left to the bottom right, still low
    // in the cell. Only the vertical form, which sits at the top right, ends near the top once
    // turned.
    EXPECT_LT(stop.top, 8);
    ASSERT_FALSE(font.Create("ＭＳ ゴシック", 128, 32, false, false, false));
    ASSERT_FALSE(flatStop.Get(font, 0x3002));
    // Without the "@" the same code sits in the lower half of the 32 rows.
    EXPECT_GT(flatStop.top, 16);
}

} // namespace
} // namespace taliven
