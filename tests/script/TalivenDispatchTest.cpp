/*
 * Feeds single tag blocks to Dispatch and checks what reaches the variables, the call stack and
 * the log. The boot script stops at once, so the caret stands in main.iet and no other tag runs
 * between the calls. TakeLog empties the log it returns, so a check sees just the text written
 * since the previous one. The macro test also steps a frame, to run the macro's body, and the last
 * test reads standard output instead of the collected log.
 */
#include "tests/script/TalivenFixture.h"

namespace taliven::testing {
namespace {

class Dispatching : public TalivenTest {
 protected:
  void SetUp() override {
    TalivenTest::SetUp();
    files["main.iet"] = "[stop]\n";
    ASSERT_FALSE(Boot());
    // Drops whatever is already logged, so the exact comparisons start from an empty log.
    TakeLog();
  }
  // The default line is what puts "main.iet(4): " in front of an echo.
  CScriptBlock Block(const std::string& name, std::map<std::string, std::string> attributes, int line = 4) {
    return TagBlock(name, std::move(attributes), line);
  }
};

// One evaluation per leading dollar: "$$t.p" first gives "t.v", and evaluating that gives "5". A
// dollar further in, as in "a$t.v", is plain text.
TEST_F(Dispatching, LeadingDollarsEvaluateOncePerDollar) {
  T().variables->SetString("t.v", "5");
  T().variables->SetString("t.p", "t.v");
  const std::pair<const char*, const char*> cases[] = {
      {"$t.v", "5"}, {"$$t.p", "5"}, {"$t.v * 2 + 1", "11"}, {"$", ""}, {"$$$", ""}, {"a$t.v", "a$t.v"},
      {"$'x' + t.v", "x5"}};
  for (const auto& [value, expected] : cases) {
    T().Dispatch(Block("var", {{"name", "t.out"}, {"data", value}}), false);
    EXPECT_EQ(Var("t.out"), expected) << value;
  }
  // The stored block keeps its text, so a loop evaluates it again.
  files["loop.iet"] = "[var name=t.i data=\"$t.i + 1\"]\n[var name=t.i data=\"$t.i + 1\"]\n";
  std::string name = "loop.iet";
  ASSERT_FALSE(T().LoadScript(name));
  EXPECT_EQ(T().scripts["loop.iet"][0]->attributes.at("data"), "$t.i + 1");
}

TEST_F(Dispatching, EchoListsKeysInOrderWithExpandedValues) {
  T().variables->SetInt("t.v", 5);
  T().Dispatch(Block("debugprint", {{"b", "1"}, {"a", "$t.v"}, {"level", "9"}}), false);
  EXPECT_EQ(TakeLog(), "main.iet(4): debugprint a=\"$t.v\"(5) b=\"1\" level=\"9\"\n");
  T().Dispatch(Block("tag", {{"x", "1"}}, 0), false);
  T().Dispatch(Block("tag", {}, -1), false);
  // Generated blocks are echoed without file and line; an empty data runs nothing.
  EXPECT_EQ(TakeLog(), "tag x=\"1\"\ntag\n");
}

// A hidden value takes its key with it: pass and header_value0 vanish whole, while header_key0
// stays. The goto block leaves no line at all.
TEST_F(Dispatching, EchoLeavesOutSecretsAndInternalBlocks) {
  T().Dispatch(Block("unison", {{"file", "a.sav"}, {"pass", "secret"}}), false);
  T().Dispatch(Block("httpget", {{"url", "ftp://x/"}, {"header_key0", "Authorization"}, {"header_value0", "Bearer t"}}),
               false);
  T().Dispatch(Block("\x0Bgoto", {{"\x0Bindex", "0"}}), false);
  const std::string log = TakeLog();
  // The exchange itself fails (no server) and says so after the echo.
  EXPECT_EQ(log.rfind("main.iet(4): unison file=\"a.sav\"\nmain.iet(4): [unison] ", 0), 0u) << log;
  EXPECT_NE(log.find("main.iet(4): httpget header_key0=\"Authorization\" url=\"ftp://x/\"\n"), std::string::npos) << log;
  EXPECT_EQ(log.find("secret"), std::string::npos);
  EXPECT_EQ(log.find("Bearer"), std::string::npos);
  EXPECT_EQ(log.find("goto"), std::string::npos);
}

TEST_F(Dispatching, RestoringNeitherEchoesNorSkipsExpansion) {
  T().variables->SetInt("t.v", 3);
  T().Dispatch(Block("var", {{"name", "t.out"}, {"data", "$t.v"}}), true);
  EXPECT_EQ(Var("t.out"), "3");
  EXPECT_EQ(TakeLog(), "");
}

// The macro lookup finds nothing, so the message follows the echo and no return address may stay
// on the stack.
TEST_F(Dispatching, UnknownTagWithoutMacroIsReported) {
  T().Dispatch(Block("nosuchtag", {}), false);
  EXPECT_EQ(TakeLog(), "main.iet(4): nosuchtag\n" +
                           T().Localize("main.iet(4): [nosuchtag] 未知のタグ、または未定義のマクロです。") + "\n");
  EXPECT_TRUE(T().callStack.empty());
}

TEST_F(Dispatching, MacroComesFromTheFirstFileThatHoldsItsLabel) {
  files["first.iet"] = "*other\n[return]\n";
  files["second.iet"] = "*hello\n[var name=t.seen data=\"$who\"]\n[return]\n";
  T().macroFiles = {"first.iet", "missing.iet", "second.iet"};
  T().variables->SetString("who", "outer");
  // The attributes become variables of the macro's own scope, so "who" hides the outer value until
  // [return].
  T().Dispatch(Block("hello", {{"who", "inner"}}), false);
  EXPECT_EQ(T().caret.file, "second.iet");
  ASSERT_EQ(T().callStack.size(), 1u);  // the failed lookups left nothing behind
  EXPECT_EQ(Var("who"), "inner");
  Frame(100);
  EXPECT_EQ(Var("t.seen"), "inner");
  EXPECT_EQ(Var("who"), "outer");  // the scope went with the return
  EXPECT_TRUE(T().callStack.empty());
}

TEST_F(Dispatching, LogFiltersLevelsIndentsAndCuts) {
  Quiet(1);
  T().Log(0, "zero");
  T().Log(1, "one %d%%", 1);
  T().Log(2, "two");
  T().Log(3, "three");
  EXPECT_EQ(TakeLog(), "zero\none 1%\n");
  // Two spaces of indent per call level: three levels give six.
  T().callStack.resize(3);
  T().Log(0, "%s", "deep");
  EXPECT_EQ(TakeLog(), "      deep\n");
  // Back to depth 0, so that no indent counts towards the cut. A message keeps 10239 characters,
  // and the newline comes on top.
  T().callStack.clear();
  const std::string huge(20000, 'x');
  T().Log(0, "%s", huge.c_str());
  EXPECT_EQ(TakeLog(), std::string(10239, 'x') + "\n");
  // Mode 0 silences even level 0, which passes at the other level settings tried here.
  T().debugMode = 0;
  T().Log(0, "off");
  EXPECT_EQ(TakeLog(), "");
}

TEST_F(Dispatching, ConsoleLinesAreUtf8WhateverTheGameCharset) {
  T().debugMode = 1;
  ::testing::internal::CaptureStdout();
  // Passed through "%s", so the percent sign in the text is not read as a format.
  T().Log(0, "%s", T().Localize("ログ 100%").c_str());
  CScriptBlock print("debugprint", 2);
  print.attributes["data"] = T().Localize("日本語");
  T().Dispatch(print, false);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "ログ 100%\nmain.iet(2): debugprint data=\"日本語\"\nmain.iet(2): debugprint 日本語\n");
}

}  // namespace
}  // namespace taliven::testing
