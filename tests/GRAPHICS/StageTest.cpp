#include "tests/GRAPHICS/StageFixture.h"

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>

#include "GRAPHICS/Win32/CDxLayer.h"
#include "GRAPHICS/Win32/CDxRenderer.h"
#include "GRAPHICS/Win32/CDxSurface.h"
#include "platform/gl/FakeGl.h"
#include "platform/os/OsServices.h"
#include "tests/support/TempFolder.h"

namespace taliven::testing {
namespace {

struct FitCase {
    int windowWidth, windowHeight, virtualWidth, virtualHeight;
    bool sideCut;
    float scale, offsetX, offsetY;
    bool bars;
    int barWidth, barHeight, trailingLeft, trailingTop;
};

class StageFit : public StageTest, public ::testing::WithParamInterface<FitCase> {};

TEST_P(StageFit, ScalesCentresAndBarsTheVirtualScreen)
{
    const FitCase& c = GetParam();
    Make(c.windowWidth, c.windowHeight, c.virtualWidth, c.virtualHeight, c.sideCut);
    EXPECT_FLOAT_EQ(stage->scale, c.scale);
    EXPECT_FLOAT_EQ(stage->offsetX, c.offsetX);
    EXPECT_FLOAT_EQ(stage->offsetY, c.offsetY);
    EXPECT_EQ(stage->leadingBar->GetVisible(), c.bars);
    EXPECT_EQ(stage->trailingBar->GetVisible(), c.bars);
    float x = 0, y = 0;
    stage->screenMatrix.TransformPoint(static_cast<float>(c.virtualWidth), static_cast<float>(c.virtualHeight), x, y);
    EXPECT_FLOAT_EQ(x, c.offsetX + c.virtualWidth * c.scale);
    EXPECT_FLOAT_EQ(y, c.offsetY + c.virtualHeight * c.scale);
    if (c.bars) {
        EXPECT_EQ(stage->barSurface->GetWidth(), c.barWidth);
        EXPECT_EQ(stage->barSurface->GetHeight(), c.barHeight);
        EXPECT_EQ(stage->trailingBar->GetLeft(), c.trailingLeft);
        EXPECT_EQ(stage->trailingBar->GetTop(), c.trailingTop);
        EXPECT_EQ(stage->leadingBar->GetLeft(), 0);
        EXPECT_EQ(stage->leadingBar->GetTop(), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, StageFit,
                         ::testing::Values(FitCase{1280, 720, 800, 600, false, 1.2f, 160, 0, true, 160, 720, 1120, 0},
                                           FitCase{1280, 720, 800, 600, true, 1.6f, 0, -120, false, 0, 0, 0, 0},
                                           FitCase{800, 800, 800, 600, false, 1.0f, 0, 100, true, 800, 100, 0, 700},
                                           FitCase{800, 600, 800, 600, false, 1.0f, 0, 0, false, 0, 0, 0, 0},
                                           FitCase{1600, 1200, 800, 600, false, 2.0f, 0, 0, false, 0, 0, 0, 0},
                                           FitCase{160, 60, 80, 60, false, 1.0f, 40, 0, true, 40, 60, 120, 0}));

TEST_F(StageTest, MissingSizeTakesTheWindowsAndFramesDrawTheShownPageBetweenBlackBars)
{
    Make(160, 60, 80, 60);
    EXPECT_EQ(stage->GetWidth(), 80);
    PutLayer("bg", 80, 60, 0xFF0000);
    Frame();
    // Staged: nothing shows before the flip.
    EXPECT_EQ(Pixel(BackBuffer(), 60, 30) & 0xFFFFFF, 0u);
    stage->EndTransition();
    Frame();
    EXPECT_EQ(Pixel(BackBuffer(), 39, 30) & 0xFFFFFF, 0u);
    EXPECT_EQ(Pixel(BackBuffer(), 40, 0) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(Pixel(BackBuffer(), 119, 59) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(Pixel(BackBuffer(), 120, 30) & 0xFFFFFF, 0u);
}

TEST_F(StageTest, WithoutSizesTheVirtualScreenIsTheRenderers)
{
    Make(96, 64, 0, 0);
    EXPECT_EQ(stage->GetWidth(), 96);
    EXPECT_EQ(stage->GetHeight(), 64);
    EXPECT_FALSE(stage->leadingBar->GetVisible());
}

struct ChoiceCase {
    const char* name;
    bool forced;
    gl::Result device;
    bool software;
};

class StageChoice : public StageTest, public ::testing::WithParamInterface<ChoiceCase> {};

TEST_P(StageChoice, TheDeviceRendererComesFirstAndSoftwareOtherwise)
{
    const ChoiceCase& c = GetParam();
    gl::FakeDevices devices;
    devices.failure = c.device;
    if (c.forced) {
        settings.SetStringMap("ApplicationArguments", {{"fsr", ""}});
    }
    Make(96, 64, 96, 64);
    EXPECT_EQ(stage->IsSoftware(), c.software);
    EXPECT_EQ(devices.made, c.device == gl::Result::kOk && !c.forced ? 1 : 0);
    const bool device = dynamic_cast<CDxRenderer*>(stage->renderer->GetCurrentRenderer().get()) != nullptr;
    EXPECT_EQ(device, !c.software);
    EXPECT_EQ(dynamic_cast<CDxLayer*>(stage->layerFactory->Create().get()) != nullptr, !c.software);
    EXPECT_EQ(dynamic_cast<CDxSurface*>(stage->surfaceFactory->Create().get()) != nullptr, !c.software);
}

TEST_F(StageTest, AResizedDeviceWindowShowsTheSidePictureOverTheWholeOfEachNewBar)
{
    gl::FakeDevices devices;
    Make(160, 60, 80, 60);
    auto side = std::make_shared<CSurface>();
    side->Init(4, 4, ISurface::PIXEL_BITS_24, 0);
    side->Lock();
    side->Fill(0x00A0B0C0);
    side->Unlock();
    stage->sidePicture = side;
    PutLayer("bg", 80, 60, 0x102030);
    stage->EndTransition();
    Frame();
    // From bars 40 wide to bars 70 wide.
    WindowSystem().Place(window.GetHandle(), ZOrder::Keep, 0, 0, 220, 60, false);
    stage->OnResize();
    ASSERT_EQ(stage->barSurface->GetWidth(), 70);
    Frame();
    Frame();
    stage->CaptureFrame();
    ISurface& shot = *stage->captureSurface;
    for (int x : {0, 39, 40, 69, 150, 219})
        EXPECT_EQ(Pixel(shot, x, 30) & 0xFFFFFF, 0xA0B0C0u) << x;
    EXPECT_EQ(Pixel(shot, 70, 30) & 0xFFFFFF, 0x102030u);
}

// A lost device is asked again at every frame start, changed or not, and once it is reset the
// frame is drawn whole; after that unchanged frames rest again.
TEST_F(StageTest, ALostDeviceKeepsFramesComingUntilItIsBack)
{
    gl::FakeDevices devices;
    Make(64, 48, 64, 48);
    gl::FakeDevice& fake = *devices.last;
    auto& device = dynamic_cast<CDxRenderer&>(*stage->renderer->GetCurrentRenderer());
    PutLayer("bg", 64, 48, 0x808080);
    stage->EndTransition();
    for (int i = 0; i < 3; ++i) {
        Frame();
    }
    const int presents = fake.presents;
    Frame();
    ASSERT_EQ(fake.presents, presents) << "an unchanged frame";

    fake.Lose(2);
    stage->Invalidate();
    Frame();  // the present finds the device lost
    ASSERT_TRUE(device.IsDeviceLost());
    Frame();  // two answers of "lost"
    Frame();
    EXPECT_EQ(fake.resets, 0);
    Frame();  // "not reset": reset, then drawn whole
    EXPECT_EQ(fake.resets, 1);
    EXPECT_FALSE(device.IsDeviceLost());
    EXPECT_EQ(fake.presents, presents + 1);
    Frame();
    EXPECT_EQ(fake.presents, presents + 1) << "unchanged again";
}

// The window buffer of a resized device window may take its new size only at the swap after the
// resize, so the frame after that one is drawn too, then unchanged frames rest again.
TEST_F(StageTest, AResizedDeviceWindowIsDrawnTwice)
{
    gl::FakeDevices devices;
    Make(64, 48, 64, 48);
    gl::FakeDevice& fake = *devices.last;
    PutLayer("bg", 64, 48, 0x808080);
    stage->EndTransition();
    for (int i = 0; i < 3; ++i) {
        Frame();
    }
    const int presents = fake.presents;
    WindowSystem().Place(window.GetHandle(), ZOrder::Keep, 0, 0, 128, 96, false);
    stage->OnResize();
    for (int i = 0; i < 3; ++i) {
        Frame();
    }
    EXPECT_EQ(fake.presents, presents + 2);
    EXPECT_EQ(fake.presentedWidth, 128);
}

INSTANTIATE_TEST_SUITE_P(Cases, StageChoice,
                         ::testing::Values(ChoiceCase{"device", false, gl::Result::kOk, false},
                                           ChoiceCase{"rasterizer", false, gl::Result::kSoftwareRasterizer, true},
                                           ChoiceCase{"noContext", false, gl::Result::kNoContext, true},
                                           ChoiceCase{"forced", true, gl::Result::kOk, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(StageTest, DeleteLayersReportsEveryDottedNameBelowAndRemovesTheSubtree)
{
    Make(64, 48, 64, 48);
    PutLayer("a.b.c", 4, 4, 0xFF);
    PutLayer("a.d", 4, 4, 0xFF);
    PutLayer("x", 4, 4, 0xFF);
    std::vector<std::string> names;
    stage->DeleteLayers("a", &names);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"a", "a.b", "a.b.c", "a.d"}));
    EXPECT_FALSE(stage->HasLayer("a"));
    EXPECT_TRUE(stage->HasLayer("x"));
    names.clear();
    stage->DeleteLayers("missing", &names);
    EXPECT_TRUE(names.empty());
    PutLayer("y.z", 4, 4, 0xFF);
    stage->DeleteLayers("", &names);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"x", "y", "y.z"}));
    EXPECT_TRUE(stage->rootLayer->GetNextChildren().empty());
}

TEST_F(StageTest, NoDisplayObjectIsUpdatedWhileATransitionRuns)
{
    Make(64, 48, 64, 48);
    std::shared_ptr<ILayer> layer = PutLayer("bg", 64, 48, 0xFF0000);
    stage->EndTransition();
    Frame();
    layer->SetLeft(10);
    stage->transitionMode = CStage::TRANSITION_CROSSFADE;
    const int staged = layer->GetDirtyFlags();
    stage->Update();
    EXPECT_EQ(layer->GetDirtyFlags(), staged);
    stage->transitionMode = CStage::TRANSITION_NONE;
    stage->Update();
    EXPECT_NE(layer->GetDirtyFlags(), staged);
}

TEST_F(StageTest, EndTransitionFlipsEvenWithoutATransitionAndDropsTheRuleMask)
{
    Make(64, 48, 64, 48);
    PutLayer("bg", 8, 8, 0xFF);
    EXPECT_TRUE(stage->rootLayer->GetShownChildren().empty());
    stage->screenDirty = false;
    stage->EndTransition();
    EXPECT_EQ(stage->rootLayer->GetShownChildren().count("bg"), 1u);
    EXPECT_TRUE(stage->screenDirty);

    stage->transitionMode = CStage::TRANSITION_RULE;
    Frame();
    EXPECT_EQ(stage->screenLayer->GetMaskSurface(), stage->transitionMask);
    stage->EndTransition();
    EXPECT_EQ(stage->transitionMode, 0);
    EXPECT_EQ(stage->screenLayer->GetMaskSurface(), nullptr);
}

// After a frame in which nothing changed the back buffer keeps a mark put into it: the frame was
// neither drawn nor presented. Anything that changes the picture brings the drawing back.
TEST_F(StageTest, OnlyFramesWithAVisibleChangeAreDrawn)
{
    const unsigned kMark = 0x00123456u;
    struct Case {
        const char* name;
        std::function<void(CStage&, ILayer&)> change;
        bool drawn;
    };
    const Case cases[] = {
        {"nothing", [](CStage&, ILayer&) {}, false},
        {"alpha of a shown layer", [](CStage&, ILayer& layer) { layer.SetAlpha(200); }, true},
        {"the same alpha again", [](CStage&, ILayer& layer) { layer.SetAlpha(200); }, false},
        {"pixels written in place", [](CStage&, ILayer& layer) { dynamic_cast<CDisplayObject&>(layer).MarkContentDirty(); },
         true},
        {"a staged layer", [this](CStage&, ILayer&) { PutLayer("later", 4, 4, 0xFF, 32); }, false},
        {"the flip", [](CStage& s, ILayer&) { s.EndTransition(); }, true},
        {"a flip of nothing", [](CStage& s, ILayer&) { s.EndTransition(); }, true},
        {"a message layer", [](CStage& s, ILayer&) { s.SelectMessageLayer("msg", 0); }, true},
        {"a resize", [](CStage& s, ILayer&) { s.OnResize(); }, true},
        {"a lost window", [](CStage& s, ILayer&) { s.Invalidate(); }, true},
        {"the first frame after a movie", [](CStage& s, ILayer&) { s.clearFrames = 1; }, true},
        {"a running transition", [](CStage& s, ILayer&) { s.transitionMode = CStage::TRANSITION_CROSSFADE; }, true},
        {"the transition still runs", [](CStage&, ILayer&) {}, true},
        {"its end", [](CStage& s, ILayer&) { s.EndTransition(); }, true},
    };
    Make(64, 48, 64, 48);
    std::shared_ptr<ILayer> layer = PutLayer("bg", 64, 48, 0x808080);
    stage->EndTransition();
    for (int i = 0; i < 3; ++i) {
        Frame();
    }
    for (const Case& c : cases) {
        BackBuffer().GetRow(0)[0] = 0x56;
        BackBuffer().GetRow(0)[1] = 0x34;
        BackBuffer().GetRow(0)[2] = 0x12;
        const int drawn = stage->renderCount;
        c.change(*stage, *layer);
        Frame();
        EXPECT_EQ(stage->renderCount - drawn, c.drawn ? 1 : 0) << c.name;
        EXPECT_EQ((Pixel(BackBuffer(), 0, 0) & 0xFFFFFFu) == kMark, !c.drawn) << c.name;
    }

    // A late frame (updated, not rendered) leaves its change to the next drawn one.
    const int drawn = stage->renderCount;
    layer->SetLeft(1);
    stage->Update();
    Frame();
    EXPECT_EQ(stage->renderCount - drawn, 1);
}

TEST_F(StageTest, EveryFrameIsDrawnWhenTheTestSwitchAsksForIt)
{
    setenv("TALIVEN_DRAW_EVERY_FRAME", "1", 1);
    Make(64, 48, 64, 48);
    unsetenv("TALIVEN_DRAW_EVERY_FRAME");
    for (int i = 0; i < 4; ++i) {
        Frame();
    }
    EXPECT_EQ(stage->renderCount, 4);
    EXPECT_EQ(stage->unchangedCount, 0);
}

class StageScreenshot : public StageTest {
protected:
    void SetUp() override
    {
        Make(160, 60, 80, 60);
        settings.SetString("SaveDataPath", os::EnginePathOf(folder.string()));
    }
    TempFolder shots{"shot"};
    const std::filesystem::path& folder = shots.path;
};

TEST_F(StageScreenshot, CropsWithTheFitOfTheCapturedFrameAndScales)
{
    EXPECT_TRUE(stage->SaveScreenshot("early", 80, 60));
    EXPECT_FALSE(std::filesystem::exists(folder / "early.png"));

    PutLayer("left", 40, 60, 0xFF0000);
    PutLayer("right", 40, 60, 0x0000FF, 40);
    stage->EndTransition();
    Frame();
    stage->CaptureFrame();
    EXPECT_EQ(stage->captureSurface->GetWidth(), 160);
    // A later fit must not move the crop of the frame already captured.
    stage->offsetX = 0;
    ASSERT_FALSE(stage->SaveScreenshot("shot", 40, 30));
    ASSERT_TRUE(std::filesystem::exists(folder / "shot.png"));
    CSurface shot;
    ASSERT_FALSE(stage->loaders->LoadFile(&shot, os::EnginePathOf((folder / "shot.png").string())));
    EXPECT_EQ(shot.GetWidth(), 40);
    EXPECT_EQ(shot.GetHeight(), 30);
    EXPECT_EQ(Pixel(shot, 2, 15) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(Pixel(shot, 37, 15) & 0xFFFFFF, 0x0000FFu);

    ASSERT_FALSE(stage->SaveScreenshot("keep.bmp", 8, 6));
    EXPECT_TRUE(std::filesystem::exists(folder / "keep.bmp"));
    ASSERT_FALSE(stage->SaveScreenshot("sub/deeper\\s", 8, 6));
    EXPECT_TRUE(std::filesystem::exists(folder / "sub" / "deeper" / "s.png"));
}

TEST_F(StageScreenshot, NamesOutsideTheSaveFolderAreRefused)
{
    Frame();
    stage->CaptureFrame();
    for (const char* name : {"../out", "a\\..\\..\\out", "/tmp/out", "\\out", "c:out", ".."}) {
        EXPECT_TRUE(stage->SaveScreenshot(name, 8, 6)) << name;
    }
    EXPECT_FALSE(std::filesystem::exists(folder.parent_path() / "out.png"));
    EXPECT_FALSE(stage->SaveScreenshot("..x", 8, 6));
}

} // namespace
} // namespace taliven::testing
