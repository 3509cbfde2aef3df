// The mouse, keyconfig, ime and dialog tags on a booted interpreter over the fake window driver,
// the fake input method and the manual clock.
#include "tests/tags/GraphicsTagFixture.h"

#include "app/CDialog.h"
#include "app/CIme.h"
#include "app/CTextField.h"
#include "babel/babel.h"
#include "platform/ime/FakeImeDriver.h"

namespace taliven::testing {
namespace {

// Adds a fake input method and a manual clock to the booted interpreter, so that typing, key
// presses and guard times can be played out step by step.
class InputTagsTest : public GraphicsTagTest {
protected:
    void SetUp() override
    {
        // The driver and the clock come before the base SetUp, because that boots the interpreter
        // and runs a frame, which should already use them. TearDown undoes the steps in the
        // opposite order.
        ime = &InstallFakeImeDriver();
        os::SetManualClock(true, 10000);
        GraphicsTagTest::SetUp();
    }
    void TearDown() override
    {
        GraphicsTagTest::TearDown();
        os::SetManualClock(false);
        ShutdownImeSystem();
    }

public:
    // The player: keys and commits reach the window's routing, then the frame runs.
    void Press(int vk)
    {
        fake->Key(window.GetHandle(), vk, true);
        // Delivers the key before Press returns, which is why tests can check the status right
        // after it without running a frame.
        fake->Drain();
    }
    // Press, Type and Wait are public because the answers in the dialog table call them through an
    // InputTagsTest reference. C++ forbids a derived test class to reach protected members through
    // a reference to its base.
    void Type(const std::string& utf8)
    {
        ime->Commit(utf8);
        fake->Drain();
    }
    // Moves the system clock and the frame time by the same amount, then runs one frame, so that
    // code reading either of them sees the same time pass.
    void Wait(std::uint32_t milliseconds)
    {
        os::AdvanceManualClock(milliseconds);
        now += milliseconds;
        Frame(now);
    }
    // Turns the UTF-8 text of this source into the interpreter's character set. The set is read at
    // each call, since a test switches it while running.
    std::string Game(const std::string& utf8) const
    {
        return taliven->charset == CharsetKind_Utf8 ? utf8 : babel::utf8_to_sjis(utf8);
    }

