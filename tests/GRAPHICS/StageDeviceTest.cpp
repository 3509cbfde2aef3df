// Two graphics systems in one process, one on the device renderer (llvmpipe, forced) and one forced
// to software, given the same scene: frames, transitions, the screen fit with side bars, screenshots,
// a resize and the window with a dialog box over it must give the same bytes.
#include "tests/GRAPHICS/DeviceFixture.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>

#include "GRAPHICS/CStage.h"
#include "GRAPHICS/TweenRegistry.h"
#include "app/CDialog.h"
#include "app/CGameWindow.h"
#include "babel/babel.h"
#include "base/CDynamicVariables.h"
#include "tests/platform/WindowPixels.h"
#include "tests/support/TempFolder.h"

namespace taliven::testing {
namespace {

namespace fs = std::filesystem;

void Scenery(int x, int y, unsigned char* p)
{
    p[0] = static_cast<unsigned char>(x * 3);
    p[1] = static_cast<unsigned char>(y * 2);
    p[2] = static_cast<unsigned char>(x + y);
    p[3] = 255;
}

void Sprite(int x, int y, unsigned char* p)
{
    p[0] = static_cast<unsigned char>(200 - x);
    p[1] = static_cast<unsigned char>(40 + y * 3);
    p[2] = static_cast<unsigned char>(x * y);
    p[3] = static_cast<unsigned char>((x / 4 + y / 4) % 3 == 0 ? 0 : 64 + x * 4);
}

void Rule(int x, int, unsigned char* p)
{
    *p = static_cast<unsigned char>(x * 255 / 199);
}

// One graphics system on its own offscreen window (a window class of its own among those living).
struct Side {
    Side(bool software, int windowWidth, int windowHeight, const char* className = nullptr)
    {
        CDynamicVariables& settings = *CDynamicVariables::GetInstance();
        settings.SetStringMap("ApplicationArguments", software ? CDynamicVariables::StringMap{{"fsr", ""}}
                                                               : CDynamicVariables::StringMap{});
        EXPECT_FALSE(window.Create(0, 0, windowWidth, windowHeight, 0,
                                   className ? className : software ? "soft" : "device", "", WS_POPUP, SW_SHOW,
                                   nullptr));
        stage = std::make_unique<CStage>(window);
        EXPECT_EQ(stage->IsSoftware(), software);
    }
    ~Side()
    {
        stage.reset();
        window.Destroy();
    }
    std::shared_ptr<ILayer> Put(const std::string& id, int w, int h, ISurface::PIXEL_BITS bits, const Pattern& pattern)
    {
        std::shared_ptr<ISurface> image = stage->surfaceFactory->Create();
        EXPECT_FALSE(image->Init(w, h, bits, 0));
        Paint(*image, pattern);
        std::shared_ptr<ILayer> layer = stage->layerFactory->Create();
        layer->SetSurface(image);
        stage->rootLayer->SetLayer(id, std::make_shared<CTalivenLayer>(stage->surfaceManager, layer));
        return layer;
    }
    std::vector<unsigned char> Frame()
    {
        stage->Update();
        stage->Render();
        stage->CaptureFrame();
        return BytesOf(*stage->captureSurface);
    }

