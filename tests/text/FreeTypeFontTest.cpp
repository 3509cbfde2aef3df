/*
 * Runs the FreeType back end against an installed IPA Gothic font, by itself and through the glyph
 * renderer. A counting file factory shows when a font file is really opened, which is how the
 * tests check that instances share one read and that some requests are refused before a file is
 * touched. As with other back ends, Create and GetGlyph return true for failure. A test cannot run
 * without the font: the fixture fails in its setup if the file is not found.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>

#include "GRAPHICS/CSurfaceFactory.h"
#include "base/CFileFactory.h"
#include "base/CPoint.h"
#include "text/CFontRenderer.h"
#include "text/CFreeTypeFont.h"
#include "RealFont.h"

namespace taliven {
namespace {

// Plain readers that count how often a file is opened.
class CountingFactory : public CFileFactory {
public:
    int opens = 0;
    std::unique_ptr<CFile> Create() override { return std::make_unique<CountingFile>(opens); }

private:
    // Each file holds a reference to its factory's counter, so the factory must outlive the files
    // it creates.
    class CountingFile : public CFile {
    public:
        explicit CountingFile(int& opens) : opens(opens) {}
        bool Open(const std::string& name) override
        {
            // Counted before the attempt, so a name that cannot be opened counts as well.
            ++opens;
            return CFile::Open(name);
        }

    private:
        int& opens;
    };
};

// Gathers the many output parameters of GetGlyph. The pixel pointer is borrowed from the font and
// is not freed here.
struct GlyphOut {
    const unsigned char* pixels = nullptr;
    int advance = 0, cellHeight = 0, left = 0, top = 0, width = 0, rows = 0, bytesPerPixel = 0, pitch = 0;
    bool Get(CFont& font, uint16_t code)
    {
        return font.GetGlyph(code, pixels, advance, cellHeight, left, top, width, rows, bytesPerPixel, pitch);
    }
};

class FreeTypeFontTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        path = test::FindIpaGothic();
        // A fatal failure during setup makes GoogleTest skip the test body, so the tests can rely
        // on a usable path.
        ASSERT_FALSE(path.empty()) << "IPA Gothic (fonts-ipafont-gothic) is not installed";
    }
    std::string path;
    CountingFactory files;
};

TEST_F(FreeTypeFontTest, InstancesShareOneReadOfAFile)
{
    CFreeTypeFont first(files);
    ASSERT_FALSE(first.Create(path.c_str(), 128, 24, false, false, false));
    EXPECT_EQ(files.opens, 1);
    {
        CFreeTypeFont second(files);
        ASSERT_FALSE(second.Create(path.c_str(), 128, 16, true, true, false));
        EXPECT_EQ(files.opens, 1);
        EXPECT_EQ(second.GetSize(), 16);
        // Resizing the open face reads nothing.
        ASSERT_FALSE(first.Create(path.c_str(), 128, 32, false, false, false));
        EXPECT_EQ(files.opens, 1);
        EXPECT_EQ(first.GetSize(), 32);
    }
    // The second font is gone by now but the first still has the file in use, so the third needs
    // no read of its own.
    CFreeTypeFont third(files);
    ASSERT_FALSE(third.Create(path.c_str(), 128, 24, false, false, false));
    EXPECT_EQ(files.opens, 1);
}

TEST_F(FreeTypeFontTest, GlyphsStayInsideTheirCells)
{
    CFreeTypeFont font(files);
    ASSERT_FALSE(font.Create(path.c_str(), 128, 24, false, false, false));
    // A line size of 0 makes the renderer draw no line at all.
    EXPECT_EQ(font.GetUnderlineSize(), 0);
    EXPECT_EQ(font.GetStrikeoutSize(), 0);
    int inked = 0;
    std::vector<uint16_t> codes;
    for (uint16_t c = 0x20; c < 0x7F; ++c)
        codes.push_back(c);
    // Two-byte Shift_JIS codes, added to the 95 printable ASCII ones for 100 in total.
    codes.insert(codes.end(), {0x82A0, 0x889F, 0x8140, 0x815B, 0x8169});
    for (uint16_t code : codes) {
        GlyphOut g;
        ASSERT_FALSE(g.Get(font, code)) << code;
        EXPECT_GE(g.left, 0) << code;
        EXPECT_GE(g.top, 0) << code;
        // The bitmap has to fit between the cell's edges, since the renderer sizes the cell from
        // the advance and the cell height.
        EXPECT_GE(g.advance, g.left + g.width) << code;
        EXPECT_GE(g.cellHeight, g.top + g.rows) << code;
        EXPECT_GE(g.cellHeight, 24) << code;
        EXPECT_EQ(g.bytesPerPixel, 1);
        // Blank glyphs such as the space have no bitmap, so they are left out of the inked count.
        if (g.width > 0) {
            EXPECT_GE(g.pitch, g.width);
            ++inked;
        }
    }
    EXPECT_GT(inked, 90);
    // Shift_JIS あ is a full-width glyph.
    GlyphOut a;
    ASSERT_FALSE(a.Get(font, 0x82A0));
    EXPECT_GE(a.advance, 20);
    EXPECT_GT(a.width, 10);
}

TEST_F(FreeTypeFontTest, RefusalsAndFailures)
{
    CFreeTypeFont font(files);
    GlyphOut g;
    EXPECT_TRUE(g.Get(font, 'A')); // no face yet
    // Mono is refused before the file is opened, hence the count of 0 below.
    EXPECT_TRUE(font.Create(path.c_str(), 128, 24, false, false, true)); // mono
    EXPECT_EQ(files.opens, 0);
    ASSERT_FALSE(font.Create(path.c_str(), 128, 24, false, false, false));

    // A name that opens nothing keeps the face.
    EXPECT_TRUE(font.Create("no-such-font.ttf", 128, 12, false, false, false));
    EXPECT_EQ(font.GetSize(), 24);
    EXPECT_FALSE(g.Get(font, 'A'));

    // Bytes FreeType cannot read leave no face.
    const std::filesystem::path junk = std::filesystem::temp_directory_path() /
                                       ("taliven-junk-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + ".ttf");
    // The temporary stream closes at the end of this statement, so the bytes are on disk before
    // Create opens the file.
    std::ofstream(junk) << "not a font at all";
    // Unlike a name that does not open, this file replaces the current face before parsing fails,
    // so the glyph request afterwards fails too.
    EXPECT_TRUE(font.Create(junk.c_str(), 128, 12, false, false, false));
    EXPECT_TRUE(g.Get(font, 'A'));
    std::filesystem::remove(junk);
}

TEST_F(FreeTypeFontTest, RendererDrawsARealGlyphWithOutlineAndShadow)
{
    CSurfaceFactory surfaces;
    auto font = std::make_shared<CFreeTypeFont>(files);
    CFontRenderer renderer({font}, &surfaces);
    ASSERT_FALSE(renderer.SelectFont(path.c_str(), 128, 40, false, false, false, false, false));
    GlyphOut g;
    // Asks the same font object that SelectFont has just sized, so these metrics are the ones the
    // cell is built from.
    ASSERT_FALSE(g.Get(*font, 0x82A0));
    renderer.SetOutline(true);
    renderer.SetShadow(true);
    const auto cell = renderer.RenderGlyph(0x82A0, 0xFF0000, 0x0000FF, 0x00FF00);
    ASSERT_TRUE(cell.surface);
    // Outline and shadow together widen the cell by 3 pixels each way: the glyph moves in by 1 and
    // its shadow lies at an offset of 3.
    EXPECT_EQ(cell.rect.GetWidth(), g.advance + 3);
    EXPECT_EQ(cell.rect.GetHeight(), g.cellHeight + 3);
    int red = 0, green = 0, blue = 0;
    for (int y = 0; y < cell.rect.GetHeight(); ++y)
        for (int x = 0; x < cell.rect.GetWidth(); ++x) {
            const uint32_t p = static_cast<uint32_t>(cell.surface->GetPixel(CPoint(cell.rect.GetX() + x, cell.rect.GetY() + y)));
            // Skips soft edges, where colours mix. The limit is below 255 because blending rounds
            // down: a full shadow pixel can end with an alpha of 254.
            if (p >> 24 < 250)
                continue;
            const int r = (p >> 16) & 0xFF, gr = (p >> 8) & 0xFF, b = p & 0xFF;
            red += r > 200 && gr < 50 && b < 50;
            green += gr > 200 && r < 50 && b < 50;
            blue += b > 200 && r < 50 && gr < 50;
        }
    EXPECT_GT(red, 20);
    EXPECT_GT(green, 20);
    // Glyph and outline cover much of the shadow, so a single clear blue pixel is enough.
    EXPECT_GT(blue, 0);

    // This back end has no underline: the underlined glyph is the same picture.
    renderer.SetOutline(false);
    renderer.SetShadow(false);
    const auto plain = renderer.RenderGlyph(0x82A0, 0xFFFFFF, 0, 0);
    ASSERT_FALSE(renderer.SelectFont(path.c_str(), 128, 40, false, false, true, false, false));
    const auto underlined = renderer.RenderGlyph(0x82A0, 0xFFFFFF, 0, 0);
    ASSERT_TRUE(plain.surface && underlined.surface);
    ASSERT_EQ(plain.rect.GetWidth(), underlined.rect.GetWidth());
    for (int y = 0; y < plain.rect.GetHeight(); ++y)
        for (int x = 0; x < plain.rect.GetWidth(); ++x)
            ASSERT_EQ(plain.surface->GetPixel(CPoint(plain.rect.GetX() + x, plain.rect.GetY() + y)),
                      underlined.surface->GetPixel(CPoint(underlined.rect.GetX() + x, underlined.rect.GetY() + y)));
}

} // namespace
} // namespace taliven
