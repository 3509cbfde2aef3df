// The slider and uidel tags, and the slider widget they make, dragged with the fake pointer.
#include "tests/tags/GraphicsTagFixture.h"

#include "GRAPHICS/CUISlider.h"

namespace taliven::testing {
namespace {

class SliderTagsTest : public GraphicsTagTest {
protected:
    void SetUp() override
    {
        GraphicsTagTest::SetUp();
        track = WritePicture("track.png", 110, 10, ISurface::PIXEL_BITS_32, 0xFF0000FFu);
        knob = WritePicture("knob.png", 10, 10, ISurface::PIXEL_BITS_32, 0xFFFF0000u);
        tall = WritePicture("tall.png", 10, 60, ISurface::PIXEL_BITS_32, 0xFF0000FFu);
    }
    // A horizontal slider at (20, 100) with a track of 100 pixels.
    void Make(const std::string& id, int minimum, int maximum, const std::string& variable = "t.v")
    {
        Run("slider", {{"id", id}, {"x", "20"}, {"y", "100"}, {"width", "110"}, {"height", "10"},
                       {"background_path", track}, {"controller_path", knob}, {"var_min", std::to_string(minimum)},
                       {"var_max", std::to_string(maximum)}, {"var_name", variable}});
    }
    CUISlider* Slider(const std::string& id)
    {
        auto found = T().stage->widgets.find(id);
        return found == T().stage->widgets.end() ? nullptr : dynamic_cast<CUISlider*>(found->second.get());
    }
    // One frame with the pointer at (x, y) of the window and the left button down or up.
    void Pointer(int x, int y, bool down)
    {
        fake->cursorX = x;
        fake->cursorY = y;
        now += 16;
        if (down) {
            Frame(now, {1});
        } else {
            Frame(now);
        }
    }
    int Value() { return T().variables->GetInt("t.v"); }

