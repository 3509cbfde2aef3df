// Pre-rendered fonts: the code tables of each version, the record view's bounds, the glyphs of
// 8-bit and 32-bit fonts, their header, the blank spaces, and their place in the font chain.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "GRAPHICS/CGraphicLoaders.h"
#include "GRAPHICS/CPng.h"
#include "GRAPHICS/CSurfaceFactory.h"
#include "base/CFileFactory.h"
#include "base/CPoint.h"
#include "text/CFontRenderer.h"
#include "text/CFreeTypeFont.h"
#include "text/CRenderedFont.h"
#include "text/CRenderedFontFile.h"
#include "text/Win32/CSystemFont.h"
#include "tests/support/FormatFiles.h"

using namespace taliven;

namespace {

// Gives each test a file factory and picture loaders, and reads fonts from the folder of generated
// format files. Open, Create and GetGlyph return true on failure, which is why success is asserted
// with ASSERT_FALSE throughout.
class RenderedFontTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Skipping in SetUp keeps the test body from running at all, so no test has to check for
        // the files itself.
        if (formatfiles::Folder().empty()) {
            GTEST_SKIP() << "python3 or ImageMagick convert is missing";
        }
        // The fonts get these loaders to decode the glyph pictures in their records, so the PNG
        // loader has to be added before a glyph is asked for.
        loaders.AddLoader(new CPng());
    }
    // The text of a code's record in a probe file ("entry N"), or "" when it does not open.
    std::string Record(const std::string& file, int code)
    {
        CRenderedFontFile view(&files);
        if (view.Open(formatfiles::File(file), code)) {
            return "";
        }
        std::string text(static_cast<size_t>(view.GetSize()), '\0');
        // Asks for 1000 bytes although the string holds just the record: Read stops at the
        // record's end and returns the bytes it gave.
        EXPECT_EQ(view.Read(text.data(), 1000), view.GetSize());
        return text;
    }
    std::string Face(const char* name) { return formatfiles::File(name); }

    // Receives what GetGlyph reports. pitch is the number of bytes from one row to the next, so
    // pixel x, y starts at y * pitch + x * bytesPerPixel.
    struct Glyph {
        const unsigned char* pixels = nullptr;
        int advance = 0, cellHeight = 0, left = 0, top = 0, width = 0, rows = 0, bytesPerPixel = 0, pitch = 0;
    };
    static bool Get(CFont& font, uint16_t code, Glyph& g)
    {
        return font.GetGlyph(code, g.pixels, g.advance, g.cellHeight, g.left, g.top, g.width, g.rows,
                             g.bytesPerPixel, g.pitch);
    }

    CFileFactory files;
    CGraphicLoaders loaders{&files};
};

// In probe0 and probe1 the codes 0x21 to 0x7E take entries 0 to 93, so 0xA1 is 94 and 0xA5 is 98.
// The 63 codes from 0xA1 to 0xDF end at 156, which makes 0x8140 entry 157 in probe1. 0x82A0 lies
// 0x160 codes further on: 157 + 352 = 509. In probe3 the same codes come one entry later.
TEST_F(RenderedFontTest, EachVersionIndexesItsCodeTable)
{
    // The table of probe3u starts at 0x20, so 0x41 is 65 - 32 = 33. It has no place for 0x7F, as
    // 0x80 directly follows the 95 entries up to 0x7E, nor for the 2048 surrogates: 0xE000 is
    // 57344 - 128 + 95 - 2048 = 55263.
    struct Case {
        const char* file;
        int code;
        const char* record; // "" when the code has no entry
    } cases[] = {
        {"probe0.rft", 0x21, "entry 0"},
        {"probe0.rft", 0xA5, "entry 98"},
        {"probe0.rft", 0x8140, ""}, // the full-width space has no entry in the first version
        {"probe0.rft", 0x8141, "entry 157"},
        {"probe1.rft", 0xA5, "entry 98"},
        {"probe1.rft", 0x8140, "entry 157"},
        {"probe1.rft", 0x82A0, "entry 509"},
        {"probe2.rft", 0xF9FC, "entry 13179"},
        {"probe3.rft", 0xA5, "entry 99"},
        {"probe3.rft", 0x8140, "entry 158"},
        {"probe3u.rft", 0x41, "entry 33"},
        {"probe3u.rft", 0x80, "entry 95"},
        {"probe3u.rft", 0x3042, "entry 12321"},
        {"probe3u.rft", 0xE000, "entry 55263"},
        {"probe3u.rft", 0xFFFF, "entry 63454"},
        {"probe1.rft", 0x20, ""},
        {"probe1.rft", 0xFA40, ""},
        {"probe3u.rft", 0xD800, ""},
        {"missing.rft", 0x41, ""},
        {"psd3raw.psd", 0x41, ""}, // another magic
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Record(c.file, c.code), c.record) << c.file << " " << std::hex << c.code;
    }
    // A name without the extension opens with ".rft" added.
    EXPECT_EQ(Record("probe1", 0xA5), "entry 98");
}

