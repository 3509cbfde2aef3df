/*
 * Runs the main window as a whole: boot script, message loop, saving on exit, full screen, input
 * polling and screen saver, on fake window and graphics devices and a manual clock. Settings are
 * read when the window is created, so a test changes them first, then calls Create, queues
 * messages and calls Run, or sends a message directly. Results are read from the interpreter's
 * counters and the fake driver's state. The window must go before the shared input, settings,
 * timer and driver.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "app/CInput.h"
#include "app/CMainWindow.h"
#include "app/CTimer.h"
#include "base/CDynamicVariables.h"
#include "platform/gl/FakeGl.h"
#include "platform/os/OsServices.h"
#include "platform/window/FakeWindowDriver.h"

namespace taliven {
namespace {

namespace fs = std::filesystem;
using Status = CMainWindow::Interpreter::STATUS;
constexpr std::uint32_t kStyle = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;

class MainWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fake = &InstallFakeWindowDriver();
    os::SetManualClock(true, 100);
    std::random_device random;
    // The random suffix keeps test processes that run side by side out of each other's folder.
    folder = fs::temp_directory_path() / ("taliven-main-" + std::to_string(random()));
    fs::create_directories(folder);
    std::ofstream(folder / "main.iet") << "*start\n[stop]\n";
    settings.SetString("ini.Boot", os::EnginePathOf((folder / "main.iet").string()));
    settings.SetInt("ini.Width", 800);
    settings.SetInt("ini.Height", 600);
  }
  void TearDown() override {
    // First, while the services the window uses still exist.
    window.reset();
    DeleteInput();
    CDynamicVariables::DestroyInstance();
    os::SetManualClock(false);
    DeleteTimer();
    ShutdownWindowSystem();
    fs::remove_all(folder);
  }
  // Returns true on failure, like CWindow::Create. The size is taken from the settings at this
  // moment.
  bool Create(std::uint32_t style = kStyle) {
    window = std::make_unique<CMainWindow>();
    return window->Create(CWindow::CENTRED, CWindow::CENTRED, settings.GetInt("ini.Width"),
                          settings.GetInt("ini.Height"), 1, "Taliven", "", style, SW_SHOWNORMAL, nullptr);
  }
  // Only queues the message, which is handled later in Run; fake->Send delivers at once.
  void Post(std::uint32_t message, WParam wParam = 0, LParam lParam = 0) {
    fake->Post(window->GetHandle(), message, wParam, lParam);
  }
  // Runs the loop until it quits; the interpreter's status ends it after `frames` frames otherwise.
  int Run() { return window->Run(); }
  // Usable once Create has been called, even if it reported failure.
  CMainWindow::Interpreter& Interpreter() { return *window->GetInterpreter(); }

  // The device renderer (on a fake device) is current unless software is forced, as with a GPU.
  gl::FakeDevices devices;
  FakeWindowDriver* fake = nullptr;
  // Bound when the fixture is constructed. GoogleTest builds a new fixture for each test, so the
  // instance destroyed in TearDown is never reused.
  CDynamicVariables& settings = *CDynamicVariables::GetInstance();
  fs::path folder;
  std::unique_ptr<CMainWindow> window;
};

TEST_F(MainWindowTest, OpensCentredAtTheRequestedSizeAndBoots) {
  ASSERT_FALSE(Create());
  EXPECT_EQ(window->GetWidth(), 800);
  EXPECT_EQ(window->GetHeight(), 600);
  EXPECT_EQ(fake->GetWindowRect(window->GetHandle()), (WindowRect{109, 71, 915, 696}));
  // InitInput returns the shared input if there is one, so equality shows that Create has already
  // set it up.
  EXPECT_EQ(GetInput(), InitInput(nullptr));
  EXPECT_EQ(Interpreter().GetStatus(), Status::STATUS_RUN);
  EXPECT_TRUE(fake->boxes.empty());
}

TEST_F(MainWindowTest, MissingBootScriptFailsAndNothingIsSavedOnTheWayOut) {
  settings.SetString("ini.Boot", os::EnginePathOf((folder / "absent.iet").string()));
  EXPECT_TRUE(Create());
  // The native window exists although Create failed, so it can still get WM_DESTROY; that path
  // must not write a save for a script that never started.
  fake->Send(window->GetHandle(), WM_DESTROY, 0, 0);
  EXPECT_EQ(Interpreter().saveData->forcedSystemSaves, 0);
}

// The device renderer lets a large request be scaled down to the screen. Software mode can't do
// that: 1280 x 960 on a 1024 x 768 screen ends with a message box owned by the window, and Create
// fails.
TEST_F(MainWindowTest, SoftwareModeNeedsTheWholeClientArea) {
  settings.SetBool("ini.ForceSoftwareRender", true);
  settings.SetInt("ini.Width", 1280);
  settings.SetInt("ini.Height", 960);
  EXPECT_TRUE(Create());
  ASSERT_EQ(fake->boxes.size(), 1u);
  EXPECT_EQ(fake->boxes[0].text, "デスクトップ解像度が不足しているため起動できません。");
  EXPECT_EQ(fake->boxes[0].caption, "");
  EXPECT_EQ(fake->boxes[0].owner, window->GetHandle());
}

TEST_F(MainWindowTest, SoftwareModeWindowCannotBeResizedOrMaximised) {
  settings.SetBool("ini.ForceSoftwareRender", true);
  // WS_OVERLAPPEDWINDOW contains both the resizing border and the maximise box, so Create has to
  // remove them.
  ASSERT_FALSE(Create(WS_OVERLAPPEDWINDOW));
  EXPECT_EQ(fake->GetStyle(window->GetHandle()) & (WS_THICKFRAME | WS_MAXIMIZEBOX), 0u);
  Post(WM_SYSKEYDOWN, VK_RETURN, 0);  // no full-screen switch either
  Post(WM_CLOSE);
  Run();
  EXPECT_FALSE(window->IsFullScreen());
}

// Two close messages and Alt+F4 are all queued before the loop runs, yet together they cause one
// save.
TEST_F(MainWindowTest, CloseSavesOnceAndQuits) {
  ASSERT_FALSE(Create());
  Post(WM_CLOSE);
  Post(WM_CLOSE);
  Post(WM_SYSKEYDOWN, VK_F4, 0);
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(Interpreter().saveData->forcedSystemSaves, 1);
  EXPECT_TRUE(fake->IsWindow(window->GetHandle()));  // the native window goes with the object
}

TEST_F(MainWindowTest, CloseAfterTheScriptEndedQuitsWithoutSaving) {
  ASSERT_FALSE(Create());
  // The script has already ended, so closing must leave the save data untouched.
  Interpreter().caret.SetStatus(Status::STATUS_EXIT);
  Post(WM_CLOSE);
  Run();
  EXPECT_EQ(Interpreter().saveData->forcedSystemSaves, 0);
}

TEST_F(MainWindowTest, ScriptEndPostsDestroyFromTheFrame) {
  ASSERT_FALSE(Create());
  Interpreter().caret.SetStatus(Status::STATUS_EXIT);
  // Nothing is queued here, so the quit can come only from the frame, and one stage update is
  // enough.
  EXPECT_EQ(Run(), 0);  // the frame's WM_DESTROY leads to the quit
  EXPECT_EQ(Interpreter().stage->updateCount, 1);
  EXPECT_EQ(Interpreter().saveData->forcedSystemSaves, 0);
}

TEST_F(MainWindowTest, AltEnterSwitchesOncePerPress) {
  ASSERT_FALSE(Create());
  Post(WM_SYSKEYDOWN, VK_RETURN, 1);
  // KEY_WAS_DOWN in lParam marks a repeat of a key that is already held; only the message without
  // it is a new press.
  Post(WM_SYSKEYDOWN, VK_RETURN, 1 | KEY_WAS_DOWN);  // auto-repeat of the held keys
  Post(WM_SYSKEYDOWN, VK_RETURN, 1 | KEY_WAS_DOWN);
  Post(WM_CLOSE);
  Run();
  EXPECT_TRUE(window->IsFullScreen());
  EXPECT_EQ(fake->GetWindowRect(window->GetHandle()), (WindowRect{0, 0, 1024, 768}));
}

TEST_F(MainWindowTest, SizeMessagesReachTheInterpreter) {
  ASSERT_FALSE(Create());
  Post(WM_SIZE, SIZE_RESTORED, MakeLParam(800, 600));
  // Minimising is not passed on as a resize, which would otherwise report an empty client area.
  Post(WM_SIZE, SIZE_MINIMIZED, 0);
  Post(WM_SIZE, SIZE_MAXIMIZED, MakeLParam(1024, 768));
  Post(WM_CLOSE);
  Run();
  EXPECT_EQ(Interpreter().stage->resizeCount, 2);  // the restore and the full-screen switch
  EXPECT_TRUE(window->IsFullScreen());
}

TEST_F(MainWindowTest, WheelFeedsOnlyWholeNotches) {
  ASSERT_FALSE(Create());
  Post(WM_MOUSEWHEEL, WParam(120) << 16, 0);
  Post(WM_CLOSE);
  Run();
  CInput& input = *GetInput();
  EXPECT_TRUE(input.IsDown(CInput::KEY_WHEEL_UP));
  // The delta is the signed high word: 0xFF88 is -120, a whole notch down, while 60 and 0xFFC4
  // (-60) are half notches and are dropped. IsDown uses up the notch, so each round starts with
  // none pending.
  for (WParam delta : {WParam(0xFF88), WParam(60), WParam(0xFFC4)}) {
    fake->Send(window->GetHandle(), WM_MOUSEWHEEL, delta << 16, 0);
    EXPECT_EQ(input.IsDown(CInput::KEY_WHEEL_DOWN), delta == 0xFF88) << delta;
  }
}

TEST_F(MainWindowTest, FramesPollInputExceptUnderTheDialog) {
  ASSERT_FALSE(Create());
  int before = fake->ReadKeyboardCalls();
  // Wait sets the frame time that Update then hands to the interpreter.
  window->GetFps().Wait();
  window->Update();
  EXPECT_EQ(fake->ReadKeyboardCalls() - before, 1);
  EXPECT_EQ(Interpreter().frameTime, window->GetFps().GetTime());
  // Under the dialog the keyboard is not sampled, but the stage is still updated, so its count
  // reaches 2.
  Interpreter().caret.SetStatus(Status::STATUS_DIALOG);
  window->Update();
  EXPECT_EQ(fake->ReadKeyboardCalls() - before, 1);
  EXPECT_EQ(Interpreter().stage->updateCount, 2);
}

TEST_F(MainWindowTest, SkippingTurnsPacingOff) {
  ASSERT_FALSE(Create());
  Interpreter().skipUnread = true;
  Interpreter().commandSkip = true;
  window->Update();
  std::uint32_t before = GetTimer()->GetTime();
  for (int i = 0; i < 5; ++i) window->GetFps().Wait();
  EXPECT_EQ(GetTimer()->GetTime(), before);
  // Clearing this flag alone brings pacing back, with skipUnread still set. The switch takes
  // effect in the next Update; the first Wait then only starts a schedule and the second sleeps 16
  // ms.
  Interpreter().commandSkip = false;
  window->Update();
  window->GetFps().Wait();
  window->GetFps().Wait();
  EXPECT_EQ(GetTimer()->GetTime() - before, 16u);
}

// One message that must end the screen saver; the name becomes part of the test name, so it has to
// be a plain word.
struct SaverCase {
  const char* name;
  std::uint32_t message;
  WParam wParam;
  LParam lParam;
};

class ScreenSaverTest : public MainWindowTest, public ::testing::WithParamInterface<SaverCase> {};

TEST_P(ScreenSaverTest, InputEndsTheSaverAndSaves) {
  settings.SetBool("ini.ScreenSaver", true);
  ASSERT_FALSE(Create());
  EXPECT_TRUE(window->IsFullScreen());
  // No WM_CLOSE follows, so this input alone has to bring the loop to its quit and cause the save.
  Post(GetParam().message, GetParam().wParam, GetParam().lParam);
  Run();
  EXPECT_EQ(Interpreter().saveData->forcedSystemSaves, 1) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(Events, ScreenSaverTest,
                         ::testing::Values(SaverCase{"key", WM_KEYDOWN, 'A', 0},
                                           SaverCase{"left", WM_LBUTTONDOWN, 0, 0},
                                           SaverCase{"right", WM_RBUTTONDOWN, 0, 0},
                                           SaverCase{"middle", WM_MBUTTONDOWN, 0, 0},
                                           SaverCase{"syskey", WM_SYSKEYDOWN, VK_MENU, 0},
                                           SaverCase{"wheel", WM_MOUSEWHEEL, WParam(120) << 16, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// Windows may send mouse moves without any movement. The first one therefore only records (40,
// 50), the same point again is ignored, and (41, 50) posts WM_DESTROY. Run is not called, so the
// message can be looked up in the queue.
TEST_F(MainWindowTest, ScreenSaverEndsOnlyWhenThePointerMoves) {
  settings.SetBool("ini.ScreenSaver", true);
  ASSERT_FALSE(Create());
  fake->Send(window->GetHandle(), WM_MOUSEMOVE, 0, MakeLParam(40, 50));
  fake->Send(window->GetHandle(), WM_MOUSEMOVE, 0, MakeLParam(40, 50));
  EXPECT_EQ(fake->QueuedCount(), 0u);
  fake->Send(window->GetHandle(), WM_MOUSEMOVE, 0, MakeLParam(41, 50));
  Message m;
  ASSERT_TRUE(fake->Peek(m));
  EXPECT_EQ(m.message, WM_DESTROY);
}

// The counterpart of the saver tests: the same kinds of input, including a real move from (1, 1)
// to (9, 9), must post nothing when the setting is off.
TEST_F(MainWindowTest, WithoutScreenSaverInputChangesNothing) {
  ASSERT_FALSE(Create());
  EXPECT_FALSE(window->IsFullScreen());
  fake->Send(window->GetHandle(), WM_KEYDOWN, 'A', 0);
  fake->Send(window->GetHandle(), WM_MOUSEMOVE, 0, MakeLParam(1, 1));
  fake->Send(window->GetHandle(), WM_MOUSEMOVE, 0, MakeLParam(9, 9));
  EXPECT_EQ(fake->QueuedCount(), 0u);
}

}  // namespace
}  // namespace taliven
