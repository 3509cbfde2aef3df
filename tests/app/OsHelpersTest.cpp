/*
 * Checks the engine's operating system helpers against the real file system, real child processes,
 * the installed fonts and loadable libraries. `OsHelpersTest` makes a temporary folder and names
 * it in the GameDataPath variable, from which the helpers resolve relative paths;
 * `NativePluginTest` adds two libraries to that folder. The font tests need no folder and use
 * plain `TEST`. Paths reach the helpers in the engine's form, with backslashes and in any letter
 * case, while the results are checked through `std::filesystem`. `CreateFileForWriting` returns
 * true on failure.
 */
#include "app/OsHelpers.h"

#include "base/CDynamicVariables.h"
#include "platform/os/OsServices.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>
#include <thread>

namespace fs = std::filesystem;
namespace os = taliven::os;
using namespace taliven;

namespace {

// A temporary game folder, named in GameDataPath as start-up would.
class OsHelpersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "taliven-helpers-XXXXXX").string();
        // mkdtemp writes the generated name over the X characters in place, so it needs a writable
        // string, and `root` can be set only afterwards.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root = pattern;
        game = os::EnginePathOf(root.string());
        CDynamicVariables::GetInstance()->SetString("GameDataPath", game);
    }
    void TearDown() override
    {
        // The variables and the URL opener belong to the whole process, so both are put back
        // before the folder they may point into is deleted.
        CDynamicVariables::DestroyInstance();
        os::SetUrlOpener("xdg-open");
        fs::remove_all(root);
    }

    fs::path root;
    // The same folder as `root` in the engine's form, ready for tests to append backslash paths
    // to.
    std::string game;
};

TEST_F(OsHelpersTest, CreateFileForWritingMakesMissingFolders)
{
    // Without a stream argument the helper only leaves an empty file behind. Both separators occur
    // in the one path, and both missing folders have to be made.
    EXPECT_FALSE(CreateFileForWriting(game + "\\save/sub/x.dat"));
    EXPECT_TRUE(fs::is_regular_file(root / "save" / "sub" / "x.dat"));
    EXPECT_EQ(fs::file_size(root / "save" / "sub" / "x.dat"), 0u);

    std::FILE* stream = nullptr;
    // This time the folders and the file already exist. The open stream passes to the caller, who
    // has to close it, and the size is read only after that because the text may still be
    // buffered.
    ASSERT_FALSE(CreateFileForWriting(game + "\\save\\sub\\x.dat", &stream));
    ASSERT_NE(stream, nullptr);
    std::fputs("data", stream);
    std::fclose(stream);
    EXPECT_EQ(fs::file_size(root / "save" / "sub" / "x.dat"), 4u);
}

TEST_F(OsHelpersTest, CreateFileForWritingFailsWhenAFileBlocksTheFolder)
{
    std::ofstream(root / "save") << "player data";
    // A marker address that is only compared, never used as a stream. It shows that a failed call
    // leaves the caller's pointer alone.
    std::FILE* untouched = reinterpret_cast<std::FILE*>(&root);
    EXPECT_TRUE(CreateFileForWriting(game + "\\save\\x.dat", &untouched));
    EXPECT_EQ(untouched, reinterpret_cast<std::FILE*>(&root));
    EXPECT_TRUE(CreateFileForWriting(game, nullptr)); // a folder is no file
    // The 11 bytes of "player data" must still be there: a file in the way is neither replaced by
    // a folder nor emptied.
    EXPECT_EQ(fs::file_size(root / "save"), 11u);
}

TEST_F(OsHelpersTest, SaveFolderRules)
{
    // An empty name means the game folder itself, even when a special folder is given, and nothing
    // is created in it.
    EXPECT_EQ(SettleSaveFolder(game, "", 0x0005), game);
    EXPECT_TRUE(fs::is_empty(root));

    // With -1 there is no special folder, so the name is taken below the game folder and each
    // missing level is created.
    EXPECT_EQ(SettleSaveFolder(game, "save\\slot", -1), game + "\\save\\slot");
    EXPECT_TRUE(fs::is_directory(root / "save" / "slot"));
    EXPECT_TRUE(fs::is_empty(root / "save" / "slot")); // no probe file left behind

    // An unknown special folder falls back to the game folder, never the root of the file system.
    EXPECT_EQ(SettleSaveFolder(game, "other", 0x7FFF), game + "\\other");
    EXPECT_TRUE(fs::is_directory(root / "other"));
}

