/*
 * Plays short red movies through a stage's video and checks where they land in the back buffer and
 * when the scene is drawn again. Time comes from a counter in the fixture, which also steps a fake
 * audio device, so playback advances only when a test says so. A test makes the stage, creates a
 * movie, calls Play, runs frames and then compares the layout with the pixels found. Play returns
 * true on failure, hence the many ASSERT_FALSE.
 */
#include "tests/GRAPHICS/StageFixture.h"

#include "GRAPHICS/Win32/CDsVideo.h"
#include "platform/audio/Audio.h"
#include "platform/gl/FakeGl.h"
#include "platform/os/OsServices.h"
#include "tests/support/Movies.h"

namespace taliven::testing {
namespace {

class DsVideoTest : public StageTest {
protected:
    // A stage whose movies decode inside the poll, on the test's clock and a silent device.
    void MakeStage(int windowWidth, int windowHeight)
    {
        Make(windowWidth, windowHeight, windowWidth, windowHeight);
        video::Options options;
        options.device = device;
        // Reads the fixture's counter at each call, so raising it moves the movie's time without
        // any waiting.
        options.clock = [this] { return now; };
        options.synchronous = true;
        stage->video->SetOptions(options);
    }
    // Moves the clock and the audio device by the same span before the frame runs, so that its
    // poll sees both in step. 20 ms adds 20000 to the microsecond counter and steps the 44100 Hz
    // device by 882.
    void Advance(int ms)
    {
        now += int64_t(ms) * 1000;
        device->Step(static_cast<uint32_t>(device->GetRate() * ms / 1000));
        Frame();
    }
    std::string Movie(const char* name, const char* size, const char* extra = "")
    {
        return movies.Coloured(name, size, 0.5, false, "0xFF0000", extra);
    }
    // The bounding box of the red pixels of the back buffer, right and bottom excluded; every
    // other pixel must be black.
    video::Placement RedBox()
    {
        ISurface& buffer = BackBuffer();
        // The bounds start inside out, so the first red pixel sets all four. With no red at all
        // the width and height come out negative and match no expected box.
        int left = buffer.GetWidth(), top = buffer.GetHeight(), right = 0, bottom = 0;
        for (int y = 0; y < buffer.GetHeight(); ++y) {
            for (int x = 0; x < buffer.GetWidth(); ++x) {
                const unsigned pixel = Pixel(buffer, x, y) & 0xFFFFFFu;
                // Encoding and decoding may shift the colour a little, so near red is accepted:
                // the red byte above 0xE0 and the two lower bytes, taken as one number, below
                // 0x2020.
                if (pixel >> 16 > 0xE0u && (pixel & 0xFFFFu) < 0x2020u) {
                    left = std::min(left, x);
                    top = std::min(top, y);
                    right = std::max(right, x + 1);
                    bottom = std::max(bottom, y + 1);
                } else if (pixel != 0) {
                    // Stops at the first stray pixel; going on could report a failure for each
                    // pixel of a wrong picture.
                    ADD_FAILURE() << "pixel " << x << "," << y << " is " << std::hex << pixel;
                    return {};
                }
            }
        }
        return {left, top, right - left, bottom - top};
    }

