// Child windows (no desktop window of their own), their routing, pictures and timers, run over
// the fake driver and over the SDL driver with the offscreen video driver; the built-in controls.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <functional>
#include <vector>

#include "platform/gdi/Present.h"
#include "platform/ime/FakeImeDriver.h"
#include "platform/os/OsServices.h"
#include "platform/window/FakeWindowDriver.h"
#include "platform/window/SdlWindow.h"
#include "platform/window/SdlWindowDriver.h"
#include "tests/platform/WindowDrivers.h"

namespace taliven {
namespace {

// Where Listen records messages. A window procedure is a plain function without access to a
// fixture, so each test points this at its own list and must set it back to null before that list
// goes away.
std::vector<Message>* heard = nullptr;
// Read at the moment of painting, so a changed colour shows only in windows painted after the
// change.
std::uint32_t paintColour = 0xFF0000;
int paints = 0;

// The procedure of every "listen" window. Erase and paint messages are left out of the record, so
// drawing does not disturb tests that count or order messages.
LResult Listen(WindowHandle window, std::uint32_t message, WParam wParam, LParam lParam) {
  if (heard && message != WM_ERASEBKGND && message != WM_PAINT) heard->push_back(Message{window, message, wParam, lParam});
  // The driver passes the canvas address in wParam. A paint message without one is neither counted
  // nor drawn.
  if (message == WM_PAINT && wParam) {
    ++paints;
    const Canvas& canvas = *reinterpret_cast<const Canvas*>(wParam);
    FillRect(canvas, 0, 0, canvas.width, canvas.height, paintColour);
  }
  return WindowDriver::DefaultProcedure(window, message, wParam, lParam);
}

using testing::DriverKind;

// Runs each test over both drivers through the same WindowDriver interface. Only the input helpers
// and a few checks ask which driver it is, by testing whether fake is null.
class ChildWindowTest : public ::testing::TestWithParam<DriverKind> {
 protected:
  void SetUp() override {
    // A skip here leaves out the test body, but googletest still calls TearDown, which therefore
    // uses no member set further down.
    if (!testing::InstallWindowDriverOfKind(GetParam(), driver, fake))
      GTEST_SKIP() << "SDL offscreen video is not available";
    ime = &InstallFakeImeDriver();
    heard = &messages;
    paints = 0;
    // RegisterClass returns false on success, as Boot does in the script tests.
    ASSERT_FALSE(driver->RegisterClass("listen", &Listen, 0));
    top = driver->Create("listen", "", WS_POPUP, 0, 0, 320, 240, nullptr, nullptr);
    ASSERT_NE(top, nullptr);
    driver->Show(top, SW_SHOW);
    // Creating and showing the window sends messages of its own. They are delivered and then
    // dropped, so each test begins with an empty record.
    Drain();
    messages.clear();
  }
  void TearDown() override {
    // Cleared before the windows go, so that messages sent during shutdown are not recorded and no
    // pointer to this fixture's list outlives it.
    heard = nullptr;
    ShutdownImeSystem();
    ShutdownWindowSystem();
  }
  // The default style makes a visible child; pass WS_CHILD alone for a hidden one.
  WindowHandle Child(WindowHandle parent, int x, int y, int w, int h, std::uint32_t style = WS_CHILD | WS_VISIBLE) {
    return driver->Create("listen", "child", style, x, y, w, h, parent, nullptr);
  }
  void Drain() { testing::DrainMessages(*driver); }
  // A key as the desktop reports it.
  void Key(int vk, bool down, bool ctrl = false, bool alt = false) {
    if (fake) {
      // The fake driver takes alt before ctrl, the reverse of this helper's own order.
      fake->Key(top, vk, down, alt, ctrl);
    } else {
      SDL_Event event{};
      event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
      // The desktop knows only the top window, so events name that one and the driver has to find
      // the child.
      event.key.windowID = SDL_GetWindowID(GetSdlWindow(top));
      // Letters are mapped by their distance from A: V is 21 further on. A key that is neither a
      // letter, Backspace nor Return is sent as Tab, so a test with another key needs a new branch
      // here.
      event.key.keysym.scancode = vk >= 'A' && vk <= 'Z' ? SDL_Scancode(SDL_SCANCODE_A + (vk - 'A'))
                                  : vk == VK_BACK        ? SDL_SCANCODE_BACKSPACE
                                  : vk == VK_RETURN      ? SDL_SCANCODE_RETURN
                                                         : SDL_SCANCODE_TAB;
      event.key.keysym.mod = Uint16((ctrl ? KMOD_LCTRL : 0) | (alt ? KMOD_LALT : 0));
      SDL_PushEvent(&event);
    }
    Drain();
  }
  // Coordinates are those of the top window, even when the message should end up at a child.
  void Mouse(std::uint32_t message, int x, int y) {
    if (fake) {
      fake->Mouse(top, message, x, y);
    } else {
      SDL_Event event{};
      const Uint32 id = SDL_GetWindowID(GetSdlWindow(top));
      if (message == WM_MOUSEMOVE) {
        event.type = SDL_MOUSEMOTION;
        event.motion = SDL_MouseMotionEvent{SDL_MOUSEMOTION, 0, id, 0, 0, x, y, 0, 0};
      } else {
        // Whatever is neither a move nor WM_LBUTTONDOWN is sent as a release of the left button.
        event.type = message == WM_LBUTTONDOWN ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        event.button.windowID = id;
        event.button.button = SDL_BUTTON_LEFT;
        event.button.x = x;
        event.button.y = y;
      }
      SDL_PushEvent(&event);
    }
    Drain();
  }
  // Picks one kind of message for one window from the record, in the order of arrival.
  std::vector<Message> Heard(WindowHandle window, std::uint32_t message) const {
    std::vector<Message> found;
    for (const Message& m : messages)
      if (m.window == window && m.message == message) found.push_back(m);
    return found;
  }

