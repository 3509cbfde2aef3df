/*
 * Drives the event tags with a scripted pointer, keys, sounds and status changes, and checks which
 * handlers run. Most handlers either jump to a small block that counts into a variable or set a
 * variable directly, so a test reads the outcome from the interpreter's variables. Tags given in
 * the scenario run while PlayScene boots it; later ones are run one at a time against the live
 * stage. Several tests also compare the layer's records, because a loaded game is rebuilt from
 * what was saved: a handler and its record have to agree, or play would differ after loading.
 */
#include "tests/tags/EventFixture.h"

#include "tags/LayerMessages.h"

#include <algorithm>
#include <functional>

namespace taliven::testing {
namespace {

// A 40 x 20 button at (100, 100) and a draggable 10 x 10 knob at (0, 200), both shown.
const char* const kScene = "[lyc id=btn width=40 height=20 color=FF0000][lyprop id=btn left=100 top=100]"
                           "[lyc id=knob width=10 height=10 color=00FF00][lyprop id=knob top=200 draggable=1]"
                           "[flip]";

// The label of a block counting into the variable (an attribute with "$" would be worked out
// when the event tag runs, not when the event fires).
std::string Label(const std::string& name)
{
    // A dot in the variable's name becomes an underscore: "t.click" gives the label count_t_click.
    std::string label = "count_" + name;
    std::replace(label.begin(), label.end(), '.', '_');
    return label;
}
std::string Count(const std::string& name) { return "label=" + Label(name); }

// Adds to the event fixture a fixed scene of two layers and a three-frame drag. The tests rely on
// the scene's coordinates, so moving or resizing a layer there means changing the points they
// click.
class EventTags : public EventTest {
protected:
    // The scene, the script and a counting block for each of the counters.
    void PlayScene(const std::string& script, std::initializer_list<const char*> counters = {})
    {
        // The blocks come after the script's [stop], so they are reached only when an event jumps
        // to their label. The sum is worked out each time a block runs, so a variable that is
        // still empty becomes 1 and a second event makes it 2.
        std::string blocks;
        for (const char* name : counters) {
            blocks += "*" + Label(name) + "\n[var name=" + name + " data=\"$" + name + " + 1\"][stop]\n";
        }
        Play(kScene + script + "[stop]\n" + blocks);
    }
    void Drag(int fromX, int fromY, int toX, int toY)
    {
        // Press, move with the button held, release: a frame for each, so that the start, the
        // motion and the end of the drag are seen apart.
        Point(fromX, fromY);
        Step(16, {VK_LBUTTON});
        Point(toX, toY);
        Step(16, {VK_LBUTTON});
        Step();
    }
};

TEST_F(EventTags, LayerEventsFireFromThePointer)
{
    PlayScene("[setonclick id=btn " + Count("t.click") + "][setonrollover id=btn " + Count("t.over") +
              "][setonrollout id=btn " + Count("t.out") + "][setondragin id=knob " + Count("t.in") +
              "][setondrag id=knob " + Count("t.drag") + "][setondragout id=knob " + Count("t.dragout") + "]",
              {"t.click", "t.over", "t.out", "t.in", "t.drag", "t.dragout"});
    Point(110, 110);
    Step();
    EXPECT_EQ(Var("t.over"), "1");
    Click(110, 110);
    EXPECT_EQ(Var("t.click"), "1");
    Point(0, 0);
    Step();
    EXPECT_EQ(Var("t.out"), "1");
    // The knob is taken at (5, 205), inside its square at (0, 200), and moved by (20, 10), so it
    // ends at left 20 and top 210.
    Drag(5, 205, 25, 215);
    EXPECT_EQ(Var("t.in"), "1");
    EXPECT_EQ(Var("t.drag"), "1");
    EXPECT_EQ(Var("t.dragout"), "1");
    EXPECT_EQ(Layer("knob")->GetLeft(), 20);
    EXPECT_EQ(Layer("knob")->GetTop(), 210);
    EXPECT_EQ(Var("t.click"), "1");  // a draggable layer never clicks
    EXPECT_EQ(Status(), CTaliven::STATUS_STOP);
    EXPECT_TRUE(T().callStack.empty());
}

// A click and a rollover each run one handler a frame, whichever layer fires first, unless
// penetration lets the others through.
TEST_F(EventTags, OneClickAndOneRolloverAFrameUnlessPenetrationLetsThemThrough)
{
    // The new layer covers the button exactly, so each point on one is on the other too.
    PlayScene("[lyc id=top width=40 height=20 color=0000FF][lyprop id=top left=100 top=100][flip]");
    const struct {
        const char* tag;
        std::function<void()> fire;
    } events[] = {
        {"setonclick", [this] { Click(110, 110); }},
        {"setonrollover",
         [this] {
             Point(110, 110);
             Step();
         }},
    };
    for (const auto& [tag, fire] : events) {
        SCOPED_TRACE(tag);
        // The variables are emptied for each tag, or the values of the click round would pass for
        // those of the rollover round.
        for (const char* name : {"t.a", "t.b", "t.c", "t.d"}) {
            T().variables->SetString(name, "");
        }
        // The pointer has to be off both layers first, as a rollover fires only on entering.
        Point(0, 0);
        Step();
        Run(tag, {{"id", "btn"}, {"handler", "var"}, {"name", "t.a"}, {"data", "a"}});
        Run(tag, {{"id", "top"}, {"handler", "var"}, {"name", "t.b"}, {"data", "b"}});
        fire();
        // Either layer may win, but both values together, or none, would fail.
        EXPECT_TRUE(Var("t.a") + Var("t.b") == "a" || Var("t.a") + Var("t.b") == "b")  // one of the two ran
            << Var("t.a") + Var("t.b");
        Point(0, 0);
        Step();
        // These handlers take the place of the ones set above on the same layers, and write to
        // fresh variables so that the two halves cannot be confused.
        Run(tag, {{"id", "btn"}, {"handler", "var"}, {"name", "t.c"}, {"data", "c"}, {"penetration", "1"}});
        Run(tag, {{"id", "top"}, {"handler", "var"}, {"name", "t.d"}, {"data", "d"}, {"penetration", "1"}});
        fire();
        // The variables are joined in a fixed order, so "cd" shows that both ran and says nothing
        // about which came first.
        EXPECT_EQ(Var("t.c") + Var("t.d"), "cd");
    }
}

TEST_F(EventTags, SetonWithOnlyALabelRunsItInTheFileItWasSetIn)
{
    files["other.iet"] = "*hit\n[var name=t.where data=other][stop]\n";
    // Both files have a label "hit", and the click comes after the jump. A label looked up in the
    // file then playing would give "other".
    PlayScene("[setonclick id=btn label=hit][jump file=other.iet]\n*hit\n[var name=t.where data=main][stop]");
    EXPECT_EQ(T().caret.file, "other.iet");
    Click(110, 110);
    EXPECT_EQ(Var("t.where"), "main");
    // The file was written into the record when the tag ran, though the tag did not name one.
    EXPECT_EQ(T().saveData->layerRecords["btn"].back().attributes.at("file"), "main.iet");
}

TEST_F(EventTags, LyeventModesAndTheirRecords)
{
    PlayScene("[lyc id=grp.x width=40 height=20 color=0000FF][lyprop id=grp.x left=100 top=150][flip]", {"t.n"});
    // Returns the running total, not the clicks of this call, so an unchanged number means that
    // the click did nothing.
    auto clicks = [&] {
        Click(110, 110);
        return Var("t.n");
    };
    const std::map<std::string, std::string> init = {
        {"id", "btn"}, {"type", "click"}, {"mode", "init"}, {"label", Label("t.n")}};
    // The second init replaces the first: one click counts once and one record is kept.
    Run("lyevent", init);
    Run("lyevent", init);
    EXPECT_EQ(clicks(), "1");
    EXPECT_EQ(RecordNames("btn"), (std::vector<std::string>{"lyc", "lyprop", "lyevent"}));
    // Disabling leaves the init record and adds one of its own; doing it twice adds no more.
    Run("lyevent", {{"id", "btn"}, {"type", "click"}, {"mode", "disable"}});
    Run("lyevent", {{"id", "btn"}, {"type", "click"}, {"mode", "disable"}});
    EXPECT_EQ(clicks(), "1");
    EXPECT_EQ(RecordNames("btn"), (std::vector<std::string>{"lyc", "lyprop", "lyevent", "lyevent"}));
    // Enabling takes the disable record away instead of adding another, and the handler set by
    // init works again.
    Run("lyevent", {{"id", "btn"}, {"type", "click"}, {"mode", "enable"}});
    EXPECT_EQ(clicks(), "2");
    EXPECT_EQ(RecordNames("btn"), (std::vector<std::string>{"lyc", "lyprop", "lyevent"}));
    // reset takes the event's seton and delon records with it.
    Run("setonclick", {{"id", "btn"}, {"label", Label("t.n")}});
    // A rollover record is added to show that a reset of click leaves the other events of the
    // layer alone.
    Run("setonrollover", {{"id", "btn"}, {"handler", "var"}, {"name", "t.o"}, {"data", "9"}});
    Run("lyevent", {{"id", "btn"}, {"type", "click"}, {"mode", "reset"}});
    // The total stays at 2, since neither the init handler nor the later seton one is left to
    // count.
    EXPECT_EQ(clicks(), "2");
    EXPECT_EQ(RecordNames("btn"), (std::vector<std::string>{"lyc", "lyprop", "setonrollover"}));
    // Unknown words and ids do nothing.
    Run("lyevent", {{"id", "btn"}, {"type", "press"}, {"mode", "init"}, {"handler", "var"}});
    // Each of these three calls has one bad word: the type, the mode or the id. None may leave a
    // record, not even an empty entry for the unknown id, and the check at the end finds nothing
    // in the log either.
    Run("lyevent", {{"id", "btn"}, {"type", "click"}, {"mode", "start"}, {"handler", "var"}});
    Run("lyevent", {{"id", "none"}, {"type", "click"}, {"mode", "init"}, {"handler", "var"}});
    EXPECT_EQ(RecordNames("btn"), (std::vector<std::string>{"lyc", "lyprop", "setonrollover"}));
    EXPECT_EQ(T().saveData->layerRecords.count("none"), 0u);
    // A group passes enable and disable on to every layer below it.
    Run("lyevent", {{"id", "grp"}, {"type", "click"}, {"mode", "disable"}});
    EXPECT_FALSE(Layer("grp.x")->IsEventEnabled(ILayer::EVENT_CLICK));
    Run("lyevent", {{"id", "grp"}, {"type", "click"}, {"mode", "enable"}});
    EXPECT_TRUE(Layer("grp.x")->IsEventEnabled(ILayer::EVENT_CLICK));
    EXPECT_EQ(TakeLog(), "");
}

TEST_F(EventTags, RepeatedSetonAndDelonKeepOneRecordPerEvent)
{
    PlayScene("");
    // A script may set the same handler in a loop, and each record goes into the save. A thousand
    // calls have to leave one record, holding the last data, 999.
    for (int i = 0; i < 1000; ++i) {
        Run("setonclick", {{"id", "btn"}, {"handler", "var"}, {"name", "t.n"}, {"data", std::to_string(i)}});
    }
    Run("setondrag", {{"id", "knob"}, {"label", "x"}});
    EXPECT_EQ(RecordNames("btn"), (std::vector<std::string>{"lyc", "lyprop", "setonclick"}));
    Click(110, 110);
    EXPECT_EQ(Var("t.n"), "999");
    Run("delonclick", {{"id", "btn"}});
    Run("delonclick", {{"id", "btn"}});
    // The delon record replaces the seton record, so the records do not grow when a handler is set
    // and removed in turn.
    EXPECT_EQ(RecordNames("btn"), (std::vector<std::string>{"lyc", "lyprop", "delonclick"}));
    Click(110, 110);
    EXPECT_EQ(Var("t.n"), "999");
    // Loading replays the records, so this shows that the delon record brings no handler back.
    SaveAndLoad();
    Run("flip");
    EXPECT_FALSE(Layer("btn")->GetEventHandler(ILayer::EVENT_CLICK));
    Click(110, 110);
    EXPECT_EQ(Var("t.n"), "");  // temporary variables are not saved
    EXPECT_EQ(RecordNames("knob"), (std::vector<std::string>{"lyc", "lyprop", "setondrag"}));
}

TEST_F(EventTags, KeyAndSystemEventsAreSetAndRemoved)
{
    PlayScene("[setonpush key=65 " + Count("t.key") + "]", {"t.key"});
    Press(65);
    EXPECT_EQ(Var("t.key"), "1");
    // The key is pressed again after the removal, and the count must stay at 1.
    Run("delonpush", {{"key", "65"}});
    Press(65);
    EXPECT_EQ(Var("t.key"), "1");
    EXPECT_TRUE(T().keyEvents.empty());

    // Each event name is paired with the member its seton tag fills, so one loop can check the
    // whole family. A new event of this kind needs a line here.
    const std::pair<const char*, CScriptBlock CTaliven::*> events[] = {
        {"automodein", &CTaliven::automodeInEvent},         {"automodeout", &CTaliven::automodeOutEvent},
        {"commandskipin", &CTaliven::commandSkipInEvent},   {"commandskipout", &CTaliven::commandSkipOutEvent},
        {"controlskipin", &CTaliven::controlSkipInEvent},   {"controlskipout", &CTaliven::controlSkipOutEvent},
        {"hidein", &CTaliven::hideInEvent},                 {"hideout", &CTaliven::hideOutEvent},
        {"backlogin", &CTaliven::backlogInEvent},           {"backlogout", &CTaliven::backlogOutEvent},
        {"dirchg", &CTaliven::dirChangeEvent},
    };
    for (const auto& [event, member] : events) {
        Run(std::string("seton") + event, {{"label", "here"}});
        // The stored block carries the name of the tag that set it, and an empty name is how an
        // unset event is told.
        EXPECT_EQ((T().*member).name, std::string("seton") + event);
        EXPECT_EQ((T().*member).attributes.at("file"), "main.iet");
        Run(std::string("delon") + event);
        EXPECT_TRUE((T().*member).name.empty()) << event;
    }
    // The loop only looked at what is stored; this one event is also fired, to show that a stored
    // block runs.
    Run("setonautomodein", {{"handler", "var"}, {"name", "t.auto"}, {"data", "on"}});
    T().SetAutoMode(true, true);
    Step();
    EXPECT_EQ(Var("t.auto"), "on");
}

TEST_F(EventTags, SoundFinishRunsTheActionOfThatSound)
{
    PlayScene("");
    UseFakeSoundDevice();
    const std::string sound = WriteSound("ding.wav");
    Run("seplay", {{"id", "ding"}, {"file", sound}});
    Run("setonsoundfinish", {{"id", "ding"}, {"handler", "var"}, {"name", "t.done"}, {"data", "ding"}});
    // An id that no sound has must neither run its action nor displace the one set for "ding".
    Run("setonsoundfinish", {{"id", "unknown"}, {"handler", "var"}, {"name", "t.done"}, {"data", "unknown"}});
    // The loop stops at the first result, and after 20 rounds at the latest, so an event that
    // never comes fails the check below instead of hanging the test.
    for (int i = 0; i < 20 && Var("t.done").empty(); ++i) {
        device->Step(800);
        Step(100);
    }
    EXPECT_EQ(Var("t.done"), "ding");

    Run("seplay", {{"id", "ding"}, {"file", sound}});
    Run("setonsoundfinish", {{"id", "ding"}, {"handler", "var"}, {"name", "t.again"}, {"data", "1"}});
    Run("delonsoundfinish", {{"id", "ding"}});
    // All 20 rounds are played here, as many as the first sound was given to finish in; stopping
    // sooner would prove nothing about an event that must not come.
    for (int i = 0; i < 20; ++i) {
        device->Step(800);
        Step(100);
    }
    EXPECT_EQ(Var("t.again"), "");
}

TEST_F(EventTags, LydragStartsOneDragOfBothPages)
{
    // The alpha is changed after the scene's flip and not flipped itself, which leaves the knob
    // split, with a layer in each page. The check below makes sure of that, or the test would not
    // cover two pages.
    PlayScene("[setondragin id=knob handler=var name=t.in data=in][lyprop id=knob alpha=200]");
    ASSERT_TRUE(Layer("knob")->IsSplit());
    // This point is not on the knob: the tag starts the drag from wherever the pointer is, without
    // a press on the layer.
    Point(50, 50);
    Step();
    Run("lydrag", {{"id", "knob"}});
    EXPECT_EQ(T().callStack.size(), 1u);  // one dragin, though each page holds a layer
    Point(60, 70);
    Step(16, {VK_LBUTTON});
    EXPECT_EQ(Var("t.in"), "in");
    // The pointer went from (50, 50) to (60, 70), so the knob moves from (0, 200) by (10, 20).
    EXPECT_EQ(Layer("knob")->GetLeft(), 10);
    EXPECT_EQ(Layer("knob")->GetTop(), 220);
    Run("lydrag", {{"id", "none"}});
    EXPECT_EQ(TakeLog(), Message(tags::kLayerNotFound, "main.iet", 7, "lydrag", "none"));
}

TEST_F(EventTags, EventsHeldByAModalStatusAreBounded)
{
    PlayScene("");
    // Under this status layer events are not run but kept in deferredEvents until the status is
    // resumed.
    T().ChangeStatus(CTaliven::STATUS_DIALOG);
    auto block = [](const std::string& data) {
        CScriptBlock event("setonclick", "handler", "var");
        event.attributes["name"] = "t.n";
        event.attributes["data"] = data;
        return event;
    };
    T().OnLayerEvent(ILayer::EVENT_CLICK, true, block("first"));
    // Rollovers and rollouts alone would overfill the queue. They are the ones given up: the click
    // before them is still in front and the drag's end after them is still taken in.
    for (int i = 0; i < 200; ++i) {
        T().OnLayerEvent(i % 2 ? ILayer::EVENT_ROLLOVER : ILayer::EVENT_ROLLOUT, true, block("motion"));
    }
    T().OnLayerEvent(ILayer::EVENT_DRAGOUT, true, block("dropped"));
    ASSERT_EQ(T().deferredEvents.size(), CTaliven::kMaxDeferredEvents);
    EXPECT_EQ(T().deferredEvents.front().block.attributes.at("data"), "first");
    EXPECT_EQ(T().deferredEvents.back().block.attributes.at("data"), "dropped");
    // With clicks alone there is no motion left to drop, so the oldest go. Of 102 events that are
    // not motion ("first", "dropped" and 0 to 99) the first 38 are lost, which leaves 36 to 99, 64
    // in all.
    for (int i = 0; i < 100; ++i) {
        T().OnLayerEvent(ILayer::EVENT_CLICK, true, block(std::to_string(i)));
    }
    ASSERT_EQ(T().deferredEvents.size(), CTaliven::kMaxDeferredEvents);
    EXPECT_EQ(T().deferredEvents.front().block.attributes.at("data"), "36");  // the oldest clicks went
    EXPECT_EQ(T().deferredEvents.back().block.attributes.at("data"), "99");
    // The held events run once the status is back, and they must leave neither an open call nor
    // another status behind.
    T().ResumeStatus();
    Step();
    EXPECT_FALSE(Var("t.n").empty());
    EXPECT_TRUE(T().callStack.empty());
    EXPECT_EQ(Status(), CTaliven::STATUS_STOP);
}

TEST_F(EventTags, ALoadedGameRefusesHandlersThatReachOutsideTheGame)
{
    // Five of the handlers set here are to be refused on loading: exec and callnative on the
    // button, openbrowser on the key, exec behind the tag handler, and unison on the link. The
    // layer "ok" has an ordinary label and has to keep it.
    PlayScene("[lyc id=ok width=40 height=20 color=0000FF][lyprop id=ok left=200 top=100][flip]"
              "[setonclick id=btn handler=exec file=rm][lyevent id=btn type=rollover mode=init handler=callnative]"
              "[setonclick id=ok " + Count("t.ok") + "][setonpush key=65 handler=openbrowser]"
              "[setonhidein handler=tag data=exec][link handler=unison]あ[/link]", {"t.ok"});
    // The sixth refusal is a block waiting in the caret's queue, which is saved along with the
    // handlers.
    T().caret.queue.push_back(CScriptBlock("exec"));
    const std::string log = Logged([&] { SaveAndLoad(); });
    size_t refused = 0;
    // Each search starts one character past the last hit, so every refusal in the log is counted
    // once.
    for (size_t at = log.find("refused: a loaded game"); at != std::string::npos;
         at = log.find("refused: a loaded game", at + 1)) {
        ++refused;
    }
    EXPECT_EQ(refused, 6u) << log;
    Run("flip");
    EXPECT_FALSE(Layer("btn")->GetEventHandler(ILayer::EVENT_CLICK));
    EXPECT_FALSE(Layer("btn")->GetEventHandler(ILayer::EVENT_ROLLOVER));
    EXPECT_TRUE(T().keyEvents.empty());
    EXPECT_TRUE(T().hideInEvent.name.empty());
    EXPECT_TRUE(T().caret.queue.empty());
    EXPECT_TRUE(T().stage->GetMessageRenderer().GetLinks().empty());
    // Refusing is done handler by handler: the plain one on "ok" still works after the load.
    Click(210, 110);
    EXPECT_EQ(Var("t.ok"), "1");
}

TEST_F(EventTags, EventsSurviveASaveAndLoadAsInPlay)
{
    PlayScene("[lyc id=two width=40 height=20 color=0000FF][lyprop id=two left=200 top=100][flip]"
              "[setonclick id=btn " + Count("t.btn") + "][setonrollover id=btn " + Count("t.over") +
              "][delonrollover id=btn][lyevent id=two type=click mode=init " + Count("t.two") +
              "][lyevent id=two type=click mode=disable][setondragin id=knob " + Count("t.in") +
              "][setonpush key=65 " + Count("t.key") + "][setonautomodein " + Count("t.auto") + "]",
              {"t.btn", "t.over", "t.two", "t.in", "t.key", "t.auto"});
    // Plays the same input each time and joins the six counters into one string. They are erased
    // first, so the result holds only this round, and a counter whose event did not fire adds
    // nothing to it.
    auto play = [&] {
        for (const char* name : {"t.btn", "t.over", "t.two", "t.in", "t.key", "t.auto"}) {
            T().variables->Erase(name);
        }
        Click(110, 110);
        Click(210, 110);
        Drag(5, 205, 15, 205);
        Press(65);
        T().SetAutoMode(true, true);
        T().SetAutoMode(false, true);
        Step();
        return Var("t.btn") + Var("t.over") + Var("t.two") + Var("t.in") + Var("t.key") + Var("t.auto");
    };
    const std::string inPlay = play();
    // Four of the six fire: the button's click, the dragin, the key and the auto mode. The
    // rollover was deleted and the click on "two" is disabled, so a fifth digit would mean that
    // one of them ran.
    EXPECT_EQ(inPlay, "1111");
    // The drag left the knob at left 10, where the next one, starting at x 5, would miss it. It is
    // put back before saving so that both rounds begin alike.
    Run("lyprop", {{"id", "knob"}, {"left", "0"}});
    Run("flip");
    SaveAndLoad();
    Run("flip");
    EXPECT_EQ(play(), inPlay);
    // The disabled handler has to come through the first load whole, not just be absent: enabled
    // now and saved again, it counts the click.
    Run("lyevent", {{"id", "two"}, {"type", "click"}, {"mode", "enable"}});
    SaveAndLoad();
    Run("flip");
    Click(210, 110);
    EXPECT_EQ(Var("t.two"), "1");
}

} // namespace
} // namespace taliven::testing
