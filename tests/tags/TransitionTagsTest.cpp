/*
 * Drives the tags that bring staged layers onto the shown page, at once or through a crossfade or
 * rule image, and the tags that capture and save the screen. Most tests stage one layer, run a
 * tag, then move the tween clock by hand and look at the stage's transition mode and the script's
 * status. Staged changes stay invisible until the transition ends, whether its tween runs out or
 * it is skipped. The savess tests need a takess first, since only a capture can be written.
 */
#include "tests/tags/GraphicsTagFixture.h"

namespace taliven::testing {
namespace {

// Both texts are formats: Message fills in the script name and the line.
const char* const kRuleMissing = "%s(%d): エクスターナルトランジション用のルール画像が読み込めません。";
const char* const kRuleColour = "%s(%d): エクスターナルトランジション用のルール画像のフォーマットがグレースケールではありません。";

class TransitionTags : public GraphicsTagTest {
protected:
    // One staged layer, not shown yet.
    void Stage() { Run("lyc", {{"id", "bg"}, {"width", "4"}, {"height", "4"}, {"color", "FF"}}); }
    // Looks among the shown children only, so a layer that is staged but not flipped counts as
    // absent.
    bool Shown() { return T().stage->rootLayer->GetShownChildren().count("bg") != 0; }
};

TEST_F(TransitionTags, FlipAndTypeZeroShowStagedLayersAtOnce)
{
    Stage();
    EXPECT_FALSE(Shown());
    Run("flip");
    EXPECT_TRUE(Shown());
    Run("lydel", {{"id", "bg"}});
    // Type 0 shows the staged removal at once, as flip does, but also leaves the script in a timed
    // wait.
    Run("trans", {{"type", "0"}, {"input", "0"}});
    EXPECT_FALSE(Shown());
    EXPECT_EQ(Status(), CTaliven::STATUS_WAIT);
    EXPECT_NE(T().caret.waitUntil, 0u);
}

TEST_F(TransitionTags, UnknownTypesDoNothing)
{
    Stage();
    for (const char* type : {"", "3", "x"}) {
        std::map<std::string, std::string> attributes;
        // The empty string stands for a tag without any type attribute.
        if (*type) {
            attributes["type"] = type;
        }
        Run("trans", attributes);
        EXPECT_EQ(T().stage->transitionMode, 0);
        EXPECT_EQ(Status(), CTaliven::STATUS_STOP);
    }
    EXPECT_FALSE(Shown());
}

TEST_F(TransitionTags, CrossfadeRunsItsTweenThenFlipsAndResumes)
{
    Stage();
    Run("trans", {{"type", "1"}, {"time", "100"}});
    EXPECT_EQ(T().stage->transitionMode, 1);
    EXPECT_EQ(T().stage->screenLayer->GetAlpha(), 0);
    EXPECT_EQ(Status(), CTaliven::STATUS_SKIPPABLE_WAIT);
    EXPECT_FALSE(Shown());
    // The first update fixes the tween's start, so 1050 is halfway through the 100 ms and alpha
    // lies strictly between 0 and 255; 1200 is past the end.
    UpdateAllTweens(1000);
    UpdateAllTweens(1050);
    EXPECT_GT(T().stage->screenLayer->GetAlpha(), 0);
    EXPECT_LT(T().stage->screenLayer->GetAlpha(), 255);
    UpdateAllTweens(1200);
    EXPECT_EQ(T().stage->transitionMode, 0);
    EXPECT_TRUE(Shown());
    EXPECT_EQ(Status(), CTaliven::STATUS_STOP);
}

TEST_F(TransitionTags, ARunningTransitionDiesWithTheInterpreter)
{
    Stage();
    Run("trans", {{"type", "1"}, {"time", "100"}});
    // The interpreter goes while its tween is still registered. The updates that follow have no
    // expectations; the test holds if they run without reaching destroyed objects.
    taliven.reset();
    UpdateAllTweens(1000);  // would fade the deleted graphics system's screen layer
    UpdateAllTweens(1200);
}

TEST_F(TransitionTags, InputChoosesWhetherTheTransitionCanBeCut)
{
    struct Case {
        const char* input;
        bool skipping;
        CTaliven::STATUS status;
    };
    // Input 0 gives a plain wait whether or not the script is skipping, while input 2 becomes
    // skippable only during a skip. Without the attribute the result is the same as for input 1.
    const Case cases[] = {
        {nullptr, false, CTaliven::STATUS_SKIPPABLE_WAIT}, {"0", false, CTaliven::STATUS_WAIT},
        {"0", true, CTaliven::STATUS_WAIT},                {"2", false, CTaliven::STATUS_WAIT},
        {"2", true, CTaliven::STATUS_SKIPPABLE_WAIT},      {"1", false, CTaliven::STATUS_SKIPPABLE_WAIT},
    };
    for (const Case& c : cases) {
        T().caret.SetStatus(CTaliven::STATUS_STOP);
        T().commandSkip = c.skipping;
        std::map<std::string, std::string> attributes{{"type", "1"}, {"time", "100"}};
        if (c.input) {
            attributes["input"] = c.input;
        }
        Run("trans", attributes);
        EXPECT_EQ(Status(), c.status) << (c.input ? c.input : "absent") << " " << c.skipping;
        // Ends this case's transition and drops its tweens, so the next case starts with none
        // running.
        T().SkipTransition();
        DeleteAllTweens();
    }
}

TEST_F(TransitionTags, ATransitionReplacedBeforeItsEndNeitherCutsTheNewOneNorResumesAnotherWait)
{
    // A tween's end action starts a second transition while the first, which no key may cut, runs.
    struct Case {
        const char* action;
        const char* atTheEnd;  // "out" once the second transition has ended
        const char* afterClick;
    };
    // A jump leaves the first wait for good, so 'first' is never added: x, then second, then
    // clicked after the key. A call returns to the first wait, which is over by then, so sub is
    // followed by first; the script then stands at a stop and the key adds nothing.
    const Case cases[] = {
        {"label=second", "xsecond", "xsecondclicked"},
        {"call=1 label=sub", "xsubfirst", "xsubfirst"},
    };
    for (const Case& c : cases) {
        files["main.iet"] = std::string("[var name=out data=x][lyc id=bg width=4 height=4 color=FF]\n"
                                        "[lytween id=bg param=left from=0 to=10 time=100 ") +
                            c.action +
                            "]\n[trans type=1 time=1000 input=0]\n[var name=out data=\"$out + 'first'\"]\n[stop]\n"
                            "*second\n[trans type=1 time=2000]\n[var name=out data=\"$out + 'second'\"]\n[@]\n"
                            "[var name=out data=\"$out + 'clicked'\"]\n[stop]\n"
                            "*sub\n[trans type=1 time=2000]\n[var name=out data=\"$out + 'sub'\"]\n[return]\n";
        ASSERT_FALSE(Boot());
        // Steps the clock by 16 ms and updates tweens before the frame, so a frame sees the end
        // actions of its own time. The time is passed by reference and carries on into the next
        // call.
        auto until = [this](std::uint32_t& now, std::uint32_t end) {
            for (; now < end; now += 16) {
                UpdateAllTweens(now);
                Frame(now);
            }
        };
        std::uint32_t now = 1000;
        // The layer tween ends around 1100 and starts the 2000 ms transition, which therefore
        // lasts until about 3100. At 2500 the first one's 1000 ms are long over, and 3600 is past
        // both.
        until(now, 2500);  // the first transition's time is over, the second's is not
        EXPECT_EQ(Status(), CTaliven::STATUS_SKIPPABLE_WAIT) << c.action;
        EXPECT_EQ(T().stage->transitionMode, 1) << c.action;
        EXPECT_EQ(Var("out"), "x") << c.action;
        until(now, 3600);
        EXPECT_EQ(T().stage->transitionMode, 0) << c.action;
        EXPECT_EQ(Var("out"), c.atTheEnd) << c.action;
        Frame(now += 16, {VK_RETURN});
        Frame(now += 16);
        EXPECT_EQ(Var("out"), c.afterClick) << c.action;
        EXPECT_EQ(Status(), CTaliven::STATUS_STOP) << c.action;
        DeleteAllTweens();
    }
}

TEST_F(TransitionTags, RuleImagesMustLoadAndBeGreyscale)
{
    Stage();
    Run("trans", {{"type", "2"}, {"rule", "missing.png"}, {"time", "100"}});
    EXPECT_EQ(TakeLog(), Message(kRuleMissing, "main.iet", 7));
    // Red, green and blue are equal here, so the picture looks grey; it is refused for its 32-bit
    // format, not for its colours.
    const std::string colour = WritePicture("colour.png", 8, 8, ISurface::PIXEL_BITS_32, 0xFF808080u);
    Run("trans", {{"type", "2"}, {"rule", colour}, {"time", "100"}});
    EXPECT_EQ(TakeLog(), Message(kRuleColour, "main.iet", 7));
    EXPECT_EQ(T().stage->transitionMode, 0);
    EXPECT_EQ(Status(), CTaliven::STATUS_STOP);
    EXPECT_FALSE(Shown());
}

TEST_F(TransitionTags, RuleTransitionTweensTheThresholdAcrossTheSoftEdge)
{
    Stage();
    // The virtual screen is the window's 320 x 240: a smaller rule is tiled.
    const std::string small = WritePicture("small.png", 2, 2, ISurface::PIXEL_BITS_8, 77);
    std::shared_ptr<ISurface> before = T().stage->ruleSurface;
    Run("trans", {{"type", "2"}, {"rule", small}, {"time", "100"}, {"vague", "16"}});
    EXPECT_EQ(TakeLog(), "");
    // The tiles are drawn into the existing surface, so the pointer stays the same.
    EXPECT_EQ(T().stage->ruleSurface, before);
    before->Lock();
    // The far corner of the 320 x 240 surface shows that tiling reached the last row and column.
    EXPECT_EQ(before->GetPixel(CPoint(319, 239)), 77);
    before->Unlock();
    EXPECT_EQ(T().stage->transitionMode, 2);
    EXPECT_EQ(T().stage->vague, 16);
    // The threshold starts one vague below 0 and heads for one vague above 255, here from -16 to
    // 271, so the soft edge is fully outside the grey range at both ends.
    EXPECT_EQ(T().stage->threshold, -16);
    UpdateAllTweens(1000);
    UpdateAllTweens(1050);
    EXPECT_GT(T().stage->threshold, -16);
    EXPECT_LT(T().stage->threshold, 255 + 16);
    UpdateAllTweens(1200);
    EXPECT_EQ(T().stage->transitionMode, 0);
    EXPECT_TRUE(Shown());

    // A rule of the screen's size becomes the rule surface; no vague is a hard edge.
    const std::string full = WritePicture("full.png", 320, 240, ISurface::PIXEL_BITS_8, 5);
    Run("trans", {{"type", "2"}, {"rule", full}});
    EXPECT_NE(T().stage->ruleSurface, before);
    EXPECT_EQ(T().stage->vague, 0);
    EXPECT_EQ(T().stage->threshold, 0);
    T().SkipTransition();
    // A vague from the script is bounded, so the tween's end value stays an int.
    Run("trans", {{"type", "2"}, {"rule", full}, {"vague", "2147483647"}});
    // The limit is 1048576, so the end value is 255 + 1048576 = 1048831. With the script's own
    // number the sum would overflow an int.
    EXPECT_EQ(T().stage->vague, 1 << 20);
    EXPECT_EQ(T().stage->threshold, -(1 << 20));
}

TEST_F(TransitionTags, SavessWritesTheLastCaptureAtTheVirtualSize)
{
    // Nothing has been captured yet, so no file may appear.
    Run("savess", {{"file", "early"}});
    EXPECT_FALSE(std::filesystem::exists(folder / "early.png"));
    T().Render();
    Run("takess");
    Run("savess", {{"file", "shot"}});
    CSurface shot;
    ASSERT_FALSE(T().stage->loaders->LoadFile(&shot, os::EnginePathOf((folder / "shot.png").string())));
    EXPECT_EQ(shot.GetWidth(), 320);
    EXPECT_EQ(shot.GetHeight(), 240);
    Run("savess", {{"file", "small"}, {"width", "32"}, {"height", "24"}});
    ASSERT_FALSE(T().stage->loaders->LoadFile(&shot, os::EnginePathOf((folder / "small.png").string())));
    EXPECT_EQ(shot.GetWidth(), 32);
    // Without a file name the extension alone makes up the name.
    Run("savess");
    EXPECT_TRUE(std::filesystem::exists(folder / ".png"));
    EXPECT_EQ(TakeLog(), "");
    Run("savess", {{"file", "../escape"}});
    EXPECT_FALSE(std::filesystem::exists(folder.parent_path() / "escape.png"));
    EXPECT_EQ(TakeLog(), "main.iet(7): [savess file=\"../escape\"] refused: the path leaves the save folder\n");
}

TEST_F(TransitionTags, SavessDropsAReleasedPictureOfTheSameName)
{
    T().Render();
    Run("takess");
    const std::string name = os::EnginePathOf((folder / "same.png").string());
    // Two pixels wide, so it cannot be confused with the 320 pixel capture when it is loaded again
    // below.
    WritePicture("same.png", 2, 2, ISurface::PIXEL_BITS_32, 0xFF000000u);
    Run("lyc", {{"id", "p"}, {"file", name}});
    Run("lydel", {{"id", "p"}});
    // The flip takes the layer off the shown page too, which leaves its picture in the cache with
    // no layer using it.
    Run("flip");
    ASSERT_EQ(T().stage->surfaceManager->GetCached().count(name), 1u);
    // The cached entry goes even though the absolute name keeps the file itself from being
    // written.
    Run("savess", {{"file", name}});
    EXPECT_EQ(T().stage->surfaceManager->GetCached().count(name), 0u);
    // An absolute name is refused: the picture is reloaded as it was.
    Run("lyc", {{"id", "p"}, {"file", name}});
    ASSERT_NE(Image("p"), nullptr);
    EXPECT_EQ(Image("p")->GetSurface()->GetWidth(), 2);
}

} // namespace
} // namespace taliven::testing
