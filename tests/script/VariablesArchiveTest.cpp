/*
 * Writes variables to an archive in memory, reads them back into another store and compares what
 * survived. A game save replaces the store's own table and keeps the scopes whole, while a
 * prefixed file holds the variables of one prefix and is merged into what is already there. The
 * last tests cover FormatFileUpdateTime, which turns a save file's last-write time into text, and
 * use real files in a temporary folder. Several checks watch the flag for changed global
 * variables, which TakeGlobalDirty returns and clears.
 */
#include "script/CTalivenVariables.h"

#include "app/OsHelpers.h"
#include "base/CDynamicVariables.h"
#include "base/CSerializer.h"

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>

#include <utime.h>

namespace taliven {
namespace {

// Copies the archive's contents into a string of their own, so the tests do not depend on the
// writer's buffer; an archive without data gives an empty string.
std::string Bytes(CSerializer& archive)
{
    const CBinaryStream::CMemoryInfo* data = archive.GetData();
    return data ? std::string(reinterpret_cast<const char*>(data->data), data->size) : std::string();
}

TEST(VariablesArchiveTest, GameSaveHoldsGameVariablesAndScopes)
{
    CTalivenVariables store;
    store.AddQuoteChar('\'');
    store.SetInt("game", 4);
    store.SetString("g.global", "G");
    store.SetString("s.system", "S");
    store.SetString("t.temp", "T");
    CTalivenVariables* scope = store.PushScope();
    // The same prefixes that keep a variable out of the save in the main table make no difference
    // inside a scope, so both of these must come back.
    scope->SetString("t.local", "L");
    scope->SetString("g.local", "X");

    CSerializer out;
    out.WriteVariablesObject(store, 30);
    const std::string bytes = Bytes(out);

    CTalivenVariables loaded;
    loaded.SetString("stale", "1");
    CSerializer in;
    // The bytes are declared before the reader that is attached to them, so they outlive it.
    in.Attach(bytes.data(), static_cast<uint32_t>(bytes.size()));
    in.ReadVariablesObject(loaded, 30);

    EXPECT_EQ(loaded.GetQuoteChars(), std::set<char>{'\''});
    // Quote characters are part of the save. Only with the quote restored does 'a' read as text,
    // which + then joins with 1.
    EXPECT_EQ(loaded.Compute("'a' + 1"), "a1");
    // The qualified calls go to the base class's lookup, so a value held in a scope cannot stand
    // in for a missing one in the store's own table.
    EXPECT_EQ(loaded.CVariables::GetString("game"), "4");
    EXPECT_EQ(loaded.CVariables::Find("g.global"), nullptr);
    EXPECT_EQ(loaded.CVariables::Find("s.system"), nullptr);
    EXPECT_EQ(loaded.CVariables::Find("t.temp"), nullptr);
    EXPECT_EQ(loaded.CVariables::Find("stale"), nullptr) << "the own table is replaced";
    ASSERT_EQ(loaded.GetScopeCount(), 1u);
    EXPECT_EQ(loaded.GetString("t.local"), "L") << "scopes are saved whole";
    EXPECT_EQ(loaded.GetString("g.local"), "X");

    // Loaded scopes are saved whole again.
    CSerializer again;
    again.WriteVariablesObject(loaded, 30);
    const std::string second = Bytes(again);
    CTalivenVariables reloaded;
    CSerializer in2;
    in2.Attach(second.data(), static_cast<uint32_t>(second.size()));
    in2.ReadVariablesObject(reloaded, 30);
    EXPECT_EQ(reloaded.GetString("t.local"), "L");
    // Loading put a "g." name into a scope, yet neither that nor saving again may report changed
    // globals.
    EXPECT_FALSE(loaded.TakeGlobalDirty());
}

TEST(VariablesArchiveTest, PrefixedVariablesForTheGlobalAndSystemFiles)
{
    CTalivenVariables store;
    store.SetString("g.a", "1");
    store.SetInt("g.b", 2);
    store.SetString("s.c", "3");
    store.SetString("x", "4");
    CSerializer out;
    // Only the two "g." variables go into this archive; s.c and x are there to be left out.
    store.WritePrefixed(out, "g.", 2);
    const std::string bytes = Bytes(out);

    CTalivenVariables loaded;
    loaded.SetString("g.a", "old");
    loaded.SetString("keep", "k");
    // Setting g.a raised the flag. Taking it here clears it, so the last check sees only what
    // ReadPrefixed does.
    loaded.TakeGlobalDirty();
    CSerializer in;
    in.Attach(bytes.data(), static_cast<uint32_t>(bytes.size()));
    loaded.ReadPrefixed(in, 2);
    // The stored value wins over "old", while "keep" is untouched because reading merges and does
    // not clear the table.
    EXPECT_EQ(loaded.GetString("g.a"), "1");
    EXPECT_TRUE(loaded.Find("g.b")->IsString()) << "values come back as text";
    EXPECT_EQ(loaded.GetInt("g.b"), 2);
    EXPECT_EQ(loaded.Find("s.c"), nullptr);
    EXPECT_EQ(loaded.Find("x"), nullptr);
    EXPECT_EQ(loaded.GetString("keep"), "k");
    EXPECT_FALSE(loaded.TakeGlobalDirty()) << "reading sets no flag";
}

// Gives each test its own save folder and a helper that creates files with a chosen time. The
// folder is made known through SaveDataPath in a shared instance, so TearDown destroys that
// instance as well as the folder, and no later test sees the path.
class FileTimeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The test's name is part of the folder name, so tests of this class do not find each
        // other's files.
        folder = std::filesystem::temp_directory_path()
                 / ("taliven-filetime-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-"
                    + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(folder);
        CDynamicVariables::GetInstance()->SetString("SaveDataPath", folder.string());
    }
    void TearDown() override
    {
        std::filesystem::remove_all(folder);
        CDynamicVariables::DestroyInstance();
    }