    std::string track, knob, tall;
    std::uint32_t now = 1000;
};

TEST_F(SliderTagsTest, HandleStartsAtTheVariablesValueKeptWithinTheTrack)
{
    struct Case {
        int minimum, maximum, value, left;
    } cases[] = {
        {10, 20, 15, 20 + 50}, {10, 20, 5, 20}, {10, 20, 25, 20 + 100}, {0, 0, 7, 20},
        {0, 1 << 30, 1 << 29, 20 + 50},  // range times track passes 32 bits
        {20, 10, 15, 20 + 50},           // bounds given the other way round
    };
    for (const Case& c : cases) {
        T().variables->SetInt("t.v", c.value);
        Make("s", c.minimum, c.maximum);
        ASSERT_NE(Slider("s"), nullptr);
        EXPECT_EQ(Slider("s")->GetHandle()->GetLeft(), c.left) << c.minimum << " " << c.maximum << " " << c.value;
        EXPECT_EQ(Slider("s")->GetHandle()->GetTop(), 100);
    }
    // Drawn above the scene.
    Frame(now);
    T().Render();
    ISurface& back = *dynamic_cast<ISurface*>(T().stage->renderer->GetCurrentRenderer().get());
    back.Lock();
    const auto blue = static_cast<unsigned>(back.GetPixel(CPoint(25, 105)));
    const auto red = static_cast<unsigned>(back.GetPixel(CPoint(75, 105)));
    back.Unlock();
    EXPECT_GE(blue & 0xFF, 0xF0u);
    EXPECT_LT((blue >> 16) & 0xFF, 0x10u);
    EXPECT_GE((red >> 16) & 0xFF, 0xF0u);
    EXPECT_LT(red & 0xFF, 0x10u);
}

TEST_F(SliderTagsTest, DraggingWritesTheValueWithinItsBounds)
{
    T().variables->SetInt("t.v", 10);
    Make("s", 10, 20);
    Pointer(25, 105, true);  // press on the handle
    EXPECT_TRUE(Slider("s")->IsDragging());
    struct Step {
        int x;
        int value;
        int handleLeft;
    } steps[] = {
        {75, 15, 70},    // the pointer holds the handle's middle: 75 - 5 is 50 along the track
        {310, 20, 120},  // past the right end: the handle's right edge on the track's
        {0, 10, 20},     // past the left end
        {54, 12, 49},
    };
    for (const Step& step : steps) {
        Pointer(step.x, 105, true);
        EXPECT_EQ(Value(), step.value) << step.x;
        EXPECT_EQ(Slider("s")->GetHandle()->GetLeft(), step.handleLeft) << step.x;
    }
    T().variables->SetInt("t.v", 99);
    Pointer(54, 105, true);  // held still: nothing more is reported
    EXPECT_EQ(Value(), 99);
    Pointer(54, 105, false);
    EXPECT_FALSE(Slider("s")->IsDragging());
    Pointer(90, 105, false);
    EXPECT_EQ(Value(), 99);
}

TEST_F(SliderTagsTest, ADragStartsOnlyWithAPressOnTheTrack)
{
    T().variables->SetInt("t.v", 20);
    Make("s", 10, 20);
    Pointer(10, 105, true);  // beside the track
    Pointer(60, 105, true);  // then onto it, still held
    EXPECT_FALSE(Slider("s")->IsDragging());
    EXPECT_EQ(Value(), 20);
    Pointer(60, 105, false);
    Pointer(21, 105, true);  // its first pixels, within half a handle of its start
    EXPECT_TRUE(Slider("s")->IsDragging());
    Pointer(65, 105, true);
    EXPECT_EQ(Value(), 14);
}

TEST_F(SliderTagsTest, AVerticalSliderRunsDown)
{
    Run("slider", {{"id", "v"}, {"x", "0"}, {"y", "0"}, {"height", "60"}, {"background_path", tall},
                   {"controller_path", knob}, {"var_min", "0"}, {"var_max", "50"}, {"var_name", "t.v"}});
    ASSERT_NE(Slider("v"), nullptr);
    EXPECT_TRUE(Slider("v")->IsVertical());
    Pointer(5, 2, true);
    Pointer(5, 30, true);
    EXPECT_EQ(Value(), 25);
    EXPECT_EQ(Slider("v")->GetHandle()->GetTop(), 25);
}

TEST_F(SliderTagsTest, RefusedSlidersAreReportedAndLeaveTheTableAlone)
{
    const std::string refused = Message("%s(%d): [%s] パラメータが不足しているか、間違っています。", "main.iet", 7, "slider");
    Run("slider", {{"id", "s"}, {"width", "110"}, {"background_path", track}, {"controller_path", knob},
                   {"var_name", "t.v"}});
    EXPECT_EQ(TakeLog(), refused);  // a width needs its height
    EXPECT_TRUE(T().stage->widgets.empty());
    Make("s", 0, 10);
    CUISlider* first = Slider("s");
    ASSERT_NE(first, nullptr);
    Run("slider", {{"id", "s"}, {"width", "110"}, {"height", "10"}, {"background_path", "missing.png"},
                   {"controller_path", knob}, {"var_name", "t.v"}});
    EXPECT_EQ(TakeLog(), refused);
    EXPECT_EQ(Slider("s"), first);  // the older one stays
    Make("s", 0, 10);
    EXPECT_NE(Slider("s"), first);  // a good one replaces it
    EXPECT_EQ(T().stage->widgets.size(), 1u);
    Run("uidel", {{"id", "other"}});
    EXPECT_EQ(T().stage->widgets.size(), 1u);
    EXPECT_EQ(TakeLog(), "");
    Run("uidel", {{"id", "s"}});
    EXPECT_TRUE(T().stage->widgets.empty());
}

TEST_F(SliderTagsTest, ABootTakesTheSlidersAway)
{
    Make("s", 0, 10);
    Run("save", {{"file", "slot.dat"}});
    Run("load", {{"file", "slot.dat"}});
    EXPECT_TRUE(T().stage->widgets.empty());
    Make("s", 0, 10);
    ASSERT_FALSE(T().Boot());
    EXPECT_TRUE(T().stage->widgets.empty());
}

} // namespace
} // namespace taliven::testing
