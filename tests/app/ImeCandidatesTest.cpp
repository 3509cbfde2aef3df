// The engine-drawn input and the edit control over the IBus driver and a fake bus: candidate
// lists, the open status and what the game's character set cannot hold.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/CGameWindow.h"
#include "app/CIme.h"
#include "babel/babel.h"
#include "base/MbString.h"
#include "platform/ime/FakeIbusBus.h"
#include "platform/window/FakeWindowDriver.h"
#include "tests/app/RecordingRenderer.h"

namespace taliven {
namespace {

// Runs the input code against a fake IBus connection instead of a real input method. A test plays
// the input method by queueing events, and reads back what the driver asked of it.
class ImeCandidatesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fake = &InstallFakeWindowDriver();
        bus = InstallFakeIbus();
        ASSERT_FALSE(game.Create(0, 0, 640, 480, 0, "Game", "", WS_POPUP, SW_SHOW, nullptr));
    }
    void TearDown() override
    {
        game.Destroy();
        ShutdownImeSystem();
        ShutdownWindowSystem();
    }
    void Say(IbusEvent event)
    {
        // The event only waits in the queue until the drain lets the driver pick it up, so its
        // effects are visible when this returns.
        bus->next.push_back(std::move(event));
        fake->Drain();
    }

    FakeWindowDriver* fake = nullptr;
    // Shared with the installed driver: `next` carries events to it, and `requests` records what
    // it sent, oldest first.
    std::shared_ptr<FakeIbusBus::State> bus;
    CGameWindow game;
};

TEST_F(ImeCandidatesTest, TheEngineDrawnInputShowsThePageThatHoldsTheChoice)
{
    RecordingRenderer renderer(CharsetKind_Utf8);
    // The input is given the renderer's address, so the renderer is declared first and outlives
    // it.
    CIme input;
    ASSERT_FALSE(input.Open(&renderer, 0, 0, "x"));
    fake->Drain();
    Say(TableEvent({"a", "b", "c"}, 1));
    // The choice counts from zero, so 1 is "b": it stands underlined in the text and in brackets
    // in the list after the slash.
    EXPECT_EQ(renderer.shown, "|x<u>b</u>/a [b] c ");
    EXPECT_EQ(input.GetCandidates(), (std::vector<std::string>{"a", "b", "c"}));

    std::vector<std::string> many;
    for (int i = 0; i < 1000; ++i)
        many.push_back("c" + std::to_string(i));
    // With five to a page, choice 993 lies on the page that starts at 993 / 5 * 5 = 990, hence
    // c990 to c994.
    Say(TableEvent(many, 993, true, 5));
    EXPECT_EQ(input.GetCandidates().size(), 1000u);  // all kept, one page drawn
    EXPECT_EQ(renderer.shown, "|x<u>c993</u>/c990 c991 c992 [c993] c994 ");

    // Hiding the table must also empty the stored list, not just stop drawing it.
    Say(TableEvent({}, 0, false));
    EXPECT_TRUE(input.GetCandidates().empty());
    Say(CommitEvent("c993"));
    EXPECT_EQ(renderer.shown, "|xc993<u></u>_");
}

TEST_F(ImeCandidatesTest, ImeOpenFollowsTheInputMethodAndEachInputStartsInDirectInput)
{
    // Another input left the input method converting.
    WindowHandle other = fake->Create("EDIT", "", WS_CHILD | WS_VISIBLE, 0, 0, 100, 20, game.GetHandle(), nullptr);
    ImeSystem().Open(other);
    Say(ModeEvent("Hiragana"));
    ASSERT_TRUE(ImeSystem().GetOpenStatus());
    ImeSystem().Close(other);

    RecordingRenderer renderer(CharsetKind_Utf8);
    CIme input;
    ASSERT_FALSE(input.Open(&renderer, 0, 0, ""));
    fake->Drain();
    // Opening the input asks for Latin although the other control left Hiragana on, so a
    // converting mode does not carry over.
    EXPECT_EQ(bus->requests.back(), "property InputMode.Latin");
    // Answers the request just made. The open status is taken from the mode each notice names, and
    // this one names the direct mode.
    Say(ModeEvent("Latin"));
    EXPECT_FALSE(input.IsImeOpen());  // a flip per notice would say open here
    Say(ModeEvent("Hiragana"));  // the player's on/off key
    EXPECT_TRUE(input.IsImeOpen());
    input.Close();
    const std::vector<std::string>& asked = bus->requests;
    // Stops the test if there are fewer than three requests, as `end() - 3` would then be out of
    // range.
    ASSERT_GE(asked.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(asked.end() - 3, asked.end()),
              (std::vector<std::string>{"property InputMode.Latin", "reset", "focus-out"}));
}

