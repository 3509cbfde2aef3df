// Text input through the input method, over the fake IME driver and over SDL's text input (the
// SDL window driver pumping SDL's text events, with the offscreen video driver).
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/ime/FakeImeDriver.h"
#include "platform/ime/Ime.h"
#include "platform/ime/SdlImeDriver.h"
#include "platform/window/FakeWindowDriver.h"
#include "platform/window/SdlWindow.h"
#include "platform/window/SdlWindowDriver.h"
#include "tests/platform/WindowDrivers.h"

namespace taliven {
namespace {

// Runs one set of tests over two pairs of window and IME drivers, chosen by the test parameter,
// and expects the same messages from both. Compose and Commit feed in what an input method would
// report, through the fake driver or as SDL events, and drain the queue afterwards. ListenIme
// stores the composition messages through this pointer into the fixture's vector. Texts are not
// stored with them: the tests ask ImeSystem for them later by the wParam of the message.
std::vector<Message>* imeHeard = nullptr;

LResult ListenIme(WindowHandle window, std::uint32_t message, WParam wParam, LParam lParam) {
  // The three composition messages have consecutive numbers (start, end, composition), so a range
  // takes exactly these. Candidate and status notifications lie outside it.
  if (imeHeard && message >= WM_IME_STARTCOMPOSITION && message <= WM_IME_COMPOSITION)
    imeHeard->push_back(Message{window, message, wParam, lParam});
  return 0;
}

using testing::DriverKind;

class ImeTest : public ::testing::TestWithParam<DriverKind> {
 protected:
  void SetUp() override {
    // Besides installing the driver this fills in system and, for the fake kind, fake. A null fake
    // is what selects the SDL branch below.
    if (!testing::InstallWindowDriverOfKind(GetParam(), system, fake))
      GTEST_SKIP() << "SDL offscreen video is not available";
    if (fake)
      fakeIme = &InstallFakeImeDriver();
    else
      UseImeDriver(std::make_unique<SdlImeDriver>());
    imeHeard = &messages;
    ASSERT_FALSE(system->RegisterClass("ime", &ListenIme, 0));
    window = system->Create("ime", "", WS_POPUP, 0, 0, 320, 240, nullptr, nullptr);
    other = system->Create("ime", "", WS_POPUP, 0, 0, 32, 24, nullptr, nullptr);
    system->Show(window, SW_SHOW);
    // Delivers what creating and showing the windows queued, so that a test begins with an empty
    // queue.
    Drain();
  }
  void TearDown() override {
    // Cleared before the shutdowns, so that messages sent while the windows go are not stored.
    imeHeard = nullptr;
    ShutdownImeSystem();
    ShutdownWindowSystem();
  }
  // SDL keeps this state for the whole process and not per window, so there is no window to ask
  // about.
  bool TextInputOn() const { return fakeIme ? fakeIme->textInputOn : SDL_IsTextInputActive() == SDL_TRUE; }
  // What the desktop's input method reports.
  void Compose(const char* text) {
    if (fakeIme) {
      fakeIme->Compose(text);
      Drain();
      return;
    }
    // Zeroed first, because the copy below stops one byte short of the array and relies on the
    // last byte being 0 for a long text.
    SDL_Event event{};
    event.type = SDL_TEXTEDITING;
    // SDL text events name their window by id. It is always the first window here, whichever one
    // opened the input.
    event.edit.windowID = SDL_GetWindowID(GetSdlWindow(window));
    std::strncpy(event.edit.text, text, sizeof event.edit.text - 1);
    SDL_PushEvent(&event);
    Drain();
  }
  void Commit(const char* text) {
    if (fakeIme) {
      fakeIme->Commit(text);
      Drain();
      return;
    }
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    event.text.windowID = SDL_GetWindowID(GetSdlWindow(window));
    std::strncpy(event.text.text, text, sizeof event.text.text - 1);
    SDL_PushEvent(&event);
    // When there was no composition, the empty edit must bring no message: "abc" in the order test
    // gives a result and nothing more.
    Compose("");  // an input method ends its composition with the commit
  }
  void Drain() { testing::DrainMessages(*system); }

