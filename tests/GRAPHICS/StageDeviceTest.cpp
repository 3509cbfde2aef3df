// Two graphics systems in one process, one on the device renderer (llvmpipe, forced) and one forced
// to software, given the same scene: frames, transitions, the screen fit with side bars, screenshots,
// a resize and the window with a dialog box over it must give the same bytes.
#include "tests/GRAPHICS/DeviceFixture.h"

#include <filesystem>
#include <fstream>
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

// One graphics system on its own offscreen window.
struct Side {
    Side(bool software, int windowWidth, int windowHeight)
    {
        CDynamicVariables& settings = *CDynamicVariables::GetInstance();
        settings.SetStringMap("ApplicationArguments", software ? CDynamicVariables::StringMap{{"fsr", ""}}
                                                               : CDynamicVariables::StringMap{});
        EXPECT_FALSE(window.Create(0, 0, windowWidth, windowHeight, 0, software ? "soft" : "device", "", WS_POPUP,
                                   SW_SHOW, nullptr));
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

} // namespace
} // namespace taliven::testing
