/*
 * Runs scripts of mode tags and reads the flags they leave on the engine. The skip test walks one
 * script from stop to stop, setting the status back to run before each frame; the others boot a
 * fresh script for each set of attributes, so one test may boot several times.
 */
#include "tests/script/TalivenFixture.h"

namespace taliven::testing {
namespace {

class ModeTags : public TalivenTest {
 protected:
  void Run(const std::string& script) {
    files["main.iet"] = script + "[stop]";
    ASSERT_FALSE(Boot());
    Frame(1000);
  }
};

TEST_F(ModeTags, SkipForbidsAndStopsSkippingAndKeepsUnreadUnlessGiven) {
  files["main.iet"] = "[skip unread=1][stop][skip allow=0][stop][skip][stop]";
  ASSERT_FALSE(Boot());
  Frame(1000);
  EXPECT_TRUE(T().skipUnread);
  T().SetCommandSkip(true, false);
  ASSERT_TRUE(T().IsSkipping());
  // The script rests at a [stop]; without this the next frame would not reach the following skip
  // tag.
  T().ChangeStatus(CTaliven::STATUS_RUN);
  Frame(1100);
  EXPECT_FALSE(T().skipAllowed);
  // Forbidding skip also ends the one in progress, and a later request has no effect.
  EXPECT_FALSE(T().commandSkip);
  T().SetCommandSkip(true, false);
  EXPECT_FALSE(T().commandSkip);
  T().ChangeStatus(CTaliven::STATUS_RUN);
  Frame(1200);
  EXPECT_TRUE(T().skipAllowed);
  // The bare skip allows skipping again but leaves the unread setting from the first tag.
  EXPECT_TRUE(T().skipUnread);
}

TEST_F(ModeTags, AutomodeAppliesItsAttributesInOrder) {
  Run("[automode layer=icon stopbyclick=0 stopbystop=0 syncse=a,b allow=0]");
  EXPECT_FALSE(T().autoModeAllowed);
  EXPECT_TRUE(T().autoModeIcons[""].enabled);
  EXPECT_EQ(T().autoModeIcons[""].layer, "icon");
  EXPECT_FALSE(T().stopByClick);
  EXPECT_FALSE(T().stopByStop);
  EXPECT_EQ(T().syncSe, (std::vector<std::string>{"a", "b"}));

  // Only syncse: the icon is cleared, auto mode allowed, an empty list is one empty name.
  Run("[automode layer=icon][automode syncse=\"\"]");
  EXPECT_TRUE(T().autoModeAllowed);
  EXPECT_FALSE(T().autoModeIcons[""].enabled);
  EXPECT_TRUE(T().stopByClick);
  EXPECT_EQ(T().syncSe, (std::vector<std::string>{""}));
}

TEST_F(ModeTags, AlreadyReadRclickAndAutosave) {
  Run("[alreadyread mode=0][rclick allow=1 file=menu.iet][autosave allow=2][autosave allow=3]");
  EXPECT_FALSE(T().readTracking);
  EXPECT_TRUE(T().rclickAllowed);
  EXPECT_EQ(T().rclickFile, "menu.iet");
  // 3 is not taken as a mode, so the earlier 2 stays.
  EXPECT_EQ(T().autosaveMode, 2);
  Run("[alreadyread][rclick allow=0][autosave allow=1][autosave]");
  EXPECT_TRUE(T().readTracking);
  EXPECT_FALSE(T().rclickAllowed);
  // Without a file the tag goes back to rclick.iet, dropping the earlier menu.iet.
  EXPECT_EQ(T().rclickFile, "rclick.iet");
  EXPECT_EQ(T().autosaveMode, 1);
  Run("[rclick file=other.iet]");
  // Naming a file without allow is enough to turn the right click on.
  EXPECT_TRUE(T().rclickAllowed);
  EXPECT_EQ(T().rclickFile, "other.iet");
}

}  // namespace
}  // namespace taliven::testing
