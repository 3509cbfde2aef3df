// The frame animation player: indexing, the frame due at each time, alpha frames, the files it
// refuses, and a movie layer that redraws its picture under the screen-fit scale.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "GRAPHICS/CMja.h"
#include "GRAPHICS/CSurface.h"
#include "ProbeSurface.h"
#include "StageFixture.h"
#include "base/CFile.h"
#include "platform/os/OsServices.h"
#include "tests/support/FormatFiles.h"

using namespace taliven;
using taliven::testing::ProbeSurface;

namespace {

// The fixture's frames: solid red, lime, blue and white; their alpha frames 255, 128, 64 and 0.
const unsigned kColours[] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
const int kAlphas[] = {255, 128, 64, 0};

class MjaTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (formatfiles::Folder().empty()) {
            GTEST_SKIP() << "python3 or ImageMagick convert is missing";
        }
    }
    static std::shared_ptr<CFile> Open(const std::string& name)
    {
        auto file = std::make_shared<CFile>();
        EXPECT_FALSE(file->Open(formatfiles::File(name))) << name;
        return file;
    }
    // Which of the four frames the surface shows (JPEG keeps solid colours within a few steps).
    static int FrameShown(ISurface& surface)
    {
        const unsigned char* p = surface.GetRow(surface.GetHeight() / 2) + surface.GetWidth() / 2 * 4;
        for (int i = 0; i < 4; ++i) {
            const unsigned c = kColours[i];
            if (std::abs(p[2] - int(c >> 16)) < 8 && std::abs(p[1] - int((c >> 8) & 255)) < 8 &&
                std::abs(p[0] - int(c & 255)) < 8) {
                return i;
            }
        }
        return -1;
    }
};

TEST_F(MjaTest, ShowsTheFrameDueAndStopsOnTheLast)
{
    ProbeSurface target;
    CMja mja;
    ASSERT_FALSE(mja.Open(&target, Open("anim.mja"), false));
    EXPECT_EQ(mja.GetFrameCount(), 4);
    EXPECT_FLOAT_EQ(mja.GetFrameDuration(), 100.0f);
    EXPECT_FALSE(mja.HasAlpha());
    EXPECT_EQ(mja.GetFrameWidth(), 16);
    EXPECT_EQ(mja.GetFrameHeight(), 8);
    EXPECT_EQ(target.GetPixelBits(), ISurface::PIXEL_BITS_24);
    EXPECT_EQ(FrameShown(target), 0);
    EXPECT_TRUE(mja.IsPlaying());

    // The first update starts the clock; then frame floor(elapsed / 100) is shown.
    struct Step {
        uint32_t now;
        bool decoded;
        int frame;
        bool playing;
    } steps[] = {
        {5000, false, 0, true}, {5099, false, 0, true}, {5250, true, 2, true},
        {5260, false, 2, true}, {5300, true, 3, false}, {9000, false, 3, false},
    };
    int decodes = target.inits;
    for (const Step& s : steps) {
        EXPECT_EQ(mja.Update(s.now), s.decoded) << s.now;
        EXPECT_EQ(FrameShown(target), s.frame) << s.now;
        EXPECT_EQ(mja.IsPlaying(), s.playing) << s.now;
        // A frame index that has not changed is not decoded again.
        decodes += s.decoded ? 1 : 0;
        EXPECT_EQ(target.inits, decodes) << s.now;
    }
}

TEST_F(MjaTest, LoopingStartsOverAfterTheLastFrame)
{
    CSurface target;
    CMja mja;
    ASSERT_FALSE(mja.Open(&target, Open("anim.mja"), true));
    mja.Update(100);
    mja.Update(420);
    EXPECT_EQ(FrameShown(target), 3);
    EXPECT_TRUE(mja.IsPlaying());
    mja.Update(430);
    EXPECT_EQ(FrameShown(target), 0);
    mja.Update(530);
    EXPECT_EQ(FrameShown(target), 1);
    // An edited target gets its frame back at the next update.
    mja.Invalidate();
    EXPECT_TRUE(mja.Update(531));
}

