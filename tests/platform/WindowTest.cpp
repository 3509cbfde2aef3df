/*
 * Drives the platform layer's window drivers through one recording window procedure, first the
 * fake driver and then SDL's over the offscreen video driver. Each fixture installs its driver,
 * points the shared `seen` at its own vector and registers a class with Record as its procedure,
 * and only then can a test create a window. A test posts messages or pushes native SDL events,
 * lets them be dispatched, and compares what Record stored or what the driver answers. Tear-down
 * clears `seen` before the window system is shut down.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/window/FakeWindowDriver.h"

namespace taliven {
namespace {

// Points at the running fixture's vector, because a window procedure is a plain function and
// cannot reach the fixture. Null outside a test, and Record then stores nothing.
std::vector<Message>* seen = nullptr;

// Stores every message, then answers 0 except for a WM_CREATE whose CreateInfo carries a non-null
// param, which gets -1. A test can therefore make a creation fail just by passing a pointer to
// Create. The lParam check comes before the cast, so a WM_CREATE without a CreateInfo is not
// dereferenced.
LResult Record(WindowHandle window, std::uint32_t message, WParam wParam, LParam lParam) {
  if (seen) seen->push_back(Message{window, message, wParam, lParam});
  return message == WM_CREATE && lParam && reinterpret_cast<CreateInfo*>(lParam)->param ? -1 : 0;
}

class WindowSystemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fake = &InstallFakeWindowDriver();
    seen = &messages;
    // RegisterClass answers true on failure, so the success case is the false one.
    ASSERT_FALSE(fake->RegisterClass("test", &Record, 0));
  }
  void TearDown() override {
    // Cleared first, so a message sent to a window still open during the shutdown is not stored.
    seen = nullptr;
    ShutdownWindowSystem();
  }
  FakeWindowDriver* fake = nullptr;
  std::vector<Message> messages;
};

// True means refused here: a name already taken, an empty name and a null procedure are each
// turned down. The second UnregisterClass fails because the first removed the name, and Create
// with that name then gives null.
TEST_F(WindowSystemTest, ClassesAreUniqueAndNeedAProcedure) {
  EXPECT_TRUE(fake->RegisterClass("test", &Record, 0));
  EXPECT_TRUE(fake->RegisterClass("", &Record, 0));
  EXPECT_TRUE(fake->RegisterClass("other", nullptr, 0));
  EXPECT_FALSE(fake->UnregisterClass("test"));
  EXPECT_TRUE(fake->UnregisterClass("test"));
  EXPECT_EQ(fake->Create("test", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr), nullptr);
}

TEST_F(WindowSystemTest, CreateSendsCreateAndDestroySendsDestroy) {
  WindowHandle window = fake->Create("test", "t", WS_POPUP, 1, 2, 30, 40, nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  EXPECT_FALSE(fake->IsVisible(window));
  // The rectangle holds edges, not a size: left 1 and top 2 with a size of 30 by 40 give right 31
  // and bottom 42.
  EXPECT_EQ(fake->GetWindowRect(window), (WindowRect{1, 2, 31, 42}));
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].message, WM_CREATE);
  // Left in the queue on purpose: Destroy must remove it without delivering it, so the last
  // message recorded is WM_DESTROY and not WM_CLOSE.
  fake->Post(window, WM_CLOSE, 0, 0);
  fake->Destroy(window);
  EXPECT_FALSE(fake->IsWindow(window));
  EXPECT_EQ(messages.back().message, WM_DESTROY);
  EXPECT_EQ(fake->QueuedCount(), 0u);  // what was queued for it is dropped
}

// Only the address of the marker matters, as Record refuses any non-null param. The second Create
// passes null, so its failure comes from failCreate alone.
TEST_F(WindowSystemTest, CreateFailsWhenCreateAnswersMinusOne) {
  int marker = 0;
  EXPECT_EQ(fake->Create("test", "", WS_POPUP, 0, 0, 10, 10, nullptr, &marker), nullptr);
  fake->failCreate = true;
  EXPECT_EQ(fake->Create("test", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr), nullptr);
}

TEST_F(WindowSystemTest, QueueKeepsOrderPeekLeavesAndQuitEndsGet) {
  WindowHandle window = fake->Create("test", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr);
  // Drops the WM_CREATE recorded by Create, so that the count at the end covers dispatched
  // messages only.
  messages.clear();
  fake->Post(window, WM_KEYDOWN, VK_SPACE, 0);
  fake->Post(window, WM_CHAR, 'a', 0);
  fake->PostQuit(3);
  Message m;
  ASSERT_TRUE(fake->Peek(m));
  EXPECT_EQ(m.message, WM_KEYDOWN);
  // A second Peek sees the same message, which stays at the front until Get takes it.
  ASSERT_TRUE(fake->Peek(m));
  EXPECT_EQ(m.message, WM_KEYDOWN);
  ASSERT_TRUE(fake->Get(m));
  fake->Dispatch(m);
  ASSERT_TRUE(fake->Get(m));
  EXPECT_EQ(m.message, WM_CHAR);
  // Get answers false for the quit but still fills the message, with the exit code 3 in wParam.
  // The quit is used up by this, so the last Peek finds nothing.
  EXPECT_FALSE(fake->Get(m));
  EXPECT_EQ(m.message, WM_QUIT);
  EXPECT_EQ(m.wParam, 3u);
  // Only the key was dispatched. The character was taken with Get and never passed on, so the
  // procedure did not see it.
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].wParam, WParam(VK_SPACE));
  EXPECT_FALSE(fake->Peek(m));
}

// The loop should pump once in all, when its last Peek finds the queue drained. A pump in each
// Peek would make the difference grow with the number of queued moves.
TEST_F(WindowSystemTest, PeekReadsNativeEventsOnlyWhenTheQueueIsEmpty) {
  WindowHandle window = fake->Create("test", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr);
  for (int i = 0; i < 100; ++i) fake->Post(window, WM_MOUSEMOVE, 0, MakeLParam(i, i));
  int before = fake->PumpCalls();
  Message m;
  while (fake->Peek(m)) fake->Get(m);
  EXPECT_EQ(fake->PumpCalls() - before, 1);
}

TEST_F(WindowSystemTest, PropertiesAndDispatchToAGoneWindow) {
  WindowHandle window = fake->Create("test", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr);
  int value = 0;
  EXPECT_EQ(fake->GetProperty(window, "core"), nullptr);
  fake->SetProperty(window, "core", &value);
  EXPECT_EQ(fake->GetProperty(window, "core"), &value);
  fake->RemoveProperty(window, "core");
  EXPECT_EQ(fake->GetProperty(window, "core"), nullptr);
  fake->Destroy(window);
  // Removes the WM_DESTROY that Destroy sent, so an empty list proves that the dispatch below did
  // not reach the procedure of the destroyed window.
  messages.clear();
  EXPECT_EQ(fake->Dispatch(Message{window, WM_CLOSE, 0, 0}), 0);
  EXPECT_TRUE(messages.empty());
}

TEST_F(WindowSystemTest, ClientAreaAndCoordinatesFollowTheFrame) {
  // The outer size is given, and the frame takes its part of it: 806 - 6 leaves 800 for the client
  // width, 625 - 25 leaves 600 for the height.
  WindowHandle framed = fake->Create("test", "", WS_CAPTION, 100, 50, 806, 625, nullptr, nullptr);
  int w = 0, h = 0;
  fake->GetClientSize(framed, w, h);
  EXPECT_EQ(w, 800);
  EXPECT_EQ(h, 600);
  int x = 0, y = 0;
  // The round trip must end where it began, which holds only if both directions use the same frame
  // offset.
  fake->ClientToScreen(framed, x, y);
  fake->ScreenToClient(framed, x, y);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);
  WindowHandle popup = fake->Create("test", "", WS_POPUP, 10, 20, 50, 60, nullptr, nullptr);
  // A popup has no frame, so only its position is subtracted: 15 - 10 = 5 and 27 - 20 = 7.
  x = 15, y = 27;
  fake->ScreenToClient(popup, x, y);
  EXPECT_EQ(x, 5);
  EXPECT_EQ(y, 7);
}

}  // namespace
}  // namespace taliven

// The SDL driver over the offscreen video driver: native events become the engine's messages.
#include <SDL.h>

#include <cstdlib>

#include "platform/window/SdlWindow.h"
#include "platform/window/SdlWindowDriver.h"
#include "tests/platform/WindowDrivers.h"

namespace taliven {
namespace {

class SdlDriverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // SDL picks its video driver when video is initialised, so the variable has to be set before
    // the driver is made.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    auto created = std::make_unique<SdlWindowDriver>();
    // Taken before the move, which leaves `created` empty. The pointer serves the tests until
    // TearDown shuts the window system down.
    driver = created.get();
    UseWindowDriver(std::move(created));
    // The skip leaves SetUp at once and the test body does not run, but TearDown still does, so it
    // must cope with no window having been made.
    if (!driver->HasDisplay()) GTEST_SKIP() << "SDL offscreen video is not available";
    seen = &messages;
    ASSERT_FALSE(driver->RegisterClass("sdl", &Record, 0));
    window = driver->Create("sdl", "title", WS_CAPTION, 10, 20, 320, 240, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    driver->Show(window, SW_SHOW);
    // Delivers what creating and showing the window left waiting, so each test starts with an
    // empty list and can check exact counts.
    Drain();
    messages.clear();
  }
  void TearDown() override {
    seen = nullptr;
    ShutdownWindowSystem();
  }
  void Drain() { testing::DrainMessages(*driver); }
  // Queues a native key event for the fixture's window. Only the scancode and modifiers are filled
  // in and the key symbol stays zero, so the driver has to find the virtual key from the scancode.
  void PushKey(SDL_Scancode code, bool down, bool repeat, Uint16 mod) {
    SDL_Event event{};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.windowID = SDL_GetWindowID(GetSdlWindow(window));
    event.key.keysym.scancode = code;
    event.key.keysym.mod = mod;
    event.key.repeat = repeat;
    SDL_PushEvent(&event);
  }
  SdlWindowDriver* driver = nullptr;
  WindowHandle window = nullptr;
  std::vector<Message> messages;
};

TEST_F(SdlDriverTest, WindowHasTheRequestedSizeAndIsInFront) {
  SDL_Window* sdl = GetSdlWindow(window);
  ASSERT_NE(sdl, nullptr);
  int w = 0, h = 0;
  SDL_GetWindowSize(sdl, &w, &h);
  EXPECT_EQ(w, 320);
  EXPECT_EQ(h, 240);
  EXPECT_TRUE(SDL_GetWindowFlags(sdl) & SDL_WINDOW_SHOWN);
  EXPECT_EQ(driver->GetForeground(), window);
  int sw = 0, sh = 0;
  driver->GetScreenSize(sw, sh);
  EXPECT_GT(sw, 0);
  // A null handle is answered with null, which SoftwareWindowPixels and DeviceWindowPixels rely on
  // to return an empty result.
  EXPECT_EQ(GetSdlWindow(nullptr), nullptr);
}

// Four events give exactly four messages, so no character message is added for A. The repeat flag
// becomes KEY_WAS_DOWN, a held Alt turns the key press into WM_SYSKEYDOWN, and the left shift
// arrives as the side-neutral VK_SHIFT.
TEST_F(SdlDriverTest, KeysArriveAsVirtualKeysWithRepeatAndAlt) {
  PushKey(SDL_SCANCODE_A, true, false, 0);
  PushKey(SDL_SCANCODE_A, true, true, 0);
  PushKey(SDL_SCANCODE_RETURN, true, false, KMOD_LALT);
  PushKey(SDL_SCANCODE_LSHIFT, false, false, 0);
  Drain();
  ASSERT_EQ(messages.size(), 4u);
  EXPECT_EQ(messages[0].message, WM_KEYDOWN);
  EXPECT_EQ(messages[0].wParam, WParam('A'));
  EXPECT_FALSE(messages[0].lParam & KEY_WAS_DOWN);
  EXPECT_TRUE(messages[1].lParam & KEY_WAS_DOWN);
  EXPECT_EQ(messages[2].message, WM_SYSKEYDOWN);
  EXPECT_EQ(messages[2].wParam, WParam(VK_RETURN));
  EXPECT_EQ(messages[3].message, WM_KEYUP);
  EXPECT_EQ(messages[3].wParam, WParam(VK_SHIFT));
}

// Three moves become one message with the last position, 30 and 3, and a wheel turn of -2 becomes
// two messages of one notch each. With the button press that makes 1 + 2 + 1 = 4.
TEST_F(SdlDriverTest, MouseMovesMergeAndWheelNotchesSplit) {
  Uint32 id = SDL_GetWindowID(GetSdlWindow(window));
  for (int i = 1; i <= 3; ++i) {
    SDL_Event move{};
    move.type = SDL_MOUSEMOTION;
    move.motion.windowID = id;
    move.motion.x = 10 * i;
    move.motion.y = i;
    SDL_PushEvent(&move);
  }
  SDL_Event wheel{};
  wheel.type = SDL_MOUSEWHEEL;
  wheel.wheel.windowID = id;
  wheel.wheel.y = -2;
  SDL_PushEvent(&wheel);
  SDL_Event button{};
  button.type = SDL_MOUSEBUTTONDOWN;
  button.button.windowID = id;
  button.button.button = SDL_BUTTON_RIGHT;
  button.button.x = 5;
  button.button.y = 6;
  SDL_PushEvent(&button);
  Drain();
  ASSERT_EQ(messages.size(), 4u);
  EXPECT_EQ(messages[0].message, WM_MOUSEMOVE);
  EXPECT_EQ(messages[0].lParam, MakeLParam(30, 3));
  EXPECT_EQ(messages[1].message, WM_MOUSEWHEEL);
  // The high word is a signed 16-bit amount: 0xFF88 is 65416, and 65416 - 65536 = -120, one notch
  // backwards.
  EXPECT_EQ(HighWord(messages[1].wParam), 0xFF88);
  EXPECT_EQ(messages[2].message, WM_MOUSEWHEEL);
  EXPECT_EQ(messages[3].message, WM_RBUTTONDOWN);
  EXPECT_EQ(messages[3].lParam, MakeLParam(5, 6));
}

// SDL_QUIT names no window, yet it reaches the procedure as WM_CLOSE too. Record does not destroy
// the window on the first close, so it is still there for the second.
TEST_F(SdlDriverTest, CloseAndQuitRequestsBecomeWmClose) {
  SDL_Event close{};
  close.type = SDL_WINDOWEVENT;
  close.window.windowID = SDL_GetWindowID(GetSdlWindow(window));
  close.window.event = SDL_WINDOWEVENT_CLOSE;
  SDL_PushEvent(&close);
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  SDL_PushEvent(&quit);
  Drain();
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0].message, WM_CLOSE);
  EXPECT_EQ(messages[1].message, WM_CLOSE);
}

// Changes the offered rectangle in place through lParam, moving only the bottom edge, and then
// records as usual. A top of 0 gives a bottom of 300 whatever height was dragged.
LResult KeepHeight300(WindowHandle window, std::uint32_t message, WParam wParam, LParam lParam) {
  if (message == WM_SIZING) reinterpret_cast<WindowRect*>(lParam)->bottom = reinterpret_cast<WindowRect*>(lParam)->top + 300;
  return Record(window, message, wParam, lParam);
}

TEST_F(SdlDriverTest, FinishedDragIsOfferedAsSizingAndItsAnswerApplied) {
  ASSERT_FALSE(driver->RegisterClass("drag", &KeepHeight300, 0));
  WindowHandle resizable = driver->Create("drag", "", WS_OVERLAPPEDWINDOW, 0, 0, 320, 240, nullptr, nullptr);
  driver->Show(resizable, SW_SHOW);
  Drain();
  messages.clear();
  SDL_Window* sdl = GetSdlWindow(resizable);
  // Only announces a new size, without resizing the native window, and dispatches at once, so the
  // messages are complete when it returns.
  auto resized = [&](int w, int h) {
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.windowID = SDL_GetWindowID(sdl);
    event.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
    event.window.data1 = w;
    event.window.data2 = h;
    SDL_PushEvent(&event);
    Drain();
  };
  auto count = [&](std::uint32_t message) {
    return std::count_if(messages.begin(), messages.end(), [message](const Message& m) { return m.message == message; });
  };
  resized(400, 240);
  ASSERT_GE(messages.size(), 2u);
  EXPECT_EQ(messages[0].message, WM_SIZING);
  // Just the width differs from the 320 by 240 the window had, so the right edge is reported as
  // the one dragged.
  EXPECT_EQ(messages[0].wParam, WMSZ_RIGHT);
  EXPECT_EQ(count(WM_SIZING), 1);  // the size applied in answer is not taken for another drag
  EXPECT_EQ(messages.back().message, WM_SIZE);
  // The width of the drag and the height from the procedure's answer are combined, 400 by 300, and
  // WM_SIZE reports that final size.
  EXPECT_EQ(messages.back().lParam, MakeLParam(400, 300));
  int w = 0, h = 0;
  SDL_GetWindowSize(sdl, &w, &h);
  EXPECT_EQ(h, 300);
  messages.clear();
  resized(400, 300);  // the size it was given: not a drag
  EXPECT_EQ(count(WM_SIZING), 0);
  EXPECT_EQ(count(WM_SIZE), 1);
  driver->Destroy(resizable);
}

// The caption and text are joined by a colon and a space, and an empty caption leaves out both
// itself and the separator.
TEST_F(SdlDriverTest, MessageBoxWithoutADesktopGoesToStandardError) {
  ::testing::internal::CaptureStderr();
  driver->ShowMessageBox(window, "text", "caption", MB_ICONERROR);
  driver->ShowMessageBox(nullptr, "only text", "", MB_OK);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "caption: text\nonly text\n");
}

TEST_F(SdlDriverTest, PlacingAndRestylingReachTheNativeWindow) {
  driver->SetStyle(window, WS_OVERLAPPEDWINDOW);
  driver->Place(window, ZOrder::Keep, 0, 0, 400, 300, true);
  SDL_Window* sdl = GetSdlWindow(window);
  int w = 0, h = 0;
  SDL_GetWindowSize(sdl, &w, &h);
  EXPECT_EQ(w, 400);
  EXPECT_EQ(h, 300);
  driver->Show(window, SW_HIDE);
  EXPECT_FALSE(SDL_GetWindowFlags(sdl) & SDL_WINDOW_SHOWN);
  driver->Destroy(window);
  // The handle of a destroyed window is answered with null, not with the native window it once
  // had.
  EXPECT_EQ(GetSdlWindow(window), nullptr);
}

}  // namespace
}  // namespace taliven
