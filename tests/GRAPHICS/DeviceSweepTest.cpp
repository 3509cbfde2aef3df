// Every destination byte against every source byte, per source alpha (or layer opacity) and mode:
// the device's blend formulas against the software ones, exhaustively.
#include "tests/GRAPHICS/DeviceFixture.h"

namespace taliven::testing {
namespace {

constexpr int kSide = 256;

// Each channel runs through all 256 values along x in the destination and along y in the source
// (three different bijections, so no channel repeats another).
void Destination(int x, int y, unsigned char* p)
{
    p[0] = static_cast<unsigned char>(x);
    p[1] = static_cast<unsigned char>(x * 3);
    p[2] = static_cast<unsigned char>(255 - x);
    p[3] = static_cast<unsigned char>(x + y);
}

void SourceBytes(int s, unsigned char* p)
{
    p[0] = static_cast<unsigned char>(s);
    p[1] = static_cast<unsigned char>(255 - s);
    p[2] = static_cast<unsigned char>(s * 7);
}

// In the device's own way of reading the destination; the parity table runs both ways, which
// differ only in that read.
class DeviceSweep : public DeviceTest {
protected:
    // Draws the picture over the destination pattern with both layers and compares.
    void Compare(const std::vector<unsigned char>& picture, int height, ISurface::PIXEL_BITS bits, int mode,
                 int opacity, const std::string& what)
    {
        if (!softTarget || softTarget->GetHeight() != height) {
            softTarget = SoftwareSurface(kSide, height, ISurface::PIXEL_BITS_32);
            softImage = SoftwareSurface(kSide, height, bits);
            devTarget = DeviceSurface(kSide, height, ISurface::PIXEL_BITS_32);
            devImage = DeviceSurface(kSide, height, bits);
            Paint(*softTarget, Destination);
            destination = BytesOf(*softTarget);
        }
        Put(*softTarget, destination);
        Put(*devTarget, destination);
        Put(*softImage, picture);
        Put(*devImage, picture);
        CLayer soft(software);
        CDxLayer dev(device);
        soft.SetSurface(softImage);
        dev.SetSurface(devImage);
        for (ILayer* layer : {static_cast<ILayer*>(&soft), static_cast<ILayer*>(&dev)}) {
            layer->SetLayerMode(mode);
            layer->SetAlpha(opacity);
        }
        soft.SetColorKey(kKey);
        dev.SetColorKey(kKey);
        software->SetRenderTarget(softTarget.get());
        device->SetRenderTarget(devTarget.get());
        soft.Draw(CMatrix2D(), 255.0f);
        dev.Draw(CMatrix2D(), 255.0f);
        const std::string difference = FirstDifference(BytesOf(*softTarget), BytesOf(*devTarget), kSide);
        EXPECT_EQ(difference, "") << what;
    }

    static std::vector<unsigned char> PictureOf(const Pattern& pattern, int height)
    {
        auto surface = SoftwareSurface(kSide, height, ISurface::PIXEL_BITS_32);
        Paint(*surface, pattern);
        return BytesOf(*surface);
    }

    static constexpr int kKey = 0xBC9B64;  // the source bytes of s = 100
    std::vector<unsigned char> destination;
    std::shared_ptr<CSurface> softTarget;
    std::shared_ptr<CSurface> softImage;
    std::shared_ptr<CDxSurface> devTarget;
    std::shared_ptr<CDxSurface> devImage;
};

TEST_F(DeviceSweep, SourcesWithAlphaEveryDestinationSourceAndAlpha)
{
    // Sixteen alphas a draw, one block of 256 rows each.
    constexpr int kAlphas = 16;
    for (int mode : {0, 1, 2, 4})
        for (int opacity : {255, 128, 1})
            for (int first = 0; first < 256; first += kAlphas) {
                const auto picture = PictureOf(
                    [first](int, int y, unsigned char* p) {
                        SourceBytes(y % kSide, p);
                        p[3] = static_cast<unsigned char>(first + y / kSide);
                    },
                    kSide * kAlphas);
                Compare(picture, kSide * kAlphas, ISurface::PIXEL_BITS_32, mode, opacity,
                        "mode " + std::to_string(mode) + ", opacity " + std::to_string(opacity) + ", alphas from " +
                            std::to_string(first));
                if (HasFailure())
                    return;
            }
}

TEST_F(DeviceSweep, OpaqueSourcesEveryDestinationSourceAndOpacity)
{
    // The fourth byte of an opaque picture is ignored by the blends but copied at full opacity.
    const auto picture = PictureOf(
        [](int x, int y, unsigned char* p) {
            SourceBytes(y, p);
            p[3] = static_cast<unsigned char>(x ^ y);
        },
        kSide);
    for (int mode : {0, 1, 2, 3, 4})
        for (int opacity = 0; opacity < 256; ++opacity) {
            Compare(picture, kSide, ISurface::PIXEL_BITS_24, mode, opacity,
                    "mode " + std::to_string(mode) + ", opacity " + std::to_string(opacity));
            if (HasFailure())
                return;
        }
}

} // namespace
} // namespace taliven::testing
