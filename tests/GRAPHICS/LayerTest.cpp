/*
 * Draws layers through a null renderer into a 16 x 16 software surface and compares the resulting
 * bytes with values worked out separately. The tests go from size, mask and blending rules to the
 * cached surface, which may be the image itself or a sampled copy cut to the target, and on to hit
 * tests and mouse events. Pointer input is sampled by Frame before Update looks at it, and Update
 * is what fires the mouse handlers. Edges are inclusive, and scales are 16.16 fixed point with
 * 0x10000 as 100 percent.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "GRAPHICS/CLayerFactory.h"
#include "LayerFixture.h"

using namespace taliven;

namespace {

const CMatrix2D identity;

// Clamps the top end alone, because the add and screen sums it is used on cannot go below zero.
int Sat(int v) { return v > 255 ? 255 : v; }

// The blend formulas per channel: d destination, s source, a source alpha, o opacity (255 = full).
int Expected(int mode, bool withAlpha, int d, int s, int a, int o)
{
    // Full opacity has to bypass the multiplication: 255 * 200 >> 8 is 199, so an opaque layer
    // would lose a level.
    const bool full = o == 255;
    if (!withAlpha) {
        a = 256;  // makes "x * a >> 8" the identity
    }
    auto scaled = [&](int x) { return full ? x : (o * x >> 8); };
    switch (mode) {
    case IDisplayObject::LAYERMODE_NORMAL:
        // The shift rounds a negative difference downwards, which the blend must match. With
        // opacity 77, a source of 10 over 100 without alpha gives 77 * -90 >> 8 = -28, not -27,
        // and so 72.
        return withAlpha ? d + (scaled(s - d) * a >> 8) : (full ? s : d + (o * (s - d) >> 8));
    case IDisplayObject::LAYERMODE_ADD:
        return Sat(d + (scaled(s) * a >> 8));
    case IDisplayObject::LAYERMODE_MULTIPLY:
        if (!withAlpha && full) {
            return d * s >> 8;
        }
        // Alpha and opacity weaken the darkening rather than the source: for d = 200, s = 0, a =
        // 128 at full opacity, 255 * 128 >> 8 = 127, 255 - 127 = 128, and 200 * 128 >> 8 = 100.
        return d * (255 - (scaled(255 - s) * a >> 8)) >> 8;
    case IDisplayObject::LAYERMODE_SCREEN: {
        const int t = withAlpha ? scaled(s) * a >> 8 : scaled(s);
        // For d = 100 and an opaque s = 200 at full opacity this is 100 + 200 - (200 * 100 >> 8) =
        // 300 - 78 = 222.
        return Sat(d + t - (t * d >> 8));
    }
    }
    // A mode without a formula here, such as the colour key, yields a value that no pixel byte can
    // equal, so a comparison would fail.
    return -1;
}

class LayerTest : public LayerFixture {};

TEST_F(LayerTest, SizeFollowsTheClipAndIsZeroWithoutImage)
{
    CLayer layer(renderer);
    EXPECT_EQ(layer.GetWidth(), 0);
    EXPECT_EQ(layer.GetRight(), 0);
    layer.SetSurface(MakeSurface(10, 6, ISurface::PIXEL_BITS_32));
    layer.SetLeft(5);
    // Inclusive edge: 5 + 10 - 1 = 14.
    EXPECT_EQ(layer.GetRight(), 14);
    layer.SetClip(CRect(2, 1, 4, 0, true));  // a zero height keeps the image's height
    EXPECT_EQ(layer.GetWidth(), 4);
    EXPECT_EQ(layer.GetHeight(), 6);
    EXPECT_EQ(layer.GetBottom(), 5);
}

// Each refused case breaks one condition: the mask's depth, its width, or the image's own depth,
// since an 8-bit image takes no mask at all. A refused mask leaves the layer without one, which
// makes the comparison with the offered mask false.
TEST_F(LayerTest, MaskMustBeEightBitAndTheImageSize)
{
    struct Case {
        const char* name;
        ISurface::PIXEL_BITS imageBits;
        ISurface::PIXEL_BITS maskBits;
        int maskWidth;
        bool accepted;
    };
    const Case cases[] = {
        {"fits", ISurface::PIXEL_BITS_32, ISurface::PIXEL_BITS_8, 4, true},
        {"opaque image", ISurface::PIXEL_BITS_24, ISurface::PIXEL_BITS_8, 4, true},
        {"32-bit mask", ISurface::PIXEL_BITS_32, ISurface::PIXEL_BITS_32, 4, false},
        {"narrower", ISurface::PIXEL_BITS_32, ISurface::PIXEL_BITS_8, 3, false},
        {"8-bit image", ISurface::PIXEL_BITS_8, ISurface::PIXEL_BITS_8, 4, false},
    };
    for (const Case& c : cases) {
        auto layer = MakeLayer(MakeSurface(4, 4, c.imageBits));
        auto mask = MakeSurface(c.maskWidth, 4, c.maskBits);
        layer->SetMaskSurface(mask);
        EXPECT_EQ(layer->GetMaskSurface() == mask, c.accepted) << c.name;
        // Null is accepted as the way to remove a mask.
        layer->SetMaskSurface(nullptr);
        EXPECT_FALSE(layer->GetMaskSurface()) << c.name;
    }
    auto layer = MakeLayer(MakeSurface(4, 4, ISurface::PIXEL_BITS_32));
    layer->SetMaskSurface(MakeSurface(4, 4, ISurface::PIXEL_BITS_8));
    layer->SetSurface(MakeSurface(4, 4, ISurface::PIXEL_BITS_32));
    EXPECT_FALSE(layer->GetMaskSurface());  // a new image drops the mask
}

TEST_F(LayerTest, BlendsFollowTheFormulasForEveryModeAndOpacity)
{
    struct Case {
        int mode;
        ISurface::PIXEL_BITS bits;
        int alpha;        // the layer's
        float parent;     // the parent alpha
        int opacity;      // what the blend must use
    };
    // The opacity is alpha * parent / 255, rounded and then clamped. The last row fixes that
    // order: 600 * 200 / 255 is about 470 and clamps to 255, whereas clamping alpha to 255 first
    // would give 200.
    const Case cases[] = {
        {IDisplayObject::LAYERMODE_NORMAL, ISurface::PIXEL_BITS_32, 255, 255.0f, 255},
        {IDisplayObject::LAYERMODE_NORMAL, ISurface::PIXEL_BITS_32, 128, 255.0f, 128},
        {IDisplayObject::LAYERMODE_NORMAL, ISurface::PIXEL_BITS_24, 255, 255.0f, 255},
        {IDisplayObject::LAYERMODE_NORMAL, ISurface::PIXEL_BITS_24, 77, 255.0f, 77},
        {IDisplayObject::LAYERMODE_ADD, ISurface::PIXEL_BITS_32, 255, 255.0f, 255},
        {IDisplayObject::LAYERMODE_ADD, ISurface::PIXEL_BITS_24, 200, 255.0f, 200},
        {IDisplayObject::LAYERMODE_MULTIPLY, ISurface::PIXEL_BITS_32, 90, 255.0f, 90},
        {IDisplayObject::LAYERMODE_MULTIPLY, ISurface::PIXEL_BITS_24, 255, 255.0f, 255},
        {IDisplayObject::LAYERMODE_SCREEN, ISurface::PIXEL_BITS_32, 255, 255.0f, 255},
        {IDisplayObject::LAYERMODE_SCREEN, ISurface::PIXEL_BITS_24, 10, 255.0f, 10},
        // Rounding of the effective alpha, and the clamp of alpha above 255.
        {IDisplayObject::LAYERMODE_NORMAL, ISurface::PIXEL_BITS_32, 255, 254.6f, 255},
        {IDisplayObject::LAYERMODE_NORMAL, ISurface::PIXEL_BITS_32, 255, 254.4f, 254},
        {IDisplayObject::LAYERMODE_ADD, ISurface::PIXEL_BITS_32, 300, 255.0f, 255},
        {IDisplayObject::LAYERMODE_SCREEN, ISurface::PIXEL_BITS_24, 600, 200.0f, 255},
    };
    // The source alphas cover full, half, the smallest non-zero value and zero. For 24-bit images
    // the fourth byte is not an alpha, but it still matters for the plain copy below.
    const Bgra source[4] = {{10, 200, 255, 255}, {128, 0, 64, 128}, {255, 255, 255, 1}, {0, 90, 180, 0}};
    const Bgra below = {100, 200, 30, 77};
    for (const Case& c : cases) {
        SCOPED_TRACE("mode " + std::to_string(c.mode) + " bits " + std::to_string(c.bits) + " alpha " +
                     std::to_string(c.alpha) + " parent " + std::to_string(c.parent));
        auto image = MakeSurface(2, 2, c.bits);
        for (int i = 0; i < 4; ++i) {
            PutPixel(*image, i % 2, i / 2, source[i]);
        }
        target->Fill(static_cast<int>(0x4D1EC864u));  // below, as B, G, R, A bytes
        auto layer = MakeLayer(image);
        layer->SetLeft(3);
        layer->SetTop(5);
        layer->SetAlpha(c.alpha);
        layer->SetLayerMode(c.mode);
        layer->Draw(identity, c.parent);
        const bool withAlpha = c.bits == ISurface::PIXEL_BITS_32;
        for (int i = 0; i < 4; ++i) {
            const Bgra s = source[i];
            Bgra want = below;
            // Fully transparent pixels must be skipped, not blended with weight 0: the multiply
            // formula would still turn 200 into 200 * 255 >> 8 = 199. Blended pixels keep the
            // target's own alpha of 77.
            if (!(withAlpha && s.a == 0)) {
                want.b = Expected(c.mode, withAlpha, below.b, s.b, s.a, c.opacity);
                want.g = Expected(c.mode, withAlpha, below.g, s.g, s.a, c.opacity);
                want.r = Expected(c.mode, withAlpha, below.r, s.r, s.a, c.opacity);
            }
            if (!withAlpha && c.mode == IDisplayObject::LAYERMODE_NORMAL && c.opacity == 255) {
                want.a = s.a;  // the plain copy takes all four bytes
            }
            EXPECT_EQ(PixelAt(*target, 3 + i % 2, 5 + i / 2), want) << "pixel " << i;
        }
        // The image covers x 3 to 4 and y 5 to 6, so these two pixels lie just outside it and must
        // be untouched.
        EXPECT_EQ(PixelAt(*target, 2, 5), below);
        EXPECT_EQ(PixelAt(*target, 5, 7), below);
    }
}

// The key is compared with the colour bytes alone, as 0xRRGGBB. The second pixel misses it by one
// level of blue and is copied outright: blending with alpha 255 would give 4 + (83 * 255 >> 8) =
// 86 = 0x56 instead of 0x57. The target's alpha byte stays 1.
TEST_F(LayerTest, ColorKeySkipsMatchingPixelsWhateverTheirAlpha)
{
    auto image = MakeSurface(2, 1, ISurface::PIXEL_BITS_32);
    PutPixel(*image, 0, 0, {0x56, 0x34, 0x12, 0});    // 0x123456 with alpha 0
    PutPixel(*image, 1, 0, {0x57, 0x34, 0x12, 255});
    auto layer = MakeLayer(image);
    layer->SetLayerMode(IDisplayObject::LAYERMODE_COLORKEY);
    layer->SetColorKey(0x123456);
    target->Fill(0x01020304);
    layer->Draw(identity, 255.0f);
    EXPECT_EQ(PixelAt(*target, 0, 0), (Bgra{4, 3, 2, 1}));
    EXPECT_EQ(PixelAt(*target, 1, 0), (Bgra{0x57, 0x34, 0x12, 1}));
}

TEST_F(LayerTest, EightBitImageDrawsNothing)
{
    auto layer = MakeLayer(MakeSurface(2, 2, ISurface::PIXEL_BITS_8, 0xFF));
    target->Fill(0x11111111);
    layer->Draw(identity, 255.0f);
    EXPECT_EQ(PixelAt(*target, 0, 0), (Bgra{0x11, 0x11, 0x11, 0x11}));
}

// With no scaling or turning, the layer draws straight from the shared image and makes no copy. At
// left -3 the columns 0 to 2 are cut off, so target column 0 shows source column 3, whose blue is
// 30, and the cached rectangle ends at -3 + 5 - 1 = 1.
TEST_F(LayerTest, UntransformedImageIsItsOwnCacheAndNegativePlacesUseFloor)
{
    auto image = MakeSurface(5, 1, ISurface::PIXEL_BITS_24);
    for (int x = 0; x < 5; ++x) {
        PutPixel(*image, x, 0, {x * 10, 0, 0, 255});
    }
    auto layer = MakeLayer(image);
    layer->SetLeft(-3);
    layer->SetTop(-0);
    layer->Draw(identity, 255.0f);
    EXPECT_EQ(layer->GetCachedSurface(), image);
    EXPECT_EQ(layer->GetCachedRect().GetLeft(), -3);
    EXPECT_EQ(layer->GetCachedRect().GetRight(), 1);
    EXPECT_EQ(PixelAt(*target, 0, 0).b, 30);
    EXPECT_EQ(PixelAt(*target, 1, 0).b, 40);
    EXPECT_EQ(PixelAt(*target, 2, 0).b, 0);  // untouched target
}

TEST_F(LayerTest, RotatedRenderSamplesTheTurnedPicture)
{
    // Without smoothing the picture is turned pixel for pixel: 3 x 2 becomes 2 x 3.
    auto image = MakeSurface(3, 2, ISurface::PIXEL_BITS_32);
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 3; ++x) {
            PutPixel(*image, x, y, {x, y, 0, 255});
        }
    }
    auto layer = MakeLayer(image);
    // A clockwise quarter turn swings the two rows to the left of the origin, so left 2 brings the
    // turned picture to columns 0 and 1 instead of off the target.
    layer->SetLeft(2);
    layer->SetRotate(90);
    // Update comes first because Render is handed the world matrix that it works out.
    layer->Update(identity, 255.0f);
    layer->Render(layer->GetWorld(), IDisplayObject::DIRTY_CONTENT, false);
    const CRect& r = layer->GetCachedRect();
    EXPECT_EQ(r.GetLeft(), 0);
    EXPECT_EQ(r.GetTop(), 0);
    ASSERT_EQ(r.GetWidth(), 2);
    ASSERT_EQ(r.GetHeight(), 3);
    auto cache = layer->GetCachedSurface();
    ASSERT_NE(cache, image);
    for (int y = 0; y < 3; ++y) {
        // Read backwards, cache pixel (x, y) comes from source (y, 1 - x), and each source pixel
        // holds its own coordinates in blue and green. Cache pixel (0, 0) therefore shows source
        // (0, 1), stored as {0, 1, 0, 255}.
        for (int x = 0; x < 2; ++x) {
            // Clockwise: source (sx, sy) lands at (1 - sy, sx).
            EXPECT_EQ(PixelAt(*cache, x, y), (Bgra{y, 1 - x, 0, 255})) << x << "," << y;
        }
    }
}

TEST_F(LayerTest, SmoothScaleWeighsFourNeighbours)
{
    // Each neighbour of the 2 x 2 picture lights one channel, so every channel of a sample shows
    // one weight: 255 x w >> 8. Scaled 6 times, the picture covers the pixels 0 to 11 and each
    // samples it under its centre: pixels 0, 2 and 4 at (0.5 + x) / 6, the fractions 21, 106 and
    // 191 in both directions.
    auto image = MakeSurface(2, 2, ISurface::PIXEL_BITS_32);
    PutPixel(*image, 0, 0, {255, 0, 0, 0});
    PutPixel(*image, 1, 0, {0, 255, 0, 0});
    PutPixel(*image, 0, 1, {0, 0, 255, 0});
    PutPixel(*image, 1, 1, {0, 0, 0, 255});
    auto layer = MakeLayer(image);
    layer->SetXScale(0x60000);
    layer->SetYScale(0x60000);
    layer->Draw(identity, 255.0f);
    const CRect& r = layer->GetCachedRect();
    ASSERT_EQ(r.GetLeft(), 0);
    ASSERT_EQ(r.GetTop(), 0);
    ASSERT_EQ(r.GetRight(), 11);
    ASSERT_EQ(r.GetBottom(), 11);
    auto cache = layer->GetCachedSurface();
    // Worked out apart from the engine from w00 = ((255 - fx)(256 - fy) >> 8) + 1,
    // w10 = (fx (256 - fy) >> 8) + 1, w01 = ((255 - fx)(fy + 1) >> 8) + 1, w11 = (fx (fy + 1) >> 8) + 1.
    const Bgra expected[3][3] = {
        {{214, 19, 20, 1}, {136, 97, 12, 9}, {58, 175, 5, 16}},
        {{137, 12, 97, 8}, {87, 62, 62, 44}, {37, 111, 26, 79}},
        {{59, 5, 175, 15}, {37, 26, 111, 79}, {16, 48, 48, 143}},
    };
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 3; ++x) {
            // Pixel (0, 0) has fx = fy = 21: w00 = (234 * 235 >> 8) + 1 = 215 and 255 * 215 >> 8 =
            // 214, the blue entry. The others follow as w10 = 20, w01 = 21 and w11 = 2, giving 19,
            // 20 and 1. Blue, green, red and alpha stand for the upper left, upper right, lower
            // left and lower right neighbour.
            EXPECT_EQ(PixelAt(*cache, x * 2, y * 2), expected[y][x]) << x * 2 << "," << y * 2;
        }
    }
    // The last source column has no right neighbour: copied.
    EXPECT_EQ(PixelAt(*cache, r.GetWidth() - 1, 0), (Bgra{0, 255, 0, 0}));
}

// A mask value m weighs as m + 1 over 256, so 255 leaves alpha unchanged (200 * 256 >> 8 = 200)
// and 127 halves 255 to 127. The weighted pixels go into a surface of their own, as the image may
// be shared. Blending white at alpha 127 over black then gives 255 * 127 >> 8 = 126.
TEST_F(LayerTest, MaskWeighsTheAlphaOfAnUntransformedImage)
{
    auto image = MakeSurface(2, 1, ISurface::PIXEL_BITS_32);
    PutPixel(*image, 0, 0, {255, 255, 255, 255});
    PutPixel(*image, 1, 0, {255, 255, 255, 200});
    auto mask = MakeSurface(2, 1, ISurface::PIXEL_BITS_8);
    mask->GetRow(0)[0] = 127;
    mask->GetRow(0)[1] = 255;
    auto layer = MakeLayer(image);
    layer->SetMaskSurface(mask);
    target->Fill(0);
    layer->Draw(identity, 255.0f);
    auto cache = layer->GetCachedSurface();
    ASSERT_NE(cache, image);
    EXPECT_EQ(PixelAt(*cache, 0, 0).a, 255 * 128 >> 8);
    EXPECT_EQ(PixelAt(*cache, 1, 0).a, 200 * 256 >> 8);
    EXPECT_EQ(PixelAt(*target, 0, 0).b, 255 * 127 >> 8);
}

TEST_F(LayerTest, ParentScaleReachesTheCacheOfAnUntransformedChild)
{
    auto image = MakeSurface(2, 2, ISurface::PIXEL_BITS_32, 0xFF0000FFu);
    auto layer = MakeLayer(image);
    layer->Update(identity, 255.0f);
    layer->Draw(identity, 255.0f);
    // The starting point matters: the cache is the image itself, so the scaled draw has to replace
    // it with a new 8 x 8 surface.
    ASSERT_EQ(layer->GetCachedSurface(), image);

    CMatrix2D parent;
    parent.Scale(4.0f, 4.0f);
    target->Fill(0);
    // Update already takes in the new parent matrix, so the following Draw must still notice that
    // the cache was made for the old scale.
    layer->Update(parent, 255.0f);  // the update pass sees the change first
    layer->Draw(parent, 255.0f);
    auto cache = layer->GetCachedSurface();
    ASSERT_NE(cache, image);
    EXPECT_EQ(cache->GetWidth(), layer->GetCachedRect().GetWidth());
    // The whole 8 x 8 square, no edge lost.
    EXPECT_EQ(layer->GetCachedRect().GetLeft(), 0);
    EXPECT_EQ(layer->GetCachedRect().GetRight(), 7);
    // A normal blend of the filtered opaque blue, which may lose a level or two.
    for (int x = 0; x <= 7; ++x) {
        EXPECT_GE(PixelAt(*target, x, 0).b, 250) << x;
        EXPECT_GE(PixelAt(*target, x, 7).b, 250) << x;
    }
    EXPECT_EQ(PixelAt(*target, 8, 4).b, 0);
}

TEST_F(LayerTest, AMoveByAFractionOfAPixelSamplesThePictureAgain)
{
    // Under a screen scale of 1.5 a move by one screen pixel is a move by 1.5 target pixels: the
    // picture must look as if placed there, neither the old samples shifted nor an edge lost.
    auto image = MakeSurface(5, 3, ISurface::PIXEL_BITS_24);
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 5; ++x) {
            PutPixel(*image, x, y, {x * 60, y * 100, 255 - x * 50, 255});
        }
    }
    CMatrix2D screen;
    screen.Scale(1.5f, 1.5f);
    // Draws on a cleared target and returns target row 1 as a copy, so the two results compared
    // later do not depend on which call runs first. At left 5 the picture spans 7.5 to 15 and
    // still fits the 16 columns.
    auto drawnAt = [&](int left, CLayer* layer) {
        target->Fill(0);
        layer->SetLeft(left);
        layer->Draw(screen, 255.0f);
        std::vector<Bgra> row;
        for (int x = 0; x < 16; ++x) {
            row.push_back(PixelAt(*target, x, 1));
        }
        return row;
    };
    auto moved = MakeLayer(image);
    // Gives the moved layer a cache at 0. The move to 1 shifts it by 1.5 target pixels, so reusing
    // those samples would differ from a freshly placed layer.
    drawnAt(0, moved.get());
    for (int left : {1, 3, 5}) {
        SCOPED_TRACE(left);
        auto placed = MakeLayer(image);
        EXPECT_EQ(drawnAt(left, moved.get()), drawnAt(left, placed.get()));
    }
    // A move by whole target pixels (two screen pixels, three target pixels) keeps the samples.
    moved->SetLeft(1);
    moved->Draw(screen, 255.0f);
    // Left 1 lands at 1.5 and left 3 at 4.5: the fraction is the same, so the samples still fit,
    // and the cached left edge is 4.5 rounded down to 4.
    const std::shared_ptr<ISurface> kept = moved->GetCachedSurface();
    moved->SetLeft(3);
    moved->Draw(screen, 255.0f);
    EXPECT_EQ(moved->GetCachedSurface(), kept);
    EXPECT_EQ(moved->GetCachedRect().GetLeft(), 4);
}

TEST_F(LayerTest, OffScreenPartsRenderAgainWhenTheyComeIntoView)
{
    auto image = MakeSurface(8, 8, ISurface::PIXEL_BITS_32, 0xFF00FF00u);
    auto layer = MakeLayer(image);
    layer->SetAnchorX(4);
    layer->SetAnchorY(4);
    layer->SetRotate(45);
    layer->SetLeft(-4);
    layer->SetTop(4);
    layer->Draw(identity, 255.0f);
    // The cache holds just the part that falls on the target, so its rectangle starts at 0 and the
    // layer remains marked as not completely rendered.
    EXPECT_TRUE(layer->IsRenderPending());
    EXPECT_EQ(layer->GetCachedRect().GetLeft(), 0);
    const int width = layer->GetCachedSurface()->GetWidth();

    layer->SetLeft(-3);
    layer->Draw(identity, 255.0f);
    // One pixel to the right brings one more column into view. The widened cache shows that the
    // picture was sampled again rather than the cut one shifted.
    EXPECT_EQ(layer->GetCachedSurface()->GetWidth(), width + 1);

    // Entirely past the right edge: nothing is rendered, the pending mark stays.
    auto far = MakeLayer(image);
    far->SetRotate(45);
    far->SetLeft(40);
    target->Fill(0);
    far->Draw(identity, 255.0f);
    EXPECT_TRUE(far->IsRenderPending());
    EXPECT_FALSE(far->GetCachedSurface());
}

TEST_F(LayerTest, AClipWhollyOutsideThePictureSamplesNothing)
{
    // Turned, so the picture is sampled; the clip from a script lies right of the 8 x 8 image.
    auto layer = MakeLayer(MakeSurface(8, 8, ISurface::PIXEL_BITS_32, 0xFFFFFFFFu));
    layer->SetClip(CRect(20, 0, 4, 4, true));
    layer->SetRotate(10);
    layer->Draw(identity, 255.0f);
    std::shared_ptr<ISurface> cache = layer->GetCachedSurface();
    // A cache is still made for the turned clip, but all its pixels must be fully zero, with no
    // colour taken from beyond the image's edge.
    ASSERT_TRUE(cache);
    for (int y = 0; y < cache->GetHeight(); ++y)
        for (int x = 0; x < cache->GetWidth(); ++x)
            ASSERT_EQ(cache->GetPixel(CPoint(x, y)), 0) << x << "," << y;
}

// Scale 1 is 1/65536 of the size and 0x7FFFFFFF is almost 32768 times, so fixed-point steps reach
// their extremes. The test chiefly checks that update, drawing and the hit test get through these
// values.
TEST_F(LayerTest, ExtremeScalesFromTweensDrawSafely)
{
    // A turned picture stretched one way and squeezed the other steps its source position by
    // the most a step can be on every row and column of the cache.
    const std::pair<int, int> scales[] = {{1, 0x10000}, {2, 0x10000}, {0x7FFFFFFF, 0x10000}, {0x10000, 1}, {0x7FFFFFFF, 1}, {1, 0x7FFFFFFF}};
    for (const auto& [scale, yscale] : scales) {
        auto layer = MakeLayer(MakeSurface(4, 4, ISurface::PIXEL_BITS_32, 0xFFFFFFFFu));
        layer->SetXScale(scale);
        layer->SetYScale(yscale);
        layer->SetRotate(33);
        layer->Update(identity, 255.0f);
        layer->Draw(identity, 255.0f);
        Frame(1, 1, false);
        // The answer does not matter here; the call runs the mapping from the pointer back into
        // the picture with the same extreme scales.
        layer->IsMouseOver();
        // A picture squeezed to nothing may have no cache. Where there is one, it is limited to
        // the 16 columns of the target, however large the scale.
        if (auto cache = layer->GetCachedSurface()) {
            EXPECT_LE(cache->GetWidth(), 16) << scale << " " << yscale;
        }
    }
}

TEST_F(LayerTest, FactoryMakesLayersOnItsRenderer)
{
    CLayerFactory factory(renderer);
    std::shared_ptr<ILayer> layer = factory.Create();
    ASSERT_TRUE(layer);
    layer->SetSurface(MakeSurface(1, 1, ISurface::PIXEL_BITS_24, 0x00ABCDEF));
    target->Fill(0);
    layer->Draw(identity, 255.0f);
    // A 24-bit image at full opacity in normal mode is copied with all four bytes, hence the 0 in
    // the alpha place.
    EXPECT_EQ(PixelAt(*target, 0, 0), (Bgra{0xEF, 0xCD, 0xAB, 0}));
}

TEST_F(LayerTest, ClickThresholdAndClipDecideHits)
{
    auto image = MakeSurface(4, 4, ISurface::PIXEL_BITS_32);
    image->Fill(static_cast<int>(0x80000000u));  // alpha 128
    // One level below the threshold of 128. The surrounding pixels, at exactly 128, must still
    // hit, so the threshold itself counts as solid.
    PutPixel(*image, 1, 0, {0, 0, 0, 127});
    auto layer = MakeLayer(image);
    layer->SetLeft(10);
    layer->SetClickThreshold(128);
    layer->Update(identity, 255.0f);
    struct Case {
        int x, y;
        bool hit;
    };
    // The layer covers x 10 to 13 and y 0 to 3; the last three points lie one pixel outside its
    // right, left and bottom edges.
    for (const Case& c : {Case{10, 0, true}, Case{11, 0, false}, Case{13, 3, true}, Case{14, 0, false},
                          Case{9, 0, false}, Case{10, 4, false}}) {
        Frame(c.x, c.y, false);
        EXPECT_EQ(layer->IsMouseOver(), c.hit) << c.x << "," << c.y;
    }
    // A clip reaching past the image hits nothing out there.
    layer->SetClip(CRect(2, 2, 6, 6, true));
    layer->Update(identity, 255.0f);
    Frame(11, 1, false);
    EXPECT_TRUE(layer->IsMouseOver());
    Frame(12, 2, false);
    EXPECT_FALSE(layer->IsMouseOver());
}

class LayerEventTest : public LayerFixture {
protected:
    void SetUp() override
    {
        // The base set-up must run first, as MakeLayer hands its renderer to the layer. The 4 x 4
        // opaque layer then covers 8 to 11 in both directions.
        LayerFixture::SetUp();
        layer = MakeLayer(MakeSurface(4, 4, ISurface::PIXEL_BITS_32, 0xFF000000u));
        layer->SetLeft(8);
        layer->SetTop(8);
    }
    void Bind(int kind)
    {
        // Handlers append their own kind to one shared list, so the tests can check the order of
        // events as well as their number.
        layer->SetEventHandler(kind, [this, kind] { fired.push_back(kind); });
    }
    // One frame as the layer sees it: the input is sampled first, then Update compares it with the
    // state before and fires the handlers.
    void Step(int x, int y, bool down)
    {
        Frame(x, y, down);
        layer->Update(identity, 255.0f);
    }

    std::shared_ptr<CLayer> layer;
    std::vector<int> fired;
};

TEST_F(LayerEventTest, ClickRolloverAndRollout)
{
    Bind(ILayer::EVENT_CLICK);
    Bind(ILayer::EVENT_ROLLOVER);
    Bind(ILayer::EVENT_ROLLOUT);
    // Starting outside gives the layer a state to change from, so the next step counts as
    // entering.
    Step(0, 0, false);
    Step(9, 9, false);
    Step(9, 9, true);
    Step(9, 9, true);  // held: no second click
    Step(0, 0, false);
    EXPECT_EQ(fired, (std::vector<int>{ILayer::EVENT_ROLLOVER, ILayer::EVENT_CLICK, ILayer::EVENT_ROLLOUT}));

    fired.clear();
    // The handler stays bound; switching the kind off alone must silence it, while the rollover
    // goes on firing.
    layer->SetEventEnabled(ILayer::EVENT_CLICK, false);
    Step(9, 9, false);
    Step(9, 9, true);
    EXPECT_EQ(fired, (std::vector<int>{ILayer::EVENT_ROLLOVER}));
}

TEST_F(LayerEventTest, KindsOutsideTheSixAreIgnored)
{
    // Valid kinds run from 0 to 5. Setting one outside that range does nothing, and asking about
    // it answers false or an empty handler.
    layer->SetEventHandler(6, [this] { fired.push_back(6); });
    layer->SetEventEnabled(-1, false);
    EXPECT_FALSE(layer->IsEventEnabled(6));
    EXPECT_FALSE(layer->GetEventHandler(6));
    EXPECT_TRUE(layer->IsEventEnabled(ILayer::EVENT_CLICK));
    Step(9, 9, true);
    EXPECT_TRUE(fired.empty());
}

TEST_F(LayerEventTest, ShownUnderTheMouseFiresRolloverButNotRolloutAway)
{
    Bind(ILayer::EVENT_ROLLOVER);
    layer->SetVisible(false);
    // The pointer is already over the layer while it is hidden, which must not fire. Once shown,
    // the next Update treats it as newly entered.
    Step(9, 9, false);
    layer->SetVisible(true);
    Step(9, 9, false);
    EXPECT_EQ(fired, (std::vector<int>{ILayer::EVENT_ROLLOVER}));

    auto other = MakeLayer(MakeSurface(4, 4, ISurface::PIXEL_BITS_32, 0xFF000000u));
    std::vector<int> otherFired;
    other->SetVisible(false);
    other->SetEventHandler(ILayer::EVENT_ROLLOUT, [&] { otherFired.push_back(2); });
    Frame(30, 30, false);
    other->SetVisible(true);
    // Becoming visible with the pointer elsewhere is no change from over to away, so there is
    // nothing to roll out of.
    other->Update(identity, 255.0f);
    EXPECT_TRUE(otherFired.empty());
}

TEST_F(LayerEventTest, DraggingMovesTheLayerAndNeverClicks)
{
    Bind(ILayer::EVENT_CLICK);
    Bind(ILayer::EVENT_DRAGIN);
    Bind(ILayer::EVENT_DRAG);
    Bind(ILayer::EVENT_DRAGOUT);
    layer->SetDraggable(true);
    Step(9, 9, false);
    // On a draggable layer the press starts a drag in place of a click, and remembers where the
    // layer was gripped: pointer (9, 9) on a layer at (8, 8) is an offset of (1, 1).
    Step(9, 9, true);
    EXPECT_EQ(fired, (std::vector<int>{ILayer::EVENT_DRAGIN}));
    Step(12, 10, true);
    // The layer keeps that offset from the pointer: 12 - 1 = 11 and 10 - 1 = 9.
    EXPECT_EQ(layer->GetLeft(), 11);
    EXPECT_EQ(layer->GetTop(), 9);
    Step(14, 10, true);
    // The pointer is released without moving, so this step adds DRAGOUT alone, with no further
    // DRAG and no click.
    Step(14, 10, false);
    EXPECT_EQ(layer->GetLeft(), 13);
    EXPECT_EQ(fired, (std::vector<int>{ILayer::EVENT_DRAGIN, ILayer::EVENT_DRAG, ILayer::EVENT_DRAG,
                                       ILayer::EVENT_DRAGOUT}));
    fired.clear();
    Step(40, 40, false);
    EXPECT_TRUE(fired.empty());

    // A script can start the drag; an undraggable layer ignores that.
    layer->BeginDrag();
    // The event comes from BeginDrag itself, without waiting for an Update.
    EXPECT_EQ(fired, (std::vector<int>{ILayer::EVENT_DRAGIN}));
    layer->SetDraggable(false);
    // Emptied after dragging is switched off, so the check below sees just what the second
    // BeginDrag fires.
    fired.clear();
    layer->BeginDrag();
    EXPECT_TRUE(fired.empty());
}

TEST_F(LayerEventTest, CloneSharesTheImageAndCopiesHandlers)
{
    Bind(ILayer::EVENT_CLICK);
    layer->SetColorKey(0x102030);
    // Clone returns a plain pointer that the caller owns, so it goes straight into a unique_ptr.
    std::unique_ptr<IDisplayObject> copy(layer->Clone(true));
    auto* copied = dynamic_cast<CLayer*>(copy.get());
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->GetSurface(), layer->GetSurface());
    EXPECT_EQ(copied->GetColorKey(), 0x102030);
    EXPECT_EQ(copied->GetLeft(), 8);
    // The copied handler still holds the fixture's pointer, so calling it adds to the same list as
    // the original layer's handler would.
    copied->GetEventHandler(ILayer::EVENT_CLICK)();
    EXPECT_EQ(fired, (std::vector<int>{ILayer::EVENT_CLICK}));
    // With false the new object has the layer's type but none of its content, here no image.
    std::unique_ptr<IDisplayObject> fresh(layer->Clone(false));
    EXPECT_FALSE(dynamic_cast<CLayer*>(fresh.get())->GetSurface());
}

} // namespace
