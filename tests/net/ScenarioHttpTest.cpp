/*
 * Runs the script tags httpget and httppost against a local HTTP peer and checks what the script
 * gets back. A test puts a script in files["main.iet"], boots it, and advances frames on a
 * hand-driven clock until the status leaves STATUS_HTTP. It then reads the variables code and
 * data, which the request fills, and after, which the script itself sets. Cancelled, refused and
 * dropped requests need a look at the middle of the wait, so those tests step the frames
 * themselves.
 */
#include "tests/net/NetPeers.h"
#include "tests/script/TalivenFixture.h"

#include "net/CTalivenHttp.h"
#include "platform/net/FakeNetDriver.h"

#include <thread>

namespace taliven::testing {
namespace {

class ScenarioHttp : public TalivenTest {
 protected:
  void TearDown() override {
    net::UseNetDriver(nullptr);
    // An empty workFolder means EnterFolder was not called, so there is no folder to go back to.
    if (!workFolder.empty()) os::SetCurrentFolder(workFolder);
    TalivenTest::TearDown();
  }
  // Boots with the script and runs frames until the request has ended (or a limit passes).
  void Run(const std::string& script) {
    // The first [stop] keeps the script from falling into the handler, so after becomes 1 only if
    // the jump to label done was taken.
    files["main.iet"] = script + "[stop]\n*done\n[var name=after data=1][stop]\n";
    ASSERT_FALSE(Boot());
    // Drops what the boot logged, so that a later TakeLog holds only the lines written since the
    // request began.
    TakeLog();
    Frame(now += 16);
    Settle();
  }
  void Settle() {
    // The script clock is moved by hand, but the peer answers in real time, hence the short sleep.
    // 20000 turns of 300 microseconds give a request at least 6 seconds. Reaching the limit is not
    // reported here; the expectations after it fail instead.
    for (int i = 0; i < 20000 && Status() == CTaliven::STATUS_HTTP; ++i) {
      Frame(now += 16);
      std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
    Frame(now += 16);  // the handler's blocks
  }
  // Runs the test inside a folder of its own, the game folder of the request tags.
  void EnterFolder(const TempFolder& folder) {
    // Saved before the change, because TearDown goes back to it.
    workFolder = os::GetCurrentFolder();
    os::SetCurrentFolder(folder.path.string());
  }
  // The text in rest lands inside the tag's bracket, so a test can add parameters such as filename
  // or key0.
  std::string Tag(const std::string& name, const std::string& url, const std::string& rest = "") {
    return "[" + name + " url=\"" + url + "\" varname_code=code varname_data=data label=done " + rest + "]";
  }

  HttpPeer peer;
  // Goes on rising over several Run calls in one test, so the clock never steps back between
  // boots.
  std::uint32_t now = 1000;
  std::string workFolder;
};

TEST_F(ScenarioHttp, AGetFillsTheVariablesAndRunsTheHandler) {
  Run(Tag("httpget", peer.Url("/length?size=12")));
  EXPECT_EQ(Var("code"), "200");
  EXPECT_EQ(Var("data"), "012345678901");
  EXPECT_EQ(Var("after"), "1");
  EXPECT_EQ(Status(), CTaliven::STATUS_STOP);
}

TEST_F(ScenarioHttp, ErrorPagesEmptyBodiesAndZeroBytesAreResults) {
  // An error status is still an answer: code holds 404 and data holds the page, with no negative
  // code.
  Run(Tag("httpget", peer.Url("/status?code=404&body=gone")));
  EXPECT_EQ(Var("code"), "404");
  EXPECT_EQ(Var("data"), "gone");
  Run(Tag("httpget", peer.Url("/nobody?code=204")));
  EXPECT_EQ(Var("code"), "204");
  EXPECT_EQ(Var("data"), "");
  Run(Tag("httpget", peer.Url("/zero")));
  EXPECT_EQ(Var("data"), "ab");
}

TEST_F(ScenarioHttp, FailuresGiveANegativeCodeAndTheStepInTheText) {
  Run(Tag("httpget", "https://127.0.0.1:" + std::to_string(peer.port) + "/length"));
  EXPECT_EQ(Var("code"), "-1");
  EXPECT_EQ(Var("data"), T().Localize("http以外のURLには対応していません（https等の暗号化通信は使えません）") + "(101,0)");
  EXPECT_EQ(Var("after"), "1");
  // The answer breaks off in the middle of the body, so this fails while receiving (-3), not
  // before the request is sent (-1).
  Run(Tag("httpget", peer.Url("/cut?size=100&sent=10")));
  EXPECT_EQ(Var("code"), "-3");
  EXPECT_EQ(Var("data"), T().Localize("サーバからの受信に失敗しました") + "(160,0)");
  // 99999 lies above 65535, the highest port.
  Run(Tag("httpget", "http://127.0.0.1:99999/"));
  EXPECT_EQ(Var("code"), "-1");
  // Installed only now, because the requests above have to reach the real peer.
  net::InstallFakeNetDriver();
  Run(Tag("httpget", "http://nowhere.invalid/"));
  EXPECT_EQ(Var("code"), "-1");
  EXPECT_EQ(Var("data"), T().Localize("ドメインが見つからないか、不正なURLです") + "(111,11001)");
}

TEST_F(ScenarioHttp, PostsSendAFormOrAMultipartBodyWithTheFile) {
  TempFolder folder("post");
  EnterFolder(folder);
  folder.Write("up.txt", "file \"content\"");
  Run(Tag("httppost", peer.Url("/echo"), "key0=a value0=1 key1=b value1=x&y"));
  std::string echo = Var("data");
  EXPECT_NE(echo.find("POST /echo HTTP/1.1"), std::string::npos);
  EXPECT_NE(echo.find("Content-Type: application/x-www-form-urlencoded"), std::string::npos);
  // The 9 bytes are a=1 (3), the separator (1) and b=x&y (5).
  EXPECT_NE(echo.find("Content-Length: 9"), std::string::npos);
  EXPECT_EQ(echo.substr(echo.size() - 9), "a=1&b=x&y");
  // One usable file is enough to turn the form into multipart. key2 names a missing file and key3
  // has no value, so both are left out and logged.
  Run(Tag("httppost", peer.Url("/echo"), "key0=a value0=1 key1=f file1=up.txt key2=g file2=missing.txt key3=h"));
  echo = Var("data");
  const size_t type = echo.find("Content-Type: multipart/form-data; boundary=");
  ASSERT_NE(type, std::string::npos) << echo;
  // 44 is the length of the header text searched for above; the boundary runs from there to the
  // end of the line.
  const std::string boundary = echo.substr(type + 44, echo.find_first_of("\r\n", type) - type - 44);
  EXPECT_NE(echo.find("--" + boundary + "\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\n1\r\n"), std::string::npos);
  // The closing boundary with its trailing "--" comes right after part f, which shows that g and h
  // left no part behind.
  EXPECT_NE(echo.find("--" + boundary + "\r\nContent-Disposition: form-data; name=\"f\"; filename=\"up.txt\"\r\n\r\n"
                      "file \"content\"\r\n--" + boundary + "--\r\n"),
            std::string::npos)
      << echo;
  const std::string log = TakeLog();
  EXPECT_NE(log.find(T().Localize("httppostタグ file2パラメータで指定されたファイルが見つかりません。")), std::string::npos);
  EXPECT_NE(log.find(T().Localize("httppostタグ key3パラメータに対応する value3パラメータまたは file3パラメータがありません。")),
            std::string::npos);
  Run(Tag("httppost", peer.Url("/echo")));
  EXPECT_NE(Var("data").find("Content-Length: 0"), std::string::npos);
}

TEST_F(ScenarioHttp, ABodyGoesToAFileInsideTheGameFolderOnly) {
  TempFolder folder("get-file");
  EnterFolder(folder);
  // The test does not create sub, so the request has to. With a filename the body goes to the file
  // and data stays empty.
  Run(Tag("httpget", peer.Url("/length?size=30"), "filename=sub/out.txt"));
  EXPECT_EQ(Var("code"), "200");
  EXPECT_EQ(Var("data"), "");
  EXPECT_EQ(folder.Read("sub/out.txt"), "012345678901234567890123456789");
  Run(Tag("httpget", peer.Url("/length?size=30"), "filename=../escape.txt"));
  EXPECT_EQ(Var("code"), "-1");
  EXPECT_FALSE(std::filesystem::exists(folder.path.parent_path() / "escape.txt"));
}

TEST_F(ScenarioHttp, ACancelEndsTheWaitWithoutResultAndAResetDropsTheRequest) {
  // Written out instead of calling Run, which would wait for the request to end.
  files["main.iet"] = Tag("httpget", peer.Url("/silent?seconds=5")) + "[stop]\n*done\n[var name=after data=1][stop]\n";
  ASSERT_FALSE(Boot());
  Frame(now += 16);
  ASSERT_EQ(Status(), CTaliven::STATUS_HTTP);
  CScriptBlock again("httpget");
  EXPECT_EQ(T().http->Start(again), 1);  // a second request leaves the first alone
  // The next frame only ends the wait and sets the status back to RUN; the frame after it carries
  // the script on to its [stop].
  T().variables->SetInt("s.http.cancel", 1);
  Frame(now += 16);
  EXPECT_EQ(Status(), CTaliven::STATUS_RUN);
  Frame(now += 16);
  EXPECT_EQ(Status(), CTaliven::STATUS_STOP);
  // Nothing was stored, not even an empty text: the variable does not exist.
  EXPECT_EQ(T().variables->Find("code"), nullptr);
  EXPECT_EQ(Var("after"), "");
  EXPECT_FALSE(T().http->IsRunning());

  // Boots the same script again to get a running request, which the second boot must then drop.
  ASSERT_FALSE(T().Boot());
  Frame(now += 16);
  ASSERT_TRUE(T().http->IsRunning());
  ASSERT_FALSE(T().Boot());
  EXPECT_FALSE(T().http->IsRunning());
}

TEST_F(ScenarioHttp, ASecondRequestWhileOneRunsIsRefusedAndTheFirstWaitCanStillEnd) {
  // Lua's frame hook asks again whenever the script's own request waits.
  const std::string hook =
      "[lua]function frame(lua) if lua:getScriptStatus() == 8 then "
      "lua:tag({'httpget', url='" + peer.Url("/length?size=3") + "', varname_code='code2', varname_data='data2'}) "
      "end end function hook(lua) lua:setEventHandler({onEnterFrame = 'frame'}) end[/lua]\n"
      "[calllua function=hook]";
  files["main.iet"] = hook + Tag("httpget", peer.Url("/silent?seconds=5")) + "[stop]\n*done\n[var name=after data=1][stop]\n";
  ASSERT_FALSE(Boot());
  Quiet(1);
  Frame(now += 16);
  ASSERT_EQ(Status(), CTaliven::STATUS_HTTP);
  Frame(now += 16);
  EXPECT_EQ(Status(), CTaliven::STATUS_HTTP);
  // The refused request must not store HTTP as the status before the wait, or the first wait would
  // have no RUN to return to.
  EXPECT_EQ(T().caret.previousStatus, CTaliven::STATUS_RUN);
  // The hook's request has its own variable names, so its refusal shows in code2 while code stays
  // untouched.
  EXPECT_EQ(Var("code2"), "-1");
  EXPECT_EQ(Var("data2"), T().Localize("前のリクエストがまだ終わっていません") + "(105,0)");
  EXPECT_NE(TakeLog().find(T().Localize("[httpget] 前のリクエストがまだ終わっていません")), std::string::npos);
  EXPECT_TRUE(T().http->IsRunning());
  T().variables->SetInt("s.http.cancel", 1);
  Frame(now += 16);
  Frame(now += 16);
  EXPECT_EQ(Status(), CTaliven::STATUS_STOP);
  EXPECT_EQ(Var("after"), "");
  EXPECT_EQ(T().variables->Find("code"), nullptr);

  // A request that ends: its wait ends the frame after, though the hook asks in that frame too.
  files["main.iet"] = hook + "[httpget url=\"" + peer.Url("/length?size=5") +
                      "\" varname_code=code varname_data=data][var name=after data=1][stop]\n";
  ASSERT_FALSE(Boot());
  Frame(now += 16);
  Settle();
  EXPECT_EQ(Var("code"), "200");
  EXPECT_EQ(Var("data"), "01234");
  // This script has no label, so after is set by the block behind the tag, which is reached only
  // once the wait has ended.
  EXPECT_EQ(Var("after"), "1");
  EXPECT_EQ(Status(), CTaliven::STATUS_STOP);
  EXPECT_FALSE(T().http->IsRunning());
}

} // namespace
} // namespace taliven::testing
