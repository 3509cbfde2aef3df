/*
 * Plays anime tags on one layer, "an", under a clock set by hand, and reads a pixel of the
 * rendered stage to tell which frame is up at a given millisecond. The tests build an animation
 * with init, add and end, flip it onto the screen, then move the clock and draw. They also watch
 * the records kept for the layer and the reference counts of the pictures, since a frame that is
 * refused, replaced or deleted has to give its picture back. The clock belongs to the whole
 * process, so the fixture sets it before each test and releases it after.
 */
#include "tests/tags/GraphicsTagFixture.h"

#include "GRAPHICS/CAnimationLayer.h"
#include "platform/os/OsServices.h"

namespace taliven::testing {
namespace {

// The arguments are the script file, its line, the tag and the name that was asked for, in that
// order.
const char* const kFile = "%s(%d): [%s file=\"%s\"] 指定されたファイルは見つからないか、非対応形式です。";
const char* const kMask = "%s(%d): [%s mask=\"%s\"] 指定されたファイルは見つからないか、非対応形式です。";
const char* const kNoAnimation = "%s(%d): [%s id=\"%s\"] 指定されたアニメーションが見つかりません。";

// Times in the tests are offsets from this reading, which ShownAt adds back.
constexpr uint32_t kStart = 50000;

class AnimeTags : public GraphicsTagTest {
protected:
    void SetUp() override
    {
        // The clock is fixed before the base class sets up, so nothing started there reads the
        // real time.
        os::SetManualClock(true, kStart);
        GraphicsTagTest::SetUp();
        red = WritePicture("red.png", 8, 8, ISurface::PIXEL_BITS_24, 0xFF0000u);
        green = WritePicture("green.png", 8, 8, ISurface::PIXEL_BITS_24, 0x00FF00u);
        blue = WritePicture("blue.png", 8, 8, ISurface::PIXEL_BITS_24, 0x0000FFu);
        // A black background below, so that a frame of nothing shows black.
        Run("lyc", {{"id", "0"}, {"width", "320"}, {"height", "240"}, {"color", "000000"}});
    }
    void TearDown() override
    {
        // The base class is torn down while the clock still stands; only then does real time
        // return for later tests.
        GraphicsTagTest::TearDown();
        os::SetManualClock(false);
    }
    // The colour on screen at (x, y) when the clock stands at elapsed ms after the start.
    unsigned ShownAt(uint32_t elapsed, int x = 2, int y = 2)
    {
        os::SetManualClock(true, kStart + elapsed);
        T().stage->Update();
        T().Render();
        ISurface& back = *dynamic_cast<ISurface*>(T().stage->renderer->GetCurrentRenderer().get());
        back.Lock();
        // The mask keeps the low 24 bits, so the result compares with plain 0xRRGGBB values
        // whatever the top byte holds.
        const unsigned value = static_cast<unsigned>(back.GetPixel(CPoint(x, y))) & 0xFFFFFF;
        back.Unlock();
        return value;
    }
    void Anime(const std::string& mode, const std::string& file, const char* time = nullptr)
    {
        std::map<std::string, std::string> attributes{{"id", "an"}, {"mode", mode}};
        // An empty file or a null time leaves the attribute out altogether, which is not the same
        // as passing it empty.
        if (!file.empty()) {
            attributes["file"] = file;
        }
        if (time) {
            attributes["time"] = time;
        }
        Run("anime", attributes);
    }
    int Count(const std::string& picture)
    {
        // A picture that is not among the active surfaces counts as 0, so 0 means that nobody
        // holds it.
        for (const auto& [name, surface] : T().stage->surfaceManager->GetActive()) {
            if (name == picture) {
                return T().stage->surfaceManager->GetRefCount(surface.get());
            }
        }
        return 0;
    }

