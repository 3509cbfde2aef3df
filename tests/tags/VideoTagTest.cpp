/*
 * Runs the video tag inside a booted script and checks when the script waits for the movie and
 * when it goes on. Start boots a script that sets t.after once it gets past the tag, and Next
 * advances one 20 ms frame with the given keys held. The script status, the open state of the
 * movie and t.after together show whether the movie plays, was skipped or ended. Time moves only
 * through Next, so results do not depend on the speed of the machine.
 */
#include "tests/script/TalivenFixture.h"

#include "tests/support/Movies.h"

namespace taliven::testing {
namespace {

// The video tag in a running script. Movies decode inside the frame, on a clock the test moves
// with the frames (in step with the sound device).
class VideoTag : public TalivenTest {
protected:
    void SetUp() override
    {
        TalivenTest::SetUp();
        // Two seconds are about 100 frames, far more than the skip tests run, so there the movie
        // cannot end by itself.
        still = movies.Coloured("still.mp4", "32x32", 2.0, false);
        ASSERT_FALSE(still.empty());
    }
    // Boots a script that plays `tag`, then marks t.after and stops.
    void Start(const std::string& tag)
    {
        files["main.iet"] = tag + "\n[var name=t.after data=1]\n[stop]\n";
        ASSERT_FALSE(Boot());
        UseFakeSoundDevice();
        video::Options options;
        options.device = device;
        // The clock reads the fixture's current time at each call and turns milliseconds into
        // microseconds. The options are set before the first Next, which is the frame that starts
        // the movie.
        options.clock = [this] { return int64_t(now) * 1000; };
        options.synchronous = true;
        T().stage->video->SetOptions(options);
        T().variables->SetInt("s.clickskip", 0);  // the system variables of the last run are loaded
    }
    void Next(std::initializer_list<int> held = {})
    {
        now += 20;
        // One fiftieth of the sample rate is 20 ms of sound, the same step as the clock above. If
        // the two differed, sound and picture would drift apart.
        device->Step(static_cast<uint32_t>(device->GetRate() / 50));
        Frame(now, held);
    }
    std::string Play(const std::string& path, const std::string& more = "")
    {
        return "[video file=\"" + path + "\"" + more + "]";
    }

