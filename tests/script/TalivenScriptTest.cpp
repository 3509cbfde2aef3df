/*
 * Checks how LoadScript resolves a name, what it stores in scripts and labels, and what it logs,
 * and then how the debugreload tag reads the files again. The tests supply the file contents in a
 * map and count the reads by name, so they can tell a cached script from one that was read again.
 * LoadScript returns false on success and may rewrite the name it is given.
 */
#include "tests/script/TalivenFixture.h"

namespace taliven::testing {

// Script loading: names with and without the extension, empty files, parser messages, Lua blocks.
namespace {

class Loading : public TalivenTest {
 protected:
  void SetUp() override {
    TalivenTest::SetUp();
    files["main.iet"] = "[stop]\n";
    ASSERT_FALSE(Boot());
    // Booting has already read files, so the counts start again from here.
    reads.clear();
  }
};

TEST_F(Loading, BareNameFallsBackToTheExtensionAndIsRewritten) {
  files["sub.iet"] = "*a\n[exit]\n";
  std::string name = "sub";
  EXPECT_FALSE(T().LoadScript(name));
  EXPECT_EQ(name, "sub.iet");
  // The attempt under the bare name counts although no such file exists: one miss and one hit make
  // the total of 2 that must not grow below.
  EXPECT_EQ(reads["sub"], 1);
  EXPECT_EQ(reads["sub.iet"], 1);
  ASSERT_TRUE(T().scripts.count("sub.iet"));
  // The label stands before the first block, hence index 0.
  EXPECT_EQ(T().labels["sub.iet"]["a"], 0);
  // Loaded once: a second load under either name touches no file.
  name = "sub";
  EXPECT_FALSE(T().LoadScript(name));
  EXPECT_EQ(name, "sub.iet");
  std::string full = "sub.iet";
  EXPECT_FALSE(T().LoadScript(full));
  EXPECT_EQ(reads["sub"] + reads["sub.iet"], 2);
}

TEST_F(Loading, BareFileWinsOverTheExtendedOne) {
  files["x"] = "[exit]\n";
  files["x.iet"] = "[stop]\n[stop]\n";
  std::string name = "x";
  EXPECT_FALSE(T().LoadScript(name));
  EXPECT_EQ(name, "x");
  // The two files differ in length, so a single block proves that "x" was read.
  EXPECT_EQ(T().scripts["x"].size(), 1u);
  EXPECT_EQ(T().scripts.count("x.iet"), 0u);
}

TEST_F(Loading, EmptyFileLoadsAndMissingFileFailsUntouched) {
  files["empty.iet"] = "";
  std::string name = "empty.iet";
  EXPECT_FALSE(T().LoadScript(name));
  EXPECT_TRUE(T().scripts.at("empty.iet").empty());
  EXPECT_TRUE(T().labels.at("empty.iet").empty());
  std::string missing = "missing";
  EXPECT_TRUE(T().LoadScript(missing));
  // The name is rewritten only when a file was found; a failed load leaves the caller's string as
  // it was.
  EXPECT_EQ(missing, "missing");
  EXPECT_EQ(T().scripts.count("missing"), 0u);
  EXPECT_EQ(T().labels.count("missing.iet"), 0u);
  EXPECT_EQ(TakeLog(), "");
}

TEST_F(Loading, ParserMessagesAreLoggedWithTheFileNameAndTheBlocksKept) {
  files["bad.iet"] = "[if estimate=1]\n[stop]\n";
  std::string name = "bad";
  EXPECT_FALSE(T().LoadScript(name));
  const std::string log = TakeLog();
  // Searching backwards from position 0 can only match at the start, so this tests for a prefix.
  // The message carries the rewritten name, not "bad".
  EXPECT_EQ(log.rfind("bad.iet(", 0), 0u) << log;
  EXPECT_FALSE(T().scripts.at("bad.iet").empty());
}

TEST_F(Loading, LuaBlocksLoseTheirTextOnLoad) {
  files["lua.iet"] = "[lua]\nx = 1\n[/lua]\n[stop]\n";
  std::string name = "lua.iet";
  EXPECT_FALSE(T().LoadScript(name));
  bool sawLua = false;
  for (const auto& block : T().scripts.at("lua.iet")) {
    if (block->name == "lua") {
      sawLua = true;
      // The attribute stays in place with an empty value; at() would throw if it had been removed.
      EXPECT_EQ(block->attributes.at("script"), "");
    }
  }
  EXPECT_TRUE(sawLua);
}

TEST_F(Loading, DebugReloadReadsEveryFileOnTheStackAgainAndShowsTheBox) {
  files["sub.iet"] = "*s\n[stop]\n";
  // The call leaves main.iet on the stack and sub.iet in the caret, so the reload has to cover
  // both places.
  ASSERT_FALSE(T().Call("sub.iet", "s"));
  reads.clear();
  CScriptBlock reload("debugreload", 5);
  T().Dispatch(reload, false);
  EXPECT_EQ(reads["main.iet"], 1);
  EXPECT_EQ(reads["sub.iet"], 1);
  EXPECT_EQ(T().scripts.size(), 2u);
  ASSERT_EQ(fake->boxes.size(), 1u);
  EXPECT_EQ(fake->boxes[0].caption, "デバッグ");
  EXPECT_EQ(fake->boxes[0].text.rfind("読み込み済みのスクリプトを全て破棄し、\n", 0), 0u);
}

}  // namespace
}  // namespace taliven::testing
