/*
 * Checks how CInput turns raw key samples, wheel notches and pointer positions into per-frame
 * answers. Each frame starts with Update, which takes one keyboard sample and the current time;
 * the queries that follow work from that sample. Wheel notches take another path: OnWheel stores
 * them and the first query that answers true uses them up. Most cases set the fake driver's state,
 * call Update and then compare the answers.
 */
#include <gtest/gtest.h>

#include "app/CInput.h"
#include "app/CWindow.h"
#include "platform/window/FakeWindowDriver.h"

namespace taliven {
namespace {

class InputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fake = &InstallFakeWindowDriver();
    ASSERT_FALSE(window.Create(100, 50, 800, 600, 0, "Taliven", "", WS_POPUP, SW_SHOW, nullptr));
    input = std::make_unique<CInput>(window.GetHandle());
    PointAtClient(400, 300);
  }
  void TearDown() override {
    // The input holds the window's handle, so it goes before the window, and the driver goes last.
    input.reset();
    window.Destroy();
    ShutdownWindowSystem();
  }
  void PointAtClient(int x, int y) {
    // The popup window stands at (100, 50) and its client area starts there, so these offsets turn
    // client into screen coordinates.
    fake->cursorX = 100 + x;
    fake->cursorY = 50 + y;
  }
  // One frame with the key held or not.
  CInput::KEY_STATE Frame(int code, bool down, std::uint32_t now) {
    // Only this key's entry is written; other keys keep the state given to them earlier.
    fake->keys[code] = down;
    input->Update(now);
    return input->GetKeyState(code);
  }

  FakeWindowDriver* fake = nullptr;
  CWindow window;
  std::unique_ptr<CInput> input;
};

// A repeat needs more than 500 ms since the press at 1000, so 1500 is still held and 1501 repeats.
// After that the following sample repeats as well, with no second delay.
TEST_F(InputTest, HeldKeyIsPressedThenHeldThenRepeats) {
  EXPECT_EQ(Frame(VK_SPACE, true, 1000), CInput::KEY_STATE_PRESSED);
  EXPECT_TRUE(input->IsPush(VK_SPACE));
  EXPECT_TRUE(input->IsDownEdge(VK_SPACE));
  EXPECT_EQ(Frame(VK_SPACE, true, 1016), CInput::KEY_STATE_HELD);
  EXPECT_FALSE(input->IsPush(VK_SPACE));
  EXPECT_FALSE(input->IsDownEdge(VK_SPACE));
  EXPECT_TRUE(input->IsDown(VK_SPACE));
  EXPECT_EQ(Frame(VK_SPACE, true, 1500), CInput::KEY_STATE_HELD);  // exactly the delay: not yet
  EXPECT_EQ(Frame(VK_SPACE, true, 1501), CInput::KEY_STATE_REPEAT);
  EXPECT_TRUE(input->IsPush(VK_SPACE));
  EXPECT_EQ(Frame(VK_SPACE, true, 1517), CInput::KEY_STATE_REPEAT);
}

// The age is an unsigned difference: 0x00000010 - 0xFFFFFF00 = 0x110 = 272, which stays right when
// the clock wraps to zero.
TEST_F(InputTest, RepeatDelayIsMeasuredAcrossTheClockWrap) {
  EXPECT_EQ(Frame(VK_RETURN, true, 0xFFFFFF00u), CInput::KEY_STATE_PRESSED);
  EXPECT_EQ(Frame(VK_RETURN, true, 0x00000010u), CInput::KEY_STATE_HELD);  // 272 ms later
  EXPECT_EQ(Frame(VK_RETURN, true, 0x00000100u), CInput::KEY_STATE_REPEAT);  // 512 ms later
}

TEST_F(InputTest, ReleaseLastsOneSampleAndAPressRightAfterStartsAgain) {
  Frame('A', true, 0);
  Frame('A', true, 600);
  EXPECT_EQ(Frame('A', false, 616), CInput::KEY_STATE_RELEASED);
  EXPECT_TRUE(input->IsUpEdge('A'));
  EXPECT_FALSE(input->IsDown('A'));
  EXPECT_EQ(Frame('A', true, 632), CInput::KEY_STATE_PRESSED);
  // Counted from the first press at 0, 648 ms would already be a repeat; counted from 632 only 16
  // ms have passed.
  EXPECT_EQ(Frame('A', true, 648), CInput::KEY_STATE_HELD);  // new press time: no repeat yet
  Frame('A', false, 664);
  EXPECT_EQ(Frame('A', false, 680), CInput::KEY_STATE_NONE);
  EXPECT_FALSE(input->IsUpEdge('A'));
}

TEST_F(InputTest, WheelNotchIsConsumedByTheFirstTrueAnswer) {
  EXPECT_EQ(input->OnWheel(true), CInput::KEY_WHEEL_UP);
  input->OnWheel(true);  // two notches before a query count as one
  input->Update(0);      // sampling leaves the wheel alone
  // A query that answers false leaves the notch pending, so the IsDown that follows still finds
  // it.
  EXPECT_FALSE(input->IsUpEdge(CInput::KEY_WHEEL_UP));
  EXPECT_TRUE(input->IsDown(CInput::KEY_WHEEL_UP));
  EXPECT_FALSE(input->IsDown(CInput::KEY_WHEEL_UP));
  EXPECT_FALSE(input->IsDecide(CInput::KEY_WHEEL_UP));
  EXPECT_EQ(input->OnWheel(false), CInput::KEY_WHEEL_DOWN);
  EXPECT_TRUE(input->IsDecide(CInput::KEY_WHEEL_DOWN));
  EXPECT_FALSE(input->IsPush(CInput::KEY_WHEEL_DOWN));
}

