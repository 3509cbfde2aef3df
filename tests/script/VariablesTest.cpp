/*
 * Exercises CVariables as a plain table and CTalivenVariables as a table with a stack of scopes
 * and two change flags. Names starting with "g." raise the global flag and names starting with
 * "s." the system flag. A Take call reads its flag and clears it, so the tests take flags between
 * steps to tie a result to one write.
 */
#include "script/CTalivenVariables.h"

#include <gtest/gtest.h>

namespace taliven {
namespace {

TEST(VariablesTest, TableReadsWritesAndErase)
{
    CVariables vars;
    EXPECT_EQ(vars.Find("a"), nullptr);
    EXPECT_EQ(vars.GetInt("a"), 0);
    EXPECT_EQ(vars.GetString("a"), "");
    EXPECT_EQ(vars.Find("a"), nullptr) << "reading creates nothing";
    EXPECT_FALSE(vars.SetInt("a", 3));
    EXPECT_FALSE(vars.SetString("b", "x"));
    // Either kind can be read as the other: the integer 3 gives "3", and "x" has no leading
    // digits, so it gives 0.
    EXPECT_EQ(vars.GetString("a"), "3");
    EXPECT_EQ(vars.GetInt("b"), 0);

    std::map<std::string, std::string> all;
    vars.ToMap(all);
    EXPECT_EQ(all, (std::map<std::string, std::string>{{"a", "3"}, {"b", "x"}}));

    vars.Erase("a");
    EXPECT_EQ(vars.Find("a"), nullptr);
    EXPECT_NE(vars.Find("b"), nullptr);
    // An empty name erases the whole table.
    vars.Erase("");
    EXPECT_EQ(vars.Find("b"), nullptr);
}

TEST(VariablesTest, StoreSetsChangeFlagsOnlyOnChange)
{
    CTalivenVariables store;
    store.SetInt("g.count", 1);
    EXPECT_TRUE(store.TakeGlobalDirty());
    EXPECT_FALSE(store.TakeGlobalDirty()) << "taking clears the flag";
    store.SetInt("g.count", 1);
    EXPECT_FALSE(store.TakeGlobalDirty()) << "same value";
    // The stored integer 1 reads as "1", so writing that text is no change.
    store.SetString("g.count", "1");
    EXPECT_FALSE(store.TakeGlobalDirty()) << "same text";
    store.SetInt("g.count", 2);
    EXPECT_TRUE(store.TakeGlobalDirty());
    EXPECT_FALSE(store.TakeSystemDirty());

    store.SetString("s.vol", "1000");
    EXPECT_TRUE(store.TakeSystemDirty());
    EXPECT_FALSE(store.TakeGlobalDirty());
    store.SetInt("t.tmp", 5);
    // "game" starts with g but lacks the dot, so it raises no flag.
    store.SetInt("game", 5);
    EXPECT_FALSE(store.TakeGlobalDirty());
    EXPECT_FALSE(store.TakeSystemDirty());
}

TEST(VariablesTest, UnchangedIntegerKeepsTheText)
{
    CTalivenVariables store;
    store.SetString("a", "5");
    store.SetInt("a", 5);
    EXPECT_TRUE(store.Find("a")->IsString());
    store.SetString("b", "abc");
    // "abc" already reads as 0, so writing 0 changes nothing and the text survives. Writing 1
    // differs and turns the variable into an integer.
    store.SetInt("b", 0);
    EXPECT_EQ(store.GetString("b"), "abc");
    store.SetInt("b", 1);
    EXPECT_FALSE(store.Find("b")->IsString());
}

TEST(VariablesTest, TopScopeIsReadFirstAndWritesGoToOwnTable)
{
    CTalivenVariables store;
    store.SetCharsetKind(CharsetKind_Utf8);
    store.SetInt("x", 2);
    CTalivenVariables* scope = store.PushScope();
    EXPECT_EQ(store.TopScope(), scope);
    EXPECT_EQ(scope->GetCharsetKind(), CharsetKind_Utf8);
    scope->SetInt("x", 1);
    EXPECT_EQ(store.GetInt("x"), 1);
    // This lands in the store's own table, hidden by the scope's x until PopScope uncovers the 3.
    store.SetInt("x", 3);
    EXPECT_EQ(store.GetInt("x"), 1);
    EXPECT_EQ(scope->GetInt("x"), 1);
    store.PopScope();
    EXPECT_EQ(store.TopScope(), nullptr);
    EXPECT_EQ(store.GetInt("x"), 3);
    store.PopScope();  // nothing to pop
}

TEST(VariablesTest, OnlyTheTopScopeIsSearched)
{
    CTalivenVariables store;
    store.PushScope()->SetString("lower", "1");
    store.PushScope();
    EXPECT_EQ(store.Find("lower"), nullptr);
    EXPECT_EQ(store.GetString("lower"), "");
    store.PopScope();
    EXPECT_EQ(store.GetString("lower"), "1");
}

TEST(VariablesTest, EraseAllKeepsScopesAndMarksSavedData)
{
    CTalivenVariables store;
    store.SetInt("g.a", 1);
    store.SetInt("s.b", 1);
    store.SetInt("c", 1);
    // Lowers the flags raised by the set-up writes, so that the checks below see only what Erase
    // does.
    store.TakeGlobalDirty();
    store.TakeSystemDirty();
    store.PushScope()->SetInt("local", 4);

    store.Erase("");
    // The qualified call looks in the store's own table and bypasses the scope on top.
    EXPECT_EQ(store.CVariables::Find("g.a"), nullptr);
    EXPECT_EQ(store.CVariables::Find("c"), nullptr);
    EXPECT_EQ(store.GetInt("local"), 4) << "scopes are not cleared";
    EXPECT_TRUE(store.TakeGlobalDirty()) << "the removed g. variables must reach the global data";
    EXPECT_TRUE(store.TakeSystemDirty());

    store.Erase("");
    EXPECT_FALSE(store.TakeGlobalDirty()) << "nothing was removed";
    store.SetInt("g.x", 1);
    store.TakeGlobalDirty();
    store.Erase("g.x");
    EXPECT_TRUE(store.TakeGlobalDirty());
    store.Erase("g.x");
    EXPECT_FALSE(store.TakeGlobalDirty());
}

} // namespace
} // namespace taliven
