/*
 * Checks the dialog box that is drawn inside the game window: how its size follows from the text,
 * which keys and buttons close it, and what it reports back. Tests open the box through `Open`,
 * whose callback stores the answer in `result` and counts it in `completions`. `Open` passes on
 * the dialog's own return value, which is false when the box did open. Keys, clicks and committed
 * text go through the fake drivers and are drained before a test looks at the outcome, and time
 * stands still unless a test advances the manual clock.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "app/CDialog.h"
#include "app/CGameWindow.h"
#include "app/CTimer.h"
#include "babel/babel.h"
#include "base/MbString.h"
#include "platform/ime/FakeImeDriver.h"
#include "platform/os/OsServices.h"
#include "platform/window/FakeWindowDriver.h"
#include "tests/app/GameWindowFixture.h"

namespace taliven {
namespace {

struct Result {
    bool accepted;
    std::string text;
};

// A dialog over a 640 x 480 game window on the fake window driver, with the manual clock.
class DialogTest : public GameWindowTest {
protected:
    DialogTest() : GameWindowTest(5000) {}
    void TearDown() override
    {
        // The box is a child of the game window, so it goes before the base class destroys that
        // window and shuts the drivers down. Some tests arrive here with the box already closed or
        // never created.
        dialog.Destroy();
        GameWindowTest::TearDown();
    }
    bool Open(const std::string& text, bool withCancel, bool inputMode)
    {
        return dialog.Open(game.GetHandle(), "title", text, withCancel, inputMode, [this](bool accepted, const std::string& t) {
            ++completions;
            result = Result{accepted, t};
        });
    }
    WindowRect Rect(WindowHandle window) const { return fake->GetWindowRect(window); }
    void Key(int vk)
    {
        // The key is sent to the game window, not to the control that has the focus. Draining
        // before the return lets the caller check the outcome at once.
        fake->Key(game.GetHandle(), vk, true);
        fake->Drain();
    }

    CDialog dialog;
    // Holds only the latest answer and is empty until the first one, so tests assert on
    // `completions` before they dereference it.
    std::optional<Result> result;
    int completions = 0;
};

// The expected sizes come from 10 pixels per character and 20 per line: 30 characters give 30 * 10
// + 20 = 320 wide, and two lines give 2 * 20 + 60 = 100 high. Short texts stop at a minimum width
// of 240. In input mode the text is not shown and does not widen the box, yet its line breaks
// still add height.
TEST_F(DialogTest, BoxAndControlsAreSizedFromTheText)
{
    struct Case {
        const char* text;
        bool withCancel;
        bool inputMode;
        int boxWidth, boxHeight, okX, cancelX, buttonY;
    } cases[] = {
        {"Hello", false, false, 240, 80, 70, -1, 40},
        {"123456789012345678901234567890\nshort", true, false, 320, 100, 30, 190, 60},
        {"", false, true, 240, 80, 70, -1, 40},
        {"a\n", false, false, 240, 100, 70, -1, 60},  // a trailing line break is one more line
        {"a very long line that is not shown\nat all", false, true, 240, 100, 70, -1, 60},
    };
    for (const Case& c : cases) {
        ASSERT_FALSE(Open(c.text, c.withCancel, c.inputMode)) << c.text;
        EXPECT_EQ(dialog.GetWidth(), c.boxWidth) << c.text;
        EXPECT_EQ(dialog.GetHeight(), c.boxHeight) << c.text;
        EXPECT_EQ(Rect(dialog.GetEdit()), (WindowRect{10, 10, c.boxWidth - 10, c.boxHeight - 50})) << c.text;
        // A lone OK button is centred, (240 - 100) / 2 = 70. With Cancel, the two stand 30 pixels
        // from either side: 30 for OK and 320 - 30 - 100 = 190 for Cancel.
        EXPECT_EQ(Rect(dialog.GetOkButton()), (WindowRect{c.okX, c.buttonY, c.okX + 100, c.buttonY + 30})) << c.text;
        if (c.cancelX >= 0) {
            EXPECT_EQ(Rect(dialog.GetCancelButton()).left, c.cancelX) << c.text;
        } else {
            EXPECT_EQ(dialog.GetCancelButton(), nullptr) << c.text;
        }
        // Centred in the game window, its client area at the centre.
        int x = 0, y = 0;
        fake->ChildOriginInTop(dialog.GetEdit(), x, y);
        // The edit control sits 10 pixels inside the client area, so taking 10 off gives the
        // client origin. A 240 x 80 box has it at (200, 200), with the frame lying outside.
        EXPECT_EQ(x - 10, (640 - c.boxWidth) / 2) << c.text;
        EXPECT_EQ(y - 10, (480 - c.boxHeight) / 2) << c.text;
        EXPECT_EQ(fake->GetFocus(), c.inputMode ? dialog.GetEdit() : dialog.GetOkButton()) << c.text;
        EXPECT_EQ(ime->textInputOn, c.inputMode) << c.text;
        EXPECT_EQ(fake->GetTitle(dialog.GetHandle()), "title");
    }
    EXPECT_EQ(completions, 0);  // each new box closed the old one without its completion
}

// A box taller or wider than the game window is cut to the window less its frame, and its text
// scrolls that way.
TEST_F(DialogTest, ATextTallerOrWiderThanTheGameWindowIsCutAndScrolls)
{
    std::string tall;
    for (int i = 0; i < 40; ++i)
        tall += "line\n";
    int frameWidth = 0, frameHeight = 0;
    // The style has to match the one the box is created with, or the frame size taken off the
    // expected limits would be wrong.
    fake->FrameSize(WS_CHILD | WS_CAPTION, frameWidth, frameHeight);
    // Uncut, the 40 lines plus the empty one after the last break would need 41 * 20 + 60 = 880
    // pixels of height, and 80 characters would need 820 of width. 62 characters come to exactly
    // 640, which fits only without a frame.
    const struct {
        const char* what;
        std::string text;
        int width, height;
        bool vertical, horizontal;
    } cases[] = {
        {"taller", tall, 240, 480 - frameHeight, true, false},
        {"wider", std::string(80, 'w'), 640 - frameWidth, 80, false, true},
        {"as wide as the window", std::string(62, 'w'), 640 - frameWidth, 80, false, true},  // the frame does not fit
    };
    for (const auto& c : cases) {
        ASSERT_FALSE(Open(c.text, false, false)) << c.what;
        EXPECT_EQ(dialog.GetWidth(), c.width) << c.what;
        EXPECT_EQ(dialog.GetHeight(), c.height) << c.what;
        EXPECT_EQ(bool(fake->GetStyle(dialog.GetEdit()) & WS_VSCROLL), c.vertical) << c.what;
        EXPECT_EQ(bool(fake->GetStyle(dialog.GetEdit()) & WS_HSCROLL), c.horizontal) << c.what;
        const WindowRect outer = Rect(dialog.GetHandle());
        EXPECT_GE(outer.top, 0) << c.what;  // the caption stays inside the game window
        EXPECT_LE(outer.bottom, 480) << c.what;
        EXPECT_GE(outer.left, 0) << c.what;
        EXPECT_LE(outer.right, 640) << c.what;
    }
}

TEST_F(DialogTest, EnterCompletesOnlyAfterItsGuardAndTabCyclesTheFocus)
{
    ASSERT_FALSE(Open("", true, true));
    ime->Commit("名前");
    fake->Drain();
    Key(VK_RETURN);
    EXPECT_EQ(completions, 0);  // the Enter that opened the box
    Key(VK_TAB);
    EXPECT_EQ(fake->GetFocus(), dialog.GetOkButton());
    EXPECT_FALSE(ime->textInputOn);
    Key(VK_TAB);
    EXPECT_EQ(fake->GetFocus(), dialog.GetCancelButton());
    Key(VK_TAB);
    EXPECT_EQ(fake->GetFocus(), dialog.GetEdit());
    // The box opened at 5000 on the manual clock, and the first Enter came at that same time. At
    // 5501 the guard has run out.
    os::AdvanceManualClock(501);
    Key(VK_RETURN);
    ASSERT_EQ(completions, 1);
    EXPECT_TRUE(result->accepted);
    EXPECT_EQ(result->text, babel::utf8_to_sjis("名前"));  // in the game's character set
    EXPECT_FALSE(dialog.IsOpen());
    EXPECT_FALSE(fake->HasVisibleChildren(game.GetHandle()));
    EXPECT_FALSE(ime->textInputOn);
    // The box is closed by now, so a further Enter must not run the callback a second time.
    Key(VK_RETURN);
    EXPECT_EQ(completions, 1);
}

TEST_F(DialogTest, EscapeAndCancelAnswerFalseWithTheText)
{
    ASSERT_FALSE(Open("one\ntwo", false, false));
    Key(VK_TAB);  // without Cancel the OK button hands the focus to the text, and back
    EXPECT_EQ(fake->GetFocus(), dialog.GetEdit());
    Key(VK_TAB);
    EXPECT_EQ(fake->GetFocus(), dialog.GetOkButton());
    Key(VK_ESCAPE);
    ASSERT_EQ(completions, 1);
    EXPECT_FALSE(result->accepted);
    // A shown text comes back with each line ended by CR LF, the last one included. The input
    // below comes back as typed, with no line end added.
    EXPECT_EQ(result->text, "one\r\ntwo\r\n");

    // Shift_JIS has no "ü", so the answer can only match once the dialog works in UTF-8.
    dialog.SetCharset(CharsetKind_Utf8);
    ASSERT_FALSE(Open("", true, true));
    ime->Commit("ü");
    fake->Drain();
    int x = 0, y = 0;
    fake->ChildOriginInTop(dialog.GetCancelButton(), x, y);
    // Five pixels in from the button's corner is well inside its 100 x 30 area. The press and the
    // release are both queued before the one drain.
    fake->Mouse(game.GetHandle(), WM_LBUTTONDOWN, x + 5, y + 5);
    fake->Mouse(game.GetHandle(), WM_LBUTTONUP, x + 5, y + 5);
    fake->Drain();
    ASSERT_EQ(completions, 2);
    EXPECT_FALSE(result->accepted);
    EXPECT_EQ(result->text, "ü");
}

TEST_F(DialogTest, OpeningFailsWithoutAWindowAndMakesNoControl)
{
    fake->failCreate = true;
    EXPECT_TRUE(Open("text", true, false));
    EXPECT_EQ(dialog.GetEdit(), nullptr);
    EXPECT_FALSE(dialog.IsOpen());
    EXPECT_TRUE(dialog.Create(0, 0, 10, 10, 0, "CDialog", "", WS_CHILD, SW_SHOW, game.GetHandle()));
}

TEST_F(DialogTest, TheBoxIsDrawnInItsOwnColoursOverTheGame)
{
    ASSERT_FALSE(Open("Hello", false, false));
    // Starting from zeros makes untouched pixels recognisable: the check at (0, 0) relies on
    // nothing being composed outside the box.
    std::vector<unsigned char> pixels(640 * 480 * 4, 0);
    fake->ComposeChildren(game.GetHandle(), Canvas{pixels.data(), 640, 480, 640 * 4});
    // Packs three bytes of a pixel into one number, the first byte lowest, and ignores the fourth.
    const auto at = [&](int x, int y) {
        const unsigned char* p = &pixels[(size_t(y) * 640 + size_t(x)) * 4];
        return std::uint32_t(p[2]) << 16 | std::uint32_t(p[1]) << 8 | p[0];
    };
    int x = 0, y = 0;
    fake->ChildOriginInTop(dialog.GetEdit(), x, y);
    // The edit control starts at (210, 210) here, so (205, 205) falls in the margin around it and
    // (200, 190) in the caption above the client area.
    EXPECT_EQ(at(x - 5, y - 5), SystemColour(COLOR_BTNFACE));  // the box's own background
    EXPECT_EQ(at(x - 10, y - 20), SystemColour(COLOR_ACTIVECAPTION));
    EXPECT_EQ(at(0, 0), 0u);
    // The text is drawn in the window-text colour somewhere in the edit control.
    bool dark = false;
    for (int row = y; row < y + 20; ++row)
        for (int column = x; column < x + 60; ++column)
            dark = dark || at(column, row) < 0x404040;
    EXPECT_TRUE(dark);
}

}  // namespace
}  // namespace taliven