    // Writes a file whose last-write time is the given local time.
    void WriteFile(const std::string& name, int year, int month, int day, int hour, int minute, int second)
    {
        std::ofstream(folder / name) << "x";
        std::tm t{};
        // The tm structure counts years from 1900 and months from 0, so March 2009 is stored as
        // 109 and 2.
        t.tm_year = year - 1900;
        t.tm_mon = month - 1;
        t.tm_mday = day;
        t.tm_hour = hour;
        t.tm_min = minute;
        t.tm_sec = second;
        // A negative value lets mktime work out whether daylight saving time applies; a fixed one
        // could move the hour for part of the year.
        t.tm_isdst = -1;
        const utimbuf times{std::mktime(&t), std::mktime(&t)};
        ASSERT_EQ(utime((folder / name).c_str(), &times), 0);
    }

    std::filesystem::path folder;
    CTalivenVariables vars;
};

TEST_F(FileTimeTest, PatternsFillTheLastWriteTime)
{
    WriteFile("save1.dat", 2009, 3, 5, 7, 8, 9);
    struct Case { const char* pattern; const char* text; };
    // Each field uses one form for the whole pattern, the longest that occurs, and shorter forms
    // stay as plain text: with "yyyy" present "yy" is not replaced, and with "dd" present "[d]"
    // stays. In "seconds" both s become 9 and the d becomes 5, which gives "9econ59". An empty
    // pattern selects the full date and time with leading zeros.
    const Case cases[] = {
        {"yy-M-d h:m:s", "09-3-5 7:8:9"}, {"", "2009/03/05 07:08:09"}, {"yyyy yy MM M", "2009 yy 03 M"},
        {"[d] [dd]", "[d] [05]"}, {"seconds", "9econ59"},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(vars.FormatFileUpdateTime("t.when", "save1.dat", c.pattern)) << c.pattern;
        EXPECT_EQ(vars.GetString("t.when"), c.text) << c.pattern;
    }
    vars.SetString("g.when", "x");
    // SetString raised the flag, so it is cleared before the call under test.
    vars.TakeGlobalDirty();
    EXPECT_FALSE(vars.FormatFileUpdateTime("g.when", "save1.dat", ""));
    EXPECT_FALSE(vars.TakeGlobalDirty()) << "set directly, without the changed marking";
}

TEST_F(FileTimeTest, MissingFileLeavesTheVariable)
{
    vars.SetString("when", "before");
    // True means failure, and the variable keeps its old text instead of being emptied.
    EXPECT_TRUE(vars.FormatFileUpdateTime("when", "nothing.dat", ""));
    EXPECT_EQ(vars.GetString("when"), "before");
    // Names that leave the save folder are refused even when the file is there.
    std::ofstream(folder / "there.dat") << "x";
    // This path goes up one folder and straight back down into the same one, so it would reach the
    // existing file if it were followed. The refusal therefore comes from the form of the name, as
    // it does for the absolute path.
    const std::string climbing = "..\\" + folder.filename().string() + "\\there.dat";
    for (const std::string& name : {(folder / "there.dat").string(), climbing})
        EXPECT_TRUE(vars.FormatFileUpdateTime("when", name, "")) << name;
    EXPECT_EQ(vars.GetString("when"), "before");
}

} // namespace
} // namespace taliven