    FakeImeDriver* ime = nullptr;
    // Starts after the frame at 100 that SetUp runs. Calling Frame directly does not move it:
    // Frame(300) followed by Wait(600) gives 800.
    std::uint32_t now = 200;
};

TEST_F(InputTagsTest, KeyconfigReplacesARolesKeysAndNeedsARole)
{
    // The new list replaces the old keys instead of adding to them, so Backspace must stop working
    // for the role and Space must start.
    Run("keyconfig", {{"role", "3"}, {"keys", "13,32"}});
    fake->keys[8] = true;  // Backspace was one of the role's default keys
    Frame(300);
    fake->keys[8] = false;
    EXPECT_FALSE(T().keyConfig->IsDown(3));
    Frame(310, {32});
    EXPECT_TRUE(T().keyConfig->IsDownEdge(3));
    Run("keyconfig", {{"role", "3"}});
    Frame(320, {13});
    EXPECT_FALSE(T().keyConfig->IsDown(3));  // a role without keys
    TakeLog();
    // The value holds printf directives. It has to come back unchanged in the log, which shows
    // that attribute text is not taken for a format.
    Run("keyconfig", {{"keys", "%s%d"}});
    EXPECT_EQ(TakeLog(), "main.iet(7): [keyconfig keys=\"%s%d\"] " + T().Localize("roleパラメータが必要です。") + "\n");
}

TEST_F(InputTagsTest, MouseMovesThePointerThroughTheScreenFit)
{
    T().input->SetScale(2.0f);
    T().input->SetOffset(10.0f, 0.0f);
    // Game coordinates are divided by the scale and then shifted by the offset: 10 / 2 + 10 = 15
    // and 14 / 2 + 0 = 7.
    Run("mouse", {{"left", "10"}, {"top", "14"}});
    EXPECT_EQ(fake->cursorX, 15);
    EXPECT_EQ(fake->cursorY, 7);
    // Had the missing top been taken as 0, the pointer would have moved to x = 50 / 2 + 10 = 35.
    Run("mouse", {{"left", "50"}});  // both are needed
    EXPECT_EQ(fake->cursorX, 15);
}

TEST_F(InputTagsTest, DialogWaitsForItsAnswerWhileTheGameGoesOn)
{
    // One dialog and the player's answer to it. The answers that press Enter wait 600 ms first,
    // while the one with Esc presses at once. The size of 5 keeps five of eight typed characters,
    // whatever number of bytes they take in either character set.
    struct Case {
        const char* name;
        std::map<std::string, std::string> attributes;
        std::function<void(InputTagsTest&)> answer;
        std::map<std::string, std::string> expected;  // "-" for a variable left unset
    } cases[] = {
        {"input with OK", {{"message", "name?"}, {"varname", "t.b"}, {"textfield", "t.t"}},
         [](InputTagsTest& t) { t.Type("Alice"); t.Wait(600); t.Press(VK_RETURN); }, {{"t.b", "1"}, {"t.t", "Alice"}}},
        {"input with Esc", {{"varname", "t.b"}, {"textfield", "t.t"}},
         [](InputTagsTest& t) { t.Type("Bob"); t.Press(VK_ESCAPE); }, {{"t.b", "0"}, {"t.t", "Bob"}}},
        {"no button variable without varname", {{"textfield", "t.t"}},
         [](InputTagsTest& t) { t.Wait(600); t.Press(VK_RETURN); }, {{"t.b", "-"}, {"t.t", ""}}},
        {"the length is cut in characters", {{"textfield", "t.t"}, {"textfieldsize", "5"}},
         [](InputTagsTest& t) { t.Type("日本語のテキスト"); t.Wait(600); t.Press(VK_RETURN); }, {{"t.t", "日本語のテ"}}},
        {"a message box answers OK", {{"message", "hello"}, {"varname", "t.b"}},
         [](InputTagsTest& t) { t.Wait(600); t.Press(VK_RETURN); }, {{"t.b", "1"}}},
    };
    for (int charset : {CharsetKind_ShiftJis, CharsetKind_Utf8}) {
        T().charset = charset;
        for (const Case& c : cases) {
            // Erased before each case, so that a variable the dialog does not write is really
            // missing and not left over from the case before.
            T().variables->Erase("t.b");
            T().variables->Erase("t.t");
            Run("dialog", c.attributes);
            ASSERT_EQ(Status(), CTaliven::STATUS_DIALOG) << c.name;
            const int frames = T().stage->updateCount;
            Wait(16);
            EXPECT_GT(T().stage->updateCount, frames) << c.name;  // the game keeps running
            c.answer(*this);
            // The answer puts back the status the script had before the dialog, here the stop.
            EXPECT_EQ(Status(), CTaliven::STATUS_STOP) << c.name;
            for (const auto& [name, value] : c.expected) {
                if (value == "-") {
                    EXPECT_EQ(T().variables->Find(name), nullptr) << c.name;
                } else {
                    EXPECT_EQ(Var(name), Game(value)) << c.name << " " << charset;
                }
            }
        }
    }
}

TEST_F(InputTagsTest, DialogClearsKeyEdgesAndAnswersCancelWhenItCannotOpen)
{
    Frame(300, {'A'});
    fake->keys['A'] = true;  // held into the dialog, which samples no keys
    Run("dialog", {{"message", "m"}});
    // The frame at 300 left A as newly pressed. As no keys are sampled while the dialog is open,
    // that edge would otherwise last until the answer.
    EXPECT_EQ(T().input->GetKeyState('A'), CInput::KEY_STATE_HELD);
    Wait(600);
    Press(VK_RETURN);
    fake->keys['A'] = false;

    fake->failCreate = true;
    TakeLog();
    Run("dialog", {{"message", "m"}, {"varname", "t.b"}, {"textfield", "t.t"}});
    fake->failCreate = false;
    EXPECT_EQ(Status(), CTaliven::STATUS_STOP);  // nothing to wait for
    // A dialog that cannot open gives the same button value as Esc, so a script needs no separate
    // branch for it.
    EXPECT_EQ(Var("t.b"), "0");
    EXPECT_EQ(Var("t.t"), "");
    EXPECT_EQ(TakeLog(), Message("%s(%d): [%s] ダイアログを開けませんでした。", "main.iet", 7, "dialog"));
}

TEST_F(InputTagsTest, FieldTakesTheTypedTextAfterItsGuard)
{
    T().stage->scale = 1.5f;
    Run("ime", {{"type", "field"}, {"left", "100"}, {"top", "50"}, {"width", "200"}, {"height", "20"},
                {"default", Game("名前")}, {"varname", "t.name"}});
    ASSERT_EQ(Status(), CTaliven::STATUS_WAIT);
    auto* field = dynamic_cast<CTextField*>(T().textField.get());
    ASSERT_NE(field, nullptr);
    // The scale applies to the position and the size: left 100 x 1.5 = 150, top 50 x 1.5 = 75,
    // right (100 + 200) x 1.5 = 450, bottom (50 + 20) x 1.5 = 105.
    EXPECT_EQ(fake->GetWindowRect(field->GetHost()), (WindowRect{150, 75, 450, 105}));
    EXPECT_TRUE(ime->textInputOn);
    // Backspace removes one whole character, not one byte, so the default loses its second
    // character and the typed one takes its place.
    Press(VK_BACK);
    Type("字");
    // Comes right after the opening and is ignored; the Enter that counts follows more than a
    // second later.
    Press(VK_RETURN);
    Wait(16);
    EXPECT_EQ(Status(), CTaliven::STATUS_WAIT);  // within the first second
    Wait(1000);
    Press(VK_RETURN);
    EXPECT_EQ(Status(), CTaliven::STATUS_STOP);
    EXPECT_EQ(Var("t.name"), Game("名字"));
    Press(VK_RETURN);  // a second Enter before the field goes ends nothing more
    EXPECT_EQ(Status(), CTaliven::STATUS_STOP);
    Wait(16);
    EXPECT_EQ(T().textField, nullptr);  // released the frame after
    EXPECT_FALSE(ime->textInputOn);
}

TEST_F(InputTagsTest, EnterWithoutAChangeWritesTheDefault)
{
    for (const char* type : {"field", ""}) {
        // Without this the second round would find the value written by the first.
        T().variables->Erase("t.v");
        Run("ime", {{"type", type}, {"left", "0"}, {"top", "0"}, {"width", "100"}, {"height", "20"},
                    {"default", "given"}, {"varname", "t.v"}});
        Wait(1100);
        Press(VK_RETURN);
        EXPECT_EQ(Status(), CTaliven::STATUS_STOP) << type;
        EXPECT_EQ(Var("t.v"), "given") << type;
        // Lets the decided input be released before the next type is opened.
        Wait(16);
    }
}

TEST_F(InputTagsTest, EngineDrawnInputComposesIntoTheMessageLayer)
{
    Run("ime", {{"default", "a"}, {"varname", "t.v"}});
    ASSERT_EQ(Status(), CTaliven::STATUS_WAIT);
    auto* input = dynamic_cast<CIme*>(T().imeInput.get());
    ASSERT_NE(input, nullptr);
    ime->Compose("にほん");
    fake->Drain();
    EXPECT_EQ(input->GetComposition(), Game("にほん"));
    EXPECT_EQ(Var("t.v"), "a");  // a composition is not the text yet
    Type("日本");
    // Committed text reaches the variable at once, before Enter is pressed.
    EXPECT_EQ(Var("t.v"), Game("a日本"));
    EXPECT_GT(T().stage->GetMessageRenderer().GetCharCount(), 2);
    // A second ime replaces the open one, and its Enter ends the wait.
    Run("ime", {{"type", "field"}, {"width", "100"}, {"height", "20"}, {"varname", "t.w"}});
    // The old input is gone as soon as the new one opens, without a frame in between.
    EXPECT_EQ(T().imeInput, nullptr);
    ASSERT_NE(T().textField, nullptr);
    EXPECT_TRUE(ime->textInputOn);
    Wait(1100);
    Press(VK_RETURN);
    EXPECT_EQ(Status(), CTaliven::STATUS_STOP);
    Run("ime", {{"varname", "t.w"}});
    // A boot closes whatever input is open.
    files["main.iet"] = "[stop]\n";
    ASSERT_FALSE(T().Boot());
    EXPECT_EQ(T().textField, nullptr);
    EXPECT_FALSE(ime->textInputOn);
}

TEST_F(InputTagsTest, AnInputOpenedBeforeTheReleaseOfTheLastStays)
{
    Run("ime", {{"varname", "t.v"}});
    // The engine-drawn input takes Enter at once; it has no first second of guard as the field
    // has.
    Press(VK_RETURN);
    EXPECT_EQ(Status(), CTaliven::STATUS_STOP);
    Run("ime", {{"varname", "t.w"}});  // before the frame that releases the decided one
    // This frame releases the decided input. It must not take the newer one with it, or the script
    // would wait for an input that no longer exists.
    Wait(16);
    ASSERT_NE(T().imeInput, nullptr);
    EXPECT_EQ(Status(), CTaliven::STATUS_WAIT);
    Press(VK_RETURN);
    Wait(16);
    EXPECT_EQ(T().imeInput, nullptr);
}

TEST_F(InputTagsTest, FieldThatCannotOpenCompletesAtOnce)
{
    // The field needs a window of its own. When that cannot be made, the script must not be left
    // waiting for an Enter that nothing could receive.
    fake->failCreate = true;
    TakeLog();
    Run("ime", {{"type", "field"}, {"width", "100"}, {"height", "20"}, {"varname", "t.v"}});
    fake->failCreate = false;
    EXPECT_EQ(Status(), CTaliven::STATUS_STOP);
    EXPECT_EQ(T().textField, nullptr);
    EXPECT_EQ(TakeLog(), Message("%s(%d): [%s] 入力欄を開けませんでした。", "main.iet", 7, "ime"));
}

} // namespace
} // namespace taliven::testing
