/*
 * Drives the frame loop of CGameApplication on a fake window driver and a manual clock, so that
 * quitting, late frames and message order come out the same on each run. The counting application
 * posts the quit from its own Update, and the counting window notes how many updates had run when
 * its first mouse message came. The driver is installed before a window is created and shut down
 * last.
 */
#include <gtest/gtest.h>

#include "app/CGameApplication.h"
#include "app/CTimer.h"
#include "app/CWindow.h"
#include "platform/os/OsServices.h"
#include "platform/window/FakeWindowDriver.h"

namespace taliven {
namespace {

class CountingWindow : public CWindow {
 public:
  int moves = 0;
  int updatesAtFirstMove = -1;
  int* updates = nullptr;
  bool OnMessage(WindowHandle, std::uint32_t message, WParam, LParam, LResult&) override {
    if (message != WM_MOUSEMOVE) return true;
    // The old count is compared, so only the first move copies the update count; updates must be
    // set before a move arrives.
    if (moves++ == 0) updatesAtFirstMove = *updates;
    return false;
  }
};

class CountingApplication : public CGameApplication {
 public:
  CountingApplication() : CGameApplication(60) {}
  int updates = 0, renders = 0, quitAfter = 3, slowFrame = -1;
  void Update() override {
    // 20 ms is longer than the 16.67 ms period of 60 frames per second, so the next frame starts
    // late.
    if (updates == slowFrame) os::AdvanceManualClock(20);
    if (++updates == quitAfter) WindowSystem().PostQuit(0);
  }
  void Render() override { ++renders; }
};

class GameApplicationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fake = &InstallFakeWindowDriver();
    os::SetManualClock(true, 1000);
  }
  void TearDown() override {
    os::SetManualClock(false);
    DeleteTimer();
    ShutdownWindowSystem();
  }
  FakeWindowDriver* fake = nullptr;
};

TEST_F(GameApplicationTest, FramesRunUntilQuit) {
  CountingApplication app;
  EXPECT_EQ(app.Run(), 0);
  EXPECT_EQ(app.updates, 3);
  EXPECT_EQ(app.renders, 3);
}

// The third update (slowFrame 2) overruns, so the fourth frame is updated without Render: 5
// updates, 4 renders.
TEST_F(GameApplicationTest, LateFrameIsUpdatedButNotDrawn) {
  CountingApplication app;
  app.quitAfter = 5;
  app.slowFrame = 2;
  app.Run();
  EXPECT_EQ(app.updates, 5);
  EXPECT_EQ(app.renders, 4);
}

TEST_F(GameApplicationTest, QueuedMessagesAreHandledOneAPassBeforeTheNextFrame) {
  CountingApplication app;
  app.quitAfter = 2;
  CountingWindow window;
  window.updates = &app.updates;
  ASSERT_FALSE(window.Create(0, 0, 10, 10, 0, "w", "", WS_POPUP, SW_SHOW, nullptr));
  for (int i = 0; i < 10000; ++i) fake->Post(window.GetHandle(), WM_MOUSEMOVE, 0, MakeLParam(i, i));
  app.Run();
  EXPECT_EQ(window.moves, 10000);
  EXPECT_EQ(window.updatesAtFirstMove, 0);
  EXPECT_EQ(app.updates, 2);  // frames still run once the burst is through
  window.Destroy();
}

}  // namespace
}  // namespace taliven