TEST_F(RenderedFontTest, ARecordViewNeverLeavesItsRecord)
{
    CRenderedFontFile view(&files);
    ASSERT_FALSE(view.Open(formatfiles::File("probe1.rft"), 0xA5));
    // The record is the text "entry 98", 8 bytes long.
    EXPECT_EQ(view.GetSize(), 8);
    EXPECT_EQ(view.GetVersion(), 1);
    EXPECT_FALSE(view.Is32Bit());
    char buffer[64];
    EXPECT_EQ(view.Read(buffer, sizeof buffer), 8);
    EXPECT_EQ(view.Tell(), 8);
    EXPECT_EQ(view.Read(buffer, sizeof buffer), 0);
    // Origin 1 counts from the current position: 8 - 3 = 5.
    EXPECT_EQ(view.Seek(-3, 1), 0);
    EXPECT_EQ(view.Tell(), 5);
    // From position 5 of 8, the first two would land on 15 and -1. Origin 0 counts from the start
    // and origin 2 from the end, so 9, 8 + 1 and 8 - 9 are outside as well; origin 3 does not
    // exist. A refused seek must leave the position at 5.
    struct Refused {
        int offset, origin;
    } refused[] = {{10, 1}, {-6, 1}, {-1, 0}, {9, 0}, {1, 2}, {-9, 2}, {0, 3}};
    for (const Refused& r : refused) {
        EXPECT_EQ(view.Seek(r.offset, r.origin), -1) << r.offset << " from " << r.origin;
        EXPECT_EQ(view.Tell(), 5);
    }
    // Bytes 5 to 7 are left, whatever the buffer could hold.
    EXPECT_EQ(view.Read(buffer, sizeof buffer), 3);
    EXPECT_EQ(std::string(buffer, 3), " 98");
    std::unique_ptr<CFile> copy = view.Clone(true);
    EXPECT_EQ(copy->GetSize(), 8);
    EXPECT_EQ(copy->Seek(0, 0), 0);
    EXPECT_EQ(copy->Read(buffer, 5), 5);
    // Open without a code is refused. The record stays open all the same, as the first Close still
    // succeeds and only the second returns -1.
    EXPECT_TRUE(view.Open("probe1.rft"));
    EXPECT_EQ(view.GetName(), "");
    EXPECT_EQ(view.Close(), 0);
    EXPECT_EQ(view.Close(), -1);
    EXPECT_EQ(view.Read(buffer, 1), 0);
    EXPECT_EQ(view.Tell(), -1);
}