  WindowDriver* driver = nullptr;
  // Null when the test runs over the SDL driver.
  FakeWindowDriver* fake = nullptr;
  FakeImeDriver* ime = nullptr;
  WindowHandle top = nullptr;
  std::vector<Message> messages;
};

TEST_P(ChildWindowTest, KeysGoToTheFocusAndMakeTheirControlCharacters) {
  WindowHandle child = Child(top, 10, 10, 50, 20);
  ASSERT_NE(child, nullptr);
  if (!fake) {
    EXPECT_EQ(GetSdlWindow(child), nullptr);  // no desktop window of its own
  }
  // SetFocus returns the window that had the focus before; here there was none.
  EXPECT_EQ(driver->SetFocus(child), nullptr);
  EXPECT_EQ(Heard(child, WM_SETFOCUS).size(), 1u);

  // A key with its modifiers and the WM_CHAR values it should make. Ctrl+V gives 0x16, the 22nd
  // letter's control code, and Ctrl+Backspace gives 0x7F. A plain A makes none, and with Alt the
  // key arrives as WM_SYSKEYDOWN without a character.
  struct Case {
    int key;
    bool ctrl, alt;
    std::vector<WParam> characters;
  } cases[] = {
      {VK_BACK, false, false, {8}},   {VK_BACK, true, false, {0x7F}}, {VK_RETURN, false, false, {13}},
      {'V', true, false, {0x16}},     {'A', false, false, {}},        {VK_RETURN, false, true, {}},
  };
  for (const Case& c : cases) {
    messages.clear();
    Key(c.key, true, c.ctrl, c.alt);
    ASSERT_EQ(Heard(child, c.alt ? WM_SYSKEYDOWN : WM_KEYDOWN).size(), 1u) << c.key;
    std::vector<WParam> characters;
    for (const Message& m : Heard(child, WM_CHAR)) characters.push_back(m.wParam);
    EXPECT_EQ(characters, c.characters) << c.key;
    // The key must not reach the top window as well as the child.
    EXPECT_TRUE(Heard(top, WM_KEYDOWN).empty());
  }
  messages.clear();
  driver->SetFocus(nullptr);
  EXPECT_EQ(Heard(child, WM_KILLFOCUS).size(), 1u);
  // With no child in focus, keys go to the top window again.
  Key('A', true);
  EXPECT_EQ(Heard(top, WM_KEYDOWN).size(), 1u);
}

TEST_P(ChildWindowTest, MouseGoesToTheChildUnderThePointerUntilTheButtonIsUp) {
  // A captioned box with a child control inside its client area, and a hidden window over both.
  WindowHandle box = Child(top, 100, 50, 124, 104, WS_CHILD | WS_VISIBLE | WS_CAPTION);
  WindowHandle control = Child(box, 10, 10, 20, 20);
  Child(top, 0, 0, 320, 240, WS_CHILD);
  int x = 0, y = 0;
  driver->ChildOriginInTop(control, x, y);
  // A captioned child has a border of 2, and its client area starts 22 down, below border and
  // caption. The control's origin is therefore (112, 82) in the top window.
  EXPECT_EQ(x, 100 + 2 + 10);
  EXPECT_EQ(y, 50 + 22 + 10);
  Mouse(WM_LBUTTONDOWN, x + 5, y + 6);
  // Far outside both the control and the box, yet it belongs to the control because the button
  // went down there.
  Mouse(WM_MOUSEMOVE, 300, 200);
  Mouse(WM_LBUTTONUP, 300, 200);
  Mouse(WM_MOUSEMOVE, 301, 201);
  Mouse(WM_LBUTTONDOWN, 105, 55);  // on the caption
  ASSERT_EQ(Heard(control, WM_LBUTTONDOWN).size(), 1u);
  EXPECT_EQ(Heard(control, WM_LBUTTONDOWN)[0].lParam, MakeLParam(5, 6));
  ASSERT_EQ(Heard(control, WM_MOUSEMOVE).size(), 1u);  // still its own while the button is down
  // Positions are relative to the control even outside it: (188, 118).
  EXPECT_EQ(Heard(control, WM_MOUSEMOVE)[0].lParam, MakeLParam(300 - x, 200 - y));
  EXPECT_EQ(Heard(control, WM_LBUTTONUP).size(), 1u);
  ASSERT_EQ(Heard(top, WM_MOUSEMOVE).size(), 1u);
  // After the release the pointer decides again, and nothing visible lies under it but the top
  // window. The hidden child covering everything must not take the message.
  EXPECT_EQ(Heard(top, WM_MOUSEMOVE)[0].lParam, MakeLParam(301, 201));
  ASSERT_EQ(Heard(box, WM_LBUTTONDOWN).size(), 1u);
  // The box's client area starts at (102, 72), so a press on its caption has a negative y: (3,
  // -17).
  EXPECT_EQ(Heard(box, WM_LBUTTONDOWN)[0].lParam, MakeLParam(105 - 102, 55 - 72));
}

TEST_P(ChildWindowTest, PicturesGoOverTheWindowCutToTheirParentAndArePaintedWhenInvalid) {
  WindowHandle box = Child(top, 300, 10, 40, 30);  // reaches past the right edge
  // Starts at (310, 30) in the top window. The box ends at y 40 and the top window at x 320, so
  // only 10 by 10 pixels of it can show.
  WindowHandle inner = Child(box, 10, 20, 30, 30);  // reaches past the box
  Child(top, 0, 100, 10, 10, WS_CHILD);             // hidden: never painted nor shown
  std::vector<unsigned char> pixels(320 * 240 * 4, 0);
  const Canvas target{pixels.data(), 320, 240, 320 * 4};
  // Reads a pixel as 0xRRGGBB; the bytes in memory are blue, green, red and a fourth that is
  // ignored.
  const auto at = [&](int px, int py) {
    const unsigned char* p = &pixels[(size_t(py) * 320 + size_t(px)) * 4];
    return std::uint32_t(p[2]) << 16 | std::uint32_t(p[1]) << 8 | p[0];
  };
  paintColour = 0x00FF00;
  driver->ComposeChildren(top, target);
  // One paint for the box and one for the inner window.
  EXPECT_EQ(paints, 2);
  EXPECT_EQ(at(300, 10), 0x00FF00u);
  EXPECT_EQ(at(319, 39), 0x00FF00u);
  // Just left of the box and just below it: both pixels must stay as they were.
  EXPECT_EQ(at(299, 10), 0u);
  EXPECT_EQ(at(300, 40), 0u);
  EXPECT_EQ(at(5, 105), 0u);
  driver->ComposeChildren(top, target);
  EXPECT_EQ(paints, 2);  // nothing changed, nothing painted
  paintColour = 0x0000FF;
  driver->Invalidate(inner);
  driver->ComposeChildren(top, target);
  // Only the invalidated window is painted again. The box is shown from its kept picture, so it
  // stays green although paintColour is now blue.
  EXPECT_EQ(paints, 3);
  EXPECT_EQ(at(300, 10), 0x00FF00u);
  EXPECT_EQ(at(319, 39), 0x0000FFu);  // the inner window's part inside the box

  // A caption and its border are the driver's; the client area is the window's.
  WindowHandle framed = Child(top, 20, 120, 104, 64, WS_CHILD | WS_VISIBLE | WS_CAPTION);
  int width = 0, height = 0;
  driver->GetClientSize(framed, width, height);
  // The border takes 2 on each side, 104 - 4 = 100. The height also loses the caption, 64 - 22 - 2
  // = 40.
  EXPECT_EQ(width, 100);
  EXPECT_EQ(height, 40);
  driver->ComposeChildren(top, target);
  EXPECT_EQ(at(20, 120), SystemColour(COLOR_BTNSHADOW));
  EXPECT_EQ(at(120, 125), SystemColour(COLOR_ACTIVECAPTION));
  // The first client pixel, (20 + 2, 120 + 22). The next check is the last one, 99 further right
  // and 39 further down.
  EXPECT_EQ(at(22, 142), 0x0000FFu);
  EXPECT_EQ(at(121, 181), 0x0000FFu);
}

TEST_P(ChildWindowTest, DestroyingAWindowTakesItsChildrenAndTheFocusWithIt) {
  WindowHandle box = Child(top, 0, 0, 50, 50);
  WindowHandle control = Child(box, 0, 0, 10, 10);
  driver->SetFocus(control);
  messages.clear();
  driver->Destroy(box);
  EXPECT_FALSE(driver->IsWindow(control));
  // The focus was on a grandchild, so destroying the box has to look through the whole subtree and
  // not just at the box itself.
  EXPECT_EQ(driver->GetFocus(), nullptr);
  ASSERT_GE(messages.size(), 3u);
  // The focus is taken away first, while the control can still hear about it; its WM_DESTROY comes
  // later.
  EXPECT_EQ(messages[0].message, WM_KILLFOCUS);
  EXPECT_EQ(messages[0].window, control);
  EXPECT_EQ(Heard(control, WM_DESTROY).size(), 1u);
  EXPECT_FALSE(driver->HasVisibleChildren(top));
  EXPECT_EQ(Child(nullptr, 0, 0, 10, 10), nullptr);  // a child needs its parent
}

INSTANTIATE_TEST_SUITE_P(Drivers, ChildWindowTest, ::testing::Values(DriverKind::Fake, DriverKind::Sdl),
                         [](const auto& info) { return testing::NameOf(info.param); });

// The real present shows the children in the window's own pixels, not in the back buffer.
TEST(SdlPresentTest, ChildrenAreShownOverTheFrame) {
  // SDL picks its video driver when video starts, so this has to come before the driver is made.
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  auto sdl = std::make_unique<SdlWindowDriver>();
  // Ownership moves to UseWindowDriver on the next line; this plain pointer is kept for calls the
  // test makes, and is valid until the window system shuts down.
  SdlWindowDriver* driver = sdl.get();
  UseWindowDriver(std::move(sdl));
  if (!driver->HasDisplay()) GTEST_SKIP() << "SDL offscreen video is not available";
  ASSERT_FALSE(driver->RegisterClass("listen", &Listen, 0));
  WindowHandle top = driver->Create("listen", "", WS_POPUP, 0, 0, 64, 48, nullptr, nullptr);
  driver->Show(top, SW_SHOW);
  paintColour = 0x123456;
  driver->Create("listen", "", WS_CHILD | WS_VISIBLE, 8, 4, 16, 8, top, nullptr);
  std::unique_ptr<PresentBuffer> buffer = PresentBuffer::Create(top);
  ASSERT_NE(buffer, nullptr);
  buffer->Present();
  SDL_Surface* shown = SDL_GetWindowSurface(GetSdlWindow(top));
  ASSERT_NE(shown, nullptr);
  const auto at = [shown](int x, int y) {
    // The pitch is in bytes and may exceed width * 4, so the row is found on a byte pointer before
    // the cast.
    Uint32 pixel = *reinterpret_cast<const Uint32*>(static_cast<const unsigned char*>(shown->pixels) + y * shown->pitch + x * 4);
    Uint8 r = 0, g = 0, b = 0;
    SDL_GetRGB(pixel, shown->format, &r, &g, &b);
    return std::uint32_t(r) << 16 | std::uint32_t(g) << 8 | b;
  };
  EXPECT_EQ(at(8, 4), 0x123456u);
  // The child covers x 8 to 23 and y 4 to 11, so this is its last pixel, and the next check lies
  // one to the left of its first.
  EXPECT_EQ(at(23, 11), 0x123456u);
  EXPECT_EQ(at(7, 4), 0u);
  // One byte of pixel (8, 4), where the child is shown on screen. None of the child's three colour
  // bytes is 0, so a 0 means it was not drawn into this buffer.
  EXPECT_EQ(buffer->GetPixels()[(4 * 64 + 8) * 4], 0);  // the back buffer keeps the scene alone
  // Released while its window still exists, before the shutdown.
  buffer.reset();
  ShutdownWindowSystem();
}

// Timers run on the platform clock, while the queue is otherwise empty.
TEST(WindowTimerTest, FiresAfterItsIntervalUntilKilledOrDestroyed) {
  FakeWindowDriver& fake = InstallFakeWindowDriver();
  // With a manual clock the timer can be checked to the exact tick, without waiting.
  os::SetManualClock(true, 1000);
  std::vector<Message> seen;
  heard = &seen;
  ASSERT_FALSE(fake.RegisterClass("listen", &Listen, 0));
  WindowHandle window = fake.Create("listen", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr);
  fake.SetTimer(window, 7, 500);
  // Delivers what is due and returns the total of timer messages so far, not the number since the
  // last call.
  const auto ticks = [&] {
    fake.Drain();
    return std::count_if(seen.begin(), seen.end(), [](const Message& m) { return m.message == WM_TIMER && m.wParam == 7; });
  };
  // One short of the interval must not fire; the single step after it must.
  os::AdvanceManualClock(499);
  EXPECT_EQ(ticks(), 0);
  os::AdvanceManualClock(1);
  EXPECT_EQ(ticks(), 1);
  os::AdvanceManualClock(500);
  // The timer repeats on its own without being set again.
  EXPECT_EQ(ticks(), 2);
  fake.KillTimer(window, 7);
  os::AdvanceManualClock(500);
  EXPECT_EQ(ticks(), 2);
  fake.SetTimer(window, 7, 100);
  // The timer was due after 100, so the 500 that follow would show it if it outlived its window.
  fake.Destroy(window);
  os::AdvanceManualClock(500);
  EXPECT_EQ(ticks(), 2);
  // The list is a local of this test, so the pointer has to be cleared before it goes out of
  // scope.
  heard = nullptr;
  // The clock is shared by the process; left manual, it would stand still for later tests.
  os::SetManualClock(false);
  ShutdownWindowSystem();
}

// The built-in controls over the fake driver, with the fake input method.
class ControlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fake = &InstallFakeWindowDriver();
    ime = &InstallFakeImeDriver();
    heard = &messages;
    ASSERT_FALSE(fake->RegisterClass("listen", &Listen, 0));
    top = fake->Create("listen", "", WS_POPUP, 0, 0, 320, 240, nullptr, nullptr);
    fake->Show(top, SW_SHOW);
  }
  void TearDown() override {
    heard = nullptr;
    ShutdownImeSystem();
    ShutdownWindowSystem();
  }
  // Gives the new control the focus, because keys sent to the top window and text from the input
  // method go to whichever window has it.
  WindowHandle Edit(const std::string& text, std::uint32_t style = 0) {
    WindowHandle edit = fake->Create("EDIT", text, WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL | style, 0, 0, 200, 24, top, nullptr);
    fake->SetFocus(edit);
    return edit;
  }

