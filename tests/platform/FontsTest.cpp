/*
 * Checks the glyph bitmaps and metrics that SystemFontFace delivers and the lines of text that
 * TextFont measures and blends into a canvas. The face tests open a font by family, height, bold
 * and italic, and look at glyphs mostly through Draw, which keeps the returned byte count, the
 * glyph's box and the whole buffer together. Buffers start out filled with 0xEE, so a test can
 * tell written bytes from untouched ones. The TextFont test draws into a plain array of pixels and
 * judges the result by colour.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/gdi/Fonts.h"

namespace taliven {
namespace {

// One GetGlyph call and its outcome. Only the first bytes entries of pixels belong to the glyph;
// the rest still hold the fill value.
struct Drawn {
    long bytes = 0;
    SystemGlyphBox box;
    std::vector<unsigned char> pixels;
};

Drawn Draw(SystemFontFace& face, uint32_t code, SYSTEM_GLYPH_FORMAT format, size_t capacity = 1 << 16)
{
    // 0xEE is 238, above the highest grey level of 64, so a leftover fill byte cannot pass for a
    // pixel. The default capacity of 65536 bytes leaves ample room behind glyphs of these sizes.
    Drawn d;
    d.pixels.assign(capacity, 0xEE);
    d.bytes = face.GetGlyph(code, format, d.pixels.data(), d.pixels.size(), d.box);
    return d;
}

TEST(FontsTest, UnknownAndJapaneseNamesFindAJapaneseFont)
{
    for (const char* family : {"ＭＳ ゴシック", "no such family at all", ""}) {
        std::unique_ptr<SystemFontFace> face = SystemFontFace::Open(family, 24, false, false);
        ASSERT_TRUE(face) << family;
        // あ is drawn, and is not the missing-glyph shape of an unassigned code point.
        const Drawn a = Draw(*face, 0x3042, GLYPH_GREY65);
        const Drawn missing = Draw(*face, 0x10FFFD, GLYPH_GREY65);
        ASSERT_GT(a.bytes, 0) << family << " " << face->GetFamily();
        // The two shapes count as equal only when size and pixels both agree. Comparing the sizes
        // first keeps std::equal from running over glyphs of different length.
        EXPECT_FALSE(a.bytes == missing.bytes &&
                     std::equal(a.pixels.begin(), a.pixels.begin() + a.bytes, missing.pixels.begin()))
            << family << " " << face->GetFamily();
    }
}

TEST(FontsTest, MetricsOfTheCell)
{
    std::unique_ptr<SystemFontFace> face = SystemFontFace::Open("IPAGothic", 24, false, false);
    ASSERT_TRUE(face);
    const SystemFontMetrics& m = face->GetMetrics();
    // The height passed to Open is that of the whole cell, ascent and descent together, not of the
    // letters alone.
    EXPECT_EQ(m.ascent + m.descent, 24);
    EXPECT_GT(m.ascent, m.descent);
    EXPECT_GT(m.averageCharWidth, 0);
    EXPECT_LT(m.averageCharWidth, 24);
    EXPECT_GE(m.underlineSize, 1);
    // Positions are measured upwards from the baseline: the underline lies below it and is
    // negative, the strikeout lies between it and the ascent.
    EXPECT_LT(m.underlinePosition, 0);
    EXPECT_GE(m.strikeoutSize, 1);
    EXPECT_GT(m.strikeoutPosition, 0);
    EXPECT_LT(m.strikeoutPosition, m.ascent);
}

TEST(FontsTest, GreyRowsAre65LevelsPaddedToFourBytes)
{
    std::unique_ptr<SystemFontFace> face = SystemFontFace::Open("IPAGothic", 32, false, false);
    ASSERT_TRUE(face);
    const Drawn d = Draw(*face, 0x6F22, GLYPH_GREY65); // 漢
    ASSERT_GT(d.bytes, 0);
    // Rounds the row up to a multiple of four bytes: a width of 29 gives 32, while 28 stays 28.
    const int pitch = (d.box.blackBoxX + 3) & ~3;
    EXPECT_EQ(d.bytes, pitch * d.box.blackBoxY);
    int full = 0;
    for (long i = 0; i < d.bytes; ++i) {
        EXPECT_LE(d.pixels[i], 64);
        full += d.pixels[i] == 64;
    }
    // The loop bounds the levels from above; this shows that full coverage really reaches 64 and
    // does not stop at 63.
    EXPECT_GT(full, 10);
    // The padding bytes must be written as zero, otherwise the 0xEE fill would show here.
    for (int y = 0; y < d.box.blackBoxY; ++y)
        for (int x = d.box.blackBoxX; x < pitch; ++x)
            EXPECT_EQ(d.pixels[y * pitch + x], 0);
    EXPECT_EQ(d.pixels[d.bytes], 0xEE); // nothing written past the glyph
    EXPECT_GE(d.box.cellIncX, d.box.originX + d.box.blackBoxX);
    EXPECT_LE(d.box.originY, face->GetMetrics().ascent + 1);
}

TEST(FontsTest, MonoRowsAreBitsPaddedToFourBytes)
{
    std::unique_ptr<SystemFontFace> face = SystemFontFace::Open("IPAGothic", 24, false, false);
    ASSERT_TRUE(face);
    const Drawn grey = Draw(*face, 'W', GLYPH_GREY65);
    const Drawn mono = Draw(*face, 'W', GLYPH_MONO);
    ASSERT_GT(mono.bytes, 0);
    // One bit per pixel in rows of whole 32-bit words: 20 pixels give 51 >> 5 = 1 word or 4 bytes,
    // 33 pixels give 2 words or 8 bytes.
    const int pitch = ((mono.box.blackBoxX + 31) >> 5) << 2;
    EXPECT_EQ(mono.bytes, pitch * mono.box.blackBoxY);
    int set = 0;
    for (long i = 0; i < mono.bytes; ++i)
        set += __builtin_popcount(mono.pixels[i]);
    EXPECT_GT(set, 20);
    // The advance must not depend on the pixel format, or the same text would be laid out
    // differently in mono and in grey.
    EXPECT_EQ(grey.box.cellIncX, mono.box.cellIncX);
}

TEST(FontsTest, SpacesHaveAnAdvanceAndNoPixels)
{
    std::unique_ptr<SystemFontFace> face = SystemFontFace::Open("IPAGothic", 24, false, false);
    ASSERT_TRUE(face);
    // The ordinary and the ideographic space. Zero bytes is a valid answer here and not an error,
    // and the box still carries the advance.
    for (uint32_t space : {0x20u, 0x3000u}) {
        const Drawn d = Draw(*face, space, GLYPH_GREY65);
        EXPECT_EQ(d.bytes, 0) << space;
        EXPECT_GT(d.box.cellIncX, 0) << space;
    }
}

TEST(FontsTest, SmallBuffersAreRefusedAndNullAsksTheSize)
{
    std::unique_ptr<SystemFontFace> face = SystemFontFace::Open("IPAGothic", 24, false, false);
    ASSERT_TRUE(face);
    SystemGlyphBox box;
    const long needed = face->GetGlyph(0x3042, GLYPH_GREY65, nullptr, 0, box);
    ASSERT_GT(needed, 0);
    // One byte too few is the tightest case: the call must fail without having written a part of
    // the glyph.
    std::vector<unsigned char> small(static_cast<size_t>(needed - 1), 0xEE);
    EXPECT_EQ(face->GetGlyph(0x3042, GLYPH_GREY65, small.data(), small.size(), box), kGlyphError);
    EXPECT_TRUE(std::all_of(small.begin(), small.end(), [](unsigned char b) { return b == 0xEE; }));
}

TEST(FontsTest, BoldAndItalicAreSynthesised)
{
    std::unique_ptr<SystemFontFace> regular = SystemFontFace::Open("IPAGothic", 32, false, false);
    std::unique_ptr<SystemFontFace> bold = SystemFontFace::Open("IPAGothic", 32, true, false);
    std::unique_ptr<SystemFontFace> italic = SystemFontFace::Open("IPAGothic", 32, false, true);
    ASSERT_TRUE(regular && bold && italic);
    // Adds up the grey levels, so wider or darker strokes give a larger sum.
    const auto ink = [](const Drawn& d) {
        long sum = 0;
        for (long i = 0; i < d.bytes; ++i)
            sum += d.pixels[i];
        return sum;
    };
    // The bar is a single upright stem, so emboldening and slanting show directly in the width of
    // its box.
    const Drawn r = Draw(*regular, '|', GLYPH_GREY65);
    const Drawn b = Draw(*bold, '|', GLYPH_GREY65);
    const Drawn i = Draw(*italic, '|', GLYPH_GREY65);
    // Bold has to add more than a quarter: an upright stem with a sum of 800 needs over 1000.
    EXPECT_GT(ink(b), ink(r) * 5 / 4);
    EXPECT_GT(b.box.blackBoxX, r.box.blackBoxX);
    // A slanted stem is wider than the upright one.
    EXPECT_GT(i.box.blackBoxX, r.box.blackBoxX + 2);
    // The regular face is unchanged by the others sharing its file.
    const Drawn again = Draw(*regular, '|', GLYPH_GREY65);
    EXPECT_EQ(again.bytes, r.bytes);
    EXPECT_EQ(ink(again), ink(r));
}

} // namespace
} // namespace taliven

// The controls' font: a line measured and drawn into a canvas, blended and clipped.
#include "platform/gdi/TextFont.h"

namespace taliven {
namespace {

TEST(TextFontTest, ALineIsMeasuredAndBlendedOverTheCanvasWithinItsBounds)
{
    std::unique_ptr<TextFont> font = TextFont::Create("IPAGothic", 20);
    ASSERT_TRUE(font);
    EXPECT_EQ(font->GetHeight(), 20);
    const std::string line = "A日\x01\xFF";  // a control character and an invalid byte among them
    // The control character adds no width, and the invalid byte is measured as the replacement
    // character U+FFFD.
    EXPECT_EQ(font->Measure(line), font->GetAdvance('A') + font->GetAdvance(U'日') + font->GetAdvance(U'\uFFFD'));
    EXPECT_EQ(font->GetAdvance(1), 0);

    const int width = 64, height = 24;
    std::vector<unsigned char> pixels(width * height * 4);
    for (size_t i = 0; i < pixels.size(); i += 4) {
        pixels[i] = 0x30;  // blue background
        pixels[i + 3] = 255;
    }
    const Canvas canvas{pixels.data(), width, height, width * 4};
    // Draw returns the x position where the next text would start: the starting 2 plus the
    // advance.
    EXPECT_EQ(font->Draw(canvas, 2, 2, "日", 0xFF0000), 2 + font->GetAdvance(U'日'));
    int full = 0, partial = 0, untouched = 0;
    for (int i = 0; i < width * height; ++i) {
        const unsigned char* p = &pixels[i * 4];
        // Pixels are stored blue, green, red, alpha. Red starts at 0 and is drawn at 255, so the
        // red byte directly shows how much of the pixel the glyph covers.
        if (p[2] == 0xFF && p[0] == 0)
            ++full;  // all red
        else if (p[2] > 0 && p[2] < 0xFF)
            ++partial;  // red over blue in between, the blue weighed by what is left
        else if (p[0] == 0x30 && p[2] == 0)
            ++untouched;
        if (p[2] > 0 && p[2] < 0xFF) {
            // For a red value of 128 the blue left over is 48 x 127 / 255, about 24; the tolerance
            // of 1 allows for rounding.
            EXPECT_NEAR(p[0], 0x30 * (255 - p[2]) / 255.0, 1.0);
        }
        EXPECT_EQ(p[3], 255);
    }
    EXPECT_GT(full, 10);
    EXPECT_GT(partial, 10);
    // A pixel that fits none of the three classes, such as one with blue lost but no red gained,
    // makes this sum fall short.
    EXPECT_EQ(full + partial + untouched, width * height);
    // Partly or wholly outside: cut, never written past the canvas.
    const std::vector<unsigned char> before = pixels;
    font->Draw(canvas, -8, -8, "日日", 0x00FF00);
    // Starting at x 60 leaves only 4 of the 64 columns for the glyph.
    font->Draw(canvas, 60, 20, "日", 0x00FF00);
    font->Draw(canvas, 1000, 1000, "日", 0x00FF00);
    // Cutting must not mean skipping: at least one of the partly visible glyphs has to leave a
    // mark.
    EXPECT_NE(pixels, before);
}

}  // namespace
}  // namespace taliven
