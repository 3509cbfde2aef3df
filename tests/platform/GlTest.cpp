// The graphics device service: one table of cases run against the SDL driver (an offscreen window on
// llvmpipe) and the fake.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/gl/FakeGl.h"
#include "platform/gl/Gl.h"
#include "platform/window/Window.h"
#include "tests/platform/WindowPixels.h"
#include "tests/support/OffscreenGl.h"

namespace taliven::gl {
namespace {

// Answers each message with 0, as these windows serve only to carry a device.
LResult Procedure(WindowHandle, std::uint32_t, WParam, LParam)
{
    return 0;
}

// The parameter picks the driver: false runs a case against the fake, true against the SDL device
// in an offscreen window. Cases speak to the Device interface alone, apart from the few places
// that look into the fake's records.
class DeviceService : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        // The fake needs no window, so window stays null and TearDown returns before the window
        // steps.
        if (!GetParam()) {
            device = std::make_unique<FakeDevice>();
            return;
        }
        testing::BeginOffscreenGl();
        WindowSystem().RegisterClass("gl", Procedure, 0);
        window = WindowSystem().Create("gl", "gl test", WS_POPUP, 0, 0, 16, 16, nullptr, nullptr);
        // If this fails, the test body is skipped but TearDown still runs, which is why it checks
        // device for null.
        ASSERT_EQ(CreateDevice(window, device), Result::kOk);
    }
    void TearDown() override
    {
        // Messages have to be collected while the device still exists. Each one fails the test, so
        // a case also proves that its calls raised no complaint from GL.
        if (device)
            for (const std::string& message : device->TakeDebugMessages())
                ADD_FAILURE() << "GL: " << message;
        // The device goes before its window, and the window before the offscreen setup, the
        // reverse of the order in SetUp.
        device.reset();
        if (!GetParam())
            return;
        WindowSystem().Destroy(window);
        testing::EndOffscreenGl();
    }
    // Creates a texture and, when bytes are given, fills it from tightly packed rows. The checks
    // are EXPECT ones because the fatal kind cannot be used in a function that returns a value.
    Texture Make(int w, int h, Format format, const std::vector<unsigned char>& bytes = {})
    {
        Texture t = 0;
        EXPECT_EQ(device->CreateTexture(w, h, format, t), Result::kOk);
        if (!bytes.empty()) {
            EXPECT_EQ(device->Upload(t, 0, h, bytes.data(), w * (format == Format::kGrey ? 1 : 4)), Result::kOk);
        }
        return t;
    }
    std::vector<unsigned char> Read(Texture t, int w, int h, int bytesPerPixel = 4)
    {
        // The fill keeps a Read that answers kOk but writes nothing from looking like a texture of
        // zeros.
        std::vector<unsigned char> out(static_cast<size_t>(w) * h * bytesPerPixel, 0xEE);
        EXPECT_EQ(device->Read(t, 0, h, out.data(), w * bytesPerPixel), Result::kOk);
        return out;
    }

    WindowHandle window = nullptr;
    std::unique_ptr<Device> device;
};

TEST_P(DeviceService, TexturesStartZeroAndKeepRowsInMemoryOrder)
{
    const Texture t = Make(3, 2, Format::kBgra);
    EXPECT_EQ(Read(t, 3, 2), std::vector<unsigned char>(24, 0));
    // Row 1 alone, from a pitch wider than the row.
    const std::vector<unsigned char> row = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 99, 99, 99, 99};
    // A row is 3 x 4 = 12 bytes but the pitch is 16, so the four 99s are padding and must not
    // reach the texture.
    EXPECT_EQ(device->Upload(t, 1, 1, row.data(), 16), Result::kOk);
    std::vector<unsigned char> want(24, 0);
    // Row 1 starts at byte 12; row 0 has to remain zero.
    std::copy(row.begin(), row.begin() + 12, want.begin() + 12);
    EXPECT_EQ(Read(t, 3, 2), want);
    std::vector<unsigned char> second(12);
    EXPECT_EQ(device->Read(t, 1, 1, second.data(), 12), Result::kOk);
    EXPECT_EQ(second, std::vector<unsigned char>(row.begin(), row.begin() + 12));

    const Texture grey = Make(5, 1, Format::kGrey, {10, 20, 30, 40, 50});
    EXPECT_EQ(Read(grey, 5, 1, 1), (std::vector<unsigned char>{10, 20, 30, 40, 50}));
    device->Clear(grey, 0x11223344u);
    // A grey texture takes the lowest byte of the clear colour, the one that is blue in a colour
    // texture.
    EXPECT_EQ(Read(grey, 5, 1, 1), std::vector<unsigned char>(5, 0x44));
    device->Clear(t, 0x11223344u);
    // The colour is written as alpha, red, green, blue from the top byte down, which in memory
    // becomes blue first: 44 33 22 11.
    EXPECT_EQ(Read(t, 3, 2), (std::vector<unsigned char>{0x44, 0x33, 0x22, 0x11, 0x44, 0x33, 0x22, 0x11, 0x44, 0x33,
                                                          0x22, 0x11, 0x44, 0x33, 0x22, 0x11, 0x44, 0x33, 0x22, 0x11,
                                                          0x44, 0x33, 0x22, 0x11}));
}