 public:
  // Public because the play functions in the case table below are lambdas outside the class and
  // reach these through a reference.
  FakeWindowDriver* fake = nullptr;
  FakeImeDriver* ime = nullptr;
  WindowHandle top = nullptr;
  std::vector<Message> messages;
};

TEST_F(ControlTest, EditKeepsOneLineOfTextAroundItsCaret) {
  // An initial text, the input to play and the text expected afterwards. The caret starts at the
  // end: one step left in "ac" puts b between the letters. Pasting "b\tc\nd" after a gives "abc",
  // as the tab is dropped and the text is cut at the line break.
  struct Case {
    const char* name;
    const char* initial;
    std::function<void(ControlTest&)> play;
    const char* expected;
  } cases[] = {
      {"commit at the caret", "ac", [](ControlTest& t) { t.fake->Key(t.top, VK_LEFT, true); t.ime->Commit("b"); }, "abc"},
      {"commit of several characters is one insertion", "", [](ControlTest& t) { t.ime->Commit("日本語"); }, "日本語"},
      {"Backspace takes a whole character", "日本", [](ControlTest& t) { t.fake->Key(t.top, VK_BACK, true); }, "日"},
      {"Delete after Home", "日本", [](ControlTest& t) { t.fake->Key(t.top, VK_HOME, true); t.fake->Key(t.top, VK_DELETE, true); }, "本"},
      {"Right then End then Backspace", "abc", [](ControlTest& t) { t.fake->Key(t.top, VK_HOME, true); t.fake->Key(t.top, VK_RIGHT, true); t.fake->Key(t.top, VK_END, true); t.fake->Key(t.top, VK_BACK, true); }, "ab"},
      {"Backspace at the start does nothing", "a", [](ControlTest& t) { t.fake->Key(t.top, VK_HOME, true); t.fake->Key(t.top, VK_BACK, true); }, "a"},
      {"paste takes the first line", "a", [](ControlTest& t) { t.fake->clipboard = "b\tc\nd"; t.fake->Key(t.top, 'V', true, false, true); }, "abc"},
      {"control characters never enter", "a", [](ControlTest& t) { t.fake->Key(t.top, VK_BACK, true, false, true); t.fake->Post(t.fake->GetFocus(), WM_CHAR, 0, 0); }, "a"},
      {"a composition stays out of the text", "a", [](ControlTest& t) { t.ime->Compose("に"); }, "a"},
      {"a committed composition enters", "a", [](ControlTest& t) { t.ime->Compose("に"); t.ime->Commit("二"); }, "a二"},
      {"a set text loses its line breaks", "", [](ControlTest& t) { t.fake->SetText(t.fake->GetFocus(), "x\r\ny"); }, "xy"},
  };
  for (const Case& c : cases) {
    // Each case has its own control, destroyed at the end of the turn, so neither text nor caret
    // carries over.
    WindowHandle edit = Edit(c.initial);
    c.play(*this);
    // Input waits in the queue, so it has to be delivered before the text is read.
    fake->Drain();
    EXPECT_EQ(fake->GetText(edit), c.expected) << c.name;
    fake->Destroy(edit);
  }
}

