#include "platform/gl/FakeGl.h"
#include "tests/script/TalivenFixture.h"

namespace taliven::testing {
namespace {

class SystemTags : public TalivenTest {
 protected:
  void SetUp() override {
    TalivenTest::SetUp();
    // The second stop is where a script resumed from the first one halts again; the exec request
    // test is served there.
    files["main.iet"] = "[stop]\n[stop]\n";
    ASSERT_FALSE(Boot());
    Frame(100);
    TakeLog();
  }
  void Run(const std::string& name, std::map<std::string, std::string> attributes = {}) {
    RunTag(name, std::move(attributes), 7);
  }
};

TEST_F(SystemTags, DebugPrintWritesAtItsLevel) {
  Quiet(1);
  Run("debugprint", {{"data", "hello 50%"}});
  Run("debugprint", {{"data", "hidden"}, {"level", "2"}});
  // The percent sign has to come through unchanged, and the level 2 text is missing because output
  // was limited to level 1.
  EXPECT_EQ(TakeLog(), "main.iet(7): debugprint hello 50%\n");
  T().debugMode = 0;
  Run("debugprint", {{"data", "off"}});
  EXPECT_EQ(TakeLog(), "");
}

TEST_F(SystemTags, DebugChangesOnlyWhatItIsGivenAndOpensTheChannelOnce) {
  Run("debug", {{"mode", "1"}});
  EXPECT_EQ(T().debugMode, 1);
  EXPECT_EQ(T().debugLevel, 3);
  Run("debug", {{"level", "2"}});
  EXPECT_EQ(T().debugMode, 1);
  EXPECT_EQ(T().debugLevel, 2);
  EXPECT_EQ(T().debuggerChannel, nullptr);
  Run("debug", {{"mode", "2"}});
  CProcessCommunication* channel = T().debuggerChannel.get();
  ASSERT_NE(channel, nullptr);
  // A second request for mode 2 must keep the same channel object, so the raw pointers are
  // compared.
  Run("debug", {{"mode", "2"}});
  EXPECT_EQ(T().debuggerChannel.get(), channel);
}

TEST_F(SystemTags, ExecRequestsWaitForTheNextClickWaitOrStop) {
  // The request ends in STATUS_HIDE even with this flag off, so exec does not depend on it.
  T().hideAllowed = false;
  Run("exec", {{"command", "hide"}});
  EXPECT_EQ(Status(), CTaliven::STATUS_WAIT);
  EXPECT_TRUE(T().hideRequested);
  Frame(116);
  EXPECT_EQ(Status(), CTaliven::STATUS_STOP);
  EXPECT_TRUE(T().hideRequested);
  Frame(132);
  EXPECT_EQ(Status(), CTaliven::STATUS_HIDE);  // served at the next stop
  EXPECT_FALSE(T().hideRequested);
}

TEST_F(SystemTags, ExecSwitchesModes) {
  Run("exec", {{"command", "skip"}});
  EXPECT_TRUE(T().commandSkip);
  Run("exec", {{"command", "skip"}});
  EXPECT_FALSE(T().commandSkip);
  Run("exec", {{"command", "automode"}});  // forced, though auto mode is not allowed
  EXPECT_TRUE(T().autoMode);
  Run("exec", {{"command", "unknown"}});
  EXPECT_EQ(Status(), CTaliven::STATUS_STOP);
  // Full screen needs the device renderer (a fake device here).
  gl::FakeDevices devices;
  ASSERT_FALSE(Boot());
  Run("exec", {{"command", "fullscreen"}});
  EXPECT_TRUE(window.IsFullScreen());
}

TEST_F(SystemTags, FullScreenIsIgnoredInSoftwareMode) {
  // Set before the boot, so that the interpreter starts in software mode.
  settings.SetBool("ini.ForceSoftwareRender", true);
  ASSERT_FALSE(Boot());
  Run("exec", {{"command", "fullscreen"}});
  EXPECT_FALSE(window.IsFullScreen());
  EXPECT_EQ(T().stage->resizeCount, 0);
}

TEST_F(SystemTags, CaptionCallNativeAndTheTagsWithoutEffect) {
  Quiet(2);
  Run("caption", {});
  EXPECT_EQ(T().windowCaption, "");
  Run("caption", {{"data", "title"}});
  EXPECT_EQ(T().windowCaption, "title");
  EXPECT_EQ(WindowSystem().GetTitle(window.GetHandle()), "title");
  // The desktop gets the game's Shift_JIS text as UTF-8.
  Run("caption", {{"data", "\x83\x65\x83\x58\x83\x67"}});
  EXPECT_EQ(WindowSystem().GetTitle(window.GetHandle()), "テスト");
  Run("callnative", {{"module", "missing.so"}, {"method", "f"}, {"param", "x"}, {"result", "out"}});
  // Find tells a result that was written as empty from one that was never written.
  ASSERT_NE(T().variables->Find("out"), nullptr);
  EXPECT_EQ(Var("out"), "");
  for (const char* name : {"statusbar", "direction", "vibrate", "purchase", "lua", "print"})
    Run(name);
  EXPECT_EQ(Status(), CTaliven::STATUS_STOP);
  EXPECT_EQ(TakeLog(), "");
  // A plug-in outside the game folder is refused, and the refusal is logged.
  T().variables->SetString("out", "old");
  // The old value must give way to an empty one, so a script cannot mistake it for an answer.
  Run("callnative", {{"module", "/usr/lib/x.so"}, {"method", "f"}, {"result", "out"}});
  EXPECT_EQ(Var("out"), "");
  EXPECT_NE(TakeLog().find("[callnative module=\"/usr/lib/x.so\"] refused: the path leaves the game folder\n"),
            std::string::npos);
}

TEST_F(SystemTags, OpenBrowserLogsWhatItRefuses) {
  Quiet(1);
  // A file that is merely missing gets the same refusal as one outside the folder.
  for (const char* url : {"file:///etc/passwd", "../outside.html", "missing.html"}) Run("openbrowser", {{"url", url}});
  const char* const refusal = "] refused: only http, https and mailto URLs and files inside the game folder open\n";
  EXPECT_EQ(TakeLog(), std::string("main.iet(7): [openbrowser url=\"file:///etc/passwd\"") + refusal +
                           "main.iet(7): [openbrowser url=\"../outside.html\"" + refusal +
                           "main.iet(7): [openbrowser url=\"missing.html\"" + refusal);
}

}  // namespace
}  // namespace taliven::testing