// In the SDL run a bad call must be turned away before it makes GL complain, since TearDown fails
// the test on a debug message.
TEST_P(DeviceService, BadCallsAnswerInvalidAndChangeNothing)
{
    const Texture t = Make(2, 2, Format::kBgra, std::vector<unsigned char>(16, 7));
    unsigned char bytes[64] = {};
    // Starting at row 1, two rows would end at row 3 of a texture that has two.
    EXPECT_EQ(device->Upload(t, 1, 2, bytes, 8), Result::kInvalidCall);
    // A row of two pixels takes 8 bytes, so a pitch of 4 would make rows overlap.
    EXPECT_EQ(device->Upload(t, 0, 1, bytes, 4), Result::kInvalidCall);
    EXPECT_EQ(device->Read(t, -1, 1, bytes, 8), Result::kInvalidCall);
    EXPECT_EQ(device->Upload(12345, 0, 1, bytes, 8), Result::kInvalidCall);
    // Starts nonzero so that the check below shows a failed creation resets the handle to 0.
    Texture none = 1;
    EXPECT_EQ(device->CreateTexture(0, 4, Format::kBgra, none), Result::kInvalidCall);
    EXPECT_EQ(none, 0u);
    EXPECT_EQ(device->CreateTexture(device->GetMaxTextureSize() + 1, 1, Format::kBgra, none), Result::kInvalidCall);
    Quad quad;
    quad.width = quad.height = 2;
    device->Draw(t, quad);  // no image
    device->Draw(0, quad);
    device->DestroyTexture(0);
    // None of the refused calls, draws included, may have touched the pixels.
    EXPECT_EQ(Read(t, 2, 2), std::vector<unsigned char>(16, 7));
    device->DestroyTexture(t);
    // A handle is invalid from the moment its texture is destroyed.
    EXPECT_EQ(device->Read(t, 0, 1, bytes, 8), Result::kInvalidCall);
}

// One draw of a single pixel. d is the target's colour, s the image's first channel and a its
// fourth byte; the target's own fourth byte starts as 9, so wantAlpha shows whether the draw
// replaced it.
struct BlendCase {
    Blend blend;
    bool sourceAlpha;
    int opacity;
    int d, s, a;
    int want;        // the first channel
    int wantAlpha;   // the fourth byte after the draw
};