TEST_F(InputTest, MouseButtonsNeedThePointerInsideAndFollowSwapping) {
  fake->keys[VK_MBUTTON] = true;
  Frame(VK_RBUTTON, true, 0);
  EXPECT_FALSE(input->IsDownEdge(VK_LBUTTON));
  EXPECT_TRUE(input->IsDownEdge(VK_RBUTTON));
  // No Update comes between this and the queries: the swap is applied when a button is asked for,
  // not when it is sampled.
  fake->buttonsSwapped = true;
  EXPECT_TRUE(input->IsDownEdge(VK_LBUTTON));  // the physical right button
  EXPECT_FALSE(input->IsDownEdge(VK_RBUTTON));

  PointAtClient(801, 10);
  input->Update(16);  // a new frame reads the pointer again
  // x = 801 lies one past the right edge, so the left button no longer counts, although its key is
  // still down. The middle button ignores the pointer position.
  EXPECT_FALSE(input->IsDown(VK_LBUTTON));
  EXPECT_TRUE(input->IsDown(VK_MBUTTON));
  PointAtClient(800, 600);  // both edges count as inside
  input->Update(32);
  EXPECT_TRUE(input->IsDown(VK_LBUTTON));
}

TEST_F(InputTest, EverythingIsFalseWhenAnotherWindowIsInFront) {
  Frame(VK_SPACE, true, 0);
  input->OnWheel(true);
  // Takes effect without a new Update, and the queries that answer false meanwhile don't use up
  // the wheel notch.
  fake->anyForeground = false;
  EXPECT_FALSE(input->IsForeground());
  EXPECT_FALSE(input->IsDown(VK_SPACE));
  EXPECT_FALSE(input->IsDownEdge(CInput::KEY_WHEEL_UP));
  fake->anyForeground = true;
  EXPECT_TRUE(input->IsDownEdge(CInput::KEY_WHEEL_UP));  // still pending
}

TEST_F(InputTest, CodesOutsideTheRangeAnswerFalse) {
  // 256 is the first code past the 0 to 255 of the key table.
  for (int code : {-1, 256, 1000}) {
    EXPECT_FALSE(input->IsDown(code));
    EXPECT_FALSE(input->IsUpEdge(code));
  }
}

// Virtual x = (15 - 10) * 2 = 10 and y = (7 - 0) * 2 = 14, with 0.5 added before flooring so that
// the result is rounded.
TEST_F(InputTest, VirtualPointUsesScaleAndOffsetAndIsReadOncePerFrame) {
  input->SetScale(2.0f);
  input->SetOffset(10.0f, 0.0f);
  PointAtClient(15, 7);
  input->Update(0);
  EXPECT_EQ(input->GetMousePoint().GetX(), 10);  // 10.5 floored
  EXPECT_EQ(input->GetMousePoint().GetY(), 14);  // 14.5 floored
  EXPECT_EQ(input->GetClientMousePoint().GetX(), 15);
  PointAtClient(99, 99);
  EXPECT_EQ(input->GetClientMousePoint().GetX(), 15);  // cached within the frame
  // The inverse mapping moves the pointer to client x = 10 / 2 + 10 = 15 and y = 14 / 2 = 7.
  // Update is needed before the new place can be read, as the point is cached for the frame.
  input->SetMousePoint(10, 14);
  input->Update(16);
  EXPECT_EQ(input->GetClientMousePoint().GetX(), 15);
  EXPECT_EQ(input->GetClientMousePoint().GetY(), 7);
}

TEST_F(InputTest, UnreadablePointerKeepsThePreviousPoint) {
  PointAtClient(20, 30);
  input->Update(0);
  // The result is dropped; the call makes sure that a good point has been read before the pointer
  // becomes unreadable.
  input->GetMousePoint();
  fake->cursorReadable = false;
  input->Update(16);
  EXPECT_EQ(input->GetClientMousePoint().GetX(), 20);
  EXPECT_EQ(input->GetClientMousePoint().GetY(), 30);
}

TEST_F(InputTest, KeyboardIsReadOncePerUpdate) {
  int before = fake->ReadKeyboardCalls();
  input->Update(0);
  for (int code = 0; code < 256; ++code) input->IsDown(code);
  EXPECT_EQ(fake->ReadKeyboardCalls() - before, 1);
}

TEST_F(InputTest, SingletonKeepsTheFirstWindow) {
  // The fixture builds its own CInput directly, so the shared one doesn't exist yet.
  ASSERT_EQ(GetInput(), nullptr);
  CInput* first = InitInput(window.GetHandle());
  // Once the shared input exists, the argument is ignored, even a null handle; a second
  // DeleteInput does nothing.
  EXPECT_EQ(InitInput(nullptr), first);
  EXPECT_EQ(GetInput(), first);
  DeleteInput();
  EXPECT_EQ(GetInput(), nullptr);
  DeleteInput();
}

}  // namespace
}  // namespace taliven
