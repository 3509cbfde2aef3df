/*
 * Checks how a save file is matched with a server copy through saveData->Unison and through the
 * script tag. The test and the HTTP peer share a folder: the test writes info.reply, server.dat
 * and upload.reply as the server's answers and reads back info.query and upload.bin to see what
 * was asked and sent. The time in the info reply, set against the local file's time, decides
 * between download, upload and nothing. Unison returns an empty string on success and otherwise
 * the message for the player.
 */
#include "tests/net/NetPeers.h"
#include "tests/script/TalivenFixture.h"

#include "net/CSaveExchange.h"
#include "app/OsHelpers.h"
#include "babel/babel.h"
#include "base/Base64Url.h"

#include <sys/stat.h>
#include <utime.h>

namespace taliven::testing {
namespace {

// The length is given because the text holds null bytes, at which a plain C string would end: four
// letters and four bytes make 8.
const std::string kSave = std::string("BOWS\xe8\x03\0\0", 8) + "archive bytes";

class SaveExchange : public TalivenTest {
 protected:
  void SetUp() override {
    TalivenTest::SetUp();
    files["main.iet"] = "[stop]";
    // Boot returns true on failure. The log is then emptied, so that later checks see only what
    // the exchange wrote.
    ASSERT_FALSE(Boot());
    TakeLog();
  }
  void TearDown() override {
    // The manual clock is shared by the whole process, so a test that set it must not leave it to
    // the next one.
    os::SetManualClock(false);
    TalivenTest::TearDown();
  }
  std::string Unison(const std::string& file, const std::string& server = "") {
    const std::string url = server.empty() ? peer.Url("/unison/x") : server;
    // The blank and the & are there on purpose: they must be escaped in a query but go unchanged
    // into a form upload.
    return T().saveData->Unison(file, url, "app name", "me", "p&w");
  }
  void WriteLocal(const std::string& name, const std::string& bytes, time_t when) {
    std::ofstream(saveFolder / name, std::ios::binary) << bytes;
    // Sets access and modification time alike. It has to follow the write, which would itself
    // renew the time.
    utimbuf times{when, when};
    utime((saveFolder / name).c_str(), &times);
  }
  std::string Local(const std::string& name) {
    std::ifstream in(saveFolder / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::string Text(const char* utf8) { return T().Localize(utf8); }

  // Declared before the peer, whose command line needs the path; in reverse order, the peer is
  // stopped before its folder object goes.
  TempFolder server{"unison-server"};
  HttpPeer peer{server.path.string()};
};

TEST_F(SaveExchange, EqualTimesTransferNothingAndTheQueryIsEncoded) {
  // There is no local file, and its missing time counts as equal to the server's 0.
  server.Write("info.reply", "OK,0");
  EXPECT_EQ(Unison("slot.dat"), "");
  EXPECT_FALSE(std::filesystem::exists(saveFolder / "slot.dat"));
  EXPECT_EQ(server.Read("info.query"), "mode=info&appname=app%20name&id=me&pass=p%26w&filename=slot.dat");
}

TEST_F(SaveExchange, ServerRepliesShowTheirMessageOrAreRefused) {
  server.Write("info.reply", "NG,no such account");
  EXPECT_EQ(Unison("slot.dat"), "no such account");
  // An OK without a time is malformed, unlike NG, whose text is shown as it stands.
  server.Write("info.reply", "OK");
  EXPECT_EQ(Unison("slot.dat"), Text("情報取得中にサーバが不正な応答を返しました"));
  EXPECT_EQ(Unison("slot.dat", "http://127.0.0.1:1/x"), Text("サーバとの通信中に問題が発生しました"));
  EXPECT_EQ(Unison("slot.dat", "https://127.0.0.1/x"),
            Text("http以外のURLには対応していません（https等の暗号化通信は使えません）"));
}

TEST_F(SaveExchange, ANewerServerCopyReplacesTheSaveOnlyWhenItIsASave) {
  // 1000 is far older than the 2000000000 in the reply, so each call below tries to download.
  WriteLocal("slot.dat", "old save", 1000);
  server.Write("info.reply", "OK,2000000000");
  server.Write("server.dat", kSave);
  // A 404 page, a cut transfer and a reply that is no save file leave the old save whole.
  for (const char* route : {"/unison/page404", "/unison/cut"}) {
    EXPECT_EQ(Unison("slot.dat", peer.Url(route)), Text("サーバとの通信中に問題が発生しました")) << route;
    EXPECT_EQ(Local("slot.dat"), "old save") << route;
  }
  // This transfer succeeds; only the content, which lacks the start of a save file, gives it away.
  server.Write("server.dat", "<html>maintenance</html>");
  EXPECT_EQ(Unison("slot.dat"), Text("サーバとの通信中に問題が発生しました"));
  EXPECT_EQ(Local("slot.dat"), "old save");
  server.Write("server.dat", kSave);
  EXPECT_EQ(Unison("slot.dat"), "");
  EXPECT_EQ(Local("slot.dat"), kSave);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(saveFolder), {}), 1);  // no temporary left
}

TEST_F(SaveExchange, ANewerLocalSaveIsUploadedWithItsTime) {
  const time_t when = time(nullptr) - 100;
  WriteLocal("slot.dat", kSave, when);
  server.Write("info.reply", "OK,5");
  EXPECT_EQ(Unison("slot.dat"), "");
  const std::string upload = server.Read("upload.bin");
  // The form fields carry raw values, "p&w" and not "p%26w". The expected file time is read
  // through the engine's own function, so it is compared in the unit that the engine sends.
  for (const std::string& field : {std::string("name=\"mode\"\r\n\r\nup\r\n"), std::string("name=\"appname\"\r\n\r\napp name\r\n"),
                                   std::string("name=\"pass\"\r\n\r\np&w\r\n"),
                                   std::string("name=\"filename\"\r\n\r\nslot.dat\r\n"),
                                   "name=\"filetime\"\r\n\r\n" + std::to_string(GetFileModifiedTime(
                                                                     os::EnginePathOf((saveFolder / "slot.dat").string()))) + "\r\n",
                                   "name=\"file\"; filename=\"slot.dat\"\r\nContent-Type: application/octet-stream\r\n\r\n" + kSave})
    EXPECT_NE(upload.find(field), std::string::npos) << field;
  server.Write("upload.reply", "NG,disk full");
  EXPECT_EQ(Unison("slot.dat"), "disk full");
  // Neither OK nor NG. The info reply still says 5, so each call uploads again.
  server.Write("upload.reply", "what");
  EXPECT_EQ(Unison("slot.dat"), Text("アップロード中にサーバが不正な応答を返しました"));
}

TEST_F(SaveExchange, NamesStayInTheSaveFolderAndAreNeverScripts) {
  // The server copy is newer, so a name that slipped through would really be written to disk.
  server.Write("info.reply", "OK,2000000000");
  server.Write("server.dat", kSave);
  for (const char* name : {"../escape.dat", "/tmp/abs.dat", "main.iet", "sub/x.IET", ""})
    EXPECT_EQ(Unison(name), Text("指定されたファイルが開けません")) << name;
  EXPECT_FALSE(std::filesystem::exists(saveFolder.parent_path() / "escape.dat"));
}

TEST_F(SaveExchange, JapaneseNamesDownloadAndUploadUnderTheirUtf8NamesInBothCharsets) {
  // "表" ends in the byte 0x5C in Shift_JIS.
  const std::filesystem::path onDisk = saveFolder / "セーブ" / "表.dat";
  for (const std::string charset : {"Shift_JIS", "utf-8"}) {
    SCOPED_TRACE(charset);
    settings.SetString("ini.Charset", charset);
    // The game is started again so that the changed charset takes effect.
    ASSERT_FALSE(Boot());
    // The backslash separates folder and file. In Shift_JIS 表 is the bytes 95 5C, so a search for
    // 5C byte by byte would split the name in the wrong place.
    const std::string name = charset == "utf-8" ? "セーブ\\表.dat" : babel::utf8_to_sjis("セーブ\\表.dat");
    server.Write("info.reply", "OK,2000000000");
    server.Write("server.dat", kSave);
    EXPECT_EQ(Unison(name), "");
    std::ifstream in(onDisk, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), kSave);
    // The server is asked for the file's name in the game's charset, as the game names it.
    EXPECT_NE(server.Read("info.query").find("&filename=" + UrlEncode(charset == "utf-8" ? "表.dat" : babel::utf8_to_sjis("表.dat"))),
              std::string::npos);
    // Newer here: the same file goes up.
    server.Write("info.reply", "OK,5");
    EXPECT_EQ(Unison(name), "");
    EXPECT_NE(server.Read("upload.bin").find(kSave), std::string::npos);
    // Without this the second charset could pass on the file that the first one left.
    std::filesystem::remove_all(saveFolder / "セーブ");
  }
}

TEST_F(SaveExchange, ATagWhoseNameDoesNotConvertAsksNoServer) {
  server.Write("info.reply", "OK,0");
  // 0x81 begins a two-byte character in Shift_JIS, but a dot cannot be its second byte; in UTF-8
  // it cannot stand alone either.
  files["main.iet"] = "[unison file=\"a\x81.dat\" server=\"" + peer.Url("/unison/x") + "\"][stop]";
  ASSERT_FALSE(Boot());
  Quiet(1);
  TakeLog();
  Frame(1000);
  EXPECT_EQ(TakeLog(), Message("%s(%d): [%s %s=\"%s\"] ファイル名をシステムの文字コードに変換できません。", "main.iet", 1,
                               "unison", "file", "a\x81.dat"));
  // The peer records each query in this file, so its absence shows that no request was made.
  EXPECT_FALSE(std::filesystem::exists(server.path / "info.query"));
}

TEST_F(SaveExchange, AServerThatNeverAnswersEndsAtTheTimeLimit) {
  os::SetManualClock(true, 5000);  // each 1 ms wait of the exchange moves the clock
  EXPECT_EQ(Unison("slot.dat", peer.Url("/silent")), Text("サーバとの通信中に問題が発生しました"));
  EXPECT_GE(os::GetTickCount() - 5000, CSaveExchange::kTimeLimitMs);
}

TEST_F(SaveExchange, ACloseRequestEndsTheWaitForASilentServer) {
  // The exchange holds the frame; a window close must not wait out the whole time limit.
  os::SetManualClock(true, 5000);
  // Posted beforehand, because Unison does not return until the exchange has ended.
  WindowSystem().Post(window.GetHandle(), WM_CLOSE, 0, 0);
  EXPECT_EQ(Unison("slot.dat", peer.Url("/silent")), Text("サーバとの通信中に問題が発生しました"));
  // Measured on the manual clock: less than 1000 ms may pass from its start at 5000.
  EXPECT_LT(os::GetTickCount() - 5000, 1000u);
  // Qualified, because plain Message is the fixture's text helper here. The close request must
  // still be in the queue for the main loop to act on.
  taliven::Message message;
  ASSERT_TRUE(WindowSystem().Peek(message));
  EXPECT_EQ(message.message, WM_CLOSE);
}

TEST_F(SaveExchange, TheTagPutsAFailureIntoTheLogAndResult) {
  server.Write("info.reply", "NG,closed for today");
  files["main.iet"] = "[unison file=slot.dat server=\"" + peer.Url("/unison/x") + "\" pass=secret][stop]";
  ASSERT_FALSE(Boot());
  TakeLog();
  Frame(1000);
  EXPECT_EQ(Var("s.result"), "closed for today");
  const std::string log = TakeLog();
  EXPECT_NE(log.find("main.iet(1): [unison] closed for today\n"), std::string::npos) << log;
  // The password given in the tag must not reach the log.
  EXPECT_EQ(log.find("secret"), std::string::npos);
}

} // namespace
} // namespace taliven::testing