TEST_P(DeviceService, QuadsBlendByTheSoftwareFormulas)
{
    // Products are shifted down by 8, not divided by 255, and the exact results depend on it.
    // Normal with alpha 128: 100 + (100 x 128 >> 8) = 150. Full alpha over 0: 255 x 255 >> 8 =
    // 254, not 255. Opacity 128 with alpha 255 combines to 127, giving 100 + (100 x 127 >> 8) =
    // 149. Add stops at 255, and screen of 200 and 200 is 400 - (40000 >> 8) = 244.
    const BlendCase cases[] = {
        {Blend::kNormal, true, 255, 100, 200, 128, 150, 9},
        {Blend::kNormal, true, 255, 0, 255, 255, 254, 9},
        {Blend::kNormal, true, 128, 100, 200, 255, 149, 9},
        {Blend::kNormal, true, 255, 100, 200, 0, 100, 9},
        {Blend::kNormal, false, 128, 100, 200, 0, 150, 9},
        {Blend::kCopy, false, 255, 100, 200, 17, 200, 17},
        {Blend::kAdd, true, 255, 200, 100, 255, 255, 9},
        {Blend::kAdd, false, 1, 200, 100, 0, 200, 9},
        {Blend::kMultiply, false, 255, 255, 255, 0, 254, 9},
        {Blend::kMultiply, true, 255, 200, 0, 0, 200, 9},
        {Blend::kMultiply, true, 128, 200, 0, 255, 100, 9},
        {Blend::kScreen, true, 255, 100, 100, 255, 161, 9},
        {Blend::kScreen, false, 255, 200, 200, 0, 244, 9},
        {Blend::kColorKey, false, 255, 10, 0x40, 0, 10, 9},
        {Blend::kColorKey, false, 255, 10, 0x41, 0, 0x41, 9},
        {Blend::kColorKey, false, 128, 10, 0x41, 0, 37, 9},
    };
    for (const BlendCase& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.blend) * 1000 + c.d);
        const unsigned char dc = static_cast<unsigned char>(c.d), sc = static_cast<unsigned char>(c.s);
        const Texture target = Make(1, 1, Format::kBgra, {dc, dc, dc, 9});
        // Green and red equal the colour key in each case, so the first channel alone decides
        // whether the pixel matches it.
        const Texture image = Make(1, 1, Format::kBgra, {sc, 0x40, 0x40, static_cast<unsigned char>(c.a)});
        Quad quad;
        quad.width = quad.height = 1;
        quad.image = image;
        // The right and bottom edges are inclusive: 0 to 0 is a source of one pixel.
        quad.right = quad.bottom = 0;
        quad.blend = c.blend;
        quad.sourceAlpha = c.sourceAlpha;
        // Opacity scales the result on top of the image's alpha; with the colour key and 128 it
        // gives 10 + (55 x 128 >> 8) = 37.
        quad.opacity = c.opacity;
        quad.colorKey = 0x404040;
        device->Draw(target, quad);
        const std::vector<unsigned char> got = Read(target, 1, 1);
        EXPECT_EQ(got[0], c.want);
        // Only the copy blend carries the image's fourth byte over; the others keep the target's
        // 9.
        EXPECT_EQ(got[3], c.wantAlpha);
    }
}

TEST_P(DeviceService, QuadsSampleInFixedPointWithZeroOutsideTheSource)
{
    // A 4 x 2 image: blue = 10 x column + 100 x row, alpha 255.
    std::vector<unsigned char> bytes;
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
            bytes.insert(bytes.end(), {static_cast<unsigned char>(10 * x + 100 * y), 0, 0, 255});
    const Texture image = Make(4, 2, Format::kBgra, bytes);
    const Texture mask = Make(4, 2, Format::kGrey, {255, 127, 0, 63, 255, 255, 255, 255});
    const Texture target = Make(6, 1, Format::kBgra);
    Quad quad;
    quad.width = 6;
    quad.height = 1;
    quad.image = image;
    quad.left = 0;
    quad.top = 0;
    // The edges are inclusive, so 3 and 1 take in the whole 4 x 2 image.
    quad.right = 3;
    quad.bottom = 1;
    // Every other column from -1: the first sample and those past the right edge are zero.
    quad.u = -0x10000 + 0x8000;
    // Coordinates have 16 fraction bits, so this is a step of two columns. The samples fall at
    // -0.5, 1.5, 3.5 and 5.5, that is columns -1, 1, 3 and 5, and only the middle two lie inside.
    quad.dudx = 0x20000;
    // The comma expression draws first and then hands the target to Read, so the pixels read are
    // those after the draw.
    std::vector<unsigned char> got = Read((device->Draw(target, quad), target), 6, 1);
    EXPECT_EQ((std::vector<int>{got[0], got[4], got[8], got[12]}), (std::vector<int>{0, 10, 30, 0}));
    // The mask weights the fourth byte: 255 x (127 + 1) >> 8.
    quad.u = 0x8000;
    quad.dudx = 0x10000;
    // The mask is sampled at the same places as the image. Adding 1 before the shift lets 255 keep
    // the full alpha (255 x 256 >> 8 = 255), while 0 still gives 0.
    quad.mask = mask;
    got = Read((device->Draw(target, quad), target), 6, 1);
    EXPECT_EQ((std::vector<int>{got[3], got[7], got[11], got[15]}), (std::vector<int>{255, 127, 0, 63}));
    // Bilinear between columns 1 and 2, rows 0 and 1, three quarters of the way: the software
    // weights, each term rounded down.
    quad.mask = 0;
    quad.bilinear = true;
    quad.u = 0x10000 + 0xC000;
    quad.v = 0x4000;
    // With no step, each pixel takes the same sample, so looking at the first is enough.
    quad.dudx = 0;
    got = Read((device->Draw(target, quad), target), 6, 1);
    const int fx = 0xC0, fy = 0x40;
    // The weights come to 48, 145, 16 and 49, and the four terms to 1 + 11 + 6 + 22 = 40. Exact
    // interpolation would give 42.5, so this tells the software arithmetic from ordinary filtering
    // by the hardware.
    const int w00 = ((255 - fx) * (256 - fy) >> 8) + 1, w10 = (fx * (256 - fy) >> 8) + 1;
    const int w01 = ((255 - fx) * (fy + 1) >> 8) + 1, w11 = (fx * (fy + 1) >> 8) + 1;
    EXPECT_EQ(got[0], (10 * w00 >> 8) + (20 * w10 >> 8) + (110 * w01 >> 8) + (120 * w11 >> 8));
}

