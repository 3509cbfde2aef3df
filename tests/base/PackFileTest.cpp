/*
 * Checks how names are resolved to pack entries or loose files by writing small packs into a
 * temporary folder and opening them through CTalivenPackFile. A path such as "v1/bg/title.png" is
 * looked up as the entry "bg\title.png" of "v1.pfs" beside the folder, while relative names go to
 * the root pack. The root pack name, index key and lookup cache are static in CPackFile, so the
 * fixture sets them before a test and restores them after it. Failed names are cached, so a pack
 * must be on disk before the first lookup of its entries, or ClearCache must come between.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/CPackFile.h"
#include "base/CSerializer.h"
#include "base/CTalivenPackFile.h"
#include "base/CTalivenPackFileFactory.h"
#include "PackWriter.h"

namespace fs = std::filesystem;
using namespace taliven;
using namespace packwriter;

namespace {

// Each test gets its own folder, but the CPackFile settings are shared by the whole process, so a
// test that changes more static state must also restore it in TearDown.
class PackFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Process id plus test name keeps concurrent runs, and tests within a run, out of each
        // other's folders.
        folder = fs::temp_directory_path() /
            ("taliven-pack-" + std::to_string(::getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(folder);
        // Entry names of the root pack are relative, so they are probed as loose files in the
        // working folder too: this prefix keeps them clear of anything there.
        unique = "taliven-" + std::to_string(::getpid());
        savedRoot = CPackFile::rootPackName;
        CPackFile::rootPackName = Path("root.pfs");
        CPackFile::ClearCache();
    }
    void TearDown() override
    {
        // Without these three steps the next test would start with this test's root name, key and
        // cached lookups, which point into a folder about to be deleted.
        CPackFile::rootPackName = savedRoot;
        CPackFile::SetIndexKey(CPackFile::DefaultIndexKey());
        CPackFile::ClearCache();
        fs::remove_all(folder);
    }

    std::string Path(const std::string& relative) const { return (folder / relative).string(); }

    void Write(const std::string& relative, const std::string& bytes) const
    {
        fs::create_directories((folder / relative).parent_path());
        // The stream is a temporary, so it is flushed and closed at the end of the statement and
        // the reader sees the full file at once.
        std::ofstream(folder / relative, std::ios::binary) << bytes;
    }

    // The engine's spelling of a path: backslashes.
    static std::string Engine(std::string path)
    {
        std::replace(path.begin(), path.end(), '/', '\\');
        return path;
    }

    // Reads from the current position, not from the start, until Read returns 0 or less. Data
    // longer than 64 bytes takes several Read calls and so also checks that the position advances.
    static std::string ReadAll(CFile& file)
    {
        std::string bytes;
        char buffer[64];
        int n;
        while ((n = file.Read(buffer, sizeof buffer)) > 0)
            bytes.append(buffer, n);
        return bytes;
    }

    // The bytes of the entry, or "<none>" when the name does not open.
    static std::string Contents(const std::string& name)
    {
        CTalivenPackFile file;
        if (file.Open(name))
            return "<none>";
        return ReadAll(file);
    }

    static std::vector<std::string> Listed(const std::string& pack)
    {
        CTalivenPackFile file;
        // The seed name shows whether List replaces the vector: if it appended, "untouched" would
        // turn up in the result.
        std::vector<std::string> names = {"untouched"};
        if (file.List(pack, names))
            return {"<failed>"};
        // Sorting frees the expectations from the order in which the reader keeps its entries.
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path folder;
    std::string unique;
    std::string savedRoot;
};

TEST_F(PackFileTest, EveryVersionServesItsEntries)
{
    for (char version : {'0', '1', '2', '3'}) {
        SCOPED_TRACE(version);
        // Every version starts without packs or failed names remembered from the one before.
        CPackFile::ClearCache();
        const std::string pack = std::string("v") + version + ".pfs";
        Write(pack, Pack(version, {{"bg\\title.png", "title bytes"}, {"se\\click.wav", "click"}, {"empty", ""}}));
        CTalivenPackFile file;
        ASSERT_FALSE(file.Open(Path(std::string("v") + version + "/bg/title.png")));
        EXPECT_EQ(ReadAll(file), "title bytes");
        // "title bytes" is 5 + 1 + 5 = 11 characters; the size is that of the entry, not of the
        // pack.
        EXPECT_EQ(file.GetSize(), 11);
        EXPECT_EQ(file.GetPackPath(), Engine(Path(pack)));
        EXPECT_EQ(file.GetName(), Engine(Path(std::string("v") + version + "/bg/title.png")));
        EXPECT_EQ(Contents(Path(std::string("v") + version + "/se/click.wav")), "click");
        EXPECT_EQ(Contents(Path(std::string("v") + version + "/empty")), "");
        EXPECT_EQ(Contents(Path(std::string("v") + version + "/missing")), "<none>");
    }
}

TEST_F(PackFileTest, RootPackAndLooseFiles)
{
    const std::string entry = unique + "\\a.txt";
    // The entry is stored under a name without the test folder, so it can be found through the
    // root pack although that pack lies elsewhere.
    Write("root.pfs", Pack('2', {{entry, "from root"}, {"data\\b.txt", "root b"}}));
    EXPECT_EQ(Contents(unique + "/a.txt"), "from root");
    CTalivenPackFile file;
    ASSERT_FALSE(file.Open(unique + "/a.txt"));
    // The lookup turned "/" into "\", and the name reported is the converted one.
    EXPECT_EQ(file.GetName(), entry);
    EXPECT_EQ(file.GetPackPath(), CPackFile::rootPackName);

    // A loose file wins over a pack entry of the same name.
    Write("data/x.txt", "loose");
    Write("data.pfs", Pack('1', {{"x.txt", "packed"}, {"y.txt", "packed y"}}));
    // The object still has the root entry open; opening again without Close must replace its name,
    // pack path and size.
    ASSERT_FALSE(file.Open(Path("data/x.txt")));
    EXPECT_EQ(ReadAll(file), "loose");
    EXPECT_EQ(file.GetPackPath(), "");
    EXPECT_EQ(file.GetSize(), 5);
    EXPECT_EQ(Contents(Path("data/y.txt")), "packed y");
    // Asked for entries only, the pack answers under the loose file.
    ASSERT_FALSE(file.OpenPacked(Path("data/x.txt")));
    EXPECT_EQ(ReadAll(file), "packed");
    EXPECT_EQ(file.GetPackPath(), Engine(Path("data.pfs")));
    Write("data/z.txt", "loose only");
    // data.pfs holds x.txt and y.txt but no z.txt, so OpenPacked fails instead of falling back to
    // the loose file.
    EXPECT_TRUE(file.OpenPacked(Path("data/z.txt")));
}

TEST_F(PackFileTest, EntryNamesAreCaseSensitive)
{
    Write("data.pfs", Pack('0', {{"bg\\title.png", "png"}}));
    // The two lookups differ in nothing but letter case, so the second failure is due to case
    // alone.
    EXPECT_EQ(Contents(Path("data/bg/title.png")), "png");
    EXPECT_EQ(Contents(Path("data/Bg/Title.PNG")), "<none>");
    // Loose files follow the file system, which matches any letter case.
    Write("loose/Bg/Title.PNG", "loose png");
    EXPECT_EQ(Contents(Path("loose/bg/title.png")), "loose png");
}

TEST_F(PackFileTest, PartPacksOverrideHigherNumbersWinning)
{
    const std::string a = unique + "\\a.txt";
    const std::string b = unique + "\\b.txt";
    Write("root.pfs", Pack('0', {{a, "root a"}, {b, "root b"}}));
    Write("root.pfs.001", Pack('1', {{a, "part 1 a"}, {"only1", "1"}}));
    // This part is itself appended to an executable: 64 bytes of prefix, then the pack, then its
    // start in the last word. The offsets in "pf2" are file positions, hence the base of 64 given
    // to Pack as well.
    Write("root.pfs.005", Executable(64, Pack('2', {{a, "part 5 a"}}, 64), false));
    // The highest number is no pack at all. It must be passed over without hiding the lower parts
    // or the root, and the gaps in the numbering must not end the search.
    Write("root.pfs.007", "junk");
    EXPECT_EQ(Contents(a), "part 5 a");
    EXPECT_EQ(Contents(b), "root b");
    EXPECT_EQ(Contents("only1"), "1");
    // The name in a occurs in the root and in two parts but is listed once. "only1" sorts first
    // because 'o' comes before the 't' of the prefix.
    EXPECT_EQ(Listed(CPackFile::rootPackName), (std::vector<std::string>{"only1", a, b}));
    // Parts are registered under their own names and have no parts of their own.
    Write("root.pfs.001.000", Pack('1', {{"deep", "x"}}));
    EXPECT_EQ(Listed(CPackFile::rootPackName + ".001"), (std::vector<std::string>{"only1", a}));
}

TEST_F(PackFileTest, AppendedPacksFoundThroughOffset28OrLastWord)
{
    // pf0 offsets are relative to the pack's start; pf1..pf3 offsets are file positions.
    std::string pf0 = Pf0Head({{"e", 300, 8}});
    pf0.resize(300, '\0');
    Write("a.pfs", Executable(1000, pf0 + "PF0DATA!", false));
    EXPECT_EQ(Contents(Path("a/e")), "PF0DATA!");

    // Here the record says 1200 and means the file position. The head ends at 1051, the gap is
    // filled up to 1200 and the eight data bytes follow; adding the pack's start of 1000 again
    // would miss them.
    std::string pf2 = Executable(1000, ArchiveHead('2', ArchiveIndex('2', {{"e", 1200, 8}})), true);
    pf2.resize(1200, 'z');
    Write("b.pfs", pf2 + "ABCDEFGH");
    EXPECT_EQ(Contents(Path("b/e")), "ABCDEFGH");

    for (char version : {'0', '1', '3'}) {
        SCOPED_TRACE(version);
        const std::string name = std::string("x") + version;
        // Version 1 is found through the last word, 0 and 3 through offset 28. Pack ignores the
        // base of 300 for version 0, whose offsets stay relative.
        Write(name + ".pfs", Executable(300, Pack(version, {{"f", "appended " + name}}, 300), version != '1'));
        EXPECT_EQ(Contents(Path(name + "/f")), "appended " + name);
    }

    Write("elf.pfs", ElfExecutable(500, Pack('2', {{"g", "appended to an ELF file"}}, 500)));
    EXPECT_EQ(Contents(Path("elf/g")), "appended to an ELF file");
}

TEST_F(PackFileTest, BadPacksStayUnmounted)
{
    // In order: an unknown version digit; a file shorter than the signature; a start offset that
    // leads to other bytes; a start offset far past the 68 bytes of the file; a second record cut
    // after 100 of its 268 bytes; a count of 0xFFFFFFFF with no records; and an index length with
    // two of its four bytes. The cut "pf0" pack is refused as a whole, unlike a damaged archive
    // index, whose readable entries are kept.
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"sig.pfs", "pf4" + U32(0)},
        {"short.pfs", "pf"},
        {"mz.pfs", Executable(64, "no pack here", true)},
        {"mzfar.pfs", Executable(64, "", false).replace(28, 4, U32(0x7FFFFFF0))},
        {"cut0.pfs", Pf0Head({{"a", 0, 1}, {"b", 0, 1}}).substr(0, 7 + 268 + 100)},
        {"count0.pfs", "pf0" + U32(0xFFFFFFFF)},
        {"nocount.pfs", "pf1" + std::string("\x01\x00", 2)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Write(c.name, c.bytes);
        CTalivenPackFile file;
        EXPECT_TRUE(file.MountPack(Path(c.name)));
        // Not registered as an empty pack: the second mount fails as well.
        EXPECT_TRUE(file.MountPack(Path(c.name)));
        // A failed List must leave the caller's vector as it was.
        std::vector<std::string> names = {"untouched"};
        EXPECT_TRUE(file.List(Path(c.name), names));
        EXPECT_EQ(names, std::vector<std::string>{"untouched"});
    }
    // A folder named like a pack is no pack, and does not hide a file of another case.
    fs::create_directories(folder / "dir.pfs");
    CTalivenPackFile file;
    EXPECT_TRUE(file.MountPack(Path("dir.pfs")));
    // Once repaired, a bad pack mounts.
    Write("sig.pfs", Pack('1', {{"ok", "fixed"}}));
    // No ClearCache is needed: the failed mounts of sig.pfs were not remembered, and this entry
    // name has not been asked for before.
    EXPECT_EQ(Contents(Path("sig/ok")), "fixed");
}

TEST_F(PackFileTest, DamagedArchiveIndexesKeepWhatReadsWhole)
{
    const std::string good1 = Str("first") + U32(0) + U32(0);
    // A nested record of 17 bytes: an empty tag table (4), the path "p" with its length (5),
    // offset (4) and size (4).
    const std::string nestedGood = U32(0) + Str("p") + U32(0) + U32(0);
    // Each index starts with a tag table count and an entry count, and the damage sits in one
    // known place. In "hugetags" 0x20000000 table entries of 8 bytes make 2^32, which is 0 in 32
    // bits, so a length check in 32-bit arithmetic would let it through. In "cutentry" the second
    // entry has an offset but no size and is dropped. "empty" has no index bytes at all and still
    // mounts, as a pack without entries.
    const struct {
        const char* name;
        char version;
        std::string index;
        std::vector<std::string> expected;
    } cases[] = {
        {"hugecount", '1', U32(0) + U32(0xFFFFFFFF) + good1, {"first"}},
        {"hugestring", '1', U32(0) + U32(2) + good1 + U32(0x7FFFFFFF) + "abc", {"first"}},
        {"hugetags", '1', U32(0x20000000) + U32(1) + good1, {}},
        {"cutentry", '1', U32(0) + U32(2) + good1 + Str("second") + U32(5), {"first"}},
        {"hugerecord", '2', U32(0) + U32(2) + Str("first") + U32(nestedGood.size()) + nestedGood + Str("x") +
                                U32(0xFFFFFFF0) + nestedGood,
         {"first"}},
        // A nested record too short for its header is left out; the records after it still read.
        {"shortrecord", '2', U32(0) + U32(3) + Str("first") + U32(nestedGood.size()) + nestedGood + Str("bad") +
                                 U32(6) + U32(0) + std::string(2, '\0') + Str("last") + U32(nestedGood.size()) + nestedGood,
         {"first", "last"}},
        {"nestedtags", '3', U32(0) + U32(1) + Str("n") + U32(12) + U32(0x10000000) + U32(0) + U32(0), {}},
        {"empty", '1', "", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string pack = std::string(c.name) + ".pfs";
        Write(pack, ArchiveHead(c.version, c.index));
        std::vector<std::string> expected = c.expected;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(Listed(Path(pack)), expected);
    }
    // An index length beyond the file's end is read over the bytes the file holds.
    std::string cut = ArchiveHead('1', U32(0) + U32(1) + good1);
    // Bytes 3 to 6, just behind "pf1", hold the index length.
    cut.replace(3, 4, U32(0x7FFFFFFF));
    Write("longindex.pfs", cut);
    EXPECT_EQ(Listed(Path("longindex.pfs")), std::vector<std::string>{"first"});
}

TEST_F(PackFileTest, EntriesReachingPastThePackAreDroppedWithOneLine)
{
    // A few bytes of pack that promise gigabytes: the reader would size a buffer by them.
    for (const char version : {'0', '1', '2', '3'}) {
        SCOPED_TRACE(version);
        const std::string name = std::string("past") + version + ".pfs";
        // "edge" ends exactly at the end of the file and must stay; "huge" runs past it. For
        // "far", 0xFFFFFFF0 + 16 is 2^32, which wraps to 0 in 32 bits, so the end has to be
        // computed in a wider type to be caught.
        std::vector<Record> records = {{"ok", 0, 2}, {"edge", 0, 3}, {"huge", 0, 0x7FFFFFF0u}, {"far", 0xFFFFFFF0u, 16}};
        // Offsets have a fixed width, so the head can be measured while they are still
        // placeholders. The 7 is the signature of 3 bytes plus the index length of 4.
        const size_t head = version == '0' ? Pf0Head(records).size() : 7 + ArchiveIndex(version, records).size();
        records[0].offset = static_cast<uint32_t>(head);
        records[1].offset = static_cast<uint32_t>(head + 2);
        records[2].offset = static_cast<uint32_t>(head);
        const std::string index = version == '0' ? Pf0Head(records) : ArchiveHead(version, ArchiveIndex(version, records));
        Write(name, index + "ab" + "cde");
        ::testing::internal::CaptureStderr();
        // Listing mounts the pack, which is when the message is printed, so the capture must
        // already be running.
        EXPECT_EQ(Listed(Path(name)), (std::vector<std::string>{"edge", "ok"}));
        EXPECT_EQ(::testing::internal::GetCapturedStderr(),
                  Path(name) + ": 2 entries reach past the end of the pack and were dropped\n");
        EXPECT_EQ(Contents(Path(std::string("past") + version + "/edge")), "cde");
        EXPECT_EQ(Contents(Path(std::string("past") + version + "/huge")), "<none>");
    }
}

TEST_F(PackFileTest, DuplicateNamesPf0KeepsLaterArchivesKeepFirst)
{
    // Two records end at 7 + 2 * 268 = 543. The first "d" points at the "1" there, the second at
    // the "2" in byte 544.
    std::string pf0 = Pf0Head({{"d", 7 + 2 * 268, 1}, {"d", 7 + 2 * 268 + 1, 1}}) + "12";
    Write("zero.pfs", pf0);
    EXPECT_EQ(Contents(Path("zero/d")), "2");
    for (char version : {'1', '2', '3'}) {
        SCOPED_TRACE(version);
        const std::vector<Record> records = {{"d", 0, 1}, {"d", 1, 1}};
        // Built just to learn the head's size; the records placed behind it have the same names
        // and so give a head of equal length.
        const std::string head = ArchiveHead(version, ArchiveIndex(version, records));
        std::vector<Record> placed = {{"d", static_cast<uint32_t>(head.size()), 1},
                                      {"d", static_cast<uint32_t>(head.size() + 1), 1}};
        const std::string name = std::string("dup") + version;
        Write(name + ".pfs", ArchiveHead(version, ArchiveIndex(version, placed)) + "12");
        EXPECT_EQ(Contents(Path(name + "/d")), "1");
    }
}

TEST_F(PackFileTest, ReadsSeeksAndTellsStayInsideTheEntry)
{
    // Each byte equals its own position, so a value read tells where it came from, and the
    // neighbouring entries would show up if a read left this one.
    std::string data(95, '\0');
    for (int i = 0; i < 95; ++i)
        data[i] = static_cast<char>(i);
    Write("p.pfs", Pack('1', {{"before", "0123456789"}, {"e", data}, {"after", "after"}}));
    CTalivenPackFile file;
    ASSERT_FALSE(file.Open(Path("p/e")));
    EXPECT_EQ(file.Tell(), 0);
    EXPECT_EQ(file.Seek(90, 0), 0);
    char buffer[100];
    // From 90, 100 bytes are asked for and the 5 up to the entry's end at 95 are delivered.
    EXPECT_EQ(file.Read(buffer, 100), 5);
    EXPECT_EQ(buffer[0], 90);
    EXPECT_EQ(file.Tell(), 95);

    EXPECT_EQ(file.Seek(90, 0), 0);
    // 90 + 10 lies beyond 95, and 90 - 91 below 0. A relative seek out of range still returns 0
    // but leaves the position alone, so callers have to use Tell to learn whether it moved.
    EXPECT_EQ(file.Seek(10, 1), 0);
    EXPECT_EQ(file.Tell(), 90);
    EXPECT_EQ(file.Seek(-91, 1), 0);
    EXPECT_EQ(file.Tell(), 90);
    EXPECT_EQ(file.Seek(-5, 1), 0);
    EXPECT_EQ(file.Tell(), 85);
    // Counted from the end: 95 - 3 = 92.
    EXPECT_EQ(file.Seek(-3, 2), 0);
    EXPECT_EQ(file.Tell(), 92);

    // An absolute seek out of range differs from a relative one: it also returns 0, but the
    // position becomes invalid, Tell gives -1 and reads deliver nothing. The size is unaffected.
    EXPECT_EQ(file.Seek(200, 0), 0);
    EXPECT_EQ(file.Tell(), -1);
    EXPECT_EQ(file.Read(buffer, 10), 0);
    EXPECT_EQ(file.Seek(-1, 0), 0);
    EXPECT_EQ(file.Tell(), -1);
    EXPECT_EQ(file.GetSize(), 95);

    EXPECT_EQ(file.Close(), 0);
    // Closing twice is reported with -1, and a closed object answers like an empty one.
    EXPECT_EQ(file.Close(), -1);
    EXPECT_EQ(file.GetSize(), 0);
    EXPECT_EQ(file.Read(buffer, 10), 0);
    EXPECT_EQ(file.GetName(), "");
}

TEST_F(PackFileTest, FailedNamesAreRememberedUntilClearCache)
{
    CTalivenPackFile file;
    EXPECT_TRUE(file.Open(Path("se/none.wav")));
    EXPECT_EQ(file.GetSize(), 0);
    Write("se.pfs", Pack('2', {{"none.wav", "now here"}}));
    // The pack now holds the entry, but the earlier failure is answered from the cache.
    EXPECT_TRUE(file.Open(Path("se/none.wav")));
    CPackFile::ClearCache();
    EXPECT_EQ(Contents(Path("se/none.wav")), "now here");
}

TEST_F(PackFileTest, MountedPacksAreSearchedBeforeMounting)
{
    Write("a.pfs", Pack('1', {{"b\\c", "shallow"}}));
    // "a/b/c" can mean "b\c" in a.pfs or "c" in a/b.pfs, so the contents tell which pack was
    // chosen.
    Write("a/b.pfs", Pack('1', {{"c", "deep"}}));
    // Mounting walks from the shortest prefix.
    EXPECT_EQ(Contents(Path("a/b/c")), "shallow");
    CPackFile::ClearCache();
    // A pack mounted already is found before any other is mounted.
    CTalivenPackFile file;
    ASSERT_FALSE(file.MountPack(Engine(Path("a/b.pfs"))));
    EXPECT_EQ(Contents(Path("a/b/c")), "deep");
}

TEST_F(PackFileTest, ClonesKeepTheirClass)
{
    Write("c.pfs", Pack('1', {{"e", "0123456789"}}));
    CTalivenPackFile file;
    ASSERT_FALSE(file.Open(Path("c/e")));
    char byte = 0;
    file.Read(&byte, 1);
    // The shared clone takes over the open entry and its position: one byte was read, so the clone
    // goes on with '1', even after the original has been closed.
    std::unique_ptr<CFile> shared = file.Clone(true);
    ASSERT_NE(dynamic_cast<CTalivenPackFile*>(shared.get()), nullptr);
    EXPECT_EQ(shared->GetName(), file.GetName());
    EXPECT_EQ(shared->GetSize(), 10);
    EXPECT_EQ(file.Close(), 0);
    ASSERT_EQ(shared->Read(&byte, 1), 1);
    EXPECT_EQ(byte, '1');

    // Clone(false) gives an unopened object of the same class, with size 0 and position -1.
    std::unique_ptr<CFile> fresh = shared->Clone(false);
    ASSERT_NE(dynamic_cast<CTalivenPackFile*>(fresh.get()), nullptr);
    EXPECT_EQ(fresh->GetSize(), 0);
    EXPECT_EQ(fresh->Tell(), -1);

    CPackFile plain;
    EXPECT_EQ(dynamic_cast<CTalivenPackFile*>(plain.Clone(false).get()), nullptr);
    CTalivenPackFileFactory factory;
    EXPECT_NE(dynamic_cast<CTalivenPackFile*>(factory.Create().get()), nullptr);
}

TEST_F(PackFileTest, IndexKeyIsASetting)
{
    // As with Open, true means failure; the key in force stays unchanged.
    EXPECT_TRUE(CPackFile::SetIndexKey("short"));
    EXPECT_EQ(CPackFile::GetIndexKey(), CPackFile::DefaultIndexKey());
    ASSERT_EQ(CPackFile::DefaultIndexKey().size(), 20u);

    const std::string key = "0123456789abcdefghij";
    Write("k.pfs", Pack('3', {{"e", "keyed"}}, 0, key));
    // The index was scrambled with another key than the one in force, so unscrambling does not
    // yield the name "e".
    EXPECT_EQ(Contents(Path("k/e")), "<none>");
    ASSERT_FALSE(CPackFile::SetIndexKey(key));
    // The failed lookup above is remembered and would be repeated despite the right key.
    CPackFile::ClearCache();
    EXPECT_EQ(Contents(Path("k/e")), "keyed");
}

TEST(PackFileJoinTest, JoinsComponentsAfterPosition)
{
    const std::vector<std::string> parts = {"", "a", "b", "c"};
    // The component at the position itself is left out: 0 drops the empty one, 2 leaves "c", and
    // 3, the last, leaves nothing.
    EXPECT_EQ(CPackFile::JoinPath(parts, 0), "a\\b\\c");
    EXPECT_EQ(CPackFile::JoinPath(parts, 2), "c");
    EXPECT_EQ(CPackFile::JoinPath(parts, 3), "");
}

} // namespace

namespace {

// The index that the tagged archive writes is the index the reader reads.
TEST_F(PackFileTest, ArchiveWrittenIndexMounts)
{
    const uint32_t count = 2;
    // The path has to equal the one ArchiveIndex writes, or the byte comparison below fails.
    CPackFile::CHeader first("stored path", 0, 5);
    CPackFile::CHeader second("stored path", 0, 6);
    std::string index;
    // Offsets depend on the index size, which does not depend on them: the second pass is final.
    for (int pass = 0; pass < 2; ++pass) {
        CSerializer writer;
        // Tag 0 stores values in sequence without table entries; the empty table in front is the
        // leading zero word of ArchiveIndex.
        writer.WriteUInt32(count, 0);
        writer.WriteString(std::string("one"), 0);
        writer.WriteObject(first, 0);
        writer.WriteString(std::string("two"), 0);
        writer.WriteObject(second, 0);
        CBinaryStream::CMemoryInfo* data = writer.GetData();
        ASSERT_NE(data, nullptr);
        index.assign(reinterpret_cast<const char*>(data->data), data->size);
        first.offset = static_cast<uint32_t>(7 + index.size());
        // The second entry's data follows the 5 bytes of the first.
        second.offset = first.offset + 5;
    }
    EXPECT_EQ(index, ArchiveIndex('2', {{"one", first.offset, 5}, {"two", second.offset, 6}}));
    // Versions 2 and 3 share this index layout; ArchiveHead scrambles it for 3.
    Write("arch.pfs", ArchiveHead('3', index) + "11111" + "222222");
    EXPECT_EQ(Contents(Path("arch/one")), "11111");
    EXPECT_EQ(Contents(Path("arch/two")), "222222");
}

TEST(PackHeaderTest, ArchiveRoundTripKeepsMissingFields)
{
    CPackFile::CHeader written("pack.pfs", 123, 456);
    CSerializer writer;
    writer.WriteObject(written, 1);
    CBinaryStream::CMemoryInfo* data = writer.GetData();
    ASSERT_NE(data, nullptr);

    CSerializer reader;
    reader.Attach(data->data, data->size);
    CPackFile::CHeader read;
    reader.ReadObject(read, 1);
    EXPECT_EQ(read.path, "pack.pfs");
    EXPECT_EQ(read.offset, 123u);
    EXPECT_EQ(read.size, 456u);

    CPackFile::CHeader untouched("keep", 1, 2);
    // Tag 9 is not in the archive, so the object keeps its fields.
    reader.ReadObject(untouched, 9);
    EXPECT_EQ(untouched.path, "keep");
    EXPECT_EQ(untouched.offset, 1u);
}

} // namespace
