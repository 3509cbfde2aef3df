/*
 * Checks how windows are placed, fitted to the screen, resized at a fixed ratio, switched to full
 * screen and taken down, all against a fake driver with a settable screen and frame size. Requests
 * go in through Create, Drag, Place or Send, and the tests compare the rectangles, styles and
 * messages that come out. Create returns true on failure, hence the ASSERT_FALSE around it. The
 * fixture shuts the driver down after the test body, when the windows local to that body are
 * already gone.
 */
#include <gtest/gtest.h>

#include <vector>

#include "app/CGameWindow.h"
#include "app/WindowList.h"
#include "platform/window/FakeWindowDriver.h"

namespace taliven {
namespace {

// Has no WS_THICKFRAME, so the user can't resize such a window; the sizing tests add that bit
// themselves.
constexpr std::uint32_t kFixedStyle = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;

class RecordingWindow : public CGameWindow {
 public:
  std::vector<std::uint32_t> seen;
  bool OnMessage(WindowHandle window, std::uint32_t message, WParam wParam, LParam lParam, LResult& result) override {
    // Recorded before the base class runs, so messages that the base class handles itself are
    // listed too.
    seen.push_back(message);
    return CGameWindow::OnMessage(window, message, wParam, lParam, result);
  }
};

class GameWindowTest : public ::testing::Test {
 protected:
  void SetUp() override { fake = &InstallFakeWindowDriver(); }
  void TearDown() override { ShutdownWindowSystem(); }
  FakeWindowDriver* fake = nullptr;
};

TEST_F(GameWindowTest, CentresTheOuterWindow) {
  CGameWindow window;
  ASSERT_FALSE(window.Create(CWindow::CENTRED, CWindow::CENTRED, 800, 600, 1, "Taliven", "", kFixedStyle, SW_SHOW, nullptr));
  // The fake screen is 1024 x 768 and the frame adds 6 x 25, so the outer size is 806 x 625: x =
  // (1024 - 806) / 2 = 109 and y = 71.5, cut to 71.
  EXPECT_EQ(window.GetX(), 109);
  EXPECT_EQ(window.GetY(), 71);
  EXPECT_EQ(fake->GetWindowRect(window.GetHandle()), (WindowRect{109, 71, 915, 696}));
  EXPECT_TRUE(fake->IsVisible(window.GetHandle()));
  EXPECT_EQ(window.GetStyle(), kFixedStyle | WS_CLIPCHILDREN);
  // The ratio comes from the client size, not from the outer 806 x 625.
  EXPECT_FLOAT_EQ(window.GetAspectRatio(), 800.0f / 600.0f);
}

TEST_F(GameWindowTest, FitsATooLargeRequestToTheScreen) {
  fake->screenWidth = 1366;
  fake->screenHeight = 768;
  fake->frameWidth = 16;
  fake->frameHeight = 39;
  CGameWindow window;
  ASSERT_FALSE(window.Create(CWindow::CENTRED, CWindow::CENTRED, 1920, 1080, 1, "Taliven", "", kFixedStyle, SW_SHOW, nullptr));
  // The frame leaves 1350 x 729 for the client area. Height is the tighter limit, so the width
  // becomes 729 * 1920 / 1080 = 1296. The limiting axis is then placed at 0 and the other is
  // centred by its client size: (1366 - 1296) / 2 = 35.
  EXPECT_EQ(window.GetWidth(), 1296);
  EXPECT_EQ(window.GetHeight(), 729);
  EXPECT_EQ(window.GetX(), 35);
  EXPECT_EQ(window.GetY(), 0);
}

TEST_F(GameWindowTest, FitsAWideRequestByWidth) {
  CGameWindow window;
  ASSERT_FALSE(window.Create(CWindow::CENTRED, CWindow::CENTRED, 2000, 500, 1, "Taliven", "", kFixedStyle, SW_SHOW, nullptr));
  EXPECT_EQ(window.GetWidth(), 1018);
  EXPECT_EQ(window.GetHeight(), 255);  // 1018 / 4 = 254.5, rounded half up
  EXPECT_EQ(window.GetX(), 0);
  EXPECT_EQ(window.GetY(), (768 - 255) / 2);
}

TEST_F(GameWindowTest, OuterSizeEqualToTheScreenIsAccepted) {
  CWindow window;
  // 1018 + 6 = 1024 and 743 + 25 = 768 fill the screen exactly; one more pixel of width is
  // refused. A plain CWindow does not shrink the request as CGameWindow does.
  EXPECT_FALSE(window.Create(0, 0, 1018, 743, 0, "a", "", kFixedStyle, SW_SHOW, nullptr));
  CWindow tooWide;
  EXPECT_TRUE(tooWide.Create(0, 0, 1019, 743, 0, "b", "", kFixedStyle, SW_SHOW, nullptr));
  EXPECT_EQ(tooWide.GetHandle(), nullptr);
  EXPECT_TRUE(tooWide.GetClassName().empty());
  EXPECT_FALSE(fake->RegisterClass("b", &CWindow::WindowProc, 0));  // nothing was left registered
}

TEST_F(GameWindowTest, FailedCreationReportsTrue) {
  fake->failCreate = true;
  CGameWindow window;
  EXPECT_TRUE(window.Create(CWindow::CENTRED, CWindow::CENTRED, 800, 600, 1, "Taliven", "", kFixedStyle, SW_SHOW, nullptr));
  // A window whose native creation failed must not stay in the list that GetCurrentWindow
  // searches.
  EXPECT_EQ(GetCurrentWindow(), nullptr);
}

// One drag of a window edge. The toggle flags tell whether height, rather than width, drives a
// corner drag before and after it: a corner has no driving side of its own and takes the one used
// last.
struct SizingCase {
  const char* name;
  WParam edge;
  WindowRect proposed;  // relative to a window at (0, 0, 816, 639)
  bool toggleBefore;
  WindowRect expected;
  bool toggleAfter;
};

class SizingTest : public GameWindowTest, public ::testing::WithParamInterface<SizingCase> {};

TEST_P(SizingTest, KeepsTheAspectRatio) {
  const SizingCase& c = GetParam();
  fake->frameWidth = 16;
  fake->frameHeight = 39;
  CGameWindow window;
  ASSERT_FALSE(window.Create(0, 0, 800, 600, 1, "Taliven", "", kFixedStyle | WS_THICKFRAME, SW_SHOW, nullptr));
  window.SetFixedAspectRatio(true);
  if (c.toggleBefore) {  // a height-driven drag first
    // The proposed size equals the current one, so this drag changes only the remembered driving
    // side, not the rectangle.
    fake->Drag(window.GetHandle(), WMSZ_BOTTOM, WindowRect{0, 0, 816, 639});
  }
  // Puts the window back to its starting rectangle, with a client area of 800 x 600, because the
  // proposals are written relative to it.
  fake->Place(window.GetHandle(), ZOrder::Keep, 0, 0, 816, 639, true);
  WindowRect result = fake->Drag(window.GetHandle(), c.edge, c.proposed);
  EXPECT_EQ(result, c.expected) << c.name;
  // A later corner drag keeps the side that drove this one.
  fake->Place(window.GetHandle(), ZOrder::Keep, 0, 0, 816, 639, true);
  // The proposed client area is 1000 x 800, which is not 4:3, so the result shows which side was
  // kept: height gives 1066 x 800, width gives 1000 x 749.
  WindowRect corner = fake->Drag(window.GetHandle(), WMSZ_BOTTOMRIGHT, WindowRect{0, 0, 1016, 839});
  if (c.toggleAfter)
    EXPECT_EQ(corner, (WindowRect{0, 0, int(800 * 1.3333334f) + 16, 839})) << c.name;
  else
    EXPECT_EQ(corner, (WindowRect{0, 0, 1016, 749 + 39})) << c.name;  // 1000 / 1.3333334 = 749.99998
}

// The edge opposite the dragged one stays fixed. For "top-left by width" the client width 984
// gives height 737, or 776 with the frame, so top = 639 - 776 = -137. For "bottom-left by height"
// the client height 800 gives width 1066, or 1082 with the frame, so left = 816 - 1082 = -266.
INSTANTIATE_TEST_SUITE_P(
    Edges, SizingTest,
    ::testing::Values(
        // 984 / 1.3333334 truncates to 737, not 738.
        SizingCase{"right", WMSZ_RIGHT, {0, 0, 1000, 639}, false, {0, 0, 1000, 776}, false},
        SizingCase{"left", WMSZ_LEFT, {-184, 0, 816, 639}, false, {-184, 0, 816, 776}, false},
        SizingCase{"top-left by width", WMSZ_TOPLEFT, {-184, -10, 816, 639}, false, {-184, -137, 816, 639}, false},
        SizingCase{"bottom by height", WMSZ_BOTTOM, {0, 0, 816, 839}, false, {0, 0, 816 - 800 + 1066, 839}, true},
        SizingCase{"bottom-left by height", WMSZ_BOTTOMLEFT, {0, 0, 816, 839}, true, {-266, 0, 816, 839}, true},
        SizingCase{"top by width does nothing", WMSZ_TOP, {10, 0, 826, 700}, false, {10, 0, 826, 700}, false}),
    [](const auto& info) {
      // Test names may hold only letters, digits and underscores, so "top-left by width" becomes
      // "top_left_by_width". The names must still differ after this replacement.
      std::string name = info.param.name;
      for (char& ch : name)
        if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return name;
    });

TEST_F(GameWindowTest, SizingIsLeftAloneWithoutFixedRatio) {
  CGameWindow window;
  ASSERT_FALSE(window.Create(0, 0, 800, 600, 1, "Taliven", "", kFixedStyle | WS_THICKFRAME, SW_SHOW, nullptr));
  EXPECT_EQ(fake->Drag(window.GetHandle(), WMSZ_RIGHT, WindowRect{0, 0, 1000, 625}), (WindowRect{0, 0, 1000, 625}));
}

TEST_F(GameWindowTest, FullScreenCoversTheScreenAndLeavingRestoresThePlace) {
  CGameWindow window;
  ASSERT_FALSE(window.Create(CWindow::CENTRED, CWindow::CENTRED, 800, 600, 1, "Taliven", "", kFixedStyle, SW_SHOW, nullptr));
  WindowHandle handle = window.GetHandle();
  window.ToggleFullScreen();
  EXPECT_TRUE(window.IsFullScreen());
  EXPECT_EQ(window.GetX(), 0);
  EXPECT_EQ(fake->GetStyle(handle), WS_POPUP | WS_CLIPCHILDREN);
  EXPECT_EQ(fake->GetWindowRect(handle), (WindowRect{0, 0, 1024, 768}));
  fake->screenWidth = 640;  // a later change of resolution is not seen
  window.ToggleFullScreen();
  EXPECT_FALSE(window.IsFullScreen());
  // The place saved on entry is used again. Centring anew on a screen 640 wide would give a
  // negative x instead of 109.
  EXPECT_EQ(window.GetX(), 109);
  EXPECT_EQ(fake->GetStyle(handle), kFixedStyle | WS_CLIPCHILDREN);
  EXPECT_EQ(fake->GetWindowRect(handle), (WindowRect{109, 71, 915, 696}));
  EXPECT_TRUE(fake->IsVisible(handle));
}

// A handler returning true passes the message on, and false ends the chain. The keys are added as
// 20, 10, 30 to show that the key decides the order, not the time of adding.
TEST_F(GameWindowTest, HandlersRunInKeyOrderUntilOneHandles) {
  RecordingWindow window;
  ASSERT_FALSE(window.Create(0, 0, 100, 100, 0, "w", "", WS_POPUP, SW_SHOW, nullptr));
  std::vector<int> order;
  window.AddMessageHandler(20, [&](WindowHandle, std::uint32_t, WParam, LParam, LResult& r) {
    order.push_back(20);
    r = 7;
    return false;
  });
  window.AddMessageHandler(10, [&](WindowHandle, std::uint32_t, WParam, LParam, LResult&) {
    order.push_back(10);
    return true;
  });
  window.AddMessageHandler(30, [&](WindowHandle, std::uint32_t, WParam, LParam, LResult&) {
    order.push_back(30);
    return false;
  });
  // 7 is what handler 20 stored in its result argument, so a handling function also decides the
  // answer of the message.
  EXPECT_EQ(fake->Send(window.GetHandle(), WM_CHAR, 'x', 0), 7);
  EXPECT_EQ(order, (std::vector<int>{10, 20}));
  window.RemoveMessageHandler(20);
  // No handler has key 99; removing an absent key changes nothing.
  window.RemoveMessageHandler(99);
  order.clear();
  fake->Send(window.GetHandle(), WM_CHAR, 'x', 0);
  EXPECT_EQ(order, (std::vector<int>{10, 30}));
}

TEST_F(GameWindowTest, DestroyKeepsItsMessagesAwayAndUnregisters) {
  RecordingWindow window;
  ASSERT_FALSE(window.Create(0, 0, 100, 100, 0, "w", "", WS_POPUP, SW_SHOW, nullptr));
  // WM_CREATE arrives while Create is still running, so the object must already be tied to its
  // native window by then.
  EXPECT_EQ(window.seen.front(), WM_CREATE);
  window.seen.clear();
  window.Destroy();
  // A second Destroy has no effect, so cleanup code may call it without checking.
  window.Destroy();
  EXPECT_TRUE(window.seen.empty());
  EXPECT_EQ(window.GetHandle(), nullptr);
  EXPECT_FALSE(fake->RegisterClass("w", &CWindow::WindowProc, 0));
}

TEST_F(GameWindowTest, CurrentWindowIsTheFirstParentlessOneAlive) {
  EXPECT_EQ(GetCurrentWindow(), nullptr);
  // Held by pointer so that its life can end before that of the second window, which then becomes
  // the current one.
  auto first = std::make_unique<CWindow>();
  CWindow second, child;
  ASSERT_FALSE(first->Create(0, 0, 10, 10, 0, "a", "", WS_POPUP, SW_SHOW, nullptr));
  ASSERT_FALSE(second.Create(0, 0, 10, 10, 0, "b", "", WS_POPUP, SW_SHOW, nullptr));
  ASSERT_FALSE(child.Create(0, 0, 10, 10, 0, "c", "", WS_POPUP, SW_SHOW, first->GetHandle()));
  EXPECT_EQ(GetCurrentWindow(), first.get());
  first.reset();
  EXPECT_EQ(GetCurrentWindow(), &second);
}

}  // namespace
}  // namespace taliven
