// The real executable run as a game would run it: copied into a game folder and started there,
// with SDL's offscreen video driver so no display is needed.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

namespace {

namespace fs = std::filesystem;

const char* const kStartUpError =
    "起動エラー: ウィンドウの生成に失敗したか、起動スクリプトの読み込みに失敗したため、エンジンを起動できません。\n";

class GameFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::path engine = fs::path(TALIVEN_BINARY_DIR) / "taliven";
    ASSERT_TRUE(fs::exists(engine)) << "build the engine first";
    std::random_device random;
    folder = fs::temp_directory_path() / ("taliven-game-" + std::to_string(random()));
    fs::create_directories(folder);
    fs::copy_file(engine, folder / "taliven");
  }
  void TearDown() override { fs::remove_all(folder); }

  void Write(const std::string& name, const std::string& bytes) { std::ofstream(folder / name, std::ios::binary) << bytes; }
  // Runs the engine with the arguments; `script` may stop it (it sees $pid). Returns the exit code.
  // (Leak checks are the unit tests' job: a whole run loads drivers that keep memory until exit.)
  int Start(const std::string& arguments, const std::string& driver = "offscreen", const std::string& stop = "") {
    std::string command = "cd '" + folder.string() + "' && export SDL_VIDEODRIVER=" + driver +
                          " SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0 && ";
    if (stop.empty())
      command += "./taliven " + arguments + " 2>err.txt";
    else
      command += "{ ./taliven " + arguments + " >out.txt 2>err.txt & pid=$!; " + stop + "; wait $pid; }";
    int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string Errors() {
    std::ifstream in(folder / "err.txt", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  fs::path folder;
};

TEST_F(GameFolder, MissingBootScriptShowsTheStartUpErrorAndFails) {
  Write("system.ini", "[WINDOWS]\nBOOT=absent.iet\n");
  EXPECT_EQ(Start(""), 1);
  EXPECT_EQ(Errors(), kStartUpError);
}

TEST_F(GameFolder, WithoutAnyDisplayTheErrorGoesToStandardError) {
  EXPECT_EQ(Start("", "no-such-driver"), 1);  // no system.ini: main.iet is missing too
  EXPECT_EQ(Errors(), kStartUpError);
}

TEST_F(GameFolder, AnUnreadableRootPackIsNamedBeforeTheStartUpError) {
  Write("root.pfs", "not a pack at all");
  EXPECT_EQ(Start(""), 1);
  EXPECT_EQ(Errors(), (folder / "root.pfs").string() + ": the root pack cannot be read\n" + kStartUpError);
}

TEST_F(GameFolder, RunsUntilClosedAndMakesTheSaveFolder) {
  Write("system.ini", "[WINDOWS]\nSAVEPATH=save\\slot\nSAVEPATH_CSIDL=-1\nDEBUG_MODE=1\nDEBUG_LEVEL=1\n");
  Write("main.iet", "*start\n[debugprint data=running]\n[stop]\n");
  // What a run killed while saving left behind goes at the start.
  fs::create_directories(folder / "save" / "slot");
  Write("save/slot/slot.dat.taliven-9.tmp", "half a save");
  // A termination request reaches the game as a close of its window; it is sent once the boot
  // script runs, so the window and its handlers are there whatever the machine's speed.
  EXPECT_EQ(Start("", "offscreen",
                  "n=0; until grep -q running out.txt 2>/dev/null || [ $n -ge 600 ]; do sleep 0.05; n=$((n+1)); "
                  "done; kill -TERM $pid"),
            0);
  EXPECT_EQ(Errors(), "");
  EXPECT_TRUE(fs::is_directory(folder / "save" / "slot"));
  EXPECT_FALSE(fs::exists(folder / "save" / "slot" / "dummy"));
  EXPECT_FALSE(fs::exists(folder / "save" / "slot" / "slot.dat.taliven-9.tmp"));
}

TEST_F(GameFolder, ScreenSaverConfigurationShowsItsTitleAndEnds) {
  // "テスト" in Shift_JIS, shown as UTF-8.
  Write("system.ini", "[WINDOWS]\nSCREEN_SAVER=1\nSAVEPATH=save\nSCREEN_SAVER_TITLE=\x83\x65\x83\x58\x83\x67\n");
  EXPECT_EQ(Start("/c:1234"), 0);
  EXPECT_EQ(Errors(), "テスト\n");
  EXPECT_FALSE(fs::exists(folder / "save"));  // ended before the save folder
}

TEST_F(GameFolder, ScreenSaverPreviewEndsAtOnce) {
  Write("system.ini", "[WINDOWS]\nSCREEN_SAVER=1\nSAVEPATH=save\n");
  EXPECT_EQ(Start("/s /p 5678"), 0);
  EXPECT_EQ(Errors(), "");
  EXPECT_FALSE(fs::exists(folder / "save"));
}

// Each word of the process reaches the switch rules whole: a word opening with a quotation mark
// does not swallow the switch after it.
TEST_F(GameFolder, ScreenSaverSwitchAfterAQuotedWordIsSeen) {
  Write("system.ini", "[WINDOWS]\nSCREEN_SAVER=1\nSAVEPATH=save\nSCREEN_SAVER_TITLE=configure\n");
  EXPECT_EQ(Start("'\"x' /p"), 0);
  EXPECT_EQ(Errors(), "");  // the preview, not the configuration box
}

TEST_F(GameFolder, ScreenSaverSwitchesAreOrdinaryWordsOtherwise) {
  Write("system.ini", "[WINDOWS]\nBOOT=absent.iet\n");
  EXPECT_EQ(Start("/p 5678"), 1);
  EXPECT_EQ(Errors(), kStartUpError);  // went on to the window and the boot
}

}  // namespace