  WindowDriver* system = nullptr;
  FakeWindowDriver* fake = nullptr;
  FakeImeDriver* fakeIme = nullptr;
  WindowHandle window = nullptr;
  WindowHandle other = nullptr;
  std::vector<Message> messages;
};

TEST_P(ImeTest, TextInputIsOffUntilAWindowOpensIt) {
  EXPECT_FALSE(TextInputOn());
  Commit("x");  // nobody listens: nothing arrives
  EXPECT_TRUE(messages.empty());
  ImeSystem().Open(window);
  EXPECT_TRUE(TextInputOn());
  ImeSystem().Close(other);  // only the opener closes it
  EXPECT_TRUE(TextInputOn());
  // Opening for another window moves the input there without a close in between. The close by the
  // former window that follows must then have no effect.
  ImeSystem().Open(other);
  EXPECT_EQ(ImeSystem().GetTarget(), other);
  ImeSystem().Close(window);
  EXPECT_TRUE(TextInputOn());
  ImeSystem().Close(other);
  EXPECT_FALSE(TextInputOn());
}

TEST_P(ImeTest, ACompositionAndItsCommitArriveInOrderWithTheirTexts) {
  ImeSystem().Open(window);
  Compose("にほ");
  Compose("にほん");
  Commit("日本");
  Commit("abc");  // typed without a composition
  struct Expected {
    std::uint32_t message;
    LParam part;
    const char* text;
  } expected[] = {
      {WM_IME_STARTCOMPOSITION, 0, ""},       {WM_IME_COMPOSITION, GCS_COMPSTR, "にほ"},
      {WM_IME_COMPOSITION, GCS_COMPSTR, "にほん"}, {WM_IME_COMPOSITION, GCS_RESULTSTR, "日本"},
      {WM_IME_COMPOSITION, GCS_COMPSTR, ""},  {WM_IME_ENDCOMPOSITION, 0, ""},
      {WM_IME_COMPOSITION, GCS_RESULTSTR, "abc"},
  };
  // Fatal, because the loop indexes expected by the number of messages received.
  ASSERT_EQ(messages.size(), std::size(expected));
  for (size_t i = 0; i < messages.size(); ++i) {
    EXPECT_EQ(messages[i].window, window);
    EXPECT_EQ(messages[i].message, expected[i].message) << i;
    if (messages[i].message != WM_IME_COMPOSITION) continue;
    EXPECT_EQ(messages[i].lParam, expected[i].part) << i;
    // All messages have been delivered by now, so this also shows that an event keeps its texts
    // after later events have come.
    EXPECT_EQ(ImeSystem().GetString(messages[i].wParam, expected[i].part), expected[i].text) << i;
    // The exclusive or turns one part into the other: GCS_COMPSTR becomes GCS_RESULTSTR and the
    // reverse. The part a message does not announce must read as empty.
    EXPECT_EQ(ImeSystem().GetString(messages[i].wParam, expected[i].part ^ (GCS_COMPSTR | GCS_RESULTSTR)), "");
  }
  Compose("か");
  ImeSystem().Close(window);
  EXPECT_EQ(ImeSystem().GetComposition(), "");  // closing clears the composition
}

TEST_P(ImeTest, TheCaretOfAChildIsGivenInItsTopLevelWindow) {
  WindowHandle child = system->Create("ime", "", WS_CHILD | WS_VISIBLE, 40, 30, 100, 20, window, nullptr);
  ImeSystem().Open(child);
  // The child sits at (40, 30) in its parent, so the left edge 5 becomes 45 and the bottom 20
  // becomes 50. The rectangle is read back only from the fake; over SDL the calls merely have to
  // run.
  ImeSystem().SetCaretRect(child, WindowRect{5, 0, 6, 20});
  if (fakeIme) {
    EXPECT_EQ(fakeIme->rectWindow, window);
    EXPECT_EQ(fakeIme->rect, (WindowRect{45, 30, 46, 50}));
  }
  ImeSystem().Close(child);
}

TEST_P(ImeTest, OnlyTheLatestEventsKeepTheirTexts) {
  ImeSystem().Open(window);
  Commit("first");
  const WParam first = messages.front().wParam;
  // Seventy further commits push the first event out of the limited store. Its old number must
  // then give an empty text and not that of a newer event.
  for (int i = 0; i < 70; ++i) Commit("more");
  EXPECT_EQ(ImeSystem().GetString(first, GCS_RESULTSTR), "");
  EXPECT_EQ(ImeSystem().GetString(messages.back().wParam, GCS_RESULTSTR), "more");
}

// NameOf puts the driver into the test name, so a failure shows which one it came from.
INSTANTIATE_TEST_SUITE_P(Drivers, ImeTest, ::testing::Values(DriverKind::Fake, DriverKind::Sdl),
                         [](const auto& info) { return testing::NameOf(info.param); });

}  // namespace
}  // namespace taliven
