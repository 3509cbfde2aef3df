/*
 * Covers what happens before the game window opens: splitting the command line, choosing the root
 * pack and filling the "ini." settings. Command line cases compare whole argument maps, so a
 * surplus entry fails as well as a missing one. The file tests build real files in a temporary
 * folder and pass engine-style names to the code. Settings land in the CDynamicVariables
 * singleton, which the fixture destroys after each test so that no value leaks into the next.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <vector>

#include "app/StartUp.h"
#include "app/SystemSettings.h"
#include "base/CDynamicVariables.h"
#include "base/CIni.h"
#include "base/CPackFile.h"
#include "platform/os/OsServices.h"

namespace taliven {
namespace {

namespace fs = std::filesystem;

// One text and the complete map it must give: switches under their name, other words under a
// running number.
struct CommandLineCase {
  const char* text;
  ArgumentMap expected;
};

class CommandLineTest : public ::testing::TestWithParam<CommandLineCase> {};

TEST_P(CommandLineTest, Parses) {
  ArgumentMap arguments;
  ParseCommandLine(GetParam().text, arguments);
  EXPECT_EQ(arguments, GetParam().expected) << GetParam().text;
}

// A switch takes the following word as its value unless that word is a switch too, so "-x -5"
// gives two switches. Numbers count plain words alone, a repeated switch keeps its last value, and
// an unclosed quotation mark runs to the end. Only spaces separate words: "x\ty" stays one word.
INSTANTIATE_TEST_SUITE_P(
    Grammar, CommandLineTest,
    ::testing::Values(CommandLineCase{"", {}}, CommandLineCase{"   ", {}}, CommandLineCase{"-fsr", {{"fsr", ""}}},
                      CommandLineCase{"/w 800 /h 600", {{"w", "800"}, {"h", "600"}}},
                      CommandLineCase{"/s /p 1234", {{"s", ""}, {"p", "1234"}}},
                      CommandLineCase{"a \"b c\" 'd \"e' /x", {{"0", "a"}, {"1", "b c"}, {"2", "d \"e"}, {"x", ""}}},
                      CommandLineCase{"/a 1 /a 2", {{"a", "2"}}}, CommandLineCase{"-x -5", {{"x", ""}, {"5", ""}}},
                      CommandLineCase{"/c:1234", {{"c:1234", ""}}},
                      CommandLineCase{"/t \"open ended", {{"t", "open ended"}}},
                      CommandLineCase{"x\ty  z", {{"0", "x\ty"}, {"1", "z"}}},
                      CommandLineCase{"/S   ", {{"S", ""}}}));

TEST(CommandLine, NullTextGivesNothing) {
  ArgumentMap arguments;
  ParseCommandLine(nullptr, arguments);
  EXPECT_TRUE(arguments.empty());
}

// The process's words arrive whole: each is one word whatever it holds, and the switch rules are
// the command line's.
TEST(CommandLine, ArgumentWordsAreTakenWhole) {
  // Quotation marks are ordinary characters here. An empty word counts: after "-t" it becomes the
  // value, so "b" is word 0. A lone "-" is a switch with an empty name, and a null word reads as
  // empty.
  const struct {
    std::vector<const char*> words;
    ArgumentMap expected;
  } cases[] = {
      {{}, {}},
      {{"\"x", "-fsr"}, {{"0", "\"x"}, {"fsr", ""}}},
      {{"'x", "y'"}, {{"0", "'x"}, {"1", "y'"}}},
      {{"", "a", ""}, {{"0", ""}, {"1", "a"}, {"2", ""}}},
      {{"-t", "", "b"}, {{"t", ""}, {"0", "b"}}},
      {{"say \"hi\" it's", "-title", "a 'b' \"c\""}, {{"0", "say \"hi\" it's"}, {"title", "a 'b' \"c\""}}},
      {{"/w", "800", "/h", "600"}, {{"w", "800"}, {"h", "600"}}},
      {{"-x", "-5", "/c:1234"}, {{"x", ""}, {"5", ""}, {"c:1234", ""}}},
      {{"-", "  ", "/a", "1", "/a", "2"}, {{"", "  "}, {"a", "2"}}},
      {{"x\ty", nullptr}, {{"0", "x\ty"}, {"1", ""}}},
  };
  for (const auto& [words, expected] : cases) {
    ArgumentMap arguments;
    ParseArgumentWords(static_cast<int>(words.size()), words.data(), arguments);
    EXPECT_EQ(arguments, expected) << (words.empty() ? "(none)" : words[0]);
  }
}

// Creates a randomly named folder and removes it with its contents on destruction, so names
// returned by it must not be used after the object is gone.
class TempFolder {
 public:
  TempFolder() {
    std::random_device random;
    path = fs::temp_directory_path() / ("taliven-startup-" + std::to_string(random()));
    fs::create_directories(path);
  }
  ~TempFolder() { fs::remove_all(path); }
  std::string Write(const std::string& name, const std::string& text) const {
    // The temporary stream closes at the end of this statement, so the bytes are in the file
    // before its name is returned. Binary mode keeps line ends and pack bytes unchanged.
    std::ofstream(path / name, std::ios::binary) << text;
    return EngineName(name);
  }
  std::string EngineName(const std::string& name) const { return os::EnginePathOf((path / name).string()); }
  fs::path path;
};

// The same call is repeated as files appear: with no pack the program's own name comes back, then
// root.pfs is chosen, then run.pfs takes its place.
TEST(RootPack, OwnPackWinsOverRootPack) {
  TempFolder folder;
  std::string exe = folder.EngineName("run");
  EXPECT_EQ(ChooseRootPack(exe), exe);
  folder.Write("root.pfs", "pf0");
  EXPECT_EQ(ChooseRootPack(exe), folder.EngineName("root.pfs"));
  folder.Write("run.pfs", "pf0");
  EXPECT_EQ(ChooseRootPack(exe), folder.EngineName("run.pfs"));
  EXPECT_EQ(ChooseRootPack(folder.EngineName("run.bin")), folder.EngineName("run.pfs"));  // extension replaced
}

class SettingsTest : public ::testing::Test {
 protected:
  // The next test's fixture calls GetInstance again and so starts with an empty store.
  void TearDown() override { CDynamicVariables::DestroyInstance(); }
  CDynamicVariables& settings = *CDynamicVariables::GetInstance();
};

TEST_F(SettingsTest, DefaultsWithoutAFile) {
  TempFolder folder;
  LoadSystemSettings(folder.EngineName("system.ini"));
  EXPECT_EQ(settings.GetInt("ini.Width"), 800);
  EXPECT_EQ(settings.GetInt("ini.Height"), 600);
  EXPECT_EQ(settings.GetString("ini.Boot"), "main.iet");
  EXPECT_EQ(settings.GetString("ini.Charset"), "Shift_JIS");
  EXPECT_EQ(settings.GetInt("ini.SavePathCSIDL"), -1);
  for (const char* name : {"ini.SideCut", "ini.ScreenSaver", "ini.Frameless", "ini.Resizable", "ini.FixedAspectRatio",
                           "ini.ForceSoftwareRender"})
    EXPECT_FALSE(settings.GetBool(name)) << name;
  for (const char* name : {"ini.SurfaceCacheSize", "ini.DebugMode", "ini.DebugLevel", "ini.DebugServer"})
    EXPECT_EQ(settings.GetInt(name), 0) << name;
  for (const char* name : {"ini.SidePicture", "ini.ScreenSaverTitle", "ini.SavePath"})
    EXPECT_EQ(settings.GetString(name), "") << name;
}

TEST_F(SettingsTest, ValuesFromTheWindowsSectionOnly) {
  TempFolder folder;
  // WIDTH appears in two sections to show that [OTHER] is ignored. Numbers are read from their
  // leading digits, so "1024px" gives 1024; a switch is on for a nonzero number, so 2 is true
  // while the word "true" is false.
  std::string name = folder.Write("system.ini",
                                  "[OTHER]\nWIDTH=320\n[WINDOWS]\nWIDTH=1024px\nHEIGHT=\nBOOT=\nSCREEN_SAVER=true\n"
                                  "RESIZABLE=2\nSAVEPATH_CSIDL=26\nSCREEN_SAVER_TITLE=Title\nUNKNOWN=5\n");
  LoadSystemSettings(name);
  EXPECT_EQ(settings.GetInt("ini.Width"), 1024);
  EXPECT_EQ(settings.GetInt("ini.Height"), 600);  // empty keeps the default
  EXPECT_EQ(settings.GetString("ini.Boot"), "");  // an empty string is a value
  EXPECT_FALSE(settings.GetBool("ini.ScreenSaver"));
  EXPECT_TRUE(settings.GetBool("ini.Resizable"));
  EXPECT_EQ(settings.GetInt("ini.SavePathCSIDL"), 26);
  EXPECT_EQ(settings.GetString("ini.ScreenSaverTitle"), "Title");
}

TEST_F(SettingsTest, ReadingStartsFromTheStoredValues) {
  // Calls the reader directly, without the defaults that LoadSystemSettings supplies. A key absent
  // from the section keeps the stored value, as Width and Boot do, while SCREEN_SAVER=1 replaces
  // the stored false.
  CIni ini;
  ini.Parse(std::string("[WINDOWS]\nSCREEN_SAVER=1\n"));
  settings.SetInt("ini.Width", 640);
  settings.SetBool("ini.ScreenSaver", false);
  settings.SetString("ini.Boot", "first.iet");
  settings.SetInt("ini.Height", 480);
  for (const char* name : {"ini.SideCut", "ini.Frameless", "ini.Resizable", "ini.FixedAspectRatio", "ini.ForceSoftwareRender"})
    settings.SetBool(name, false);
  for (const char* name : {"ini.SurfaceCacheSize", "ini.DebugMode", "ini.DebugLevel", "ini.DebugServer", "ini.SavePathCSIDL"})
    settings.SetInt(name, 0);
  ReadWindowsSettings(settings, ini, "WINDOWS");
  EXPECT_EQ(settings.GetInt("ini.Width"), 640);
  EXPECT_EQ(settings.GetString("ini.Boot"), "first.iet");
  EXPECT_TRUE(settings.GetBool("ini.ScreenSaver"));
}

TEST_F(SettingsTest, SettingsFromTheRootPack) {
  TempFolder folder;
  // A "pf0" pack: signature, entry count, 268-byte records (name, offset, size), then the data.
  const std::string ini = "[WINDOWS]\nWIDTH=1280\nBOOT=start.iet\n";
  const std::string entry = "system.ini";
  std::string pack = "pf0";
  // Appends a number as four bytes, lowest first, whatever the byte order of the machine.
  auto u32 = [&pack](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) pack += char((v >> (8 * i)) & 0xFF);
  };
  u32(1);
  // The name is padded with zeros to 260 bytes; with two 4-byte numbers that makes the 268-byte
  // record.
  pack += entry + std::string(260 - entry.size(), '\0');
  // The data starts after the 3-byte signature, the 4-byte count and one record: 7 + 268 = 275.
  u32(7 + 268);
  u32(std::uint32_t(ini.size()));
  pack += ini;
  // The root pack name is a static shared by the whole program, so it is put back before the
  // checks, and the cache is cleared to drop what was read from this pack.
  const std::string saved = CPackFile::rootPackName;
  CPackFile::rootPackName = folder.Write("game.pfs", pack);
  ASSERT_FALSE(fs::exists("system.ini")) << "the test's working folder must not hold a loose one";
  // Without an argument the settings come from system.ini, found here inside the root pack.
  LoadSystemSettings();
  CPackFile::rootPackName = saved;
  CPackFile::ClearCache();
  EXPECT_EQ(settings.GetInt("ini.Width"), 1280);
  EXPECT_EQ(settings.GetString("ini.Boot"), "start.iet");
}

}  // namespace
}  // namespace taliven
