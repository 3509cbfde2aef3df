#include "tests/script/TalivenFixture.h"

namespace taliven::testing {
namespace {

// The file tag works relative to the working folder, so the tests name files by absolute path
// only where the tag must refuse them, and otherwise use names that the tag keeps inside.
class SaveTags : public TalivenTest {
 protected:
  void Run(const std::string& script, int level = 3) {
    files["main.iet"] = script + "[stop]";
    ASSERT_FALSE(Boot());
    Quiet(level);
    TakeLog();
    Frame(1000);
  }
};

TEST_F(SaveTags, SaveWritesTheGameAndTheSystemData) {
  Run("[var name=a data=1][save file=slot.dat]");
  EXPECT_TRUE(std::filesystem::exists(saveFolder / "slot.dat"));
  EXPECT_TRUE(std::filesystem::exists(saveFolder / "saveg.dat"));
  EXPECT_TRUE(T().saveData->lastSaveHadBacklog);
}

TEST_F(SaveTags, AFailedLoadChangesNothing) {
  Run("[var name=a data=1][load file=none.dat][var name=b data=2]", 2);
  EXPECT_EQ(Var("a"), "1");
  EXPECT_EQ(Var("b"), "2");
  EXPECT_EQ(TakeLog(), "");
}

TEST_F(SaveTags, CallLuaReportsAMissingFunction) {
  Run("[lua]t = {f = function(lua, p) FOUND = p['function'] .. p.x end}[/lua]"
      "[calllua function=t.f x=1][calllua function=t.g]");
  const std::string log = TakeLog();
  EXPECT_NE(log.find("main.iet(1): [Lua] "), std::string::npos) << log;
  EXPECT_EQ(log.find("[Lua]"), log.rfind("[Lua]"));
}

TEST_F(SaveTags, FileRefusesPathsOutsideTheGameFolder) {
  const std::filesystem::path outside = saveFolder / "victim.txt";
  std::ofstream(outside) << "keep";
  const std::string path = outside.string();
  Run("[file command=delete target=\"" + path + "\"]\n[file command=copy src=\"" + path +
      "\" dst=\"copy.txt\"]\n[file command=copy src=\"system.ini\" dst=\"../copy.txt\"][file command=purchase]", 1);
  EXPECT_TRUE(std::filesystem::exists(outside));
  // Each refusal says what was refused.
  EXPECT_EQ(TakeLog(), "main.iet(1): [file target=\"" + path + "\"] refused: the path leaves the game folder\n"
                       "main.iet(2): [file src=\"" + path + "\"] refused: the path leaves the game folder\n"
                       "main.iet(3): [file dst=\"../copy.txt\"] refused: the path leaves the game folder\n");
}

TEST_F(SaveTags, FileCopiesIntoNewFoldersAndDeletes) {
  // Relative names are the working folder's; these are unique to this test.
  const std::string stem = "taliven-file-tag-" + std::to_string(std::random_device()());
  std::ofstream(stem + ".src", std::ios::binary) << std::string(3 * 1048576 + 5, 'x');
  Run("[file command=copy src=" + stem + ".src dst=" + stem + "/sub/out.bin][file command=delete target=" + stem +
      ".src][file command=delete target=" + stem + ".missing][file command=copy src=" + stem + ".none dst=" + stem +
      ".out]", 1);
  EXPECT_EQ(std::filesystem::file_size(stem + "/sub/out.bin"), 3u * 1048576 + 5);
  EXPECT_FALSE(std::filesystem::exists(stem + ".src"));
  EXPECT_FALSE(std::filesystem::exists(stem + ".out"));
  EXPECT_NE(TakeLog().find("main.iet(1): "), std::string::npos);
  std::filesystem::remove_all(stem);
}

}  // namespace
}  // namespace taliven::testing
