/*
 * Checks the mapping from roles to keys and wheel directions, first in CKeyConfig, then with the
 * Alt+Enter rule and the archive format of CTalivenKeyConfig. Tests bind codes to role numbers,
 * feed keys through Press or notches through OnWheel, and ask the role. The configurations get no
 * input passed in, so the fixture creates the shared one with InitInput and deletes it before its
 * window.
 */
#include <gtest/gtest.h>

#include "app/CInput.h"
#include "app/CKeyConfig.h"
#include "app/CWindow.h"
#include "platform/window/FakeWindowDriver.h"

namespace taliven {
namespace {

class KeyConfigTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fake = &InstallFakeWindowDriver();
    ASSERT_FALSE(window.Create(0, 0, 800, 600, 0, "Taliven", "", WS_POPUP, SW_SHOW, nullptr));
    input = InitInput(window.GetHandle());
    // Inside the window, because the left button counts only when the pointer is there.
    fake->cursorX = 10;
    fake->cursorY = 10;
  }
  void TearDown() override {
    DeleteInput();
    window.Destroy();
    ShutdownWindowSystem();
  }
  void Press(std::initializer_list<int> codes) {
    // Keys stay down until a test clears them, so Press({}) samples another frame with the same
    // keys held.
    for (int code : codes) fake->keys[code] = true;
    input->Update(now += 16);
  }

  FakeWindowDriver* fake = nullptr;
  CWindow window;
  CInput* input = nullptr;
  std::uint32_t now = 0;
};

TEST_F(KeyConfigTest, UnboundRoleAnswersFalse) {
  CKeyConfig keys;
  Press({VK_RETURN, VK_SPACE});
  input->OnWheel(true);
  EXPECT_FALSE(keys.IsDown(3));
  EXPECT_FALSE(keys.IsDownEdge(3));
  EXPECT_TRUE(input->IsDown(CInput::KEY_WHEEL_UP));  // nothing consumed it
}

TEST_F(KeyConfigTest, KeysAnswerEdgesAndHolds) {
  CKeyConfig keys;
  keys.Bind(0, VK_RETURN);
  keys.Bind(0, VK_LBUTTON);
  // Binding the same key again adds nothing, as each role keeps a set. One key of the set is
  // enough for the role to answer.
  keys.Bind(0, VK_RETURN);
  EXPECT_EQ(keys.GetRoleKeys().at(0), (std::set<int>{VK_LBUTTON, VK_RETURN}));
  Press({VK_LBUTTON});
  EXPECT_TRUE(keys.IsDownEdge(0));
  EXPECT_TRUE(keys.IsDown(0));
  Press({});
  EXPECT_FALSE(keys.IsDownEdge(0));
  EXPECT_TRUE(keys.IsDown(0));
}

TEST_F(KeyConfigTest, WheelBindingAnswersOncePerNotchAndClearRemovesIt) {
  CKeyConfig keys;
  keys.Bind(5, CKeyConfig::WHEEL_UP);
  EXPECT_TRUE(keys.GetRoleKeys().empty());  // wheel codes stay out of the key sets
  input->OnWheel(true);
  EXPECT_TRUE(keys.IsDownEdge(5));
  EXPECT_FALSE(keys.IsDownEdge(5));
  input->OnWheel(false);
  EXPECT_FALSE(keys.IsDownEdge(5));
  input->OnWheel(true);
  // The notch is still pending here, so the false answer comes from the missing binding.
  keys.Clear(5);
  EXPECT_FALSE(keys.IsDown(5));
}

// Both directions are asked even if the first already answers true. Otherwise the second notch
// would stay pending and answer again at the next query.
TEST_F(KeyConfigTest, RoleOnBothWheelsConsumesBothNotchesAtOnce) {
  CKeyConfig keys;
  keys.Bind(1, CKeyConfig::WHEEL_UP);
  keys.Bind(1, CKeyConfig::WHEEL_DOWN);
  input->OnWheel(true);
  input->OnWheel(false);
  EXPECT_TRUE(keys.IsDown(1));
  EXPECT_FALSE(input->IsDown(CInput::KEY_WHEEL_UP));
  EXPECT_FALSE(input->IsDown(CInput::KEY_WHEEL_DOWN));
}

