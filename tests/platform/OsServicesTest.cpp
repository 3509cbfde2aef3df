#include "platform/os/OsServices.h"
#include "platform/os/TextCodes.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

namespace fs = std::filesystem;
namespace os = taliven::os;

namespace {

class OsClockTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        os::SetManualClock(false);
        os::SetTickOffset(0);
    }
};

TEST_F(OsClockTest, OffsetCarriesTheRealClockAcrossTheWrap)
{
    const uint32_t raw = os::GetTickCount();
    // Put the reading 5 ms before the wrap, then let real time pass it.
    os::SetTickOffset(0xFFFFFFFBu - raw);
    const uint32_t before = os::GetTickCount();
    os::SleepMilliseconds(20);
    const uint32_t after = os::GetTickCount();
    EXPECT_GE(before, 0xFFFFFFFBu);
    EXPECT_LT(after, 1000u);
    EXPECT_GE(after - before, 20u);
    EXPECT_LT(after - before, 1000u);
}

TEST_F(OsClockTest, ManualClockMovesOnlyWhenDriven)
{
    os::SetManualClock(true, 1000);
    EXPECT_EQ(os::GetTickCount(), 1000u);
    os::AdvanceManualClock(16);
    os::SleepMilliseconds(1);
    EXPECT_EQ(os::GetTickCount(), 1017u);
}

// A fresh folder per test, removed afterwards; `engine` is its name in the engine's path form.
class OsFolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "taliven-os-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root = pattern;
        engine = os::EnginePathOf(root.string());
    }
    void TearDown() override { fs::remove_all(root); }

    fs::path root;
    std::string engine;
};

// Names are read in the charset of the test; Shift_JIS again afterwards, as at start.
class OsNameTest : public ::testing::Test {
protected:
    void TearDown() override { os::SetNameCharset(os::NameCharset::ShiftJis); }
};

// "セーブ" in Shift_JIS and in UTF-8; "表" ends in the byte 0x5C in Shift_JIS.
const std::string kSaveSjis = "\x83\x5A\x81\x5B\x83\x75";
const std::string kSaveUtf8 = "\xE3\x82\xBB\xE3\x83\xBC\xE3\x83\x96";
const std::string kHyouSjis = "\x95\x5C";
const std::string kHyouUtf8 = "\xE8\xA1\xA8";
const std::string kHan = "\xED\x95\x9C"; // "한": no Shift_JIS code

TEST_F(OsNameTest, EachCharsetConvertsItsOwnNamesAndRefusesOthers)
{
    struct Case {
        os::NameCharset charset;
        std::string engine;
        std::string native; // "" = refused
    };
    const Case cases[] = {
        {os::NameCharset::ShiftJis, "\\home\\a\\" + kSaveSjis + "\\x.dat", "/home/a/" + kSaveUtf8 + "/x.dat"},
        {os::NameCharset::ShiftJis, kHyouSjis + "\\b", kHyouUtf8 + "/b"}, // the trail 0x5C is no separator
        {os::NameCharset::ShiftJis, "\\a\\" + kSaveUtf8, ""},             // UTF-8 is no Shift_JIS name
        {os::NameCharset::ShiftJis, "a\\\xFF", ""},
        {os::NameCharset::ShiftJis, "a\\\x83", ""},                       // a lead byte cut off
        {os::NameCharset::Utf8, "\\a\\" + kSaveUtf8, "/a/" + kSaveUtf8},
        {os::NameCharset::Utf8, kHan + "\\b", kHan + "/b"},
        {os::NameCharset::Utf8, "\\a\\" + kSaveSjis, ""},                 // Shift_JIS is no UTF-8 name
        {os::NameCharset::Utf8, "\xE3\x82", ""},
        {os::NameCharset::Utf8, "\xED\xA0\x80", ""},                      // a surrogate
        {os::NameCharset::ShiftJis, "plain\\name.txt", "plain/name.txt"},
        {os::NameCharset::Utf8, "plain\\name.txt", "plain/name.txt"},
    };
    for (const Case& c : cases) {
        os::SetNameCharset(c.charset);
        EXPECT_EQ(os::NativePathOf(c.engine), c.native) << ::testing::PrintToString(c.engine);
        EXPECT_EQ(os::IsConvertibleName(c.engine), !c.native.empty()) << ::testing::PrintToString(c.engine);
        if (!c.native.empty()) {
            // Both ways: what the system lists is what the engine names.
            EXPECT_EQ(os::EnginePathOf(c.native), c.engine) << ::testing::PrintToString(c.native);
        }
    }
    EXPECT_TRUE(os::IsConvertibleName(""));
}

