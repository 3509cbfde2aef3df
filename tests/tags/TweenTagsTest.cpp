#include "tests/tags/EventFixture.h"

#include "GRAPHICS/Easing.h"
#include "base/MbString.h"
#include "tags/LayerMessages.h"

#include <cmath>
#include <functional>

namespace taliven::testing {
namespace {

class TweenTags : public EventTest {
protected:
    // Two blank layers on the shown page.
    void PlayWithLayers(const std::string& script)
    {
        Play("[lyc id=a width=8 height=8 color=FF0000][lyc id=b width=8 height=8 color=00FF00][flip]" + script);
    }
    int Value(const std::string& id, const std::string& param)
    {
        // The next page: tweens write both, and a loaded scene is staged there until a flip.
        const auto found = Layer(id);
        const IDisplayObject* layer = found ? found->GetNextContent() : nullptr;
        if (!layer) {
            return -99999;
        }
        const std::map<std::string, std::function<int()>> getters = {
            {"left", [&] { return layer->GetLeft(); }},       {"top", [&] { return layer->GetTop(); }},
            {"alpha", [&] { return layer->GetAlpha(); }},     {"xscale", [&] { return layer->GetXScale(); }},
            {"yscale", [&] { return layer->GetYScale(); }},   {"rotate", [&] { return layer->GetRotate(); }},
        };
        return getters.at(param)();
    }
    const CScriptBlock& LastRecord(const std::string& id) { return T().saveData->layerRecords[id].back(); }
};

struct EndCase {
    const char* param;
    std::map<std::string, std::string> more;
    int start;    // the value set at once
    int end;      // the value once the tween is over (or after a second, for endless ones)
    const char* saved;  // the lyprop value recorded, or null when the lytween block itself is
};

TEST_F(TweenTags, LytweenJumpsToItsStartEndsWhereItsCountsSayAndSavesThatEnd)
{
    const EndCase cases[] = {
        {"left", {{"from", "-5"}, {"to", "100"}}, -5, 100, "100"},
        {"top", {{"from", "7"}, {"to", "-7"}}, 7, -7, "-7"},
        {"alpha", {{"from", "0"}, {"to", "255"}}, 0, 255, "255"},
        {"xscale", {{"from", "50"}, {"to", "100"}}, 32768, 65536, "100"},
        {"yscale", {{"from", "50"}, {"to", "150"}, {"yoyo", "1"}}, 32768, 32768, "50"},
        {"rotate", {{"from", "0"}, {"to", "90"}, {"yoyo", "2"}}, 0, 90, "90"},
        // Only the first count present takes effect.
        {"left", {{"from", "0"}, {"to", "10"}, {"loop", "1"}, {"yoyo", "3"}}, 0, 10, "10"},
        {"left", {{"from", "0"}, {"to", "10"}, {"repeat", "2"}, {"yoyo", "1"}}, 0, 10, "10"},
        // Every negative count runs for ever and is saved as the tag.
        {"left", {{"from", "0"}, {"to", "10"}, {"loop", "-1"}}, 0, 10, nullptr},
        {"left", {{"from", "0"}, {"to", "10"}, {"repeat", "-2"}}, 0, 10, nullptr},
        {"left", {{"from", "0"}, {"to", "10"}, {"yoyo", "-3"}}, 0, 0, nullptr},
    };
    PlayWithLayers("[stop]");
    for (const EndCase& c : cases) {
        Run("lyc", {{"id", "a"}, {"width", "8"}, {"height", "8"}, {"color", "FF0000"}});
        Run("flip");
        std::map<std::string, std::string> attributes = c.more;
        attributes["id"] = "a";
        attributes["param"] = c.param;
        attributes["time"] = "100";
        Run("lytween", attributes);
        EXPECT_EQ(Value("a", c.param), c.start) << c.param;
        for (int i = 0; i < 7; ++i) {
            Step(100);
        }
        // Six runs later an endless loop stands at the end of one, a yoyo back at its start.
        EXPECT_EQ(Value("a", c.param), c.end) << c.param;
        if (c.saved) {
            EXPECT_EQ(LastRecord("a").name, "lyprop");
            EXPECT_EQ(LastRecord("a").attributes.at(c.param), c.saved) << c.param;
        } else {
            EXPECT_EQ(LastRecord("a").name, "lytween");
            EXPECT_FALSE(Layer("a")->GetTweenIds().empty());
        }
    }
    EXPECT_EQ(TakeLog(), "");
}

TEST_F(TweenTags, EasingTimeAndDelay)
{
    PlayWithLayers("[stop]");
    // Time wins over msec; msec counts without time; negative times are none.
    const std::pair<std::map<std::string, std::string>, std::uint32_t> durations[] = {
        {{{"time", "200"}, {"msec", "800"}}, 200},
        {{{"msec", "400"}}, 400},
        {{{"time", "-50"}}, 0},
        {{{"time", "100"}, {"delay", "300"}}, 400},
        {{{"time", "100"}, {"delay", "-300"}}, 100},
    };
    for (const auto& [attributes, length] : durations) {
        std::map<std::string, std::string> tag = attributes;
        tag.insert({{"id", "a"}, {"param", "left"}, {"from", "0"}, {"to", "1000"}});
        Run("lytween", tag);
        Step(0);  // the first pass fixes the start
        if (length > 0) {
            Step(length - 1);
            EXPECT_LT(Value("a", "left"), 1000) << length;
            Step(1);
        } else {
            Step(1);
        }
        EXPECT_EQ(Value("a", "left"), 1000) << length;
    }
    // The easing words are the registry's types; any other word eases linearly.
    const std::pair<const char*, int> eases[] = {
        {"easein_quad", 1}, {"easeinout_cubic", 6}, {"easeout_bounce", 29}, {"easein_Quad", 0}, {"none", 0}};
    for (const auto& [word, type] : eases) {
        Run("lytween", {{"id", "b"}, {"param", "top"}, {"from", "0"}, {"to", "1000"}, {"time", "1000"}, {"ease", word}});
        Step(0);
        Step(300);
        EXPECT_EQ(Value("b", "top"), static_cast<int>(Ease(type, 300, 0, 1000, 1000, 0, 0))) << word;
    }
}

TEST_F(TweenTags, TheNewerOfTwoTweensOfOneParamShows)
{
    PlayWithLayers("[stop]");
    for (int i = 0; i < 40; ++i) {
        Run("lytween", {{"id", "a"}, {"param", "left"}, {"from", std::to_string(i)}, {"to", std::to_string(i)},
                        {"time", "1000"}});
    }
    Step();
    EXPECT_EQ(Value("a", "left"), 39);
}

TEST_F(TweenTags, SyncWaitsForItsOwnTweenOnly)
{
    // A handler that runs on a caret of its own during the wait does not take it.
    PlayWithLayers(
        "[lytween id=a param=left from=0 to=100 time=200 sync=1][var name=t.after data=1][stop]");
    EXPECT_EQ(Status(), CTaliven::STATUS_WAIT);
    CScriptBlock event("setonclick", "handler", "@");
    T().OnLayerEvent(0, true, event);
    Step();
    ASSERT_EQ(T().callStack.size(), 1u);
    EXPECT_EQ(Status(), CTaliven::STATUS_CLICK_WAIT);
    Step(300);  // the tween is over while the handler's click wait waits
    EXPECT_EQ(Status(), CTaliven::STATUS_CLICK_WAIT);
    EXPECT_EQ(Var("t.after"), "");
    Press(kEnterKey);  // the handler returns to the wait, which is over
    EXPECT_EQ(Var("t.after"), "1");
    EXPECT_TRUE(T().callStack.empty());

    // A stopped tween ends the wait too: its layer goes.
    PlayWithLayers("[lytween id=a param=left from=0 to=100 time=100000 sync=1][var name=t.after data=2][stop]");
    EXPECT_EQ(Status(), CTaliven::STATUS_WAIT);
    Run("lydel", {{"id", "a"}});
    Run("flip");
    Step();
    Step();
    EXPECT_EQ(Var("t.after"), "2");
}

TEST_F(TweenTags, SyncInsideATweenSetWaitsFromTheSetsEnd)
{
    PlayWithLayers("[tweenset][lytween id=a param=left from=0 to=100 time=100 sync=1]"
                   "[lytween id=b param=left from=0 to=100 time=100][/tweenset][var name=t.after data=1][stop]");
    EXPECT_EQ(Status(), CTaliven::STATUS_WAIT);
    EXPECT_FALSE(T().tweenSetOpen);
    Step(0);
    Step(100);  // a's tween ends and b's starts in the same pass
    EXPECT_EQ(Var("t.after"), "1");
    EXPECT_EQ(Value("a", "left"), 100);
    Step(50);
    EXPECT_EQ(Value("b", "left"), 50);
}

TEST_F(TweenTags, TweenSetPlaysInTurnAndDropsTweensOfLayersMadeAnew)
{
    PlayWithLayers("[lyprop id=b left=7][flip][tweenset][lytween id=a param=left from=0 to=100 time=100]"
                   "[lytween id=b param=left from=0 to=100 time=100][/tweenset][stop]");
    EXPECT_EQ(Value("b", "left"), 7);  // a queued tween leaves its start until it runs
    Step(0);
    Step(50);
    EXPECT_EQ(Value("a", "left"), 50);
    EXPECT_EQ(Value("b", "left"), 7);
    Step(50);  // a ends and b starts in the same pass
    EXPECT_EQ(Value("a", "left"), 100);
    EXPECT_EQ(Value("b", "left"), 0);
    Step(50);
    EXPECT_EQ(Value("b", "left"), 50);
    Run("lytweendel", {{"id", "b"}});  // finishing one layer's queue finishes every tween in it
    EXPECT_EQ(Value("b", "left"), 100);

    // b is made anew and a deleted before the set ends: neither of their tweens runs.
    Run("tweenset");
    Run("lytween", {{"id", "a"}, {"param", "top"}, {"from", "0"}, {"to", "50"}, {"time", "100"}});
    Run("lytween", {{"id", "b"}, {"param", "top"}, {"from", "0"}, {"to", "50"}, {"time", "100"}});
    Run("lytween", {{"id", "~"}, {"param", "left"}, {"from", "3"}, {"to", "3"}, {"time", "10"}});
    Run("lydel", {{"id", "a"}});
    Run("lyc", {{"id", "b"}, {"width", "8"}, {"height", "8"}, {"color", "FF0000"}});
    Run("/tweenset");
    Run("flip");
    EXPECT_TRUE(Layer("b")->GetTweenIds().empty());
    ASSERT_EQ(T().stage->messageLayerTweens[""].size(), 1u);
    Step(0);
    Step(100);
    EXPECT_EQ(Value("b", "top"), 0);
    EXPECT_EQ(T().stage->GetMessageRenderer().GetLeft(), 3);
}

TEST_F(TweenTags, MessageLayerTweensStopWhenItsRendererIsReplacedAndAtBoot)
{
    PlayWithLayers("[lytween id=~ param=alpha from=0 to=255 time=1000][stop]");
    CLinkableTextRenderer& text = T().stage->GetMessageRenderer();
    EXPECT_EQ(text.GetAlpha(), 0);
    Step(0);
    Run("lytweendel", {{"id", "~"}});
    EXPECT_EQ(text.GetAlpha(), 255);

    Run("lytween", {{"id", "~"}, {"param", "left"}, {"from", "0"}, {"to", "100"}, {"time", "1000"}});
    Step(0);
    Step(100);
    T().stage->SelectMessageLayer("", 1);  // into the scene
    T().stage->SelectMessageLayer("", 1);  // again: a copy of the renderer takes its place
    Step(500);
    CLinkableTextRenderer& copy = T().stage->GetMessageRenderer();
    EXPECT_EQ(copy.GetLeft(), 10);
    EXPECT_TRUE(T().stage->messageLayerTweens.empty());

    Run("lytween", {{"id", "~"}, {"param", "top"}, {"from", "0"}, {"to", "100"}, {"time", "1000"}});
    const unsigned id = *T().stage->messageLayerTweens[""].begin();
    ASSERT_FALSE(T().Boot());
    Step();
    EXPECT_FALSE(IsTweenRegistered(id));
    EXPECT_EQ(T().stage->messageLayerTweens[""].count(id), 0u);
}

TEST_F(TweenTags, AnEndlessTweenKeepsNoDeletedLayerAlive)
{
    PlayWithLayers("[lytween id=a param=rotate from=0 to=360 time=1000 loop=-1][stop]");
    std::weak_ptr<CTalivenLayer> layer = Layer("a");
    const unsigned id = *Layer("a")->GetTweenIds().begin();
    Step(100);
    Run("lydel", {{"id", "a"}});
    Run("flip");
    EXPECT_TRUE(layer.expired());
    Step(100);
    EXPECT_FALSE(IsTweenRegistered(id));
}

TEST_F(TweenTags, EndActionsJumpDeleteOrLogAMissingPlace)
{
    PlayWithLayers("[lytween id=a param=left from=0 to=10 time=100 label=done][stop]\n"
                   "*done\n[var name=t.out data=done][stop]");
    Step(0);
    Step(100);
    Step();
    EXPECT_EQ(Var("t.out"), "done");

    PlayWithLayers("[lytween id=a param=left from=0 to=10 time=100 label=nowhere][var name=t.out data=went][stop]");
    Step(0);
    Step(100);
    EXPECT_EQ(TakeLog(), Message(CTaliven::kPlaceNotFound, "main.iet", 1, "lytween", "", "nowhere"));
    EXPECT_EQ(Status(), CTaliven::STATUS_STOP);

    // delete removes the layer at the end together with its records, even from a sync tween's
    // record; sync and delete together only wait.
    PlayWithLayers("[lytween id=a param=alpha from=255 to=0 time=100 delete=1]"
                   "[lytween id=b param=alpha from=255 to=0 time=100 delete=1 sync=1][stop]");
    EXPECT_EQ(RecordNames("a"), (std::vector<std::string>{"lyc", "lytween"}));
    Step(0);
    Step(100);
    Run("flip");
    EXPECT_FALSE(Layer("a"));
    EXPECT_EQ(T().saveData->layerRecords.count("a"), 0u);
    EXPECT_TRUE(Layer("b"));
    EXPECT_EQ(RecordNames("b"), (std::vector<std::string>{"lyc", "lytween"}));
}

TEST_F(TweenTags, ALoadedGameShowsTheEndOfFiniteTweensAndRestartsEndlessOnes)
{
    PlayWithLayers("[lyc id=c width=8 height=8 color=0000FF][lyc id=d width=8 height=8 color=0000FF][flip]"
                   "[lytween id=a param=left from=0 to=100 time=1000]"
                   "[lytween id=b param=xscale from=50 to=200 time=1000 yoyo=1]"
                   "[lytween id=c param=rotate from=0 to=360 time=1000 loop=-1]"
                   "[lytween id=d param=alpha from=255 to=0 time=1000 delete=1]"
                   "[tweenset][lytween id=d param=top from=0 to=40 time=100][/tweenset][stop]");
    Step(0);
    Step(300);  // every tween is running
    SaveAndLoad();
    EXPECT_EQ(Value("a", "left"), 100);
    EXPECT_EQ(Value("b", "xscale"), PercentToFixed(50));
    EXPECT_EQ(Value("c", "rotate"), 0);
    EXPECT_EQ(Value("d", "top"), 40);
    ASSERT_TRUE(Layer("c"));
    ASSERT_EQ(Layer("c")->GetTweenIds().size(), 1u);
    EXPECT_TRUE(IsTweenRegistered(*Layer("c")->GetTweenIds().begin()));
    EXPECT_TRUE(Layer("a")->GetTweenIds().empty());
    Step(0);
    Step(250);
    EXPECT_EQ(Value("c", "rotate"), 90);
    Step(1000);  // the removal that was saved with d runs again
    Run("flip");
    EXPECT_FALSE(Layer("d"));
    EXPECT_EQ(T().saveData->layerRecords.count("d"), 0u);
    EXPECT_EQ(TakeLog(), "");
}

TEST_F(TweenTags, LytweenAndLytweendelOnMissingTargets)
{
    PlayWithLayers("[stop]");
    Run("lytween", {{"id", "none"}, {"param", "left"}, {"to", "5"}});
    EXPECT_EQ(TakeLog(), Message(tags::kLayerNotFound, "main.iet", 7, "lytween", "none"));
    Run("lytween", {{"id", "a"}, {"param", "width"}, {"to", "5"}});
    EXPECT_EQ(RecordNames("a"), std::vector<std::string>{"lyc"});
    T().saveData->layerRecords["none"] = {CScriptBlock("lytween", "id", "none")};
    Run("lytweendel", {{"id", "none"}});
    EXPECT_TRUE(T().saveData->layerRecords["none"].empty());
    EXPECT_EQ(TakeLog(), "");
}

} // namespace
} // namespace taliven::testing