TEST_F(OsHelpersTest, SaveFolderKeepsAPlayersFileNamedDummy)
{
    fs::create_directories(root / "save");
    std::ofstream(root / "save" / "dummy") << "mine";
    // Only the side effect matters here: trying out the folder must not overwrite or remove a file
    // that was there before, so its 4 bytes have to survive.
    SettleSaveFolder(game, "save", -1);
    EXPECT_EQ(fs::file_size(root / "save" / "dummy"), 4u);
}

TEST_F(OsHelpersTest, SaveFolderUnderASpecialFolder)
{
    // Points the user's data folder into the temporary one, so that the test neither depends on
    // nor writes to the real home folder.
    setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
    EXPECT_EQ(SettleSaveFolder(game, "Studio\\Game", 0x001a), game + "\\data\\Studio\\Game");
    EXPECT_TRUE(fs::is_directory(root / "data" / "Studio" / "Game"));
    // An unknown number gives an empty path. Joined to a name as it is, that would give "\other"
    // at the root of the file system, which is why `SettleSaveFolder` needs its fallback.
    EXPECT_EQ(GetSpecialFolderPath(0x7FFF), "");
}

TEST_F(OsHelpersTest, FileModifiedTimeReadsLocalFieldsAsStandardTime)
{
    std::ofstream(root / "a.txt") << "x";
    int64_t seconds = 0;
    ASSERT_FALSE(os::GetFileModifiedSeconds(game + "\\a.txt", seconds));
    // The expected value is the local wall clock time read again with daylight saving off. For a
    // file written at 14:00 summer time, in a zone that shifts by one hour, the result is
    // therefore 3600 seconds later than the file's real time. In winter the two agree.
    std::tm expected = os::LocalCalendarOf(seconds);
    expected.tm_isdst = 0;
    expected.tm_yday = 0;
    // mktime normalises the structure it is given and may change the hour, the day of the year and
    // the daylight saving flag, so it works on a copy and `expected` stays usable for the
    // comparisons.
    std::tm copy = expected;

    std::tm fields{};
    EXPECT_EQ(GetFileModifiedTime(game + "\\a.txt", &fields), static_cast<int64_t>(std::mktime(&copy)));
    EXPECT_EQ(fields.tm_year, expected.tm_year);
    EXPECT_EQ(fields.tm_hour, expected.tm_hour);
    EXPECT_EQ(fields.tm_yday, 0);
    EXPECT_EQ(fields.tm_isdst, 0);

    std::tm upper{};
    // The file is found whatever the letter case of its name, as games written for Windows expect.
    EXPECT_EQ(GetFileModifiedTime(game + "\\A.TXT", &upper), GetFileModifiedTime(game + "\\a.txt"));
    EXPECT_EQ(upper.tm_hour, expected.tm_hour);

    std::tm untouched{};
    untouched.tm_year = 99;
    // A missing file gives 0 and leaves the caller's fields as they were, which the marker year 99
    // shows.
    EXPECT_EQ(GetFileModifiedTime(game + "\\missing.txt", &untouched), 0);
    EXPECT_EQ(untouched.tm_year, 99);
}