TEST_F(OsNameTest, FileNamesCountAsUtf8OnlyWhenWellFormed)
{
    // The limits of the UTF-8 definition, on both sides of each: the shortest form only, no
    // surrogates, nothing above U+10FFFF, no sequence cut short or broken.
    const std::pair<const char*, bool> cases[] = {
        {"\x7F", true},                  {"\x80", false},                 // a trail byte alone
        {"\xC1\xBF", false},             {"\xC2\x80", true},              // overlong U+007F; U+0080
        {"\xDF\xBF", true},              {"\xE0\x9F\xBF", false},         // U+07FF; overlong U+07FF
        {"\xE0\xA0\x80", true},          {"\xED\x9F\xBF", true},          // U+0800; U+D7FF
        {"\xED\xA0\x80", false},         {"\xED\xBF\xBF", false},         // U+D800 and U+DFFF
        {"\xEE\x80\x80", true},          {"\xEF\xBF\xBF", true},          // U+E000; U+FFFF
        {"\xF0\x8F\xBF\xBF", false},     {"\xF0\x90\x80\x80", true},      // overlong U+FFFF; U+10000
        {"\xF4\x8F\xBF\xBF", true},      {"\xF4\x90\x80\x80", false},     // U+10FFFF; U+110000
        {"\xF5\x80\x80\x80", false},     {"\xF8\x88\x80\x80\x80", false}, // above U+10FFFF; five bytes
        {"\xE3\x81", false},             {"\xE3\x81\x41", false},         // cut short; broken
        {"a\xE3\x81\x82" "b", true},     {"\xE3\x81\x82\xC0", false},     // text around; a bad lead last
    };
    os::SetNameCharset(os::NameCharset::Utf8);
    for (const auto& [text, wellFormed] : cases) {
        EXPECT_EQ(taliven::os::IsWellFormedUtf8(text), wellFormed) << ::testing::PrintToString(std::string(text));
        // A UTF-8 game's name reaches the file system unchanged, or not at all.
        EXPECT_EQ(os::NativePathOf(text), wellFormed ? std::string(text) : std::string())
            << ::testing::PrintToString(std::string(text));
    }
}

TEST_F(OsNameTest, SystemFoldersTheCharsetCannotHoldKeepTheirBytes)
{
    // CP932 writes the yen sign as 0x5C, which reads back as a backslash: no code both ways.
    for (const std::string& folder : {"/k/" + kHan, std::string("/k/\xC2\xA5")}) {
        const std::string engine = os::EnginePathOf(folder + "/taliven");
        std::string withBackslashes = folder + "/taliven";
        std::replace(withBackslashes.begin(), withBackslashes.end(), '/', '\\');
        ASSERT_EQ(engine, withBackslashes);
        EXPECT_EQ(os::SystemBytesLength(engine), engine.size());
        // The folder, and names of the game's charset below it, reach the system again.
        const std::string gameFolder = engine.substr(0, engine.rfind('\\'));
        EXPECT_EQ(os::NativePathOf(gameFolder), folder);
        EXPECT_EQ(os::SystemBytesLength(gameFolder + "\\" + kSaveSjis), gameFolder.size());
        EXPECT_EQ(os::NativePathOf(gameFolder + "\\" + kSaveSjis + "\\" + kHyouSjis), folder + "/" + kSaveUtf8 + "/" + kHyouUtf8);
        EXPECT_EQ(os::NativePathOf(gameFolder + "\\\xFF"), "");
    }
    // Only whole components count: a sibling whose name merely begins the same is the game's text.
    EXPECT_EQ(os::SystemBytesLength("\\k\\" + kHan + "x"), 2u);
    EXPECT_EQ(os::SystemBytesLength("relative\\" + kHan), 0u);
    // Shown in the charset as far as it goes.
    EXPECT_EQ(os::ShownPathOf("\\k\\" + kHan + "\\" + kSaveSjis), "\\k\\?\\" + kSaveSjis);
    const std::string mixed = os::EnginePathOf("/k/\xE6\x97\xA5" + kHan); // "日한"
    EXPECT_EQ(os::ShownPathOf(mixed), "\\k\\\x93\xFA?");
}

TEST(OsPathTest, ExecutablePathNamesThisTestBinary)
{
    const std::string path = os::GetExecutablePath();
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(path[0], '\\');
    EXPECT_EQ(path.substr(path.rfind('\\') + 1), "test_platform");
    EXPECT_FALSE(os::GetCurrentFolder().empty());
}

TEST_F(OsFolderTest, MakeFoldersCreatesEveryMissingParent)
{
    EXPECT_FALSE(os::MakeFolders(engine + "\\a\\b\\c"));
    EXPECT_TRUE(fs::is_directory(root / "a" / "b" / "c"));
    EXPECT_FALSE(os::MakeFolders(engine + "\\a\\b\\c\\"));
    EXPECT_FALSE(os::MakeFolders(engine));
}