TEST_F(ControlTest, EditHoldsTextInputOnlyWhileItHasTheFocus) {
  WindowHandle edit = Edit("");
  EXPECT_TRUE(ime->textInputOn);
  EXPECT_EQ(ime->GetTarget(), edit);
  EXPECT_EQ(ime->rectWindow, top);  // the caret, mapped into the game window
  fake->SetFocus(nullptr);
  // Losing the focus ends text input, so the input method does not go on composing for a control
  // that cannot take the text.
  EXPECT_FALSE(ime->textInputOn);
  // A multi-line read-only control keeps the line break that a single-line one would drop, and
  // having the focus neither turns text input on nor lets Backspace change it.
  WindowHandle text = fake->Create("EDIT", "read\r\nonly", WS_CHILD | WS_VISIBLE | ES_MULTILINE | ES_READONLY, 0, 0,
                                   100, 40, top, nullptr);
  fake->SetFocus(text);
  EXPECT_FALSE(ime->textInputOn);
  fake->Key(top, VK_BACK, true);
  fake->Drain();
  EXPECT_EQ(fake->GetText(text), "read\r\nonly");
  fake->SetFocus(edit);
  // Destroying the control while it has the focus must end text input as well, without a SetFocus
  // call from outside.
  fake->Destroy(edit);
  EXPECT_FALSE(ime->textInputOn);
}