    CGameWindow window;
    std::unique_ptr<CStage> stage;
};

class StageDevice : public DeviceTest {
protected:
    void SetUp() override
    {
        DeviceTest::SetUp();
        settings.SetInt("ini.Width", 200);
        settings.SetInt("ini.Height", 200);
        settings.SetString("SaveDataPath", folder.string());
    }
    void TearDown() override
    {
        device_.reset();
        soft.reset();
        DeleteAllTweens();
        CDynamicVariables::DestroyInstance();
        DeviceTest::TearDown();
    }
    // The same scene on both sides: a picture, a sprite with alpha turned and scaled, a masked one.
    void Build(Side& side)
    {
        side.Put("bg", 200, 200, ISurface::PIXEL_BITS_24, Scenery);
        std::shared_ptr<ILayer> sprite = side.Put("sprite", 40, 30, ISurface::PIXEL_BITS_32, Sprite);
        sprite->SetLeft(60);
        sprite->SetTop(50);
        sprite->SetAnchorX(20);
        sprite->SetAnchorY(15);
        sprite->SetRotate(25);
        sprite->SetXScale(0x14000);
        side.stage->EndTransition();
    }
    static std::string Bytes(const fs::path& file)
    {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    CDynamicVariables& settings = *CDynamicVariables::GetInstance();
    TempFolder shots{"stage-device"};
    const fs::path& folder = shots.path;
    std::unique_ptr<Side> device_;
    std::unique_ptr<Side> soft;
};

TEST_F(StageDevice, FramesTransitionsBarsAndScreenshotsMatchTheSoftwareRenderer)
{
    // 320 x 240 for a 200 x 200 screen: scale 1.2 with bars of 40 pixels left and right.
    device_ = std::make_unique<Side>(false, 320, 240);
    soft = std::make_unique<Side>(true, 320, 240);
    ASSERT_TRUE(device_->stage->leadingBar->GetVisible());
    for (Side* side : {device_.get(), soft.get()})
        Build(*side);
    // The first two frames clear; the third is an ordinary frame.
    for (int frame = 0; frame < 3; ++frame)
        ASSERT_EQ(FirstDifference(soft->Frame(), device_->Frame(), 320), "") << "frame " << frame;

    // A crossfade half-way, after the next page changed.
    for (Side* side : {device_.get(), soft.get()}) {
        side->Put("sprite2", 40, 30, ISurface::PIXEL_BITS_32, Sprite)->SetLeft(120);
        side->stage->transitionMode = CStage::TRANSITION_CROSSFADE;
        side->stage->SetScreenAlpha(128);
    }
    EXPECT_EQ(FirstDifference(soft->Frame(), device_->Frame(), 320), "") << "crossfade";

    // A rule wipe with a soft edge, at two thresholds.
    for (Side* side : {device_.get(), soft.get()}) {
        side->stage->EndTransition();
        side->Put("bg", 200, 200, ISurface::PIXEL_BITS_24, Sprite);
        Paint(*side->stage->ruleSurface, Rule);
        side->stage->transitionMode = CStage::TRANSITION_RULE;
        side->stage->vague = 16;
    }
    for (int threshold : {60, 180}) {
        for (Side* side : {device_.get(), soft.get()})
            side->stage->SetThreshold(threshold);
        EXPECT_EQ(FirstDifference(soft->Frame(), device_->Frame(), 320), "") << "rule " << threshold;
    }

    // Screenshots of the last capture, scaled, are the same files.
    for (Side* side : {device_.get(), soft.get()}) {
        side->stage->EndTransition();
        side->Frame();
    }
    ASSERT_FALSE(device_->stage->SaveScreenshot("device", 100, 100));
    ASSERT_FALSE(soft->stage->SaveScreenshot("soft", 100, 100));
    const std::string shot = Bytes(folder / "device.png");
    EXPECT_GT(shot.size(), 100u);
    EXPECT_EQ(shot, Bytes(folder / "soft.png"));
}

TEST_F(StageDevice, AResizedDeviceWindowDrawsAsASoftwareWindowMadeAtThatSize)
{
    device_ = std::make_unique<Side>(false, 320, 240);
    Build(*device_);
    device_->Frame();
    // A mid-transition resize: the snapshot is made again at the new fit.
    device_->Put("sprite2", 40, 30, ISurface::PIXEL_BITS_32, Sprite)->SetTop(100);
    device_->stage->transitionMode = CStage::TRANSITION_CROSSFADE;
    device_->stage->SetScreenAlpha(200);
    device_->Frame();
    WindowSystem().Place(device_->window.GetHandle(), ZOrder::Keep, 0, 0, 300, 400, false);
    device_->stage->OnResize();
    EXPECT_TRUE(device_->stage->screenDirty);
    EXPECT_EQ(device_->stage->renderer->GetWidth(), 300);

    soft = std::make_unique<Side>(true, 300, 400);
    Build(*soft);
    soft->Frame();
    soft->Put("sprite2", 40, 30, ISurface::PIXEL_BITS_32, Sprite)->SetTop(100);
    soft->stage->transitionMode = CStage::TRANSITION_CROSSFADE;
    soft->stage->SetScreenAlpha(200);
    // Bars top and bottom now.
    EXPECT_FLOAT_EQ(device_->stage->offsetY, soft->stage->offsetY);
    for (int frame = 0; frame < 2; ++frame)
        EXPECT_EQ(FirstDifference(soft->Frame(), device_->Frame(), 300), "") << "frame " << frame;
}

TEST_F(StageDevice, ADialogBoxOverTheSceneAndBarsShowsInTheWindowAsOnTheSoftwarePresent)
{
    // 360 x 240 for a 120 x 200 screen: bars of 108 pixels left and right, which each box covers in
    // part.
    settings.SetInt("ini.Width", 120);
    device_ = std::make_unique<Side>(false, 360, 240);
    soft = std::make_unique<Side>(true, 360, 240);
    for (Side* side : {device_.get(), soft.get()})
        Build(*side);
    struct Case {
        const char* name;
        bool inputMode;
    } cases[] = {{"message", false}, {"input", true}};
    for (const Case& c : cases) {
        std::vector<unsigned char> shown[2], scene[2];
        int boxLeft = 0, boxMiddle = 0;
        // One box at a time, so that each has the focus as it is drawn.
        for (Side* side : {device_.get(), soft.get()}) {
            const int at = side == soft.get() ? 1 : 0;
            CDialog dialog;
            ASSERT_FALSE(dialog.Open(side->window.GetHandle(), babel::utf8_to_sjis("名前"),
                                     "123456789012345678901234567890\nshort", true, c.inputMode, {}));
            for (int frame = 0; frame < 3; ++frame)
                scene[at] = side->Frame();
            shown[at] = side->stage->IsSoftware() ? SoftwareWindowPixels(side->window.GetHandle())
                                                   : DeviceWindowPixels(side->window.GetHandle());
            const WindowRect box = WindowSystem().GetWindowRect(dialog.GetHandle());
            boxLeft = box.left;
            boxMiddle = (box.top + box.bottom) / 2;
            dialog.Destroy();
        }
        ASSERT_EQ(shown[0].size(), 360u * 240 * 4) << c.name;
        EXPECT_EQ(FirstDifference(shown[1], shown[0], 360), "") << c.name;
        EXPECT_EQ(FirstDifference(scene[1], scene[0], 360), "") << c.name;
        // The box is in the window, over a bar (its margin inside the frame), and not in the back
        // buffer.
        const int x = boxLeft + 5;
        ASSERT_LT(x, 108) << c.name;
        const size_t inBar = (static_cast<size_t>(boxMiddle) * 360 + x) * 4;
        EXPECT_EQ(scene[0][inBar] | scene[0][inBar + 1] | scene[0][inBar + 2], 0) << c.name;
        const std::uint32_t face = SystemColour(COLOR_BTNFACE);
        EXPECT_EQ(shown[0][inBar], face & 0xFF) << c.name;
        EXPECT_EQ(shown[0][inBar + 2], face >> 16) << c.name;
    }
}

// A picture of one colour, 0xAABBGGRR.
Pattern Flat(std::uint32_t abgr)
{
    return [abgr](int, int, unsigned char* p) {
        p[0] = static_cast<unsigned char>(abgr >> 16);
        p[1] = static_cast<unsigned char>(abgr >> 8);
        p[2] = static_cast<unsigned char>(abgr);
        p[3] = static_cast<unsigned char>(abgr >> 24);
    };
}

// The background the blocks scene stages next, for a transition to it.
constexpr std::uint32_t kNextBackground = 0xFF408040;

// Flat pictures placed edge to edge, at the screen's edges, partly off it, scaled by the script and
// one half transparent over the rest, on a 320 x 240 screen.
void BuildBlocks(Side& side)
{
    struct Block {
        const char* id;
        int width, height;
        ISurface::PIXEL_BITS bits;
        std::uint32_t abgr;
        int left, top;
        int xScale;
    };
    const Block blocks[] = {
        {"0bg", 320, 240, ISurface::PIXEL_BITS_24, 0xFFFFFFFF, 0, 0, 0x10000},
        {"1a", 40, 40, ISurface::PIXEL_BITS_24, 0xFFFF0000, 100, 100, 0x10000},
        {"2b", 40, 40, ISurface::PIXEL_BITS_24, 0xFF800000, 140, 100, 0x10000},
        {"3wide", 20, 30, ISurface::PIXEL_BITS_24, 0xFF008000, 60, 20, 0x18000},
        {"4corner", 1, 1, ISurface::PIXEL_BITS_24, 0xFF0000FF, 0, 0, 0x10000},
        {"5corner", 1, 1, ISurface::PIXEL_BITS_24, 0xFF00FF00, 319, 239, 0x10000},
        {"6off", 30, 30, ISurface::PIXEL_BITS_24, 0xFF808000, -10, -10, 0x10000},
        {"7glass", 50, 50, ISurface::PIXEL_BITS_32, 0x800000FF, 290, 210, 0x10000},
    };
    for (const Block& b : blocks) {
        std::shared_ptr<ILayer> layer = side.Put(b.id, b.width, b.height, b.bits, Flat(b.abgr));
        layer->SetLeft(b.left);
        layer->SetTop(b.top);
        layer->SetXScale(b.xScale);
    }
    side.stage->EndTransition();
}

// The frame of the 1x screen as a window of the given size shows it: each window pixel the screen
// pixel under its centre, the bars black. One picture of the whole screen scaled by the bilinear
// filter mixes that pixel with its right and lower neighbours, or, where the centre falls on a pixel
// edge, with those before it; with `oneLook` set, pixels where any neighbour differs are left out
// (`compared` false).
struct Scaled {
    std::vector<unsigned char> pixels;
    std::vector<bool> compared;
};

Scaled PointScaled(const std::vector<unsigned char>& screen, int width, int height, int windowWidth, int windowHeight,
                   bool oneLook = false)
{
    const double scale = std::min(static_cast<double>(windowWidth) / width, static_cast<double>(windowHeight) / height);
    const double offsetX = (windowWidth - width * scale) / 2, offsetY = (windowHeight - height * scale) / 2;
    const int barX = static_cast<int>(std::floor(offsetX + 0.5)), barY = static_cast<int>(std::floor(offsetY + 0.5));
    auto at = [&](int x, int y) {
        return &screen[(static_cast<size_t>(std::clamp(y, 0, height - 1)) * width + std::clamp(x, 0, width - 1)) * 4];
    };
    Scaled window{std::vector<unsigned char>(static_cast<size_t>(windowWidth) * windowHeight * 4, 0),
                  std::vector<bool>(static_cast<size_t>(windowWidth) * windowHeight, true)};
    for (int y = 0; y < windowHeight; ++y)
        for (int x = 0; x < windowWidth; ++x) {
            const size_t pixel = static_cast<size_t>(y) * windowWidth + x;
            unsigned char* out = &window.pixels[pixel * 4];
            out[3] = 255;
            if (x < barX || x >= windowWidth - barX || y < barY || y >= windowHeight - barY)
                continue;
            const int sx = static_cast<int>(std::floor((x + 0.5 - offsetX) / scale));
            const int sy = static_cast<int>(std::floor((y + 0.5 - offsetY) / scale));
            if (sx < 0 || sy < 0 || sx >= width || sy >= height)
                continue;
            std::memcpy(out, at(sx, sy), 3);
            for (int dy = -1; oneLook && dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    if (std::memcmp(at(sx + dx, sy + dy), out, 3) != 0)
                        window.compared[pixel] = false;
        }
    return window;
}

// The first compared pixel whose colour bytes are further than `tolerance` from the reference's,
// as text.
std::string FirstFarPixel(const Scaled& want, const std::vector<unsigned char>& got, int width, int tolerance)
{
    if (want.pixels.size() != got.size())
        return "sizes " + std::to_string(want.pixels.size()) + " and " + std::to_string(got.size());
    for (size_t i = 0; i < got.size(); i += 4)
        for (int c = 0; c < 3; ++c)
            if (want.compared[i / 4] && std::abs(want.pixels[i + c] - got[i + c]) > tolerance) {
                const size_t pixel = i / 4;
                auto bgr = [i](const std::vector<unsigned char>& v) {
                    return "(" + std::to_string(v[i]) + "," + std::to_string(v[i + 1]) + "," +
                           std::to_string(v[i + 2]) + ")";
                };
                return "pixel (" + std::to_string(pixel % width) + ", " + std::to_string(pixel / width) +
                       "): expected " + bgr(want.pixels) + ", shown " + bgr(got);
            }
    return "";
}

TEST_F(StageDevice, ScaledWindowsShowTheScreenScaledWithoutSeamsOrLostEdges)
{
    settings.SetInt("ini.Width", 320);
    settings.SetInt("ini.Height", 240);
    soft = std::make_unique<Side>(true, 320, 240);
    BuildBlocks(*soft);
    std::vector<unsigned char> screen, next;
    for (int frame = 0; frame < 3; ++frame)
        screen = soft->Frame();
    soft->Put("0bg", 320, 240, ISurface::PIXEL_BITS_24, Flat(kNextBackground));
    soft->stage->EndTransition();
    next = soft->Frame();
    soft.reset();

    struct Fit {
        const char* name;
        int width, height;
    };
    const Fit fits[] = {{"1x", 320, 240},    {"1.5x", 480, 360},           {"2x", 640, 480},
                        {"2.25x", 720, 540}, {"3x", 960, 720},             {"2x, side bars", 701, 480},
                        {"1.5x, bars above and below", 480, 400}};
    for (const Fit& fit : fits) {
        SCOPED_TRACE(fit.name);
        device_ = std::make_unique<Side>(false, fit.width, fit.height);
        soft = std::make_unique<Side>(true, fit.width, fit.height);
        std::vector<unsigned char> frames[2], shown[2];
        for (Side* side : {soft.get(), device_.get()}) {
            const int at = side == soft.get() ? 0 : 1;
            BuildBlocks(*side);
            for (int frame = 0; frame < 3; ++frame)
                frames[at] = side->Frame();
            shown[at] = side->stage->IsSoftware() ? SoftwareWindowPixels(side->window.GetHandle())
                                                   : DeviceWindowPixels(side->window.GetHandle());
        }
        EXPECT_EQ(FirstDifference(frames[0], frames[1], fit.width), "");
        EXPECT_EQ(FirstDifference(shown[0], shown[1], fit.width), "");
        // The bilinear filter of a scaled picture may lose up to 3 levels of a flat colour; a seam,
        // a lost edge or a black row is a whole colour away.
        const Scaled want = PointScaled(screen, 320, 240, fit.width, fit.height);
        EXPECT_EQ(FirstFarPixel(want, shown[0], fit.width, 3), "") << "software";
        EXPECT_EQ(FirstFarPixel(want, shown[1], fit.width, 3), "") << "device";

        // A crossfade at its end shows the snapshot of the next page, scaled as one picture of the
        // whole screen, over the shown page.
        for (Side* side : {soft.get(), device_.get()}) {
            const int at = side == soft.get() ? 0 : 1;
            side->Put("0bg", 320, 240, ISurface::PIXEL_BITS_24, Flat(kNextBackground));
            side->stage->transitionMode = CStage::TRANSITION_CROSSFADE;
            side->stage->SetScreenAlpha(255);
            frames[at] = side->Frame();
            shown[at] = side->stage->IsSoftware() ? SoftwareWindowPixels(side->window.GetHandle())
                                                   : DeviceWindowPixels(side->window.GetHandle());
        }
        EXPECT_EQ(FirstDifference(frames[0], frames[1], fit.width), "") << "crossfade";
        const Scaled wantNext = PointScaled(next, 320, 240, fit.width, fit.height, true);
        EXPECT_EQ(FirstFarPixel(wantNext, shown[0], fit.width, 3), "") << "software crossfade";
        EXPECT_EQ(FirstFarPixel(wantNext, shown[1], fit.width, 3), "") << "device crossfade";
        device_.reset();
        soft.reset();
    }
}

TEST_F(StageDevice, PicturesLargerThanATextureShowAsOnTheSoftwareRendererScrolledAndScaled)
{
    // A device whose textures may be at most 1024 pixels wide and high, a wide scrolling
    // background and a tall picture with alpha, scaled by the script.
    const LoweredTextureLimit limit(1024);
    settings.SetInt("ini.Width", 320);
    settings.SetInt("ini.Height", 240);
    struct Fit {
        const char* name;
        int width, height;
    };
    for (const Fit& fit : {Fit{"1x", 320, 240}, Fit{"1.5x", 480, 360}, Fit{"2x, side bars", 701, 480}}) {
        SCOPED_TRACE(fit.name);
        device_ = std::make_unique<Side>(false, fit.width, fit.height);
        soft = std::make_unique<Side>(true, fit.width, fit.height);
        const gl::Device* gpu = dynamic_cast<CDxRenderer&>(*device_->stage->renderer->GetCurrentRenderer()).GetDevice();
        ASSERT_EQ(gpu->GetMaxTextureSize(), 1024);
        std::shared_ptr<ILayer> wide[2], tall[2];
        for (int at = 0; at < 2; ++at) {
            Side& side = at == 0 ? *soft : *device_;
            wide[at] = side.Put("0wide", 1500, 240, ISurface::PIXEL_BITS_24, Scenery);
            tall[at] = side.Put("1tall", 60, 1100, ISurface::PIXEL_BITS_32, Sprite);
            tall[at]->SetLeft(200);
            tall[at]->SetXScale(0x18000);
            side.stage->EndTransition();
        }
        for (int scroll : {0, -401, -1180}) {
            SCOPED_TRACE(scroll);
            std::vector<unsigned char> frames[2], shown[2];
            for (int at = 0; at < 2; ++at) {
                Side& side = at == 0 ? *soft : *device_;
                wide[at]->SetLeft(scroll);
                tall[at]->SetTop(scroll / 2);
                for (int frame = 0; frame < 3; ++frame)
                    frames[at] = side.Frame();
                shown[at] = side.stage->IsSoftware() ? SoftwareWindowPixels(side.window.GetHandle())
                                                      : DeviceWindowPixels(side.window.GetHandle());
            }
            EXPECT_EQ(FirstDifference(frames[0], frames[1], fit.width), "");
            EXPECT_EQ(FirstDifference(shown[0], shown[1], fit.width), "");
        }
        device_.reset();
        soft.reset();
    }
}

TEST_F(StageDevice, WhatNoPictureHidesIsBlackInEveryFrameDrawn)
{
    // Half-transparent red, a box that moves (forcing frames to be drawn), and under them a first
    // picture that leaves some of the screen to the frame before: none, or one that does not hide
    // all of it.
    struct Case {
        const char* name;
        std::function<void(ILayer&)> background;
    };
    const Case cases[] = {
        {"no background", nullptr},
        {"moved by a pixel", [](ILayer& bg) { bg.SetLeft(1); }},
        {"half transparent", [](ILayer& bg) { bg.SetAlpha(128); }},
        {"added", [](ILayer& bg) { bg.SetLayerMode(IDisplayObject::LAYERMODE_ADD); }},
        {"halved", [](ILayer& bg) { bg.SetXScale(0x8000); }},
        {"clipped", [](ILayer& bg) { bg.SetClip(CRect(0, 0, 100, 200, true)); }},
        {"hidden", [](ILayer& bg) { bg.SetVisible(false); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto build = [&c](Side& side, int boxLeft) {
            if (c.background)
                c.background(*side.Put("0bg", 200, 200, ISurface::PIXEL_BITS_24, Flat(0xFF204060)));
            std::shared_ptr<ILayer> glass = side.Put("glass", 40, 40, ISurface::PIXEL_BITS_32, Flat(0x800000FF));
            glass->SetTop(10);
            std::shared_ptr<ILayer> box = side.Put("box", 20, 20, ISurface::PIXEL_BITS_24, Flat(0xFFFF8000));
            box->SetLeft(boxLeft);
            box->SetTop(100);
            side.stage->EndTransition();
            return box;
        };
        device_ = std::make_unique<Side>(false, 200, 200);
        soft = std::make_unique<Side>(true, 200, 200);
        std::shared_ptr<ILayer> boxes[2] = {build(*soft, 100), build(*device_, 100)};
        for (int frame = 0; frame < 3; ++frame) {
            soft->Frame();
            device_->Frame();
        }
        for (int boxLeft : {120, 140}) {
            SCOPED_TRACE(boxLeft);
            std::vector<unsigned char> frames[2];
            for (int at = 0; at < 2; ++at) {
                boxes[at]->SetLeft(boxLeft);
                frames[at] = (at == 0 ? *soft : *device_).Frame();
            }
            // As a graphics system made for this scene draws it at once.
            Side fresh(true, 200, 200, "fresh");
            build(fresh, boxLeft);
            const std::vector<unsigned char> want = fresh.Frame();
            EXPECT_EQ(FirstDifference(want, frames[0], 200), "") << "software";
            EXPECT_EQ(FirstDifference(want, frames[1], 200), "") << "device";
        }
        device_.reset();
        soft.reset();
    }
}

} // namespace
} // namespace taliven::testing