TEST_P(DeviceService, APresentShowsTheBackBufferAndALostDeviceComesBackEmpty)
{
    const Texture back = Make(16, 16, Format::kBgra);
    device->Clear(back, 0xFF336699u);
    EXPECT_EQ(device->Present(back, {}), Result::kOk);
    EXPECT_EQ(device->QueryStatus(), Result::kOk);
    EXPECT_EQ(device->Present(0, {}), Result::kInvalidCall);
    auto* fake = dynamic_cast<FakeDevice*>(device.get());
    if (!fake)
        return;  // a real context is lost only by the driver
    EXPECT_EQ(fake->presented, Read(back, 16, 16));
    EXPECT_EQ(fake->presentedWidth, 16);
    // After this the first status query answers lost and the second not reset, the state from
    // which Reset succeeds.
    fake->Lose(1);
    EXPECT_EQ(device->Present(back, {}), Result::kDeviceLost);
    EXPECT_EQ(device->QueryStatus(), Result::kDeviceLost);
    EXPECT_EQ(device->QueryStatus(), Result::kDeviceNotReset);
    Texture none = 0;
    // Creation keeps failing until Reset, even once the status has moved on to not reset.
    EXPECT_EQ(device->CreateTexture(2, 2, Format::kBgra, none), Result::kDeviceLost);
    EXPECT_EQ(device->Reset(), Result::kOk);
    EXPECT_EQ(device->QueryStatus(), Result::kOk);
    unsigned char row[64];
    // Textures do not survive the loss: the old handle is unknown after Reset and its owner must
    // create the texture again.
    EXPECT_EQ(device->Read(back, 0, 1, row, 64), Result::kInvalidCall);
}

TEST_P(DeviceService, OverlaysAreShownUnscaledAtTheirPlacesOverTheBackBufferInOrder)
{
    const Texture back = Make(16, 16, Format::kBgra);
    device->Clear(back, 0xFF336699u);
    std::vector<unsigned char> first, second;
    // The fourth byte of these pixels is 0, yet they are expected on screen: overlays are copied
    // without regard to alpha.
    for (int i = 0; i < 6; ++i)
        first.insert(first.end(), {static_cast<unsigned char>(10 + i), static_cast<unsigned char>(20 + i),
                                   static_cast<unsigned char>(30 + i), 0});
    for (int i = 0; i < 4; ++i)
        second.insert(second.end(), {static_cast<unsigned char>(200 + i), 7, 8, 255});
    const Texture a = Make(3, 2, Format::kBgra, first), b = Make(2, 2, Format::kBgra, second);
    const Texture grey = Make(2, 2, Format::kGrey, {1, 2, 3, 4});
    // Later overlays lie over earlier ones; one reaches past the right edge; a grey or unknown
    // texture is left out.
    const Overlay overlays[] = {{a, 4, 5}, {b, 6, 6}, {b, 15, 0}, {grey, 0, 0}, {12345, 1, 1}};
    ASSERT_EQ(device->Present(back, overlays), Result::kOk);

    std::vector<unsigned char> want;
    for (int i = 0; i < 16 * 16; ++i)
        want.insert(want.end(), {0x99, 0x66, 0x33, 0xFF});
    const std::vector<unsigned char> plain = want;
    // Copies blue, green and red only, so the expected fourth byte stays that of the back buffer.
    const auto put = [&want](int x, int y, const unsigned char* bgr) { std::memcpy(&want[(y * 16 + x) * 4], bgr, 3); };
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            put(4 + x, 5 + y, &first[(y * 3 + x) * 4]);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x) {
            // Runs after the loop for the first overlay, so at (6, 6), which both cover, the
            // second one wins as it does in the list.
            put(6 + x, 6 + y, &second[(y * 2 + x) * 4]);
            // At x 15 only the left column is visible. Without the test, x 16 would land at the
            // start of the next row of want.
            if (15 + x < 16)
                put(15 + x, y, &second[(y * 2 + x) * 4]);
        }
    auto* fake = dynamic_cast<FakeDevice*>(device.get());
    // The fake records what it presented; for the real device the pixels are fetched from the
    // window.
    EXPECT_EQ(fake ? fake->presented : testing::DeviceWindowPixels(window), want);
    // The back buffer itself is left as it was.
    EXPECT_EQ(Read(back, 16, 16), plain);
}