TEST_F(RenderedFontTest, GlyphsAreTheirRecordsPictures)
{
    // 8-bit coverage: the picture's grey values, one byte per pixel.
    CRenderedFont grey(&loaders, &files);
    ASSERT_FALSE(grey.Create(Face("grey").c_str(), 128, 24, false, false, false));
    // The size is part of the file name, so each size of a face is a file of its own.
    EXPECT_EQ(grey.GetFileName(), Face("grey") + "_24.rft");
    Glyph g;
    ASSERT_FALSE(Get(grey, 'A', g));
    EXPECT_EQ(g.advance, 12);
    EXPECT_EQ(g.cellHeight, 24);
    EXPECT_EQ(g.width, 12);
    EXPECT_EQ(g.rows, 24);
    EXPECT_EQ(g.left + g.top, 0);
    EXPECT_EQ(g.bytesPerPixel, 1);
    EXPECT_EQ(g.pitch, 12);
    // The picture's grey at x, y is x * 40 + y * 23 + 1, kept to one byte: at 5, 3 that is 270 &
    // 255 = 14.
    EXPECT_EQ(g.pixels[3 * g.pitch + 5], (5 * 40 + 3 * 23 + 1) & 255);
    EXPECT_EQ(grey.GetUnderlineSize(), 0);

    // 32-bit colour: B, G, R, A as the picture has them.
    CRenderedFont colour(&loaders, &files);
    ASSERT_FALSE(colour.Create(Face("colour").c_str(), 128, 24, false, false, false));
    EXPECT_TRUE(colour.Is32Bit());
    ASSERT_FALSE(Get(colour, 'A', g));
    EXPECT_EQ(g.bytesPerPixel, 4);
    EXPECT_EQ(g.pitch, 48);
    // Row 2, column 3 starts at byte 2 * 48 + 3 * 4 = 108. The expected values are red 94, green
    // 100, blue 4 and alpha 130, all different, so swapped channels would show.
    const unsigned char* p = g.pixels + 2 * g.pitch + 3 * 4;
    EXPECT_EQ(p[2], (3 * 30 + 4) & 255);
    EXPECT_EQ(p[1], (2 * 50) & 255);
    EXPECT_EQ(p[0], 4);
    EXPECT_EQ(p[3], (3 * 2 * 20 + 10) & 255);

    // A colour picture in an 8-bit font is refused, not read as coverage.
    CRenderedFont wrong(&loaders, &files);
    // Create accepts this font; the refusal comes when the glyph is asked for.
    ASSERT_FALSE(wrong.Create(Face("wrongkind").c_str(), 128, 24, false, false, false));
    EXPECT_TRUE(Get(wrong, 'A', g));
    // A code whose entry is empty has no glyph.
    EXPECT_TRUE(Get(grey, 'B', g));
}

TEST_F(RenderedFontTest, HeaderSetsLinesAndColour)
{
    CRenderedFont font(&loaders, &files);
    ASSERT_FALSE(font.Create(Face("header").c_str(), 128, 24, false, false, false));
    EXPECT_TRUE(font.Is32Bit());
    EXPECT_EQ(font.GetStrikeoutSize(), 2);
    EXPECT_EQ(font.GetStrikeoutPosition(), 12);
    EXPECT_EQ(font.GetUnderlineSize(), 1);
    EXPECT_EQ(font.GetUnderlinePosition(), 22);
    // The mode may change after Create: the next code is then read as UTF-16.
    font.SetCharMode(CFont::CHAR_MODE_UTF16);
    Glyph g;
    ASSERT_FALSE(Get(font, 0x3042, g));
    EXPECT_EQ(g.bytesPerPixel, 4);
    EXPECT_EQ(g.advance, 24);
}

// A failed Create must not disturb the font already loaded, so the name and size at the end are
// still those of the first call.
TEST_F(RenderedFontTest, RefusedFacesLeaveTheFontAsItWas)
{
    CRenderedFont font(&loaders, &files);
    ASSERT_FALSE(font.Create(Face("grey").c_str(), 128, 24, false, false, false));
    EXPECT_TRUE(font.Create(Face("noa").c_str(), 128, 24, false, false, false)); // no "A", no header
    EXPECT_TRUE(font.Create(Face("missing").c_str(), 128, 24, false, false, false));
    EXPECT_TRUE(font.Create(Face("grey").c_str(), 128, 24, false, false, true)); // mono
    // The face exists at 24 only; a neighbouring size is not taken in its place.
    EXPECT_TRUE(font.Create(Face("grey").c_str(), 128, 23, false, false, false));
    EXPECT_EQ(font.GetFileName(), Face("grey") + "_24.rft");
    EXPECT_EQ(font.GetSize(), 24);
}

