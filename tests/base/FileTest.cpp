/*
 * Checks the CFile reader, its factory and the path splitter CFileName. The reader tests work on
 * real files in a temporary folder that is created and removed around each test. The path tests
 * need no files: they split strings and depend on which charset the bytes are walked in, because a
 * backslash code can also be the second byte of a character.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "base/CFile.h"
#include "base/CFileFactory.h"
#include "base/CFileName.h"
#include "platform/os/OsServices.h"

namespace fs = std::filesystem;
using namespace taliven;

namespace {

class FileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps parallel runs out of each other's folder. Tests within one process
        // reuse the same path, which works because TearDown removes it.
        folder = fs::temp_directory_path() / ("taliven-file-" + std::to_string(::getpid()));
        fs::create_directories(folder);
        hundred = Write("hundred.bin", 100);
    }
    void TearDown() override { fs::remove_all(folder); }

    // Each byte holds the low eight bits of its own offset, so a value read back tells where it
    // came from. The stream closes on return, which flushes the content before a test opens the
    // file.
    std::string Write(const std::string& name, size_t size)
    {
        const fs::path path = folder / name;
        std::ofstream out(path, std::ios::binary);
        for (size_t i = 0; i < size; ++i)
            out.put(static_cast<char>(i));
        return path.string();
    }

    fs::path folder;
    std::string hundred;
};

TEST_F(FileTest, MissingFileLeavesNothingOpen)
{
    CFile file;
    // Open returns true on failure. With nothing open, Read gives 0 like an end of file, while the
    // size and position calls and Close give -1.
    EXPECT_TRUE(file.Open((folder / "missing.bin").string()));
    EXPECT_EQ(file.GetName(), "");
    char buffer[4];
    EXPECT_EQ(file.Read(buffer, 4), 0);
    EXPECT_EQ(file.GetSize(), -1);
    EXPECT_EQ(file.Tell(), -1);
    EXPECT_EQ(file.Seek(0, 0), -1);
    EXPECT_EQ(file.Close(), -1);
}

TEST_F(FileTest, FolderDoesNotOpenAsFile)
{
    CFile file;
    // On Linux a plain read-only open of a folder succeeds, so a reader relying on that alone
    // would report success here.
    EXPECT_TRUE(file.Open(folder.string()));
}

TEST_F(FileTest, SizeKeepsPositionAndReadStopsAtEnd)
{
    CFile file;
    ASSERT_FALSE(file.Open(hundred));
    EXPECT_EQ(file.GetName(), hundred);
    unsigned char buffer[200];
    EXPECT_EQ(file.Read(buffer, 10), 10);
    // Finding the size must not move the position: after 10 bytes read, Tell still gives 10.
    EXPECT_EQ(file.GetSize(), 100);
    EXPECT_EQ(file.Tell(), 10);
    EXPECT_EQ(buffer[9], 9);
    // Origin 2 counts from the end: 100 - 5 = 95, so a request for 200 bytes yields the last five,
    // starting with the value 95.
    EXPECT_EQ(file.Seek(-5, 2), 0);
    EXPECT_EQ(file.Read(buffer, 200), 5);
    EXPECT_EQ(buffer[0], 95);
    EXPECT_EQ(file.Read(buffer, 200), 0);
    EXPECT_EQ(file.Close(), 0);
    EXPECT_EQ(file.Close(), -1);
    EXPECT_EQ(file.GetName(), "");
}

TEST_F(FileTest, SecondOpenReplacesFirst)
{
    const std::string other = Write("other.bin", 7);
    CFile file;
    ASSERT_FALSE(file.Open(hundred));
    ASSERT_FALSE(file.Open(other));
    EXPECT_EQ(file.GetName(), other);
    EXPECT_EQ(file.GetSize(), 7);
    // A failed open after a good one leaves nothing open.
    EXPECT_TRUE(file.Open((folder / "missing").string()));
    EXPECT_EQ(file.GetName(), "");
    EXPECT_EQ(file.GetSize(), -1);
}

TEST_F(FileTest, CloneWithStateSharesStreamAndPosition)
{
    CFile file;
    ASSERT_FALSE(file.Open(hundred));
    unsigned char byte = 0;
    file.Read(&byte, 1);
    std::unique_ptr<CFile> clone = file.Clone(true);
    EXPECT_EQ(clone->GetName(), hundred);
    // Closing the original must not end the stream for the clone. The original consumed byte 0, so
    // the clone goes on with byte 1, and each of the two reports its own close as successful.
    EXPECT_EQ(file.Close(), 0);
    ASSERT_EQ(clone->Read(&byte, 1), 1);
    EXPECT_EQ(byte, 1);
    EXPECT_EQ(clone->Close(), 0);

    std::unique_ptr<CFile> fresh = file.Clone(false);
    EXPECT_EQ(fresh->GetName(), "");
    EXPECT_EQ(fresh->GetSize(), -1);
}

TEST_F(FileTest, FactoryMakesUnopenedReaders)
{
    CFileFactory factory;
    std::unique_ptr<CFile> file = factory.Create();
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->Tell(), -1);
    EXPECT_FALSE(file->Open(hundred));
}

// Rows are initialised by position, so the field order here must match the columns of the table
// below.
struct NameCase {
    std::string path;
    std::string directory, directoryWithSeparator, fileName, title, extension, withoutExtension;
};

TEST(FileNameTest, SplitsAtLastSeparatorAndDot)
{
    // Only the backslash separates, so "a/b.png" is one file name. The extension follows the last
    // dot of the file name alone: "archive.tar.gz" gives "gz", but the dot in "old.dir\readme"
    // belongs to the folder and gives none.
    const NameCase cases[] = {
        {"data\\bg\\title.png", "data\\bg", "data\\bg\\", "title.png", "title", "png", "data\\bg\\title"},
        {"archive.tar.gz", "", "", "archive.tar.gz", "archive.tar", "gz", "archive.tar"},
        {"old.dir\\readme", "old.dir", "old.dir\\", "readme", "readme", "", "old.dir\\readme"},
        {".profile", "", "", ".profile", "", "profile", ""},
        {"a/b.png", "", "", "a/b.png", "a/b", "png", "a/b"},
        {"\\root.txt", "", "", "root.txt", "root", "txt", "root"},
        {"dir\\", "dir", "dir\\", "", "", "", "dir\\"},
        {"", "", "", "", "", "", ""},
        // Shift_JIS: 0x95 0x5C is one character whose trail byte is the backslash code.
        {"bg\\\x95\x5C.png", "bg", "bg\\", "\x95\x5C.png", "\x95\x5C", "png", "bg\\\x95\x5C"},
        {"\x95\x5C\\a", "\x95\x5C", "\x95\x5C\\", "a", "a", "", "\x95\x5C\\a"},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.path);
        CFileName name(c.path);
        EXPECT_EQ(name.GetPath(), c.path);
        EXPECT_EQ(name.GetDirectory(), c.directory);
        EXPECT_EQ(name.GetDirectoryWithSeparator(), c.directoryWithSeparator);
        EXPECT_EQ(name.GetFileName(), c.fileName);
        EXPECT_EQ(name.GetTitle(), c.title);
        EXPECT_EQ(name.GetExtension(), c.extension);
        EXPECT_EQ(name.GetPathWithoutExtension(), c.withoutExtension);
    }
}

TEST(FileNameTest, WalksTheCharsetOfTheGameAndTheSystemsOwnBytes)
{
    // "あ" (UTF-8) ends in 0x82, a Shift_JIS lead byte, and "한" in 0x9C.
    const std::string a = "\xE3\x81\x82";
    const std::string han = "\xED\x95\x9C";
    EXPECT_EQ(CFileName(a + "\\x.png", CharsetKind_Utf8).GetFileName(), "x.png");
    // Walked as Shift_JIS, E3 81 is one character and 82 5C the next, so the backslash is used up
    // as a trail byte and the whole path is one file name.
    EXPECT_EQ(CFileName(a + "\\x.png", CharsetKind_ShiftJis).GetFileName(), a + "\\x.png");
    EXPECT_EQ(CFileName(a + "\\b\\c", CharsetKind_Utf8).GetComponents(), (std::vector<std::string>{a, "b", "c"}));
    // A leading or trailing separator yields an empty component instead of being dropped.
    EXPECT_EQ(CFileName("\\a\\", CharsetKind_Utf8).GetComponents(), (std::vector<std::string>{"", "a", ""}));

    // A folder of the system that Shift_JIS cannot hold keeps its bytes, and they are walked as
    // the system's: the 0x9C of "한" does not take the backslash after it.
    ASSERT_EQ(CFileName::NameCharsetKind(), CharsetKind_ShiftJis);
    const std::string executable = os::EnginePathOf("/games/" + han + "/taliven");
    // Taken as Shift_JIS, ED 95 and 9C 5C would pair up, the last separator would vanish and the
    // directory would come out as "\games".
    const CFileName name(executable);
    EXPECT_EQ(name.GetDirectory(), "\\games\\" + han);
    EXPECT_EQ(name.GetFileName(), "taliven");
    // Names of the game below it are walked as Shift_JIS again: "表" keeps its 0x5C.
    const CFileName save("\\games\\" + han + "\\\x95\x5C\\a.sav");
    EXPECT_EQ(save.GetDirectory(), "\\games\\" + han + "\\\x95\x5C");
    EXPECT_EQ(save.GetComponents(), (std::vector<std::string>{"", "games", han, "\x95\x5C", "a.sav"}));
}

} // namespace
