/*
 * Checks the pixel routines behind drawing: clipping, the blend modes, colour keys, plain copies,
 * tiling and bilinear scaling. Blend results are compared with reference formulas written per
 * channel in plain integers, first on hand-picked pixels and then on random ones, so a faster
 * routine has to give exactly the same bytes. Put and Get reach into surface rows directly and are
 * the common way to set up and read pixels. The copy, tile and scale tests build small pictures
 * whose right result can be worked out by position, and they also try rectangles that run past the
 * surfaces.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "GRAPHICS/Blit.h"
#include "GRAPHICS/CSurface.h"
#include "base/CPoint.h"
#include "base/CRect.h"

using namespace taliven;

namespace {

// Channels are in memory order, blue first, so a list such as {0, 0, 255, 0} is red. They are ints
// so that expected values and differences need no casts.
struct Px {
    int b, g, r, a;
};

// Works only on surfaces with four bytes per pixel, because the offset is x * 4. Each value is cut
// to its low eight bits, and the position is not checked against the surface.
void Put(ISurface& s, int x, int y, Px p)
{
    unsigned char* q = s.GetRow(y) + x * 4;
    q[0] = static_cast<unsigned char>(p.b);
    q[1] = static_cast<unsigned char>(p.g);
    q[2] = static_cast<unsigned char>(p.r);
    q[3] = static_cast<unsigned char>(p.a);
}

Px Get(ISurface& s, int x, int y)
{
    const unsigned char* q = s.GetRow(y) + x * 4;
    return {q[0], q[1], q[2], q[3]};
}

// Source and destination share one rectangle at the origin, so nothing is clipped and pixel (x, y)
// blends onto pixel (x, y).
CBlitRect Whole(int w, int h)
{
    return CBlitRect(CRect(0, 0, w, h, true), CRect(0, 0, w, h, true));
}

// Caps the top only. The sums passed in are never negative, so there is no lower bound to apply.
int Sat(int v) { return v > 255 ? 255 : v; }

// The modes exactly as defined, per channel, in signed integers.
using Formula = std::function<int(int d, int s, int a, int o)>;
// The cap is needed even here: for 255 and 255 the product shifts down to 254, and 255 + 255 - 254
// is 256.
int Scr(int d, int t) { return Sat(d + t - (t * d >> 8)); }
// The right shift of a negative product rounds down, not towards zero. With d 255, s 0 and a 128
// the product is -32640, which shifts to -128 and gives 127.
const Formula normalA = [](int d, int s, int a, int) { return d + ((s - d) * a >> 8); };
// Opacity is applied and shifted before alpha, and the two roundings must stay separate. For s - d
// = 3, o 128 and a 171, 384 shifts to 1 and 171 then shifts to 0, whereas a single shift of the
// full product by 16 would give 1.
const Formula normalAO = [](int d, int s, int a, int o) { return d + ((o * (s - d) >> 8) * a >> 8); };
const Formula normalO = [](int d, int s, int, int o) { return d + (o * (s - d) >> 8); };
const Formula addA = [](int d, int s, int a, int) { return Sat(d + (s * a >> 8)); };
const Formula addAO = [](int d, int s, int a, int o) { return Sat(d + ((o * s >> 8) * a >> 8)); };
const Formula add = [](int d, int s, int, int) { return Sat(d + s); };
const Formula addO = [](int d, int s, int, int o) { return Sat(d + (o * s >> 8)); };
// Alpha fades the source towards white, the colour that changes a multiply least. It still costs a
// little: full white gives d * 255 >> 8, which turns 255 into 254.
const Formula mulA = [](int d, int s, int a, int) { return d * (255 - ((255 - s) * a >> 8)) >> 8; };
const Formula mulAO = [](int d, int s, int a, int o) { return d * (255 - ((o * (255 - s) >> 8) * a >> 8)) >> 8; };
const Formula mul = [](int d, int s, int, int) { return d * s >> 8; };
const Formula mulO = [](int d, int s, int, int o) { return d * (255 - (o * (255 - s) >> 8)) >> 8; };
// Alpha scales the source before the screen step, so Scr sees an already dimmed colour.
const Formula scrA = [](int d, int s, int a, int) { return Scr(d, s * a >> 8); };
const Formula scrAO = [](int d, int s, int a, int o) { return Scr(d, (o * s >> 8) * a >> 8); };
const Formula scr = [](int d, int s, int, int) { return Scr(d, s); };
const Formula scrO = [](int d, int s, int, int o) { return Scr(d, o * s >> 8); };

using BlendCall = std::function<void(ISurface&, ISurface&, const CBlitRect&, int)>;

// Pairs one blend routine with the formula it has to match. All calls share one signature, and
// those for modes without opacity ignore the last argument.
struct Variant {
    std::string name;
    BlendCall call;
    Formula formula;
    // Set for the modes that read source alpha: a pixel with alpha 0 must then leave the
    // destination as it was. The formula alone would not do that for multiply, where alpha 0 still
    // turns 255 into 254.
    bool skipsZeroAlpha;
};

std::vector<Variant> Variants()
{
    return {
        {"normal alpha", [](ISurface& d, ISurface& s, const CBlitRect& r, int) { BlendNormal(d, s, r); }, normalA, true},
        {"normal alpha opacity", [](ISurface& d, ISurface& s, const CBlitRect& r, int o) { BlendNormal(d, s, r, o); }, normalAO, true},
        {"normal opacity", [](ISurface& d, ISurface& s, const CBlitRect& r, int o) { BlendNormalOpaque(d, s, r, o); }, normalO, false},
        {"add alpha", [](ISurface& d, ISurface& s, const CBlitRect& r, int) { BlendAdd(d, s, r); }, addA, true},
        {"add alpha opacity", [](ISurface& d, ISurface& s, const CBlitRect& r, int o) { BlendAdd(d, s, r, o); }, addAO, true},
        {"add", [](ISurface& d, ISurface& s, const CBlitRect& r, int) { BlendAddOpaque(d, s, r); }, add, false},
        {"add opacity", [](ISurface& d, ISurface& s, const CBlitRect& r, int o) { BlendAddOpaque(d, s, r, o); }, addO, false},
        {"multiply alpha", [](ISurface& d, ISurface& s, const CBlitRect& r, int) { BlendMultiply(d, s, r); }, mulA, true},
        {"multiply alpha opacity", [](ISurface& d, ISurface& s, const CBlitRect& r, int o) { BlendMultiply(d, s, r, o); }, mulAO, true},
        {"multiply", [](ISurface& d, ISurface& s, const CBlitRect& r, int) { BlendMultiplyOpaque(d, s, r); }, mul, false},
        {"multiply opacity", [](ISurface& d, ISurface& s, const CBlitRect& r, int o) { BlendMultiplyOpaque(d, s, r, o); }, mulO, false},
        {"screen alpha", [](ISurface& d, ISurface& s, const CBlitRect& r, int) { BlendScreen(d, s, r); }, scrA, true},
        {"screen alpha opacity", [](ISurface& d, ISurface& s, const CBlitRect& r, int o) { BlendScreen(d, s, r, o); }, scrAO, true},
        {"screen", [](ISurface& d, ISurface& s, const CBlitRect& r, int) { BlendScreenOpaque(d, s, r); }, scr, false},
        {"screen opacity", [](ISurface& d, ISurface& s, const CBlitRect& r, int o) { BlendScreenOpaque(d, s, r, o); }, scrO, false},
    };
}

// Blends one pixel and returns the destination afterwards.
Px BlendOne(const BlendCall& call, Px d, Px s, int o)
{
    CSurface dst, src;
    dst.Init(1, 1, ISurface::PIXEL_BITS_32, 0);
    src.Init(1, 1, ISurface::PIXEL_BITS_32, 0);
    Put(dst, 0, 0, d);
    Put(src, 0, 0, s);
    call(dst, src, Whole(1, 1), o);
    return Get(dst, 0, 0);
}

} // namespace

TEST(BlitRect, ClipsSourceAgainstDestination)
{
    // The source hangs over the top left corner by 10, so reading starts at (10, 10), writing
    // starts at (0, 0), and 90 of the 100 pixels remain each way.
    CBlitRect r(CRect(-10, -10, 100, 100, true), CRect(0, 0, 640, 480, true));
    EXPECT_TRUE(r.valid);
    EXPECT_EQ(r.sourceX, 10);
    EXPECT_EQ(r.sourceY, 10);
    EXPECT_EQ(r.destinationX, 0);
    EXPECT_EQ(r.destinationY, 0);
    EXPECT_EQ(r.width, 90);
    EXPECT_EQ(r.height, 90);

    // Cut at the far edges instead: 640 - 600 leaves 40 columns and 480 - 400 leaves 80 rows,
    // while the source origin stays at 0.
    CBlitRect inside(CRect(600, 400, 100, 100, true), CRect(0, 0, 640, 480, true));
    EXPECT_EQ(inside.destinationX, 600);
    EXPECT_EQ(inside.sourceX, 0);
    EXPECT_EQ(inside.width, 40);
    EXPECT_EQ(inside.height, 80);

    // Rectangles that only touch do not overlap: x = 640 is one past the last column, and a height
    // of 10 from y = -10 ends at row 0. A width of zero is invalid too.
    EXPECT_FALSE(CBlitRect(CRect(640, 0, 10, 10, true), CRect(0, 0, 640, 480, true)).valid);
    EXPECT_FALSE(CBlitRect(CRect(0, -10, 10, 10, true), CRect(0, 0, 640, 480, true)).valid);
    EXPECT_FALSE(CBlitRect(CRect(0, 0, 0, 10, true), CRect(0, 0, 640, 480, true)).valid);
}

TEST(Blit, CasesOfTheModes)
{
    // Each row is one pixel worked out by hand; o is 255 where the call ignores it. In the
    // arithmetic shift row, 100 towards 99 at alpha 128 gives -128 >> 8 = -1 and so 99, where
    // rounding towards zero would leave 100. In the colour key row with opacity 64, blue rises by
    // 16320 >> 8 = 63, and green falls by 64 to 191. The expected fourth byte is always that of
    // the destination.
    struct Case {
        const char* what;
        BlendCall call;
        Px d, s;
        int o;
        Px expected;
    } cases[] = {
        {"normal alpha 0 keeps d", [](ISurface& d, ISurface& s, const CBlitRect& r, int) { BlendNormal(d, s, r); },
         {10, 20, 30, 77}, {200, 200, 200, 0}, 255, {10, 20, 30, 77}},
        {"normal alpha 255 of white on black is 254", [](ISurface& d, ISurface& s, const CBlitRect& r, int) { BlendNormal(d, s, r); },
         {0, 0, 0, 9}, {255, 255, 255, 255}, 255, {254, 254, 254, 9}},
        {"normal falls with arithmetic shift", [](ISurface& d, ISurface& s, const CBlitRect& r, int) { BlendNormal(d, s, r); },
         {255, 100, 1, 0}, {0, 99, 0, 128}, 255, {127, 99, 0, 0}},
        {"add saturates", [](ISurface& d, ISurface& s, const CBlitRect& r, int) { BlendAdd(d, s, r); },
         {200, 200, 200, 1}, {100, 100, 100, 255}, 255, {255, 255, 255, 1}},
        {"multiply opaque white", [](ISurface& d, ISurface& s, const CBlitRect& r, int) { BlendMultiplyOpaque(d, s, r); },
         {255, 128, 0, 5}, {255, 255, 255, 0}, 255, {254, 127, 0, 5}},
        {"multiply alpha 0 keeps d", [](ISurface& d, ISurface& s, const CBlitRect& r, int) { BlendMultiply(d, s, r); },
         {255, 128, 7, 5}, {0, 0, 0, 0}, 255, {255, 128, 7, 5}},
        {"multiply alpha opacity 0 keeps d", [](ISurface& d, ISurface& s, const CBlitRect& r, int o) { BlendMultiply(d, s, r, o); },
         {255, 128, 7, 5}, {0, 0, 0, 0}, 100, {255, 128, 7, 5}},
        {"screen of white saturates", [](ISurface& d, ISurface& s, const CBlitRect& r, int) { BlendScreenOpaque(d, s, r); },
         {255, 0, 100, 3}, {255, 255, 0, 0}, 255, {255, 255, 100, 3}},
        {"normal opacity 128", [](ISurface& d, ISurface& s, const CBlitRect& r, int o) { BlendNormalOpaque(d, s, r, o); },
         {0, 255, 100, 3}, {255, 0, 100, 0}, 128, {127, 127, 100, 3}},
        {"colour key hit keeps d whatever alpha", [](ISurface& d, ISurface& s, const CBlitRect& r, int) { BlendColorKey(d, s, r, 0x00FF00); },
         {1, 2, 3, 4}, {0, 255, 0, 255}, 255, {1, 2, 3, 4}},
        {"colour key miss copies three channels", [](ISurface& d, ISurface& s, const CBlitRect& r, int) { BlendColorKey(d, s, r, 0x00FF00); },
         {1, 2, 3, 4}, {0, 255, 1, 0}, 255, {0, 255, 1, 4}},
        {"colour key with opacity", [](ISurface& d, ISurface& s, const CBlitRect& r, int o) { BlendColorKey(d, s, r, 0x000000, o); },
         {0, 255, 10, 4}, {255, 0, 10, 0}, 64, {63, 191, 10, 4}},
        {"colour key ignores the key's high byte", [](ISurface& d, ISurface& s, const CBlitRect& r, int) { BlendColorKey(d, s, r, 0xFF00FF00); },
         {1, 2, 3, 4}, {0, 255, 0, 9}, 255, {1, 2, 3, 4}},
    };
    for (const Case& c : cases) {
        const Px got = BlendOne(c.call, c.d, c.s, c.o);
        EXPECT_EQ(got.b, c.expected.b) << c.what;
        EXPECT_EQ(got.g, c.expected.g) << c.what;
        EXPECT_EQ(got.r, c.expected.r) << c.what;
        EXPECT_EQ(got.a, c.expected.a) << c.what;
    }
}

// Every variant, over random pixels and a width that exercises both the wide and the per-pixel
// paths, against the formula; the fourth destination byte never changes.
TEST(Blit, EveryVariantMatchesItsFormulaByteForByte)
{
    // A fixed seed gives the same pixels on every run, so a reported mismatch can be repeated.
    std::mt19937 rng(7);
    const int w = 37, h = 3;
    for (const Variant& v : Variants()) {
        // The generator runs on between rounds, so modes that ignore opacity still get fresh
        // pixels in each of the five.
        for (int o : {0, 1, 77, 128, 254}) {
            // The blend overwrites dst, so before keeps the original values that the formula
            // needs.
            CSurface dst, src, before;
            ASSERT_FALSE(dst.Init(w, h, ISurface::PIXEL_BITS_32, 0));
            ASSERT_FALSE(src.Init(w, h, ISurface::PIXEL_BITS_32, 0));
            ASSERT_FALSE(before.Init(w, h, ISurface::PIXEL_BITS_32, 0));
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    // Forces alpha to 0 and to 255 in about one pixel in eight each. Drawn evenly,
                    // these edge values would turn up only about once in 256 pixels.
                    const int pick = static_cast<int>(rng() % 8);
                    const int a = pick == 0 ? 0 : pick == 1 ? 255 : static_cast<int>(rng() % 256);
                    // Braced lists are evaluated from left to right, so the order of the random
                    // draws is fixed by the language. Function arguments would not promise that.
                    Put(src, x, y, {int(rng() % 256), int(rng() % 256), int(rng() % 256), a});
                    const Px d{int(rng() % 256), int(rng() % 256), int(rng() % 256), int(rng() % 256)};
                    Put(dst, x, y, d);
                    Put(before, x, y, d);
                }
            v.call(dst, src, Whole(w, h), o);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    const Px d = Get(before, x, y), s = Get(src, x, y), got = Get(dst, x, y);
                    // Only source alpha counts here. With opacity 0 and a nonzero alpha the
                    // formula still applies, and a multiply then darkens 255 to 254.
                    const bool skip = v.skipsZeroAlpha && s.a == 0;
                    const int ds[3] = {d.b, d.g, d.r}, ss[3] = {s.b, s.g, s.r}, gs[3] = {got.b, got.g, got.r};
                    for (int c = 0; c < 3; ++c) {
                        const int want = skip ? ds[c] : (v.formula(ds[c], ss[c], s.a, o) & 0xFF);
                        ASSERT_EQ(gs[c], want) << v.name << " o=" << o << " x=" << x << " c=" << c << " d=" << ds[c]
                                               << " s=" << ss[c] << " a=" << s.a;
                    }
                    ASSERT_EQ(got.a, d.a) << v.name;
                }
        }
    }
}

TEST(Blit, ColorKeyOverManyPixels)
{
    const int w = 19;
    CSurface dst, src;
    ASSERT_FALSE(dst.Init(w, 1, ISurface::PIXEL_BITS_32, 0));
    ASSERT_FALSE(src.Init(w, 1, ISurface::PIXEL_BITS_32, 0));
    for (int x = 0; x < w; ++x) {
        Put(dst, x, 0, {10, 20, 30, 40});
        // Two of every three pixels carry the key colour, with alphas that vary by x, so a match
        // must not depend on the fourth byte. The others have alpha 0 and must be copied all the
        // same.
        Put(src, x, 0, x % 3 ? Px{0, 0, 255, x} : Px{200, 100, 50, 0});
    }
    // Red is the high byte of the 24-bit key and the third byte of a pixel, so 0xFF0000 matches
    // {0, 0, 255}.
    BlendColorKey(dst, src, Whole(w, 1), 0xFF0000);
    for (int x = 0; x < w; ++x) {
        const Px p = Get(dst, x, 0);
        if (x % 3) {
            EXPECT_EQ(p.b, 10);
            EXPECT_EQ(p.r, 30);
        } else {
            EXPECT_EQ(p.b, 200);
            EXPECT_EQ(p.g, 100);
            EXPECT_EQ(p.r, 50);
        }
        EXPECT_EQ(p.a, 40);
    }
}

TEST(Blit, CopyRectCopiesAllFourBytesOfTheClippedPart)
{
    CSurface dst, src;
    ASSERT_FALSE(dst.Init(6, 4, ISurface::PIXEL_BITS_32, 0));
    // A 24-bit surface also stores a fourth byte, which is why the full 0xAABBCCDD is expected
    // after the copy.
    ASSERT_FALSE(src.Init(3, 3, ISurface::PIXEL_BITS_24, 0));
    dst.Fill(0x01010101);
    src.Fill(static_cast<int>(0xAABBCCDD));
    // Source placed at (4, 2) in destination space: only 2 x 2 pixels land.
    CopyRect(dst, src, CBlitRect(CRect(4, 2, 3, 3, true), CRect(0, 0, 6, 4, true)));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x) {
            const bool inside = x >= 4 && y >= 2;
            EXPECT_EQ(static_cast<unsigned>(dst.GetPixel(CPoint(x, y))), inside ? 0xAABBCCDDu : 0x01010101u);
        }
}

TEST(Blit, RectanglesPastTheSurfacesAndEmptySurfacesAreSafe)
{
    // The surface named empty is never initialised, so it has no pixels at all.
    CSurface dst, src, empty, grey;
    ASSERT_FALSE(dst.Init(4, 4, ISurface::PIXEL_BITS_32, 0));
    ASSERT_FALSE(src.Init(2, 2, ISurface::PIXEL_BITS_32, 0));
    ASSERT_FALSE(grey.Init(4, 4, ISurface::PIXEL_BITS_8, 0));
    dst.Fill(0x11111111);
    src.Fill(static_cast<int>(0xFF808080));
    grey.Fill(0x22);
    // A hand-made rectangle larger than both surfaces is cut to them.
    CBlitRect big;
    // The source column at -1 does not exist, so both sides move right by one: source column 0
    // lands on destination column 2. The 2 x 2 source then covers columns 2 and 3 of rows 0 and 1,
    // which leaves (1, 0) and (3, 2) with the fill.
    big.valid = true;
    big.sourceX = -1;
    big.destinationX = 1;
    big.width = 1000;
    big.height = 1000;
    CopyRect(dst, src, big);
    EXPECT_EQ(static_cast<unsigned>(dst.GetPixel(CPoint(2, 0))), 0xFF808080u);
    EXPECT_EQ(static_cast<unsigned>(dst.GetPixel(CPoint(1, 0))), 0x11111111u);
    EXPECT_EQ(static_cast<unsigned>(dst.GetPixel(CPoint(3, 1))), 0xFF808080u);
    EXPECT_EQ(static_cast<unsigned>(dst.GetPixel(CPoint(3, 2))), 0x11111111u);
    // No pixels, or one-byte pixels: nothing is touched.
    CopyRect(dst, empty, Whole(4, 4));
    CopyRect(empty, src, Whole(4, 4));
    BlendColorKey(dst, grey, Whole(4, 4), 0);
    BlendNormal(grey, src, Whole(4, 4));
    EXPECT_EQ(static_cast<unsigned>(dst.GetPixel(CPoint(0, 3))), 0x11111111u);
    EXPECT_EQ(grey.GetPixel(CPoint(0, 0)), 0x22);
    // An invalid rectangle copies nothing.
    CopyRect(dst, src, CBlitRect(CRect(10, 10, 2, 2, true), CRect(0, 0, 4, 4, true)));
    // This pixel lies outside the area written by the earlier copy, so it still has to hold the
    // first fill.
    EXPECT_EQ(static_cast<unsigned>(dst.GetPixel(CPoint(3, 3))), 0x11111111u);
}

TEST(Tile, RepeatsSourceRowsAndCyclesThem)
{
    CSurface src, dst;
    ASSERT_FALSE(src.Init(3, 2, ISurface::PIXEL_BITS_32, 0));
    ASSERT_FALSE(dst.Init(7, 5, ISurface::PIXEL_BITS_32, 0));
    // Blue holds the source column and green the source row, so each destination pixel tells where
    // it came from. Seven columns take two whole repeats and one column of a third, and rows run
    // 0, 1, 0, 1, 0.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            Put(src, x, y, {x, y, 100 + x, 200});
    TileSurface(dst, src);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x) {
            const Px p = Get(dst, x, y);
            EXPECT_EQ(p.b, x % 3) << x << "," << y;
            EXPECT_EQ(p.g, y % 2) << x << "," << y;
            EXPECT_EQ(p.a, 200);
        }
}

TEST(Tile, GreyPictureIsWidenedIntoFourBytePixels)
{
    CSurface grey, bar;
    ASSERT_FALSE(grey.Init(2, 1, ISurface::PIXEL_BITS_8, 0));
    ASSERT_FALSE(bar.Init(5, 2, ISurface::PIXEL_BITS_24, 0));
    grey.GetRow(0)[0] = 0x10;
    grey.GetRow(0)[1] = 0x20;
    TileSurface(bar, grey);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 5; ++x) {
            // The grey value goes into all three colour channels and alpha becomes 255, so column
            // 3 reads 0xFF202020.
            const unsigned v = x % 2 ? 0x20 : 0x10;
            EXPECT_EQ(static_cast<unsigned>(bar.GetPixel(CPoint(x, y))), 0xFF000000u | v << 16 | v << 8 | v);
        }
}

namespace {

// Blue rises from left to right and green from top to bottom, each over the full range, so a
// shifted sample changes the result. The divisor falls back to 1 for a single column or row to
// avoid dividing by zero. A failed ASSERT leaves only this helper, not the test that called it.
void Gradient(CSurface& s, int w, int h)
{
    ASSERT_FALSE(s.Init(w, h, ISurface::PIXEL_BITS_32, 0));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            Put(s, x, y, {(x * 255) / (w > 1 ? w - 1 : 1), (y * 255) / (h > 1 ? h - 1 : 1), (x + y) & 0xFF, 255});
}

bool SameBytes(CSurface& a, CSurface& b)
{
    // Sizes must agree first, because the loop uses the height and pitch of a for both surfaces.
    if (a.GetWidth() != b.GetWidth() || a.GetHeight() != b.GetHeight())
        return false;
    for (int y = 0; y < a.GetHeight(); ++y)
        if (std::memcmp(a.GetRow(y), b.GetRow(y), a.GetPitch()) != 0)
            return false;
    return true;
}

} // namespace

TEST(Scale, IdentityAndTwoByTwoInterpolation)
{
    CSurface src, dst;
    Gradient(src, 8, 6);
    ASSERT_FALSE(dst.Init(8, 6, ISurface::PIXEL_BITS_32, 0));
    // The source rectangle comes first, then the destination rectangle, each as x, y, width and
    // height.
    ScaleBilinear(0, 0, 8, 6, 0, 0, 8, 6, src, dst);
    // Steps of 65535 make each sample fall just short of the pixel, except the first.
    EXPECT_EQ(static_cast<unsigned>(dst.GetPixel(CPoint(0, 0))), static_cast<unsigned>(src.GetPixel(CPoint(0, 0))));

    CSurface two, four;
    ASSERT_FALSE(two.Init(2, 1, ISurface::PIXEL_BITS_32, 0));
    ASSERT_FALSE(four.Init(4, 1, ISurface::PIXEL_BITS_32, 0));
    Put(two, 0, 0, {0, 0, 0, 0});
    Put(two, 1, 0, {200, 100, 40, 255});
    ScaleBilinear(0, 0, 2, 1, 0, 0, 4, 1, two, four);
    // Positions 0, 32767, 65534, 98301: fx 0, 127, 255, 127 (the last clamps to the edge pixel).
    EXPECT_EQ(Get(four, 0, 0).b, 0);
    // Weights are in 256ths: 25400 >> 8 is 99 here. The next sample, at 65534, still lies in pixel
    // 0 with weight 255 and gives 199, not 200.
    EXPECT_EQ(Get(four, 1, 0).b, 200 * 127 >> 8);
    EXPECT_EQ(Get(four, 2, 0).b, 200 * 255 >> 8);
    // Both neighbours are the last pixel here, so the weight has no effect and the result is
    // exactly 200.
    EXPECT_EQ(Get(four, 3, 0).b, 200 + ((200 - 200) * 127 >> 8));
}

TEST(Scale, LargeReductionsGoThroughHalvingSteps)
{
    CSurface src, direct, a, b, chained;
    Gradient(src, 800, 600);
    // The reduction is by five. Halving twice gives 200 x 150, and a third halving would fall
    // below the 160 x 120 wanted, so the last step goes straight there.
    ASSERT_FALSE(direct.Init(160, 120, ISurface::PIXEL_BITS_32, 0));
    ScaleBilinear(0, 0, 800, 600, 0, 0, 160, 120, src, direct);
    ASSERT_FALSE(a.Init(400, 300, ISurface::PIXEL_BITS_32, 0));
    ASSERT_FALSE(b.Init(200, 150, ISurface::PIXEL_BITS_32, 0));
    ASSERT_FALSE(chained.Init(160, 120, ISurface::PIXEL_BITS_32, 0));
    ScaleBilinear(0, 0, 800, 600, 0, 0, 400, 300, src, a);
    ScaleBilinear(0, 0, 400, 300, 0, 0, 200, 150, a, b);
    ScaleBilinear(0, 0, 200, 150, 0, 0, 160, 120, b, chained);
    // Every step rounds, so the bytes agree only if the direct call takes the same intermediate
    // sizes in the same order.
    EXPECT_TRUE(SameBytes(direct, chained));
}

TEST(Scale, SamplesStayInsideTheSourceWhateverTheOrigin)
{
    CSurface src, dst;
    Gradient(src, 16, 16);
    ASSERT_FALSE(dst.Init(20, 20, ISurface::PIXEL_BITS_32, 0));
    dst.Fill(0x7F7F7F7F);
    // Negative origin, a rectangle running past the source, and a destination rectangle partly
    // outside the destination: every read and write stays in its surface (ASan checks the rest).
    ScaleBilinear(-8, -8, 32, 32, -4, -4, 30, 30, src, dst);
    // This pixel is 4 into the destination rectangle, which maps to about 4.3 - 8, left of and
    // above the source, so the corner pixel is used.
    EXPECT_EQ(static_cast<unsigned>(dst.GetPixel(CPoint(0, 0))), static_cast<unsigned>(src.GetPixel(CPoint(0, 0))));
    ScaleBilinear(4, 4, 16, 16, 0, 0, 20, 20, src, dst);
    // Column 19 maps to 4 + 19 * 16 / 20, about 19, which is past the last source column and is
    // held at 15.
    EXPECT_EQ(Get(dst, 19, 19).b, Get(src, 15, 15).b);
    // Empty sizes do nothing.
    dst.Fill(1);
    // First an empty source width, then an empty destination width; the fill of 1 has to survive
    // both.
    ScaleBilinear(0, 0, 0, 16, 0, 0, 20, 20, src, dst);
    ScaleBilinear(0, 0, 16, 16, 0, 0, 0, 20, src, dst);
    EXPECT_EQ(dst.GetPixel(CPoint(5, 5)), 1);
}