    std::string red, green, blue;
};

TEST_F(AnimeTags, EachFrameShowsFromItsTimeUntilTheNextAndTheEndStartsOver)
{
    Anime("init", red);
    Anime("add", green, "100");
    Anime("add", blue, "200");
    Anime("end", "", "300");
    Run("flip");
    EXPECT_EQ(TakeLog(), "");
    // Both sides of each boundary are tried. The end at 300 is the length of a round: 1050 is
    // three rounds and 150 ms, which falls in green's 100 to 199.
    const struct {
        uint32_t elapsed;
        unsigned colour;
    } steps[] = {{0, 0xFF0000}, {99, 0xFF0000}, {100, 0x00FF00}, {199, 0x00FF00},
                 {200, 0x0000FF}, {299, 0x0000FF}, {300, 0xFF0000}, {1050, 0x00FF00}};
    for (const auto& s : steps) {
        EXPECT_EQ(ShownAt(s.elapsed), s.colour) << s.elapsed;
    }
    EXPECT_EQ(RecordNames("an"), (std::vector<std::string>{"anime", "anime", "anime", "anime"}));
    // A new init replaces the animation and restarts its clock.
    os::SetManualClock(true, kStart + 2000);
    Anime("init", blue);
    Anime("add", red, "50");
    Anime("end", "", "100");
    Run("flip");
    EXPECT_EQ(ShownAt(2000), 0x0000FFu);
    // 60 ms after the second init: past red's 50 and short of the end at 100.
    EXPECT_EQ(ShownAt(2060), 0xFF0000u);
    // Three records, not seven: the second init dropped the four of the first animation.
    EXPECT_EQ(RecordNames("an"), (std::vector<std::string>{"anime", "anime", "anime"}));
}

TEST_F(AnimeTags, WithoutAnEndTheLastFrameIsNeverShown)
{
    Anime("init", red);
    Anime("add", green, "100");
    Anime("add", blue, "200");
    Run("flip");
    EXPECT_EQ(ShownAt(50), 0xFF0000u);
    EXPECT_EQ(ShownAt(150), 0x00FF00u);
    // Blue's time only ends green here; the black is the background layer from SetUp.
    EXPECT_EQ(ShownAt(250), 0u);
}

TEST_F(AnimeTags, FramesArePlacedOneByOne)
{
    Run("anime", {{"id", "an"}, {"mode", "init"}, {"file", red}});
    Run("anime", {{"id", "an"}, {"mode", "add"}, {"file", green}, {"time", "100"}, {"left", "20"}, {"top", "10"}});
    Anime("end", "", "200");
    Run("flip");
    EXPECT_EQ(ShownAt(0, 2, 2), 0xFF0000u);
    // Red's time is over and green now covers x 20 to 27 and y 10 to 17, so (2, 2) shows the
    // background while (22, 12) is green's own pixel (2, 2).
    EXPECT_EQ(ShownAt(100, 2, 2), 0u);
    EXPECT_EQ(ShownAt(100, 22, 12), 0x00FF00u);
}

TEST_F(AnimeTags, PicturesGoBackToTheCacheOnEveryPathThatDropsThem)
{
    const std::string mask = WritePicture("mask.png", 8, 8, ISurface::PIXEL_BITS_8, 0x80);
    // No animation at the id: the frame built for it is handed back.
    Run("lyc", {{"id", "an"}, {"file", red}});
    TakeLog();
    Anime("add", green, "100");
    EXPECT_EQ(TakeLog(), Message(kNoAnimation, "main.iet", 7, "anime", "an"));
    EXPECT_EQ(Count(green), 0);
    // The same refusal with a mask: both pictures have to be given back.
    Run("anime", {{"id", "an"}, {"mode", "add"}, {"file", green}, {"mask", mask}, {"time", "1"}});
    EXPECT_EQ(Count(green) + Count(mask), 0);
    TakeLog();
    Run("lydel", {{"id", "an"}});
    Run("flip");

    Anime("init", red);
    EXPECT_EQ(Count(red), 1);
    // Here the animation exists and only the mask fails, so the picture named beside it must not
    // stay held.
    Run("anime", {{"id", "an"}, {"mode", "add"}, {"file", green}, {"mask", "nomask.png"}, {"time", "1"}});
    EXPECT_EQ(TakeLog(), Message(kMask, "main.iet", 7, "anime", "nomask.png"));
    EXPECT_EQ(Count(green), 0);
    Anime("add", "nofile.png", "1");
    EXPECT_EQ(TakeLog(), Message(kFile, "main.iet", 7, "anime", "nofile.png"));

    // A frame replaced at its time gives its picture back, even to the same picture.
    Anime("add", green, "100");
    Anime("add", green, "100");
    EXPECT_EQ(Count(green), 1);
    Anime("add", blue, "100");
    EXPECT_EQ(Count(green), 0);
    // The end takes the place of the frame at the same time, and blue goes with that frame.
    Anime("end", "", "100");
    EXPECT_EQ(Count(blue), 0);
    // A mode the tag does not know drops its frame and is kept in the records.
    Anime("again", green);
    EXPECT_EQ(Count(green), 0);
    EXPECT_EQ(RecordNames("an").back(), "anime");
    EXPECT_EQ(TakeLog(), "");
    // Red was held by the init frame through all the steps above, so its count falls only with the
    // animation.
    Run("animedel", {{"id", "an"}});
    Run("flip");
    EXPECT_EQ(Count(red), 0);
}

} // namespace
} // namespace taliven::testing
