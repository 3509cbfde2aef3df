/*
 * Tests the software surface: what it answers while it holds no pixels, how the format sets pitch
 * and byte size, how a fill reads back, and which requests Init refuses. Init returns true on
 * failure, so a call that must succeed sits in ASSERT_FALSE. Each test builds its own surfaces, so
 * the tests share no state.
 */
#include <gtest/gtest.h>

#include "GRAPHICS/CSurface.h"
#include "GRAPHICS/CSurfaceFactory.h"
#include "base/CPoint.h"

using namespace taliven;

TEST(Surface, NewSurfaceHasNoPixels)
{
    CSurface s;
    EXPECT_EQ(s.GetWidth(), 0);
    EXPECT_EQ(s.GetHeight(), 0);
    EXPECT_EQ(s.GetPixelBits(), ISurface::PIXEL_BITS_32);
    EXPECT_EQ(s.GetPitch(), 0);
    EXPECT_EQ(s.GetByteSize(), 0);
    EXPECT_EQ(s.GetRow(0), nullptr);
    EXPECT_EQ(s.GetPixel(CPoint(0, 0)), -1);
    // Without pixels there is nothing to write; these two calls pass by returning.
    s.Fill(5);
    s.Clear();
}

TEST(Surface, PitchAndByteSizeFollowTheFormat)
{
    CSurface s;
    ASSERT_FALSE(s.Init(3, 2, ISurface::PIXEL_BITS_8, 0));
    EXPECT_EQ(s.GetPitch(), 3);
    EXPECT_EQ(s.GetByteSize(), 6);
    EXPECT_EQ(s.GetBytesPerPixel(), 1);
    ASSERT_FALSE(s.Init(3, 2, ISurface::PIXEL_BITS_24, 0));
    // Three pixels fill 12 bytes here, as they would at four bytes a pixel, so two rows make 24.
    EXPECT_EQ(s.GetPitch(), 12);
    EXPECT_EQ(s.GetByteSize(), 24);
    EXPECT_EQ(s.GetRow(1) - s.GetRow(0), 12);
    // Init again discards the old store and changes the pitch.
    ASSERT_FALSE(s.Init(5, 1, ISurface::PIXEL_BITS_32, 0));
    EXPECT_EQ(s.GetPitch(), 20);
}

TEST(Surface, FillAndPixelReadBack)
{
    CSurface grey;
    ASSERT_FALSE(grey.Init(4, 3, ISurface::PIXEL_BITS_8, 0));
    // One byte a pixel keeps only the low byte of the fill value: 0x12345678 is stored as 0x78.
    grey.Fill(0x12345678);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(grey.GetRow(y)[x], 0x78);
    EXPECT_EQ(grey.GetPixel(CPoint(3, 2)), 0x78);

    CSurface colour;
    ASSERT_FALSE(colour.Init(4, 3, ISurface::PIXEL_BITS_32, 0));
    colour.Fill(static_cast<int>(0x80112233));
    EXPECT_EQ(colour.GetPixel(CPoint(2, 1)), static_cast<int>(0x80112233));
    EXPECT_EQ(colour.GetRow(0)[0], 0x33); // B first in memory
    EXPECT_EQ(colour.GetRow(0)[3], 0x80);
    colour.Clear();
    EXPECT_EQ(colour.GetPixel(CPoint(3, 2)), 0);
}

TEST(Surface, InitRefusesBadFormatsAndSizes)
{
    // The formats 3 and -1 are refused at a good size. Even at one byte a pixel, 2^30 x 2 gives
    // 2^31 bytes, one more than a signed 32-bit int holds; two billion squared at four bytes
    // overflows a signed 64-bit count.
    struct Case {
        int w, h, bits;
    } cases[] = {
        {4, 4, 3},          {4, 4, -1},      {0, 4, 2},     {4, 0, 2},
        {-1, 4, 2},         {4, -5, 1},      {65536, 65536, 2}, // 16 GiB: byte count overflows 32 bits
        {1 << 30, 2, 0},    {2000000000, 2000000000, 2},
    };
    for (const Case& c : cases) {
        CSurface s;
        EXPECT_TRUE(s.Init(c.w, c.h, static_cast<ISurface::PIXEL_BITS>(c.bits), 0)) << c.w << "x" << c.h;
        EXPECT_EQ(s.GetRow(0), nullptr);
        EXPECT_EQ(s.GetPixel(CPoint(0, 0)), -1);
        EXPECT_EQ(s.GetByteSize(), 0);
        s.Fill(1);
        s.Clear();
    }
    // A refused Init also drops what the surface held before.
    CSurface s;
    ASSERT_FALSE(s.Init(2, 2, ISurface::PIXEL_BITS_32, 0));
    EXPECT_TRUE(s.Init(2, 2, static_cast<ISurface::PIXEL_BITS>(3), 0));
    EXPECT_EQ(s.GetRow(0), nullptr);
}

TEST(Surface, FactoryMakesEmptySoftwareSurfaces)
{
    CSurfaceFactory factory;
    auto a = factory.Create();
    auto b = factory.Create();
    ASSERT_TRUE(a && b);
    EXPECT_NE(a, b);
    EXPECT_EQ(a->GetWidth(), 0);
    EXPECT_EQ(a->GetRow(0), nullptr);
    EXPECT_NE(dynamic_cast<CSurface*>(a.get()), nullptr);
}
