#include <gtest/gtest.h>

#include <vector>

#include "platform/window/FakeWindowDriver.h"

namespace taliven {
namespace {

std::vector<Message>* seen = nullptr;

LResult Record(WindowHandle window, std::uint32_t message, WParam wParam, LParam lParam) {
  if (seen) seen->push_back(Message{window, message, wParam, lParam});
  return message == WM_CREATE && lParam && reinterpret_cast<CreateInfo*>(lParam)->param ? -1 : 0;
}

class WindowSystemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fake = &InstallFakeWindowDriver();
    seen = &messages;
    ASSERT_FALSE(fake->RegisterClass("test", &Record, 0));
  }
  void TearDown() override {
    seen = nullptr;
    ShutdownWindowSystem();
  }
  FakeWindowDriver* fake = nullptr;
  std::vector<Message> messages;
};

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
  EXPECT_EQ(fake->GetWindowRect(window), (WindowRect{1, 2, 31, 42}));
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].message, WM_CREATE);
  fake->Post(window, WM_CLOSE, 0, 0);
  fake->Destroy(window);
  EXPECT_FALSE(fake->IsWindow(window));
  EXPECT_EQ(messages.back().message, WM_DESTROY);
  EXPECT_EQ(fake->QueuedCount(), 0u);  // what was queued for it is dropped
}

TEST_F(WindowSystemTest, CreateFailsWhenCreateAnswersMinusOne) {
  int marker = 0;
  EXPECT_EQ(fake->Create("test", "", WS_POPUP, 0, 0, 10, 10, nullptr, &marker), nullptr);
  fake->failCreate = true;
  EXPECT_EQ(fake->Create("test", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr), nullptr);
}

TEST_F(WindowSystemTest, QueueKeepsOrderPeekLeavesAndQuitEndsGet) {
  WindowHandle window = fake->Create("test", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr);
  messages.clear();
  fake->Post(window, WM_KEYDOWN, VK_SPACE, 0);
  fake->Post(window, WM_CHAR, 'a', 0);
  fake->PostQuit(3);
  Message m;
  ASSERT_TRUE(fake->Peek(m));
  EXPECT_EQ(m.message, WM_KEYDOWN);
  ASSERT_TRUE(fake->Peek(m));
  EXPECT_EQ(m.message, WM_KEYDOWN);
  ASSERT_TRUE(fake->Get(m));
  fake->Dispatch(m);
  ASSERT_TRUE(fake->Get(m));
  EXPECT_EQ(m.message, WM_CHAR);
  EXPECT_FALSE(fake->Get(m));
  EXPECT_EQ(m.message, WM_QUIT);
  EXPECT_EQ(m.wParam, 3u);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].wParam, WParam(VK_SPACE));
  EXPECT_FALSE(fake->Peek(m));
}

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
  messages.clear();
  EXPECT_EQ(fake->Dispatch(Message{window, WM_CLOSE, 0, 0}), 0);
  EXPECT_TRUE(messages.empty());
}

TEST_F(WindowSystemTest, ClientAreaAndCoordinatesFollowTheFrame) {
  WindowHandle framed = fake->Create("test", "", WS_CAPTION, 100, 50, 806, 625, nullptr, nullptr);
  int w = 0, h = 0;
  fake->GetClientSize(framed, w, h);
  EXPECT_EQ(w, 800);
  EXPECT_EQ(h, 600);
  int x = 0, y = 0;
  fake->ClientToScreen(framed, x, y);
  fake->ScreenToClient(framed, x, y);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);
  WindowHandle popup = fake->Create("test", "", WS_POPUP, 10, 20, 50, 60, nullptr, nullptr);
  x = 15, y = 27;
  fake->ScreenToClient(popup, x, y);
  EXPECT_EQ(x, 5);
  EXPECT_EQ(y, 7);
}

}  // namespace
}  // namespace taliven