TEST(DeviceResults, EveryResultHasItsOwnNameAndADescription)
{
    std::set<std::string> names;
    for (Result r : {Result::kOk, Result::kDeviceLost, Result::kDeviceNotReset, Result::kNoWindow, Result::kNoContext,
                     Result::kSoftwareRasterizer, Result::kMissingFeature, Result::kOutOfMemory, Result::kInvalidCall}) {
        // Searching backwards from position 0 can only match at the start, so this checks for the
        // prefix.
        EXPECT_EQ(std::string(ResultName(r)).rfind("GLR_", 0), 0u);
        EXPECT_GT(std::string(ResultDescription(r)).size(), 10u);
        names.insert(ResultName(r));
    }
    // The set drops duplicates, so two results sharing a name would leave fewer than nine.
    EXPECT_EQ(names.size(), 9u);
}

TEST(DeviceLimit, TheEnvironmentLowersTheTextureLimitAndOnlyANumberDoes)
{
    testing::BeginOffscreenGl();
    WindowSystem().RegisterClass("gl", Procedure, 0);
    const WindowHandle window = WindowSystem().Create("gl", "gl test", WS_POPUP, 0, 0, 16, 16, nullptr, nullptr);
    // The variable has to be set before CreateDevice and is removed right after, so it cannot
    // lower the limit of devices made later.
    auto limitWith = [window](const char* value) {
        setenv("TALIVEN_GL_MAX_TEXTURE_SIZE", value, 1);
        std::unique_ptr<Device> device;
        EXPECT_EQ(CreateDevice(window, device), Result::kOk);
        unsetenv("TALIVEN_GL_MAX_TEXTURE_SIZE");
        return device;
    };
    std::unique_ptr<Device> lowered = limitWith("64");
    ASSERT_TRUE(lowered);
    EXPECT_EQ(lowered->GetMaxTextureSize(), 64);
    Texture texture = 0;
    EXPECT_EQ(lowered->CreateTexture(64, 2, Format::kBgra, texture), Result::kOk);
    // The limit itself is allowed and one more is refused; it holds for the height and for grey
    // textures too.
    EXPECT_EQ(lowered->CreateTexture(2, 65, Format::kGrey, texture), Result::kInvalidCall);
    // Releases the first device before others are created on the same window.
    lowered.reset();
    for (const char* ignored : {"0", "-5", "64px", "", "99999999999999999999"}) {
        std::unique_ptr<Device> device = limitWith(ignored);
        ASSERT_TRUE(device) << ignored;
        // A value counts only if the whole text is a usable number. Had 64px been read as 64, the
        // limit would fall below 1024.
        EXPECT_GE(device->GetMaxTextureSize(), 1024) << ignored;
    }
    WindowSystem().Destroy(window);
    testing::EndOffscreenGl();
}

// Runs each case twice and names the runs after the driver, so a failure shows which of the two
// disagrees.
INSTANTIATE_TEST_SUITE_P(Drivers, DeviceService, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "sdl" : "fake"; });

} // namespace
} // namespace taliven::gl