TEST_F(RenderedFontTest, SpacesWithoutARecordStillAdvance)
{
    CRenderedFont old(&loaders, &files);
    ASSERT_FALSE(old.Create(Face("old").c_str(), 128, 25, false, false, false));
    // At size 25 a full-width space advances 25 and a half-width one half of that, rounded up to
    // 13. The mode decides what counts as a space: 0x8140 is one in Shift_JIS only, 0x3000 is the
    // one for UTF-16. 0x7E is neither a space nor a code with a record, so it fails.
    struct Case {
        uint16_t code;
        int mode;
        int advance; // -1: no glyph
    } cases[] = {
        {0x20, CFont::CHAR_MODE_SJIS, 13},  {0x8140, CFont::CHAR_MODE_SJIS, 25}, {0x3000, CFont::CHAR_MODE_UTF16, 25},
        {0x8140, CFont::CHAR_MODE_UTF16, -1}, {0x7E, CFont::CHAR_MODE_SJIS, -1},
    };
    for (const Case& c : cases) {
        old.SetCharMode(c.mode);
        Glyph g;
        const bool failed = Get(old, c.code, g);
        EXPECT_EQ(failed, c.advance < 0) << std::hex << c.code;
        if (!failed) {
            EXPECT_EQ(g.advance, c.advance) << std::hex << c.code;
            EXPECT_EQ(g.cellHeight, 25);
            // A blank glyph succeeds with null pixels and an empty box, so callers must not take
            // success to mean there is a picture.
            EXPECT_EQ(g.pixels, nullptr);
            EXPECT_EQ(g.width + g.rows + g.bytesPerPixel + g.pitch, 0);
        }
    }
    // Where the version has an entry for the full-width space, its picture is the glyph.
    CRenderedFont grey(&loaders, &files);
    ASSERT_FALSE(grey.Create(Face("grey").c_str(), 128, 24, false, false, false));
    Glyph g;
    ASSERT_FALSE(Get(grey, 0x8140, g));
    EXPECT_EQ(g.width, 24);
}

// In the message layers' chain the pre-rendered font comes after font files and before the
// system's fonts: a face naming an .rft file is drawn from it.
TEST_F(RenderedFontTest, ServesTheFontRendererBetweenFreeTypeAndTheSystemFont)
{
    CSurfaceFactory surfaces;
    CFontRenderer renderer({std::make_shared<CFreeTypeFont>(files), std::make_shared<CRenderedFont>(&loaders, &files),
                            std::make_shared<CSystemFont>()},
                           &surfaces);
    // The system font at the end of the chain takes any face name, so success here proves little;
    // the cell's size and the pixel below show which font drew the glyph.
    ASSERT_FALSE(renderer.SelectFont(Face("grey").c_str(), 128, 24, false, false, false, false, false));
    const CFontRenderer::CClippedSurface cell = renderer.RenderGlyph('A', 0xFFFFFF, 0, 0);
    ASSERT_TRUE(cell.surface);
    EXPECT_EQ(cell.rect.GetWidth(), 12);
    EXPECT_EQ(cell.rect.GetHeight(), 24);
    cell.surface->Lock();
    const int coverage = (5 * 40 + 3 * 23 + 1) & 255;
    // The glyph is one cell of a larger surface, so its pixel 5, 3 is counted from the cell's
    // corner.
    const unsigned pixel = static_cast<unsigned>(cell.surface->GetPixel(CPoint(cell.rect.GetLeft() + 5, cell.rect.GetTop() + 3)));
    cell.surface->Unlock();
    // The font's coverage, 14 at this pixel, arrives as the alpha in the top byte.
    EXPECT_EQ(pixel >> 24, static_cast<unsigned>(coverage));
}

} // namespace