TEST_F(OsFolderTest, MakeFoldersFailsWhenAFileIsInTheWay)
{
    std::ofstream(root / "file") << "x";
    EXPECT_TRUE(os::MakeFolders(engine + "\\file"));
    EXPECT_TRUE(os::MakeFolders(engine + "\\file\\below"));
    EXPECT_TRUE(fs::is_regular_file(root / "file"));
}

TEST_F(OsFolderTest, FileTimeOfRegularFilesOnly)
{
    std::ofstream(root / "a.dat") << "x";
    fs::last_write_time(root / "a.dat", fs::file_time_type::clock::now());
    struct stat info {};
    ASSERT_EQ(stat((root / "a.dat").c_str(), &info), 0);
    int64_t seconds = -1;
    EXPECT_FALSE(os::GetFileModifiedSeconds(engine + "\\a.dat", seconds));
    EXPECT_EQ(seconds, static_cast<int64_t>(info.st_mtime));
    seconds = -1;
    EXPECT_TRUE(os::GetFileModifiedSeconds(engine, seconds));
    EXPECT_TRUE(os::GetFileModifiedSeconds(engine + "\\missing", seconds));
    EXPECT_EQ(seconds, -1);
}

TEST_F(OsFolderTest, SpecialFoldersFollowXdg)
{
    const fs::path config = root / "config";
    fs::create_directories(config);
    std::ofstream(config / "user-dirs.dirs") << "# comment\n\nXDG_DOCUMENTS_DIR=\"$HOME/Docs\"\n"
                                             << "XDG_MUSIC_DIR=\"relative\"\n";
    setenv("HOME", (root / "home").c_str(), 1);
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
    unsetenv("XDG_CACHE_HOME");

    const std::string home = engine + "\\home";
    EXPECT_EQ(os::GetSpecialFolder(0x0005), home + "\\Docs");  // documents from user-dirs.dirs
    EXPECT_EQ(os::GetSpecialFolder(0x000d), home + "\\Music"); // relative entry ignored
    EXPECT_EQ(os::GetSpecialFolder(0x001a), engine + "\\data");
    EXPECT_EQ(os::GetSpecialFolder(0x0020), home + "\\.cache");
    EXPECT_EQ(os::GetSpecialFolder(0x0028), home);
    for (int unknown : {-1, 0x0024, 0x0025, 0x7FFF}) {
        EXPECT_EQ(os::GetSpecialFolder(unknown), "") << unknown;
    }
}

TEST_F(OsFolderTest, UrlOpenerGetsTheUrlAsOneArgumentWithoutAShell)
{
    const fs::path script = root / "opener";
    std::ofstream(script) << "#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\" > \"$0.out\"\n";
    fs::permissions(script, fs::perms::owner_all);
    os::SetUrlOpener(script.string());

    const std::string url = "http://example.invalid/a b;$(touch pwned)'`x`";
    ASSERT_FALSE(os::SpawnUrlOpener(url));
    const fs::path out = root / "opener.out";
    std::string text;
    // The opener runs on its own; wait for what it wrote.
    for (int i = 0; i < 500 && text.size() < url.size() + 2; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::ifstream result(out);
        text.assign(std::istreambuf_iterator<char>(result), std::istreambuf_iterator<char>());
    }
    EXPECT_EQ(text, "1|" + url);
    EXPECT_FALSE(fs::exists(root / "pwned"));

    os::SetUrlOpener((root / "missing-opener").string());
    EXPECT_TRUE(os::SpawnUrlOpener("http://example.invalid/"));
    os::SetUrlOpener("xdg-open");
}

TEST(OsLibraryTest, LoadsAndFindsExports)
{
    const std::string plugin = os::EnginePathOf(TALIVEN_TEST_PLUGIN_DIR "/plugin.so");
    os::LibraryHandle library = os::LoadLibrary(plugin);
    ASSERT_NE(library, nullptr);
    EXPECT_NE(os::FindLibrarySymbol(library, "Echo"), nullptr);
    EXPECT_EQ(os::FindLibrarySymbol(library, "Missing"), nullptr);
    os::FreeLibrary(library);
    EXPECT_EQ(os::LoadLibrary(os::EnginePathOf(TALIVEN_TEST_PLUGIN_DIR "/absent.so")), nullptr);
    // A name that does not convert loads nothing: above all not the program itself.
    EXPECT_EQ(os::LoadLibrary("plugin\xFF.so"), nullptr);
    EXPECT_EQ(os::FindLibrarySymbol(nullptr, "Echo"), nullptr);
    os::FreeLibrary(nullptr);
}

} // namespace
