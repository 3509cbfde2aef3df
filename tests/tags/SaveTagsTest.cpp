#include "tests/script/TalivenFixture.h"

#include "babel/babel.h"

#include <set>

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

// Names of the game's charset, from UTF-8 text.
std::string GameText(const std::string& charset, const std::string& utf8) {
  return charset == "utf-8" ? utf8 : babel::utf8_to_sjis(utf8);
}

// What the folder holds besides the system data that every stop writes.
std::set<std::string> NamesIn(const std::filesystem::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    names.insert(std::filesystem::relative(entry.path(), folder).string());
  }
  names.erase("saveg.dat");
  names.erase("system.dat");
  return names;
}

TEST_F(SaveTags, JapaneseSaveNamesRoundTripInBothCharsets) {
  // "表" and "ソ" end in the byte 0x5C in Shift_JIS.
  for (const std::string charset : {"Shift_JIS", "utf-8"}) {
    SCOPED_TRACE(charset);
    settings.SetString("ini.Charset", charset);
    Run(GameText(charset, "[save file=セーブ/表ソ.sav][var name=t.e system=file_exist file=セーブ/表ソ.sav save=1]"
                          "[var name=t.u system=file_update_time file=セーブ/表ソ.sav noexist=none]"),
        1);
    EXPECT_EQ(TakeLog(), "");
    // On disk the name is UTF-8, as the file manager shows it, and there is no other.
    EXPECT_EQ(NamesIn(saveFolder), (std::set<std::string>{"セーブ", "セーブ/表ソ.sav"}));
    EXPECT_EQ(Var("t.e"), "1");
    EXPECT_NE(Var("t.u"), "none");
    EXPECT_EQ(T().saveData->Load(GameText(charset, "セーブ/表ソ.sav")), 0);
    std::filesystem::remove_all(saveFolder);
    std::filesystem::create_directories(saveFolder);
  }
}

TEST_F(SaveTags, NamesThatDoNotConvertAreRefusedAndNothingIsWritten) {
  // A lone lead byte is no Shift_JIS; 0xFF is no UTF-8.
  for (const auto& [charset, bad] : {std::pair<std::string, std::string>{"Shift_JIS", "a\x81.sav"},
                                     std::pair<std::string, std::string>{"utf-8", "a\xFF.sav"}}) {
    SCOPED_TRACE(charset);
    settings.SetString("ini.Charset", charset);
    Run("[save file=\"" + bad + "\"]\n[load file=\"" + bad + "\"]\n[savess file=\"" + bad +
            "\"]\n[file command=copy src=system.ini dst=\"" + bad + "\"]\n[var name=t.e system=file_exist file=\"" +
            bad + "\" save=1]",
        1);
    std::string expected;
    const std::pair<const char*, const char*> refused[] = {
        {"save", "file"}, {"load", "file"}, {"savess", "file"}, {"file", "dst"}, {"var", "file"}};
    int line = 1;
    for (const auto& [tag, attribute] : refused) {
      expected += Message("%s(%d): [%s %s=\"%s\"] ファイル名をシステムの文字コードに変換できません。", "main.iet", line++, tag,
                          attribute, bad.c_str());
    }
    EXPECT_EQ(TakeLog(), expected);
    EXPECT_EQ(Var("t.e"), "0");
    EXPECT_TRUE(NamesIn(saveFolder).empty());
  }
}

}  // namespace
}  // namespace taliven::testing