    MovieFolder movies;
    // Shared with the video's options, so that Advance steps the very device the movie plays to.
    std::shared_ptr<audio::FakeDevice> device = std::make_shared<audio::FakeDevice>(44100);
    int64_t now = 0;
};

void ExpectPlacement(const video::Placement& got, const video::Placement& expected, const std::string& what)
{
    EXPECT_EQ(got.left, expected.left) << what;
    EXPECT_EQ(got.top, expected.top) << what;
    EXPECT_EQ(got.width, expected.width) << what;
    EXPECT_EQ(got.height, expected.height) << what;
}

struct ShapeCase {
    const char* name;
    const char* size;
    // Further arguments for the movie's encoding. With setsar=4/3 a 120x90 picture has the shape
    // of 160x90 and must be laid out as 16:9.
    const char* extra;
    int windowWidth, windowHeight;
    // The layout before clipping: top is negative and height exceeds the window where the picture
    // overflows.
    video::Placement placement;
};

class DsVideoShape : public DsVideoTest, public ::testing::WithParamInterface<ShapeCase> {};

// Square and wider pictures take the full width: 160x90 in 1024x768 gets 1024 * 90 / 160 = 576
// rows, from (768 - 576) / 2 = 96. Narrower ones take the full height: 90x120 gets 576 columns,
// from 224.
TEST_P(DsVideoShape, FillsTheWidthOrTheHeightByItsShape)
{
    const ShapeCase& c = GetParam();
    MakeStage(c.windowWidth, c.windowHeight);
    const std::string path = Movie(c.name, c.size, c.extra);
    ASSERT_FALSE(path.empty());
    ASSERT_FALSE(stage->video->Play(os::EnginePathOf(path)));
    // Checked before any frame has run, so Play itself must have done the layout.
    ExpectPlacement(stage->video->placement, c.placement, "laid out");
    Frame();
    // Cuts the layout to the rows that exist: top -128 with height 1024 becomes 0 with 768. This
    // works because an overflowing picture is centred and covers the whole window height.
    const video::Placement visible{c.placement.left, std::max(c.placement.top, 0), c.placement.width,
                                   std::min(c.placement.height, c.windowHeight)};
    ExpectPlacement(RedBox(), visible, "drawn");
}

// Computed in double: 16:9 in 1024 x 768 is 576 rows high, 4:3 fills the window exactly.
INSTANTIATE_TEST_SUITE_P(Shapes, DsVideoShape, ::testing::Values(
    ShapeCase{"wide.mp4", "160x90", "", 1024, 768, {0, 96, 1024, 576}},
    ShapeCase{"four.mp4", "120x90", "", 1024, 768, {0, 0, 1024, 768}},
    ShapeCase{"square.mp4", "90x90", "", 1024, 768, {0, -128, 1024, 1024}},  // fills the width, as a wide one
    ShapeCase{"tall.mp4", "90x120", "", 1024, 768, {224, 0, 576, 768}},
    ShapeCase{"anamorphic.mp4", "120x90", "-vf setsar=4/3", 1024, 768, {0, 96, 1024, 576}},
    ShapeCase{"portrait.mp4", "90x160", "", 1024, 768, {296, 0, 432, 768}},
    ShapeCase{"overflowing.mp4", "160x90", "", 640, 200, {0, -80, 640, 360}}));

TEST_F(DsVideoTest, TheSceneWaitsWhileAMovieCoversTheWindowAndComesBackAfterIt)
{
    MakeStage(64, 48);
    PutLayer("bg", 64, 48, 0xFF00FF00u);
    stage->EndTransition();
    Frame();
    EXPECT_EQ(stage->renderCount, 1);
    const std::string path = Movie("red.mp4", "64x48");
    ASSERT_FALSE(path.empty());
    ASSERT_FALSE(stage->video->Play(os::EnginePathOf(path)));
    Frame();
    EXPECT_EQ(stage->renderCount, 1);  // no scene frame
    EXPECT_GT(Pixel(BackBuffer(), 10, 10) & 0xFF0000u, 0xE00000u);
    int frames = 0;
    // The limit of 40 ends the test with a failure, not a hang, if the movie does not finish.
    while (stage->video->IsOpen() && frames < 40) {
        Advance(20);
        ++frames;
    }
    // The half-second movie is ended by the update's poll, and the same frame draws the scene.
    EXPECT_GE(frames, 25);
    // 500 ms in steps of 20 ms is 25 frames; two more are allowed for the end of the stream.
    EXPECT_LE(frames, 27);
    EXPECT_EQ(stage->renderCount, 2);
    EXPECT_EQ(Pixel(BackBuffer(), 10, 10) & 0xFFFFFFu, 0x00FF00u);

    // Where the scene does not cover the window, the frame after a movie is black, not the
    // movie's last picture.
    PutLayer("bg", 32, 24, 0xFF00FF00u);
    stage->EndTransition();
    ASSERT_FALSE(stage->video->Play(os::EnginePathOf(path)));
    for (frames = 0; stage->video->IsOpen() && frames < 40; ++frames) {
        Advance(20);
    }
    EXPECT_FALSE(stage->video->IsOpen());
    EXPECT_EQ(Pixel(BackBuffer(), 10, 10) & 0xFFFFFFu, 0x00FF00u);
    // (50, 40) lies outside the 32x24 layer, whereas (10, 10) above lies inside it.
    EXPECT_EQ(Pixel(BackBuffer(), 50, 40) & 0xFFFFFFu, 0u);
}

TEST_F(DsVideoTest, OnTheDeviceRendererTheMovieFrameGoesUpWholeAndIsPresented)
{
    // Set up before MakeStage so that the stage comes up on the device renderer, which the
    // assertion below confirms.
    gl::FakeDevices devices;
    MakeStage(64, 48);
    ASSERT_FALSE(stage->IsSoftware());
    const std::string path = Movie("red.mp4", "64x48");
    ASSERT_FALSE(path.empty());
    ASSERT_FALSE(stage->video->Play(os::EnginePathOf(path)));
    Frame();
    ExpectPlacement(RedBox(), {0, 0, 64, 48}, "drawn");
    const std::vector<unsigned char>& shown = devices.last->presented;
    ASSERT_EQ(shown.size(), 64u * 48 * 4);
    // The first and the last row show that the full height arrived. Pixels are four bytes with red
    // at offset 2, so row 47 is read at (47 * 64 + 10) * 4 + 2 = 12074.
    for (size_t row : {0u, 47u})
        EXPECT_GT(shown[(row * 64 + 10) * 4 + 2], 0xE0) << row;
}

TEST_F(DsVideoTest, PlayReplacesTheMovieAndFailuresLeaveNothingOpen)
{
    MakeStage(64, 48);
    const std::string red = Movie("red.mp4", "64x48");
    const std::string tall = Movie("tall.mp4", "24x48");
    ASSERT_FALSE(red.empty());
    ASSERT_FALSE(tall.empty());
    ASSERT_FALSE(stage->video->Play(os::EnginePathOf(red)));
    // Played without a Close in between: the second Play has to replace the first movie and its
    // layout.
    ASSERT_FALSE(stage->video->Play(os::EnginePathOf(tall)));
    ExpectPlacement(stage->video->placement, {20, 0, 24, 48}, "second movie");

    // The tall movie is still open here, so a failed Play must also close what was playing.
    EXPECT_TRUE(stage->video->Play(os::EnginePathOf(movies.Path("missing.mp4"))));
    EXPECT_FALSE(stage->video->IsOpen());
    EXPECT_TRUE(stage->video->Play(os::EnginePathOf(movies.Write("text.mp4", "no movie here\n"))));
    EXPECT_FALSE(stage->video->IsOpen());
    stage->video->Close();  // closing a closed video does nothing
    EXPECT_FALSE(stage->video->IsOpen());
    Frame();
    // With nothing open, the frame goes to the scene again.
    EXPECT_EQ(stage->renderCount, 1);
}

TEST_F(DsVideoTest, AResizedBackBufferLaysTheMovieOutAgain)
{
    MakeStage(160, 90);
    const std::string path = Movie("wide.mp4", "160x90");
    ASSERT_FALSE(path.empty());
    ASSERT_FALSE(stage->video->Play(os::EnginePathOf(path)));
    Frame();
    ExpectPlacement(RedBox(), {0, 0, 160, 90}, "before");
    WindowSystem().Place(window.GetHandle(), ZOrder::Keep, 0, 0, 120, 90, false);
    ASSERT_FALSE(stage->renderer->Init(window.GetHandle()));
    stage->OnResize();
    // 120 * 90 / 160 is 67.5, kept as 67 rows, and the 23 rows left over put the top at 11. No
    // frame has run yet, so OnResize alone must have renewed the layout.
    ExpectPlacement(stage->video->placement, {0, 11, 120, 67}, "after");
    Frame();
    ExpectPlacement(RedBox(), {0, 11, 120, 67}, "drawn after");
}

} // namespace
} // namespace taliven::testing