// The order of asking decides, not the role number or the order of binding.
TEST_F(KeyConfigTest, FirstRoleAskedTakesTheNotch) {
  CKeyConfig keys;
  keys.Bind(2, CKeyConfig::WHEEL_DOWN);
  keys.Bind(7, CKeyConfig::WHEEL_DOWN);
  input->OnWheel(false);
  EXPECT_TRUE(keys.IsDownEdge(7));
  EXPECT_FALSE(keys.IsDownEdge(2));
}

}  // namespace
}  // namespace taliven

#include "app/CTalivenKeyConfig.h"
#include "base/CSerializer.h"

namespace taliven {
namespace {

// Alt going down with Enter rules out the whole role that Enter is bound to, even though the left
// button alone would satisfy it. Role 1 lacks Enter and is unaffected. The qualified base call
// shows that the plain rule would answer true.
TEST_F(KeyConfigTest, AltEnterDoesNotCountForARoleBoundToEnter) {
  CTalivenKeyConfig keys;
  keys.Bind(0, VK_RETURN);
  keys.Bind(0, VK_LBUTTON);
  keys.Bind(1, VK_LBUTTON);
  Press({VK_MENU, VK_RETURN, VK_LBUTTON});
  EXPECT_FALSE(keys.IsDownEdge(0));  // also with the button's edge in the same frame
  EXPECT_TRUE(keys.IsDownEdge(1));
  EXPECT_TRUE(keys.CKeyConfig::IsDownEdge(0));
  fake->keys[VK_MENU] = fake->keys[VK_RETURN] = fake->keys[VK_LBUTTON] = false;
  // This frame samples the released keys; without it Enter would count as held and give no new
  // edge.
  Press({});
  Press({VK_RETURN});
  EXPECT_TRUE(keys.IsDownEdge(0));
  Press({VK_MENU});  // Enter held from before: no Enter edge, no exclusion
  EXPECT_FALSE(keys.IsDownEdge(0));
}

TEST_F(KeyConfigTest, ArchiveKeepsTheKeySetsButNotTheWheel) {
  CTalivenKeyConfig keys;
  keys.Bind(3, 8);
  keys.Bind(3, 32);
  keys.Bind(5, 38);
  keys.Bind(5, CKeyConfig::WHEEL_UP);
  CSerializer out;
  keys.Write(out);
  CBinaryStream::CMemoryInfo* data = out.GetData();
  ASSERT_NE(data, nullptr);

  CTalivenKeyConfig fresh;
  // Reading replaces the whole map, so this binding must be gone afterwards.
  fresh.Bind(9, 65);
  CSerializer in;
  in.Attach(data->data, data->size);
  fresh.Read(in);
  EXPECT_EQ(fresh.GetRoleKeys(), (std::map<int, std::set<int>>{{3, {8, 32}}, {5, {38}}}));
  input->OnWheel(true);
  // Key 38 of role 5 is not down, so only a restored wheel binding could make this true.
  EXPECT_FALSE(fresh.IsDown(5));
}

TEST_F(KeyConfigTest, ArchiveWithoutTheKeySetsChangesNothing) {
  CTalivenKeyConfig keys;
  keys.Bind(2, 13);
  CSerializer out;
  // The archive holds one unrelated integer and no key sets, so Read keeps the existing bindings
  // instead of clearing them.
  out.WriteUInt32(7, 2);
  CBinaryStream::CMemoryInfo* data = out.GetData();
  CSerializer in;
  in.Attach(data->data, data->size);
  keys.Read(in);
  EXPECT_EQ(keys.GetRoleKeys(), (std::map<int, std::set<int>>{{2, {13}}}));
}

}  // namespace
}  // namespace taliven
