/*
 * Checks that names in the engine's spelling, with backslashes, free letter case and a chosen
 * charset, lead to the right file on a case-sensitive disk. Each test puts real files into a
 * folder of its own with Write, spells the path the engine's way with EngineName and opens it
 * through ReadAll, which returns a marker when nothing opens. The charset and the file name cache
 * outlive a single test, so SetUp and TearDown bring them back to a known state.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/os/FileSystem.h"
#include "platform/os/OsServices.h"

namespace fs = std::filesystem;
using namespace taliven;

namespace {

// "表" in Shift_JIS: its trail byte is the backslash code.
const std::string kHyouSjis = "\x95\x5C";
// The same character as the disk holds it: the tests write this form and ask for it in either
// charset.
const std::string kHyouUtf8 = "\xE8\xA1\xA8";

class FileSystemTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id and the test name keep tests that run side by side from sharing or
        // deleting each other's files.
        folder = fs::temp_directory_path() /
            ("taliven-fs-" + std::to_string(::getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(folder);
        os::ClearFileNameCache();
    }
    void TearDown() override
    {
        // One test switches to UTF-8; without this, later tests in the same process would have
        // their Shift_JIS names read in the wrong charset.
        os::SetNameCharset(os::NameCharset::ShiftJis);
        os::ClearFileNameCache();
        fs::remove_all(folder);
    }

    void Write(const fs::path& relative, const std::string& bytes)
    {
        fs::create_directories((folder / relative).parent_path());
        std::ofstream(folder / relative, std::ios::binary) << bytes;
    }

    // The folder in the engine's spelling: backslashes.
    std::string EngineName(const std::string& relative) const
    {
        std::string name = folder.string() + "\\" + relative;
        // Changing single bytes cannot split a Shift_JIS character: trail bytes start at 0x40 and
        // the slash is 0x2F.
        for (char& c : name) {
            if (c == '/')
                c = '\\';
        }
        return name;
    }

    std::string ReadAll(const std::string& engineName)
    {
        std::FILE* stream = os::OpenFileForReading(engineName);
        // The marker sets a file that did not open apart from an empty one, which gives an empty
        // string.
        if (!stream)
            return "<none>";
        std::string bytes;
        char buffer[256];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, stream)) > 0)
            bytes.append(buffer, n);
        std::fclose(stream);
        return bytes;
    }

    fs::path folder;
};

TEST_F(FileSystemTest, BackslashesAndLetterCaseResolve)
{
    Write("Data/BG/Title.PNG", "png");
    EXPECT_EQ(ReadAll(EngineName("Data\\BG\\Title.PNG")), "png");
    EXPECT_EQ(ReadAll(EngineName("data\\bg\\title.png")), "png");
    EXPECT_EQ(ReadAll(EngineName("DATA/bg\\TITLE.png")), "png");
    EXPECT_EQ(ReadAll(EngineName("data\\bg\\title.jpg")), "<none>");
    EXPECT_EQ(os::ResolveFileName(EngineName("data\\bg\\title.png")), (folder / "Data/BG/Title.PNG").string());
}

TEST_F(FileSystemTest, ExactSpellingWinsOverOtherCase)
{
    Write("a.txt", "lower");
    Write("A.TXT", "upper");
    EXPECT_EQ(ReadAll(EngineName("a.txt")), "lower");
    EXPECT_EQ(ReadAll(EngineName("A.TXT")), "upper");
    // Neither file has this exact spelling, so either may be found and the test accepts both.
    const std::string either = ReadAll(EngineName("A.txt"));
    EXPECT_TRUE(either == "lower" || either == "upper");
}

TEST_F(FileSystemTest, OnlyRegularFilesOpen)
{
    fs::create_directories(folder / "root.pfs");
    EXPECT_EQ(ReadAll(EngineName("root.pfs")), "<none>");
    EXPECT_EQ(os::ResolveFileName(EngineName("ROOT.PFS")), "");
    // A file whose name differs only in case from the folder is still found.
    Write("ROOT.PFS", "pack");
    // The exact spelling belongs to the folder, so the search must go on past it to the regular
    // file in other case.
    EXPECT_EQ(ReadAll(EngineName("root.pfs")), "pack");

    // Opening a pipe for reading waits for a writer, so the file type has to be known before the
    // open or this test hangs.
    ASSERT_EQ(::mkfifo((folder / "pipe").c_str(), 0600), 0);
    EXPECT_EQ(ReadAll(EngineName("pipe")), "<none>");
}

TEST_F(FileSystemTest, NamesOpenTheUtf8FilesOfTheirCharsetOnly)
{
    Write(kHyouUtf8 + "/" + kHyouUtf8 + ".txt", "sjis");
    // The trail byte 0x5C of each character is no separator.
    EXPECT_EQ(ReadAll(EngineName(kHyouSjis + "\\" + kHyouSjis + ".txt")), "sjis");
    // Read as Shift_JIS, E8 A1 is one character and A8 another, so the name converts to something
    // other than the folder on disk.
    EXPECT_EQ(ReadAll(EngineName(kHyouUtf8 + "\\" + kHyouUtf8 + ".TXT")), "<none>");
    // A UTF-8 game names the same file in UTF-8, and its Shift_JIS spelling is no name of it.
    os::SetNameCharset(os::NameCharset::Utf8);
    EXPECT_EQ(ReadAll(EngineName(kHyouUtf8 + "\\" + kHyouUtf8 + ".TXT")), "sjis");
    // 0x95 cannot start a UTF-8 character, so the name does not convert. Nothing cleared the cache
    // since the charset changed, so an answer kept from the Shift_JIS lookups would show up here.
    EXPECT_EQ(ReadAll(EngineName(kHyouSjis + "\\" + kHyouSjis + ".txt")), "<none>");
    EXPECT_EQ(os::ResolveFileName(EngineName(kHyouSjis + "\\" + kHyouSjis + ".txt")), "");
}

TEST_F(FileSystemTest, BytesThatDoNotConvertNameNoFile)
{
    // Reading converts as writing does: a name never reaches a file under its unconverted bytes.
    Write(kHyouSjis + "/a.txt", "raw");
    // The folder on disk is named 95 5C, but the name asked for converts to E8 A1 A8, which does
    // not exist.
    EXPECT_EQ(ReadAll(EngineName(kHyouSjis + "\\A.TXT")), "<none>");
    Write("\xFF.txt", "ff");
    EXPECT_EQ(ReadAll(EngineName("\xFF.txt")), "<none>");
    EXPECT_EQ(os::ResolveFileName(EngineName("\xFF.txt")), "");
}

TEST_F(FileSystemTest, CachedListingsSeeNewAndRenamedFiles)
{
    Write("sub/one.txt", "1");
    EXPECT_EQ(ReadAll(EngineName("SUB\\ONE.TXT")), "1");
    // This miss must not be remembered, as the file appears right after it.
    EXPECT_EQ(ReadAll(EngineName("SUB\\TWO.TXT")), "<none>");
    Write("sub/Two.txt", "2");
    EXPECT_EQ(ReadAll(EngineName("SUB\\TWO.TXT")), "2");
    // A rename leaves the number of entries at two, so a count alone would not reveal that a
    // cached listing is stale.
    fs::rename(folder / "sub/one.txt", folder / "sub/Uno.txt");
    EXPECT_EQ(ReadAll(EngineName("sub\\ONE.TXT")), "<none>");
    EXPECT_EQ(ReadAll(EngineName("sub\\uno.TXT")), "1");
}

TEST_F(FileSystemTest, EmptyAndDottedNames)
{
    Write("x/y.txt", "y");
    EXPECT_EQ(ReadAll(""), "<none>");
    // The path enters x, stays, goes back up and enters x again, each part matched without regard
    // to case.
    EXPECT_EQ(ReadAll(EngineName("X\\.\\..\\x\\Y.TXT")), "y");
    EXPECT_EQ(ReadAll(EngineName("X\\\\Y.TXT")), "y");
    EXPECT_EQ(ReadAll(EngineName("x\\")), "<none>");
}

} // namespace