// Parent procedure that destroys the button from inside its own click, so the control must not
// touch its window after sending WM_COMMAND. The message is recorded first, and lParam carries the
// button's handle.
LResult CloseOnCommand(WindowHandle window, std::uint32_t message, WParam wParam, LParam lParam) {
  if (message == WM_COMMAND) {
    if (heard) heard->push_back(Message{window, message, wParam, lParam});
    WindowSystem().Destroy(reinterpret_cast<WindowHandle>(lParam));  // the button goes while it clicks
  }
  return 0;
}

TEST_F(ControlTest, ButtonClicksWhenPressedAndReleasedOnItOrWithSpace) {
  ASSERT_FALSE(fake->RegisterClass("closer", &CloseOnCommand, 0));
  WindowHandle box = fake->Create("closer", "", WS_CHILD | WS_VISIBLE, 10, 10, 200, 100, top, nullptr);
  // A factory, because the first successful click destroys the button and the keyboard check needs
  // a new one.
  const auto make = [&] {
    WindowHandle button = fake->Create("BUTTON", "OK", WS_CHILD | WS_VISIBLE, 20, 30, 100, 30, box, nullptr);
    fake->SetControlId(button, 101);
    return button;
  };
  WindowHandle button = make();
  // The button starts at (10 + 20, 10 + 30) in the top window and is 100 by 30, so this is 5
  // inside its corner.
  fake->Mouse(top, WM_LBUTTONDOWN, 35, 45);
  fake->Mouse(top, WM_LBUTTONUP, 300, 200);  // released elsewhere: no click
  fake->Drain();
  EXPECT_TRUE(messages.empty() || messages.back().message != WM_COMMAND);
  // The press alone moved the focus to the button, although no click came of it.
  EXPECT_EQ(fake->GetFocus(), button);
  fake->Mouse(top, WM_LBUTTONDOWN, 35, 45);
  fake->Mouse(top, WM_LBUTTONUP, 36, 46);
  fake->Drain();
  ASSERT_FALSE(messages.empty());
  EXPECT_EQ(messages.back().message, WM_COMMAND);
  // The low half holds the control id and the high half the notification code.
  EXPECT_EQ(messages.back().wParam, MakeWParam(101, BN_CLICKED));
  // The handle is only compared as a value; the window behind it is already gone.
  EXPECT_EQ(messages.back().lParam, reinterpret_cast<LParam>(button));
  EXPECT_FALSE(fake->IsWindow(button));
  messages.clear();
  // Space reaches the button only through the focus, so it is set here without a mouse press.
  fake->SetFocus(make());
  fake->Key(top, VK_SPACE, true);
  fake->Key(top, VK_SPACE, false);
  fake->Drain();
  // Pressing and releasing Space makes one click together, not one each.
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].message, WM_COMMAND);
}

}  // namespace
}  // namespace taliven
