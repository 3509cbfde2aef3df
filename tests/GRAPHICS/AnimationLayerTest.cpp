/*
 * Checks which frame a CAnimationLayer shows as time passes, when it reports a change, and how its
 * frames are replaced, looped and cloned. Time comes from a manual clock, so no test waits. Fake
 * frames write to a log owned by the fixture, and At moves the clock, clears that log, draws once
 * and returns the last entry. Frames are keyed by start time, and a null frame marks where the
 * cycle starts again.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "GRAPHICS/CAnimationLayer.h"
#include "platform/os/OsServices.h"

using namespace taliven;

namespace {

const CMatrix2D identity;

class Frame : public CDisplayObject {
public:
    Frame(std::vector<std::string>* log, std::string name) : log(log), name(std::move(name)) {}

protected:
    void OnUpdate(const CMatrix2D&, float, int) override { log->push_back("update " + name); }
    void OnDraw(const CMatrix2D&, float, int) override { log->push_back(name); }

private:
    // Borrowed from the fixture, where log is declared before animation and so is destroyed after
    // the frames the animation holds.
    std::vector<std::string>* log;
    std::string name;
};

class AnimationLayerTest : public ::testing::Test {
protected:
    // The clock starts just below the 32-bit wrap, so every cycle crosses it.
    void SetUp() override { os::SetManualClock(true, 0xFFFFFF00u); }
    // Ends manual time, so that the setting does not carry over to other tests in the same
    // process.
    void TearDown() override { os::SetManualClock(false); }
    std::shared_ptr<IDisplayObject> F(const std::string& name) { return std::make_shared<Frame>(&log, name); }
    // What one draw pass shows at the given time after the start.
    std::string At(unsigned elapsed)
    {
        // Unsigned addition wraps as the clock does: 256 elapsed gives a reading of 0.
        os::SetManualClock(true, 0xFFFFFF00u + elapsed);
        log.clear();
        animation.Draw(identity, 255.0f);
        return log.empty() ? "" : log.back();
    }

    std::vector<std::string> log;
    CAnimationLayer animation;
};

TEST_F(AnimationLayerTest, FramesFollowTheClockAndTheEndMarkerLoops)
{
    animation.SetFirstFrame(F("F1"));
    animation.AddFrame(F("F2"), 100);
    animation.AddFrame(F("F3"), 200);
    animation.AddFrame(nullptr, 300);
    struct Case {
        unsigned elapsed;
        const char* shown;
    };
    // The null frame at 300 sets the cycle length, so 450 counts as 150 and shows F2, while 30250
    // is 100 whole cycles plus 250 and shows F3.
    for (const Case& c : {Case{0, "F1"}, Case{99, "F1"}, Case{100, "F2"}, Case{299, "F3"}, Case{300, "F1"},
                          Case{450, "F2"}, Case{30000 + 250, "F3"}, Case{30000 + 310, "F1"}}) {
        EXPECT_EQ(At(c.elapsed), c.shown) << c.elapsed;
    }
}

TEST_F(AnimationLayerTest, ChangedWhenAnotherFrameIsDueOrTheShownOneChanges)
{
    auto second = F("F2");
    animation.SetFirstFrame(F("F1"));
    animation.AddFrame(second, 100);
    animation.AddFrame(nullptr, 200);
    EXPECT_EQ(At(10), "F1");
    // Discards whatever the setup left pending, so that the next call reports only what the clock
    // brings.
    animation.TakeChanged();
    os::SetManualClock(true, 0xFFFFFF00u + 90);
    EXPECT_FALSE(animation.TakeChanged()) << "the same frame";
    os::SetManualClock(true, 0xFFFFFF00u + 120);
    EXPECT_TRUE(animation.TakeChanged()) << "the next frame is due";
    EXPECT_EQ(At(130), "F2");
    EXPECT_FALSE(animation.TakeChanged());
    second->SetAlpha(10);
    EXPECT_TRUE(animation.TakeChanged()) << "the shown frame changed";
    os::SetManualClock(true, 0xFFFFFF00u + 210);
    // 210 is 10 into the second cycle of 200, so F1 is due while F2 was drawn last.
    EXPECT_TRUE(animation.TakeChanged()) << "the cycle starts again";
}

TEST_F(AnimationLayerTest, WithoutEndMarkerNothingShowsFromTheLastFrameOn)
{
    animation.SetFirstFrame(F("F1"));
    animation.AddFrame(F("F2"), 100);
    animation.AddFrame(F("F3"), 200);
    EXPECT_EQ(At(150), "F2");
    // F3 is not drawn at its own time, and 5000 does not wrap round to F1.
    EXPECT_EQ(At(200), "");
    EXPECT_EQ(At(5000), "");
}

TEST_F(AnimationLayerTest, ReplacingAndRestarting)
{
    animation.SetFirstFrame(F("F1"));
    animation.AddFrame(F("F2"), 100);
    // Same start time as F2, so G2 takes its place.
    animation.AddFrame(F("G2"), 100);
    animation.AddFrame(nullptr, 200);
    EXPECT_EQ(At(150), "G2");
    os::SetManualClock(true, 0xFFFFFF00u + 150);
    animation.SetFirstFrame(F("H"));
    EXPECT_EQ(animation.GetFrames().size(), 1u);
    EXPECT_EQ(At(150), "");  // a lone frame without end marker ends at once
    animation.AddFrame(F("I"), 100);
    animation.AddFrame(nullptr, 300);
    EXPECT_EQ(At(150 + 99), "H");  // the clock restarted with the first frame
    EXPECT_EQ(At(150 + 3000 + 100), "I");
}

TEST_F(AnimationLayerTest, EndMarkerAtZeroShowsTheFirstFrame)
{
    animation.SetFirstFrame(F("F1"));
    animation.AddFrame(F("F2"), 100);
    animation.AddFrame(nullptr, 0);
    // The marker displaces F1 at time 0, and F2 shows at once without waiting for its 100.
    EXPECT_EQ(At(0), "F2");
    EXPECT_EQ(At(700), "F2");
}

TEST_F(AnimationLayerTest, NoFrameAtZeroShowsNothingBeforeTheFirstTime)
{
    animation.AddFrame(F("F2"), 100);
    animation.AddFrame(nullptr, 200);
    EXPECT_EQ(At(50), "");
    EXPECT_EQ(At(150), "F2");
    EXPECT_EQ(animation.GetFrames().count(0), 0u);  // looking for the frame adds no entry
}

TEST_F(AnimationLayerTest, FramesAreDrawnAtTheAnimationsPlaceWithoutUpdates)
{
    animation.SetFirstFrame(F("F1"));
    animation.AddFrame(nullptr, 100);
    animation.SetLeft(10);
    animation.Update(identity, 255.0f);
    EXPECT_EQ(At(0), "F1");
    // Comparing the whole log shows that the draw pass made one entry and no update.
    EXPECT_EQ(log, (std::vector<std::string>{"F1"}));
    EXPECT_EQ(animation.GetWidth(), 0);
    EXPECT_EQ(animation.GetRight(), 0);  // the frame's own right edge

    std::unique_ptr<IDisplayObject> copy(animation.Clone(true));
    auto* cloned = dynamic_cast<CAnimationLayer*>(copy.get());
    ASSERT_NE(cloned, nullptr);
    // The clone points at the same frame object.
    EXPECT_EQ(cloned->GetFrames().at(0), animation.GetFrames().at(0));
    EXPECT_EQ(cloned->GetLeft(), 10);
    CAnimationLayer empty;
    EXPECT_EQ(empty.GetRight(), 0);
    empty.SetLeft(4);
    EXPECT_EQ(empty.GetRight(), 4);
}

} // namespace
