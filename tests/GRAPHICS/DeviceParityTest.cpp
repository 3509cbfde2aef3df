// The device layer against the software layer on llvmpipe: the same picture, mask, transform, mode
// and opacity drawn over the same background by both must give the same bytes.
#include "tests/GRAPHICS/DeviceFixture.h"

#include <random>
#include <tuple>

namespace taliven::testing {
namespace {

constexpr int kTargetWidth = 96, kTargetHeight = 64;
constexpr int kImageWidth = 40, kImageHeight = 30;
// Picture writes this value low byte first (0x99, 0x66, 0x33), and Compare passes the same value
// to SetColorKey on both layers, so every picture holds pixels that a keyed mode must treat
// specially.
constexpr int kKey = 0x336699;

// The order matters: each value indexes the name tables in the tests and enters the picture's
// seed. DeviceParity's table stops at kMirror, so kScroll may not be used there.
enum Transform { kIdentity, kTranslate, kScale, kRotate, kMirror, kScroll };

// All four bytes vary, alpha included, so a mode that mishandles the target's alpha shows up. The
// casts wrap modulo 256: x = 10, y = 0 gives -10 in the second byte, stored as 246.
void Background(int x, int y, unsigned char* p)
{
    p[0] = static_cast<unsigned char>(x * 5 + y);
    p[1] = static_cast<unsigned char>(y * 7 - x);
    p[2] = static_cast<unsigned char>((x ^ y) * 3);
    p[3] = static_cast<unsigned char>(x * y);
}

// Noise with runs of clear and opaque alpha and a sprinkling of key-coloured pixels.
Pattern Picture(unsigned seed)
{
    // The seed is captured by value because the pattern is used after Picture returns. Each pixel
    // starts its own generator from its position, so the result doesn't depend on the order in
    // which a surface is painted, and both surfaces get the same picture.
    return [seed](int x, int y, unsigned char* p) {
        std::minstd_rand rng(seed * 7919 + static_cast<unsigned>(y * kImageWidth + x));
        const unsigned v = rng();
        p[0] = static_cast<unsigned char>(v);
        p[1] = static_cast<unsigned char>(v >> 8);
        p[2] = static_cast<unsigned char>(v >> 16);
        // Diagonal stripes twelve pixels wide: three clear, four opaque, five noisy. The generator
        // stays below 2^31, so the noisy alpha is at most 127.
        const int band = (x + y) % 12;
        p[3] = static_cast<unsigned char>(band < 3 ? 0 : band < 7 ? 255 : (v >> 24));
        // About one pixel in eight takes the key colour. Alpha is left as it is, so key pixels
        // occur with clear, opaque and partial alpha.
        if ((v & 7) == 0) {
            p[0] = kKey & 0xFF;
            p[1] = (kKey >> 8) & 0xFF;
            p[2] = (kKey >> 16) & 0xFF;
        }
    };
}

// Writes a single byte, as the mask surfaces have 8 bits per pixel. The ramp over x is worked out
// before the XOR: x = 39, y = 1 gives 255 ^ 9 = 246. In wider pictures the ramp passes 255 and
// wraps.
void MaskPattern(int x, int y, unsigned char* p)
{
    *p = static_cast<unsigned char>(x * 255 / (kImageWidth - 1) ^ (y * 9));
}

// Takes the interface so that both layers get exactly the same calls. Position, anchor, mode and
// opacity are set first for every transform; the cases then override only what differs, so
// kIdentity stays at 28, 17.
void Apply(ILayer& layer, int width, int height, Transform transform, int mode, int opacity)
{
    layer.SetLeft(28);
    layer.SetTop(17);
    layer.SetAnchorX(width / 2);
    layer.SetAnchorY(height / 2);
    layer.SetLayerMode(mode);
    layer.SetAlpha(opacity);
    switch (transform) {
    case kIdentity: break;
    case kTranslate:
        // Partly off the left and bottom edges.
        layer.SetLeft(-7);
        layer.SetTop(45);
        break;
    case kScale:
        layer.SetXScale(0x18000);
        layer.SetYScale(0x18000);
        break;
    case kRotate: layer.SetRotate(30); break;
    case kMirror: layer.SetReverseX(true); break;
    case kScroll:
        // The far end of the picture, partly past the right and lower edges.
        layer.SetLeft(kTargetWidth + 10 - width);
        // A 300 x 30 picture gets left 96 + 10 - 300 = -194 and top 64 + 5 - 30 = 39, so its right
        // edge lies at 106 and its lower edge at 69, 10 and 5 past the target.
        layer.SetTop(kTargetHeight + 5 - height);
        break;
    }
}

class LayerParity : public DeviceTest {
protected:
    // One draw of both layers, then a move and a second draw (both keep the picture they sampled
    // and only place it anew); the targets must hold the same bytes.
    void Compare(int mode, ISurface::PIXEL_BITS bits, int opacity, bool masked, Transform transform,
                 int imageWidth = kImageWidth, int imageHeight = kImageHeight)
    {
        // Mixes the case's parameters into the seed, so that cases differ in their pictures while
        // a failing one can be repeated exactly. Both pictures must be painted from this one seed.
        const unsigned seed = static_cast<unsigned>(mode * 31 + bits * 7 + opacity + (masked ? 1000 : 0) + transform * 17);
        auto softTarget = SoftwareSurface(kTargetWidth, kTargetHeight, ISurface::PIXEL_BITS_32);
        auto softImage = SoftwareSurface(imageWidth, imageHeight, bits);
        Paint(*softTarget, Background);
        Paint(*softImage, Picture(seed));
        auto devTarget = DeviceSurface(kTargetWidth, kTargetHeight, ISurface::PIXEL_BITS_32, 1);
        auto devImage = DeviceSurface(imageWidth, imageHeight, bits);
        Paint(*devTarget, Background);
        Paint(*devImage, Picture(seed));

        CLayer soft(software);
        CDxLayer dev(device);
        soft.SetSurface(softImage);
        dev.SetSurface(devImage);
        soft.SetColorKey(kKey);
        dev.SetColorKey(kKey);
        if (masked) {
            auto softMask = SoftwareSurface(imageWidth, imageHeight, ISurface::PIXEL_BITS_8);
            auto devMask = DeviceSurface(imageWidth, imageHeight, ISurface::PIXEL_BITS_8);
            Paint(*softMask, MaskPattern);
            Paint(*devMask, MaskPattern);
            soft.SetMaskSurface(softMask);
            dev.SetMaskSurface(devMask);
            // If a layer refused its mask, both might draw unmasked and still agree, so the test
            // first makes sure that each one holds it.
            ASSERT_EQ(soft.GetMaskSurface(), softMask);
            ASSERT_EQ(dev.GetMaskSurface(), devMask);
        }
        Apply(soft, imageWidth, imageHeight, transform, mode, opacity);
        Apply(dev, imageWidth, imageHeight, transform, mode, opacity);

        software->SetRenderTarget(softTarget.get());
        device->SetRenderTarget(devTarget.get());
        const CMatrix2D identity;
        soft.Draw(identity, 255.0f);
        dev.Draw(identity, 255.0f);
        // The second draw overlaps the first, so modes that read the target must now see the
        // pixels just drawn and not the background alone.
        soft.SetLeft(soft.GetLeft() + 3);
        dev.SetLeft(dev.GetLeft() + 3);
        soft.Draw(identity, 255.0f);
        dev.Draw(identity, 255.0f);
        const std::vector<unsigned char> want = BytesOf(*softTarget);
        // FirstDifference gives an empty string when the bytes agree, and otherwise a text that
        // lands in the failure message.
        EXPECT_EQ(FirstDifference(want, BytesOf(*devTarget), kTargetWidth), "");
    }
};

using Case = std::tuple<int, ISurface::PIXEL_BITS, bool>;

class DeviceParity : public LayerParity, public ::testing::WithParamInterface<Case> {
protected:
    void SetUp() override
    {
        // Set before the base SetUp, so that the device set up there already sees which way of
        // reading the target this case wants.
        framebufferFetch = std::get<2>(GetParam());
        LayerParity::SetUp();
    }
};

TEST_P(DeviceParity, DrawsTheBytesOfTheSoftwareLayer)
{
    const auto [mode, bits, fetch] = GetParam();
    const char* transforms[] = {"identity", "translate", "scale", "rotate", "mirror"};
    // With two mask settings and five transforms this makes 3 * 2 * 5 = 30 comparisons for each
    // parameter set, all on the one device of the test.
    for (int opacity : {255, 128, 1})
        for (bool masked : {false, true})
            for (Transform transform : {kIdentity, kTranslate, kScale, kRotate, kMirror}) {
                SCOPED_TRACE(std::string("opacity ") + std::to_string(opacity) + (masked ? ", masked, " : ", ") +
                             transforms[transform]);
                Compare(mode, bits, opacity, masked, transform);
            }
}

// GoogleTest wants unique names made of letters, digits and underscores, hence forms such as
// mode0_24_fetch and mode3_32_barrier.
std::string CaseName(const ::testing::TestParamInfo<Case>& info)
{
    const auto [mode, bits, fetch] = info.param;
    return "mode" + std::to_string(mode) + (bits == ISurface::PIXEL_BITS_24 ? "_24" : "_32") +
           (fetch ? "_fetch" : "_barrier");
}

INSTANTIATE_TEST_SUITE_P(Table, DeviceParity,
                         ::testing::Combine(::testing::Values(0, 1, 2, 3, 4),
                                            ::testing::Values(ISurface::PIXEL_BITS_24, ISurface::PIXEL_BITS_32),
                                            ::testing::Bool()),
                         CaseName);

// A device whose textures may be at most 128 pixels wide and high.
class OversizedParity : public LayerParity {
protected:
    // A member and not a step of SetUp: it is built with the fixture object, before SetUp runs,
    // and lasts until after TearDown, so the limit holds for the device's whole life.
    LoweredTextureLimit limit{128};
};

TEST_F(OversizedParity, PicturesLargerThanATextureDrawTheBytesOfTheSoftwareLayer)
{
    // Without the lowered limit the pictures below might fit into one texture, and the test would
    // pass without reaching the case it is for.
    ASSERT_EQ(device->GetDevice()->GetMaxTextureSize(), 128);
    const char* transforms[] = {"identity", "translate", "scale", "rotate", "mirror", "scroll"};
    struct Size {
        int width, height;
    };
    // One size exceeds 128 in width alone, the other in height alone. kTranslate is skipped, but
    // its name stays in the table so that the later values still find theirs.
    for (const Size size : {Size{300, 30}, Size{40, 200}})
        for (int mode = 0; mode <= 4; ++mode)
            for (ISurface::PIXEL_BITS bits : {ISurface::PIXEL_BITS_24, ISurface::PIXEL_BITS_32})
                for (int opacity : {255, 128})
                    for (bool masked : {false, true})
                        for (Transform transform : {kIdentity, kScale, kRotate, kMirror, kScroll}) {
                            SCOPED_TRACE(std::to_string(size.width) + " x " + std::to_string(size.height) + ", mode " +
                                         std::to_string(mode) + (bits == ISurface::PIXEL_BITS_24 ? ", 24" : ", 32") +
                                         ", opacity " + std::to_string(opacity) + (masked ? ", masked, " : ", ") +
                                         transforms[transform]);
                            Compare(mode, bits, opacity, masked, transform, size.width, size.height);
                        }
}

} // namespace
} // namespace taliven::testing