TEST_F(MjaTest, AlphaFramesGiveFourBytePixels)
{
    CSurface target;
    CMja mja;
    ASSERT_FALSE(mja.Open(&target, Open("alpha.mja"), false));
    EXPECT_TRUE(mja.HasAlpha());
    mja.Update(0);
    for (int i = 0; i < 4; ++i) {
        mja.Update(static_cast<uint32_t>(i * 100 + 50));
        ASSERT_EQ(target.GetPixelBits(), ISurface::PIXEL_BITS_32);
        EXPECT_EQ(FrameShown(target), i);
        EXPECT_NEAR(target.GetRow(3)[5 * 4 + 3], kAlphas[i], 2) << i;
    }
    // Any frame into another surface, leaving the target alone.
    CSurface other;
    EXPECT_FALSE(mja.DecodeFrame(1, other));
    EXPECT_EQ(FrameShown(other), 1);
    EXPECT_EQ(FrameShown(target), 3);
    EXPECT_TRUE(mja.DecodeFrame(4, other));
}

TEST_F(MjaTest, RefusesFilesWithoutAPlayableFrame)
{
    // claim.mja is 12 bytes whose one frame claims nearly 4 GiB: refused before any buffer is made.
    for (const char* name : {"claim.mja", "norate.mja", "noframes.mja", "notjpeg.mja", "psd3raw.psd"}) {
        ProbeSurface target;
        CMja mja;
        EXPECT_TRUE(mja.Open(&target, Open(name), false)) << name;
        EXPECT_FALSE(mja.IsPlaying()) << name;
        EXPECT_FALSE(mja.Update(100)) << name;
    }
    // A last frame cut short is left out; the frames before it play.
    CSurface target;
    CMja mja;
    ASSERT_FALSE(mja.Open(&target, Open("cut.mja"), false));
    EXPECT_EQ(mja.GetFrameCount(), 3);
}

class MjaStageTest : public taliven::testing::StageTest {
protected:
    void SetUp() override
    {
        if (formatfiles::Folder().empty()) {
            GTEST_SKIP() << "python3 or ImageMagick convert is missing";
        }
        os::SetManualClock(true, 1000);
    }
    void TearDown() override
    {
        os::SetManualClock(false);
        StageTest::TearDown();
    }
};

// Under a screen-fit scale every layer draws a cached, scaled copy of its picture: each new frame
// must make it draw the copy again.
TEST_F(MjaStageTest, MovieLayerShowsEachNewFrameUnderTheScreenFit)
{
    Make(640, 480, 320, 240);
    auto file = std::make_shared<CFile>();
    ASSERT_FALSE(file->Open(formatfiles::File("anim.mja")));
    std::shared_ptr<ISurface> surface = stage->surfaceFactory->Create();
    auto movie = std::make_shared<CMja>();
    ASSERT_FALSE(movie->Open(surface.get(), file, false));
    std::shared_ptr<ILayer> layer = stage->layerFactory->Create();
    layer->SetSurface(surface);
    layer->SetLeft(100);
    layer->SetTop(100);
    stage->rootLayer->SetLayer("movie", std::make_shared<CTalivenLayer>(stage->surfaceManager, layer, movie));
    stage->EndTransition();
    std::shared_ptr<CTalivenLayer> scene;
    ASSERT_FALSE(stage->rootLayer->GetLayer("movie", scene));

    auto shown = [&] {
        const unsigned p = Pixel(BackBuffer(), 2 * 108, 2 * 104) & 0xFFFFFF;
        for (int i = 0; i < 4; ++i) {
            const unsigned c = kColours[i];
            bool near = true;
            for (int shift = 0; shift < 24; shift += 8) {
                near = near && std::abs(int((p >> shift) & 255) - int((c >> shift) & 255)) < 8;
            }
            if (near) {
                return i;
            }
        }
        return -1;
    };
    Frame();
    EXPECT_EQ(shown(), 0);
    for (int frame = 1; frame < 4; ++frame) {
        os::AdvanceManualClock(100);
        Frame();
        EXPECT_EQ(shown(), frame);
    }
    EXPECT_FALSE(scene->IsMoviePlaying());
}

} // namespace
