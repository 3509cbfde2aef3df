/*
 * Tests the two ways of typing text into the game: CIme, which draws the input through a text
 * renderer, and CTextField, which uses a child window with an edit control. Keys and IME text go
 * in through fake drivers, and draining the message queue lets the handlers run before anything is
 * checked. The callbacks write into the fixture's changes and decides, so order and count can be
 * compared. IME text arrives as UTF-8 and is stored in the charset in use, so many expectations
 * are converted to Shift_JIS first.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/CGameWindow.h"
#include "app/CIme.h"
#include "app/CTextField.h"
#include "babel/babel.h"
#include "base/MbString.h"
#include "platform/ime/FakeImeDriver.h"
#include "platform/os/OsServices.h"
#include "platform/window/FakeWindowDriver.h"
#include "tests/app/GameWindowFixture.h"
#include "tests/app/RecordingRenderer.h"
#include "text/CTextRenderer.h"

namespace taliven {
namespace {

class TextInputTest : public GameWindowTest {
protected:
    TextInputTest() : GameWindowTest(1000) {}
    // Drains the queue at once, so the key's effects are complete when this returns.
    void Key(int vk, bool ctrl = false)
    {
        fake->Key(game.GetHandle(), vk, true, false, ctrl);
        fake->Drain();
    }
    void Commit(const std::string& utf8)
    {
        ime->Commit(utf8);
        fake->Drain();
    }

    std::vector<std::string> changes;
    int decides = 0;
};

TEST_F(TextInputTest, EngineDrawnInputShowsTextCompositionAndCursor)
{
    RecordingRenderer renderer(CharsetKind_ShiftJis);
    CIme input;
    const std::string initial = babel::utf8_to_sjis("名");
    // Open returns true on failure, hence the inverted check.
    ASSERT_FALSE(input.Open(&renderer, 0, 0, initial));
    EXPECT_TRUE(ime->textInputOn);
    input.SetOnChange([this](const std::string& text) { changes.push_back(text); });
    input.SetOnDecide([this] { ++decides; });
    // The picture is a clear, the text, the underlined composition (empty now) and the cursor "_".
    EXPECT_EQ(renderer.shown, "|" + initial + "<u></u>_");

    ime->Compose("まえ");
    fake->Drain();
    // Composition text is drawn but is not yet part of the input; the commit below moves it into
    // GetText and empties the underlined part.
    EXPECT_EQ(renderer.shown, "|" + initial + "<u>" + babel::utf8_to_sjis("まえ") + "</u>_");
    Commit("前");
    const std::string name = babel::utf8_to_sjis("名前");
    EXPECT_EQ(input.GetText(), name);
    EXPECT_EQ(renderer.shown, "|" + name + "<u></u>_");
    fake->Post(game.GetHandle(), WM_CHAR, 0x7F, 0);
    fake->Post(game.GetHandle(), WM_CHAR, 0, 0);
    fake->Post(game.GetHandle(), WM_CHAR, 5, 0);
    fake->Post(game.GetHandle(), WM_CHAR, 'x', 0);
    fake->Drain();
    EXPECT_EQ(input.GetText(), name + "x");  // bytes 0, 0x7F and other controls are never appended
    Key(VK_BACK);
    Key(VK_BACK);  // a two-byte Shift_JIS character goes whole
    EXPECT_EQ(input.GetText(), babel::utf8_to_sjis("名"));
    // Drops the reports made while typing, so what Enter itself reports stands alone.
    changes.clear();
    Key(VK_RETURN);
    EXPECT_EQ(changes, std::vector<std::string>{babel::utf8_to_sjis("名")});
    EXPECT_EQ(decides, 1);
    EXPECT_TRUE(input.IsDecided());
    const std::string before = renderer.shown;
    Commit("後");  // after Enter nothing is drawn or appended
    Key(VK_RETURN);
    EXPECT_EQ(renderer.shown, before);
    EXPECT_EQ(decides, 1);
    input.Close();
    EXPECT_FALSE(ime->textInputOn);
    EXPECT_EQ(input.GetText(), "");
}

// Backspace must find where the last character begins: "あ" is two bytes in Shift_JIS and three in
// UTF-8. Empty text has to stay empty.
TEST_F(TextInputTest, EngineDrawnInputWalksTheRenderersCharacterSet)
{
    struct Case {
        int charset;
        const char* initialUtf8;
        std::string afterBackspace;
    } cases[] = {
        {CharsetKind_ShiftJis, "", ""},
        {CharsetKind_ShiftJis, "aあ", "a"},
        {CharsetKind_Utf8, "aあ", "a"},
        {CharsetKind_Utf8, "あい", "あ"},
    };
    for (const Case& c : cases) {
        RecordingRenderer renderer(c.charset);
        CIme input;
        const std::string initial = c.charset == CharsetKind_Utf8 ? c.initialUtf8 : babel::utf8_to_sjis(c.initialUtf8);
        ASSERT_FALSE(input.Open(&renderer, 0, 0, initial));
        Key(VK_BACK);
        const std::string expected = c.charset == CharsetKind_Utf8 ? c.afterBackspace : babel::utf8_to_sjis(c.afterBackspace);
        EXPECT_EQ(input.GetText(), expected) << c.initialUtf8;
        // "ü" has no Shift_JIS character, so the expectation uses whatever the converter yields
        // instead of a fixed byte string.
        Commit("ü");
        EXPECT_EQ(input.GetText(), expected + (c.charset == CharsetKind_Utf8 ? "ü" : babel::utf8_to_sjis("ü")));
    }
}

TEST_F(TextInputTest, TextFieldDecidesAfterItsGuardAndReportsTheTextBeforeEachCharacter)
{
    CTextField field;
    ASSERT_FALSE(field.Open(150, 75, 300, 24, "ab"));
    field.SetOnChange([this](const std::string& text) { changes.push_back(text); });
    field.SetOnDecide([this] { ++decides; });
    EXPECT_EQ(fake->GetParent(field.GetHost()), game.GetHandle());
    // Open takes position and size, the rectangle holds edges: 150 + 300 = 450 and 75 + 24 = 99.
    EXPECT_EQ(fake->GetWindowRect(field.GetHost()), (WindowRect{150, 75, 450, 99}));
    EXPECT_EQ(fake->GetFocus(), field.GetEdit());
    EXPECT_TRUE(ime->textInputOn);
    Commit("c");
    // The callback runs before the edit control takes the character, so it sees "ab" while GetText
    // already gives "abc" afterwards.
    EXPECT_EQ(changes, std::vector<std::string>{"ab"});
    EXPECT_EQ(field.GetText(), "abc");
    Key(VK_BACK);
    EXPECT_EQ(changes.back(), "abc");
    EXPECT_EQ(field.GetText(), "ab");
    Key(VK_RETURN);
    EXPECT_EQ(decides, 0);  // within the first second
    EXPECT_EQ(field.GetText(), "ab");  // Enter never reaches the control
    // Moves the clock past the one-second guard. Both Enters then count, unlike in CIme, where the
    // first one ends the input.
    os::AdvanceManualClock(1001);
    Key(VK_RETURN);
    Key(VK_RETURN);
    EXPECT_EQ(decides, 2);
    EXPECT_EQ(changes.back(), "ab");

    // Moving with an empty text keeps what was typed; a text replaces it.
    ASSERT_FALSE(field.Open(10, 20, 100, 30, ""));
    EXPECT_EQ(fake->GetWindowRect(field.GetHost()), (WindowRect{10, 20, 110, 50}));
    // The edit control's rectangle is relative to its host, so it starts at 0, 0 wherever the
    // field moves.
    EXPECT_EQ(fake->GetWindowRect(field.GetEdit()), (WindowRect{0, 0, 100, 30}));
    EXPECT_EQ(field.GetText(), "ab");
    ASSERT_FALSE(field.Open(10, 20, 100, 30, "new"));
    EXPECT_EQ(field.GetText(), "new");

    // Alt+F4 in the field still closes the game.
    fake->Key(game.GetHandle(), VK_F4, true, true);
    // Takes the messages by hand instead of draining, so that the WM_DESTROY caused by dispatching
    // the key can be seen in the queue.
    Message m;
    ASSERT_TRUE(fake->Get(m));
    EXPECT_EQ(m.message, WM_SYSKEYDOWN);
    fake->Dispatch(m);
    ASSERT_TRUE(fake->Peek(m));
    EXPECT_EQ(m.window, game.GetHandle());
    EXPECT_EQ(m.message, WM_DESTROY);
}

TEST_F(TextInputTest, TextFieldTextIsCutAtACharacterBoundary)
{
    // The limit is 1023 bytes. In Shift_JIS 1022 + 2 = 1024 drops the last character, while 1021 +
    // 2 = 1023 just fits; in UTF-8 the same character needs three bytes, so 1021 + 3 = 1024 falls
    // back to 1021.
    struct Case {
        int charset;
        std::string utf8;
        size_t expectedBytes;
    } cases[] = {
        {CharsetKind_ShiftJis, std::string(1022, 'a') + "あ", 1022},  // the double-byte character would cross 1023
        {CharsetKind_ShiftJis, std::string(1021, 'a') + "あ", 1023},
        {CharsetKind_Utf8, std::string(1021, 'a') + "あ", 1021},
        {CharsetKind_Utf8, std::string(2000, 'a'), 1023},
    };
    for (const Case& c : cases) {
        CTextField field;
        // Set before Open, because the cut made there depends on the charset.
        field.SetCharset(c.charset);
        ASSERT_FALSE(field.Open(0, 0, 100, 20, c.charset == CharsetKind_Utf8 ? c.utf8 : babel::utf8_to_sjis(c.utf8)));
        EXPECT_EQ(field.GetText().size(), c.expectedBytes);
    }
}

TEST_F(TextInputTest, TextFieldFailsWithoutAGameWindow)
{
    // Both kinds of input need the game window: Open must report failure, and the system's text
    // input must stay off.
    game.Destroy();
    CTextField field;
    EXPECT_TRUE(field.Open(0, 0, 100, 20, "x"));
    EXPECT_EQ(field.GetText(), "");
    RecordingRenderer renderer(0);
    CIme input;
    EXPECT_TRUE(input.Open(&renderer, 0, 0, ""));
    EXPECT_FALSE(ime->textInputOn);
}

}  // namespace
}  // namespace taliven