TEST_F(ImeCandidatesTest, ACommitTheGamesCharacterSetCannotHoldIsReplacedAndLogged)
{
    // The emoji is four bytes of UTF-8 but a single character, so it turns into one question mark.
    // The "b" after it is a separate literal because it would otherwise be read as another digit
    // of the hex escape. A question mark that was really typed must not be logged, so the log has
    // to follow the replacement and not the resulting text.
    struct Case {
        int charset;
        std::string committed, expected;
        bool logged;
    } cases[] = {
        {CharsetKind_ShiftJis, "a\xF0\x9F\x98\x80" "b", "a?b", true},
        {CharsetKind_ShiftJis, "?", "?", false},
        {CharsetKind_ShiftJis, "漢字", babel::utf8_to_sjis("漢字"), false},
        {CharsetKind_Utf8, "a\xF0\x9F\x98\x80" "b", "a\xF0\x9F\x98\x80" "b", false},
    };
    for (const Case& c : cases) {
        RecordingRenderer renderer(c.charset);
        CIme input;
        ASSERT_FALSE(input.Open(&renderer, 0, 0, "<"));
        fake->Drain();
        ::testing::internal::CaptureStderr();
        Say(CommitEvent(c.committed));
        // Ends the capture before the next round starts one, since googletest allows only one
        // capture of stderr at a time.
        const std::string log = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(input.GetText(), "<" + c.expected) << c.committed;
        EXPECT_EQ(log.find("not in the game's character set") != std::string::npos, c.logged) << log;
    }
}

TEST_F(ImeCandidatesTest, TheEditControlShowsTheCandidatesBesideItsCaret)
{
    // A field near the bottom of the window: the list goes above it.
    WindowHandle edit = fake->Create("EDIT", "", WS_CHILD | WS_VISIBLE, 100, 440, 200, 24, game.GetHandle(), nullptr);
    fake->SetFocus(edit);
    fake->Drain();
    // Collects the places of the pictures drawn over the game window. The field comes first and
    // the candidate list, while there is one, second.
    auto children = [&] {
        std::vector<WindowRect> shown;
        fake->VisitChildren(game.GetHandle(), [&](int x, int y, const Canvas& picture) {
            shown.push_back(WindowRect{x, y, x + picture.width, y + picture.height});
        });
        return shown;
    };
    // The composition has to exist first, because its start decides where the list is placed.
    Say(PreeditEvent("かんじ"));
    Say(TableEvent({"感じ", "漢字", "幹事"}, 1));
    std::vector<WindowRect> shown = children();
    ASSERT_EQ(shown.size(), 2u);
    const WindowRect list = shown[1];
    EXPECT_EQ(list.left, 102);  // under the composition's start
    EXPECT_LT(list.top, 440);
    EXPECT_LE(list.bottom, 452);  // above the field's line of text
    // Three candidates need three rows, so the list must be taller than three rows of 10 pixels. A
    // fourth candidate must then make it grow.
    EXPECT_GT(list.Height(), 3 * 10);
    Say(TableEvent({"感じ", "漢字", "幹事", "監事"}, 3));
    shown = children();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_GT(shown[1].Height(), list.Height());
    Say(TableEvent({}, 0, false));
    EXPECT_EQ(children().size(), 1u);

    Say(TableEvent({"感じ", "漢字"}, 0));
    EXPECT_EQ(children().size(), 2u);
    fake->SetFocus(nullptr);  // the list goes with the focus
    EXPECT_EQ(children().size(), 1u);
}

} // namespace
} // namespace taliven