// The opener gets each accepted target as its one argument: URLs as given, files as their absolute
// paths; what it gets is written one per line.
TEST_F(OsHelpersTest, OpenUrlTakesWebAndMailUrlsAndFilesInsideTheGameFolder)
{
    const fs::path script = root / "opener";
    // Each run appends the number of its arguments and the first of them to a file named after the
    // script with ".out" added. A count of 1 proves that a target with spaces was not split up.
    std::ofstream(script) << "#!/bin/sh\nprintf '%s|%s\\n' \"$#\" \"$1\" >> \"$0.out\"\n";
    fs::permissions(script, fs::perms::owner_all);
    os::SetUrlOpener(script.string());
    fs::create_directories(root / "docs" / "folder");
    std::ofstream(root / "readme.html") << "<p>read me</p>";
    std::ofstream(root / "docs" / "Manual.html") << "manual";
    std::ofstream(root / "-n.txt") << "looks like an option";
    // Lies beside the game folder and really exists, so a refusal further down is due to its place
    // and not to a missing file.
    const fs::path outside = root.parent_path() / (root.filename().string() + "-outside.html");
    std::ofstream(outside) << "not the game's";

    // Pairs of a target and the argument the opener must receive. The spaces, semicolon and
    // command in the second URL have to arrive as plain text, and "-n.txt" becomes an absolute
    // path so that the opener cannot take it for an option.
    const std::pair<std::string, std::string> opened[] = {
        {"HTTPS://example.invalid/?q=1&r=2", "HTTPS://example.invalid/?q=1&r=2"},
        {"http://example.invalid/a b;$(touch pwned)", "http://example.invalid/a b;$(touch pwned)"},
        {"mailto:someone@example.invalid", "mailto:someone@example.invalid"},
        {"readme.html", (root / "readme.html").string()},
        {"docs\\MANUAL.HTML", (root / "docs" / "Manual.html").string()},  // letter case as on Windows
        {"docs/Manual.html", (root / "docs" / "Manual.html").string()},
        {"-n.txt", (root / "-n.txt").string()},
        {game + "\\readme.html", (root / "readme.html").string()},
    };
    for (const auto& [target, argument] : opened) {
        EXPECT_EQ(OpenUrl(target), OpenResult::Opened) << target;
    }
    // Covers other schemes, options, an empty target, a leading space, missing files, folders, and
    // paths that are absolute or climb out of the game folder. The last entry starts with the game
    // folder's own path, so comparing the beginning of the text would not be enough to refuse it.
    for (const std::string& refused : std::vector<std::string>{"file:///etc/passwd", "javascript:alert(1)", "--help", "", "httpx://a",
                                      "c:\\game\\readme.txt", " http://a/", "missing.html", "docs", "docs\\folder",
                                      "../" + outside.filename().string(), "docs\\..\\..\\x", "/etc/passwd",
                                      "\\etc\\passwd", game + "\\..\\" + outside.filename().string()}) {
        EXPECT_EQ(OpenUrl(refused), OpenResult::Refused) << refused;
    }

    std::string expected;
    for (const auto& entry : opened) {
        expected += "1|" + entry.second + "\n";
    }
    std::string text;
    // The openers are separate processes that may finish after `OpenUrl` has returned, so the
    // output is read again every 10 ms until it is long enough, for about 10 seconds at most.
    for (int i = 0; i < 1000 && text.size() < expected.size(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::ifstream out(root / "opener.out");
        text.assign(std::istreambuf_iterator<char>(out), std::istreambuf_iterator<char>());
    }
    // The openers run on their own, so their lines may come in any order.
    auto sortedLines = [](const std::string& lines) {
        std::vector<std::string> list;
        std::istringstream in(lines);
        for (std::string line; std::getline(in, line);) {
            list.push_back(line);
        }
        std::sort(list.begin(), list.end());
        return list;
    };
    EXPECT_EQ(sortedLines(text), sortedLines(expected));
    EXPECT_FALSE(fs::exists(root / "pwned"));
    // The clean-up after the test deletes only `root`, and this file lies next to it.
    fs::remove(outside);

    os::SetUrlOpener((root / "missing-opener").string());
    // An accepted target whose opener cannot be run is reported differently from a refused one.
    EXPECT_EQ(OpenUrl("http://example.invalid/"), OpenResult::NotStarted);
}

TEST(FontEnumTest, FiltersAndListsEachFaceOnce)
{
    struct Case {
        const char* name;
        int pitch;
        int fontType;
        int characterSet;
        bool kept;
    };
    // The first entry passes, and each of the next four differs from it in one property that the
    // filter rejects: the vertical "@" name, the font type, the pitch or the character set.
    const Case cases[] = {
        {"Mono", FIXED_PITCH, TRUETYPE_FONTTYPE, SHIFTJIS_CHARSET, true},
        {"@Mono", FIXED_PITCH, TRUETYPE_FONTTYPE, SHIFTJIS_CHARSET, false}, // vertical
        {"Raster", FIXED_PITCH, 0, SHIFTJIS_CHARSET, false},
        {"Proportional", VARIABLE_PITCH, TRUETYPE_FONTTYPE, SHIFTJIS_CHARSET, false},
        {"Latin", FIXED_PITCH, TRUETYPE_FONTTYPE, ANSI_CHARSET, false},
        {"Mono", FIXED_PITCH, TRUETYPE_FONTTYPE, SHIFTJIS_CHARSET, true}, // again: listed once
    };
    std::vector<std::string> faces{"Earlier"};
    FontEnumFilter filter{};
    InitFontEnumFilter(filter, &faces, true, true, true, true);
    for (const Case& c : cases) {
        // The return value is 1 for rejected faces too. As with Windows font callbacks, a zero
        // would end the enumeration early.
        EXPECT_EQ(FontEnumProc(c.name, c.pitch, c.fontType, c.characterSet, &filter), 1);
    }
    // Faces are added behind what the list already holds, so "Earlier" keeps its place.
    EXPECT_EQ(faces, (std::vector<std::string>{"Earlier", "Mono"}));

    // With all conditions off, a face that fails every one of them is still added.
    FontEnumFilter open{};
    InitFontEnumFilter(open, &faces, false, false, false, false);
    FontEnumProc("@Mono", VARIABLE_PITCH, 0, ANSI_CHARSET, &open);
    EXPECT_EQ(faces.back(), "@Mono");
}

TEST(FontEnumTest, FindsTheInstalledJapaneseFont)
{
    // TrueType, fixed pitch, Shift_JIS: IPA Gothic is one (fonts-ipafont-gothic); DejaVu Sans is not.
    std::vector<std::string> japanese;
    EnumerateFontFaces(japanese, false, true, true, true);
    // The second run goes into the same list on purpose: a face that is already there must not be
    // added again.
    EnumerateFontFaces(japanese, false, true, true, true);
    EXPECT_EQ(std::count(japanese.begin(), japanese.end(), "IPAGothic"), 1);
    EXPECT_EQ(std::count(japanese.begin(), japanese.end(), "DejaVu Sans"), 0);

    std::vector<std::string> all;
    EnumerateFontFaces(all, false, false, false, false);
    EXPECT_GT(all.size(), japanese.size());
    for (const std::string& face : japanese) {
        EXPECT_NE(std::find(all.begin(), all.end(), face), all.end()) << face;
    }
}

// The Japanese families as fc-list names them (the first name of each), in the engine's form.
std::vector<std::string> JapaneseFamiliesOfFcList()
{
    std::vector<std::string> families;
    FILE* list = popen("fc-list :lang=ja family", "r");
    // Gives an empty list when the command cannot be started; the calling test then stops with a
    // message about the missing font.
    if (!list) {
        return families;
    }
    char line[4096];
    while (std::fgets(line, sizeof line, list)) {
        std::string name(line);
        // A line can hold several names of one family, separated by commas. "IPAGothic,Other" is
        // cut to "IPAGothic", and a line with a single name loses just its line break.
        name = name.substr(0, name.find_first_of(",\n"));
        if (!name.empty()) {
            families.push_back(os::EngineTextOf(name));
        }
    }
    pclose(list);
    return families;
}

TEST(FontEnumTest, JapaneseFamiliesAreFollowedByTheirVerticalFaces)
{
    const std::vector<std::string> japanese = JapaneseFamiliesOfFcList();
    ASSERT_FALSE(japanese.empty()) << "no Japanese font (fonts-ipafont-gothic) is installed";
    const auto isJapanese = [&japanese](const std::string& name) {
        return std::find(japanese.begin(), japanese.end(), name) != japanese.end();
    };
    std::vector<std::string> all;
    EnumerateFontFaces(all, false, false, false, false);
    int vertical = 0;
    for (size_t i = 0; i < all.size(); ++i) {
        // Checks the pairing from both sides: a vertical face must directly follow its upright
        // one, and a Japanese upright face must be followed by its vertical one. The two ASSERT
        // lines keep `i - 1` and `i + 1` inside the list.
        if (all[i][0] == '@') {
            ++vertical;
            ASSERT_GT(i, 0u);
            EXPECT_EQ("@" + all[i - 1], all[i]);
            EXPECT_TRUE(isJapanese(all[i - 1])) << all[i];
        } else if (isJapanese(all[i])) {
            ASSERT_LT(i + 1, all.size());
            EXPECT_EQ(all[i + 1], "@" + all[i]);
        }
    }
    // Equal counts show that no family known to fc-list is missing from the enumeration, which the
    // pair checks alone would not notice.
    EXPECT_EQ(vertical, static_cast<int>(japanese.size()));
    EXPECT_EQ(std::count(all.begin(), all.end(), "@DejaVu Sans"), 0);

    // The filter drops them again, and nothing else.
    std::vector<std::string> skipped;
    EnumerateFontFaces(skipped, true, false, false, false);
    std::vector<std::string> upright;
    std::copy_if(all.begin(), all.end(), std::back_inserter(upright), [](const std::string& f) { return f[0] != '@'; });
    EXPECT_EQ(skipped, upright);

    // As the font list of the scripts asks: Shift_JIS faces only, each followed by its vertical one.
    std::vector<std::string> shiftJis;
    EnumerateFontFaces(shiftJis, false, true, false, true);
    ASSERT_FALSE(shiftJis.empty());
    // An even count keeps `i + 1` in range below, where the list is read two entries at a time.
    ASSERT_EQ(shiftJis.size() % 2, 0u);
    for (size_t i = 0; i < shiftJis.size(); i += 2) {
        EXPECT_TRUE(isJapanese(shiftJis[i])) << shiftJis[i];
        EXPECT_EQ(shiftJis[i + 1], "@" + shiftJis[i]);
    }
}

class NativePluginTest : public OsHelpersTest {
protected:
    void SetUp() override
    {
        // The base class has to run first, because it creates the folder and sets `root`.
        OsHelpersTest::SetUp();
        fs::create_directories(root / "plugins");
        fs::copy_file(TALIVEN_TEST_PLUGIN_DIR "/plugin.so", root / "plugins" / "plugin.so");
        fs::copy_file(TALIVEN_TEST_PLUGIN_DIR "/nodelete.so", root / "nodelete.so");
    }
};

TEST_F(NativePluginTest, CallsTheFunctionAndHandsTheTextBackToDelete)
{
    // Holding the library open keeps its counters across the helper's load and unload.
    void* held = dlopen((root / "plugins" / "plugin.so").c_str(), RTLD_NOW);
    ASSERT_NE(held, nullptr);
    // The address is valid only while the library stays loaded, so the count is read before
    // dlclose.
    auto matchingDeletes = reinterpret_cast<int (*)()>(dlsym(held, "MatchingDeletes"));
    ASSERT_NE(matchingDeletes, nullptr);

    // A relative module name is looked up in the game folder. Either separator and any letter case
    // have to lead to the same library.
    EXPECT_EQ(CallNativePlugin("plugins\\plugin.so", "Echo", "abc"), "echo:abc");
    EXPECT_EQ(CallNativePlugin("plugins/plugin.so", "Echo", ""), "echo:");
    EXPECT_EQ(CallNativePlugin("PlugIns\\Plugin.SO", "Echo", "case"), "echo:case");
    // One for each of the three calls: every returned text, the one for the empty argument
    // included, was given back to the plugin to free.
    EXPECT_EQ(matchingDeletes(), 3);
    dlclose(held);
}

TEST_F(NativePluginTest, EmptyResultsForAnythingThatIsNotAPlugin)
{
    struct Case {
        const char* module;
        const char* function;
    };
    // Names the library that loads well by its relative path, so the empty result comes from the
    // path being absolute. The string must outlive `cases`, which keeps only a pointer to its
    // characters.
    const std::string absolute = game + "\\plugins\\plugin.so";
    const Case cases[] = {
        {"nodelete.so", "Echo"},              // returns text but cannot free it
        {"plugins\\plugin.so", "Nothing"},    // returns null
        {"plugins\\plugin.so", "Missing"},    // no such export
        {"plugins\\absent.so", "Echo"},       // no such library
        {"", "Echo"},
        {absolute.c_str(), "Echo"},           // absolute paths are refused
        {"plugins\\..\\plugins\\plugin.so", "Echo"},
        {"../plugin.so", "Echo"},
        {"c:plugin.so", "Echo"},
    };
    for (const Case& c : cases) {
        // Each failure looks the same to the caller, an empty string, whether the path was
        // refused, the library or function was not found, or the text could not be freed.
        EXPECT_EQ(CallNativePlugin(c.module, c.function, "x"), "") << c.module << " " << c.function;
    }
}

} // namespace