    MovieFolder movies;
    std::string still;
    // In milliseconds. It is not reset by Start, so time keeps moving forward when a test boots
    // several scripts.
    uint32_t now = 100;
};

TEST_F(VideoTag, TheSkipModeSaysWhichKeyEndsTheMovie)
{
    struct Case {
        const char* skip;
        int key;
        bool ends;
    };
    // No skip attribute works like skip=1: Return or the left button ends the movie. With skip=2
    // it is Escape or the right button, and with 0 or the unlisted 7 the keys tried have no
    // effect.
    const Case cases[] = {
        {"", VK_RETURN, true},        {"", VK_LBUTTON, true},   {"", VK_ESCAPE, false},
        {" skip=1", VK_RETURN, true}, {" skip=2", VK_ESCAPE, true}, {" skip=2", VK_RBUTTON, true},
        {" skip=2", VK_RETURN, false}, {" skip=0", VK_RETURN, false}, {" skip=0", VK_ESCAPE, false},
        {" skip=7", VK_LBUTTON, false},
    };
    for (const Case& c : cases) {
        Start(Play(still, c.skip));
        // The movie starts in this frame with no key held; the key under test comes in the next
        // one.
        Next();
        ASSERT_EQ(Status(), CTaliven::STATUS_VIDEO) << c.skip;
        ASSERT_TRUE(T().stage->video->IsOpen());
        Next({c.key});
        EXPECT_EQ(T().stage->video->IsOpen(), !c.ends) << c.skip << " " << c.key;
        Next();  // the script goes on in the frame after the skip
        EXPECT_EQ(Status(), c.ends ? CTaliven::STATUS_STOP : CTaliven::STATUS_VIDEO) << c.skip << " " << c.key;
        EXPECT_EQ(Var("t.after"), c.ends ? "1" : "") << c.skip << " " << c.key;
        EXPECT_EQ(Var("s.clickskip"), c.ends ? "1" : "0") << c.skip << " " << c.key;
    }
}

TEST_F(VideoTag, SkippingEndsAMovieOfSkipOneInItsFirstFrame)
{
    for (const char* skip : {"", " skip=2"}) {
        Start(Play(still, skip));
        Next({VK_CONTROL});
        ASSERT_EQ(Status(), CTaliven::STATUS_VIDEO);
        ASSERT_TRUE(T().IsSkipping());
        Next({VK_CONTROL});
        // The first character of the string is nonzero only for " skip=2", so that movie must stay
        // open under Control while the one without the attribute closes.
        EXPECT_EQ(T().stage->video->IsOpen(), *skip != 0) << skip;
        Next({VK_CONTROL});
        EXPECT_EQ(Status(), *skip ? CTaliven::STATUS_VIDEO : CTaliven::STATUS_STOP) << skip;
    }
}

TEST_F(VideoTag, TheScriptGoesOnWhenTheMovieEnds)
{
    const std::string tone = movies.Coloured("tone.mp4", "32x32", 0.5, true);
    ASSERT_FALSE(tone.empty());
    Start(Play(tone, " skip=0"));
    Next();
    int frames = 0;
    while (Status() == CTaliven::STATUS_VIDEO && frames < 100) {
        // Return is held in every second frame, so it is pressed anew again and again, and skip=0
        // must ignore it. The limit of 100 keeps a movie that does not end from hanging the test.
        if (frames++ % 2)
            Next({VK_RETURN});
        else
            Next();
    }
    // 0.5 s at 20 ms a frame is 25 frames; the bounds leave a little room for starting and
    // closing.
    EXPECT_GE(frames, 24);
    EXPECT_LE(frames, 28);
    EXPECT_FALSE(T().stage->video->IsOpen());
    Next();
    EXPECT_EQ(Status(), CTaliven::STATUS_STOP);
    EXPECT_EQ(Var("t.after"), "1");
    EXPECT_EQ(Var("s.clickskip"), "0");  // an ended movie was not skipped
    EXPECT_TRUE(T().saveData->layerRecords.empty());  // nothing recorded for a loaded game
}

TEST_F(VideoTag, AMovieThatCannotStartLetsTheScriptGoOnAtOnce)
{
    const std::string text = movies.Write("text.mp4", "only text\n");
    // A missing file, a file that is not a movie and a tag without a file: in each case a single
    // frame is enough to reach the stop.
    for (const std::string& tag : {Play(movies.Path("missing.mp4")), Play(text), std::string("[video]")}) {
        Start(tag);
        Next();
        EXPECT_EQ(Status(), CTaliven::STATUS_STOP) << tag;
        EXPECT_EQ(Var("t.after"), "1") << tag;
        EXPECT_FALSE(T().stage->video->IsOpen());
    }
}

TEST_F(VideoTag, AMovieStartedDuringAMovieTakesItsPlace)
{
    Start(Play(still));
    Next();
    ASSERT_EQ(Status(), CTaliven::STATUS_VIDEO);
    CScriptBlock block("video", 3);
    block.attributes["file"] = os::EnginePathOf(still);
    block.attributes["skip"] = "2";
    // Dispatched directly, because the script itself is waiting for the first movie and would not
    // reach another tag.
    T().Dispatch(block, false);
    // Return would have ended the first movie, which had no skip attribute. That the status stays
    // shows that the second one is playing under its own skip=2, which Escape then ends.
    Next({VK_RETURN});
    EXPECT_EQ(Status(), CTaliven::STATUS_VIDEO);  // the second movie's skip mode holds
    Next({VK_ESCAPE});
    Next();
    EXPECT_EQ(Status(), CTaliven::STATUS_STOP);
}

} // namespace
} // namespace taliven::testing
