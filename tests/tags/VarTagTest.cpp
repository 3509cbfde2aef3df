/*
 * Exercises the var tag's plain assignment and its functions for existence, deletion, arrays,
 * random numbers and strings. Each test hands attributes straight to the tag handler on a booted
 * script that has already stopped, then reads the result from the variable store. Variables live
 * on within a test, and several checks depend on that, such as the ones on what a failed or
 * shorter result leaves behind.
 */
#include "tests/script/TalivenFixture.h"

namespace taliven::testing {
namespace {

class VarTag : public TalivenTest {
 protected:
  void SetUp() override {
    TalivenTest::SetUp();
    // The script has to be in place before Boot reads it. Messages from startup are then dropped,
    // so that a later log check sees only what the test caused.
    files["main.iet"] = "[stop]\n";
    ASSERT_FALSE(Boot());
    TakeLog();
  }
  // The 3 is the script line the tag claims to stand on, which log messages repeat as main.iet(3).
  void Var(std::map<std::string, std::string> attributes) { RunTag("var", std::move(attributes), 3); }
  std::string Get(const std::string& name) { return TalivenTest::Var(name); }
};

TEST_F(VarTag, PlainFormWinsOverAFunction) {
  // With both data and system given, the data is stored: x becomes "text" and not 4, the length of
  // "abcd".
  Var({{"name", "x"}, {"data", "text"}, {"system", "length"}, {"source", "abcd"}});
  EXPECT_EQ(Get("x"), "text");
  Var({{"name", "y"}, {"system", "no_such_function"}});
  EXPECT_EQ(T().variables->Find("y"), nullptr);
}

TEST_F(VarTag, ExistenceDeletionAndArrays) {
  Var({{"name", "g.a"}, {"data", "1"}});
  Var({{"name", "e"}, {"system", "var_exist"}, {"target", "g.a"}});
  EXPECT_EQ(Get("e"), "1");
  // With local=1 only the local scope is searched, so the global g.a does not count.
  Var({{"name", "e"}, {"system", "var_exist"}, {"target", "g.a"}, {"local", "1"}});
  EXPECT_EQ(Get("e"), "0");  // no scope at all
  T().variables->PushScope()->SetString("l", "1");
  Var({{"name", "e"}, {"system", "var_exist"}, {"target", "l"}, {"local", "1"}});
  EXPECT_EQ(Get("e"), "1");
  Var({{"name", "g.a"}, {"system", "delete"}});
  EXPECT_EQ(T().variables->Find("g.a"), nullptr);
  Var({{"name", "arr"}, {"system", "array"}});
  EXPECT_EQ(Get("arr.size"), "0");
  Var({{"system", "delete"}});
  EXPECT_EQ(T().variables->Find("s.bgmvol"), nullptr);  // every global, system ones too
  EXPECT_EQ(Get("l"), "1");                              // the local stays
}

TEST_F(VarTag, RandomStaysInItsRangeAndAnEmptyRangeDoesNotDivideByZero) {
  std::set<std::string> seen;
  for (int i = 0; i < 200; ++i) {
    Var({{"name", "r"}, {"system", "random"}, {"min", "1"}, {"max", "6"}});
    seen.insert(Get("r"));
  }
  // Both ends belong to the range. With 200 draws, the chance that one of the six values never
  // turns up is about one in 10^15.
  EXPECT_EQ(seen, (std::set<std::string>{"1", "2", "3", "4", "5", "6"}));
  for (int i = 0; i < 50; ++i) {
    Var({{"name", "r"}, {"system", "random"}});
    const int value = T().variables->GetInt("r");
    EXPECT_TRUE(value >= 0 && value <= 65535) << value;
  }
  // Here max - min + 1 is 0, and the answer is min. The full int range further down has 2^32
  // values, one more than 32 bits can count, so that check asks only that a value is set.
  Var({{"name", "r"}, {"system", "random"}, {"min", "4"}, {"max", "3"}});
  EXPECT_EQ(Get("r"), "4");
  Var({{"name", "r"}, {"system", "random"}, {"min", "-2147483648"}, {"max", "2147483647"}});
  EXPECT_NE(T().variables->Find("r"), nullptr);
}

TEST_F(VarTag, StringFunctions) {
  Var({{"name", "n"}, {"system", "length"}, {"source", "\x82\xa0z"}});
  EXPECT_EQ(Get("n"), "3");  // bytes, not characters
  Var({{"name", "f"}, {"system", "find"}, {"source", "abcabc"}, {"string", "ca"}});
  EXPECT_EQ(Get("f"), "2");
  Var({{"name", "f"}, {"system", "find"}, {"source", "abc"}, {"string", ""}});
  EXPECT_EQ(Get("f"), "0");
  Var({{"name", "f"}, {"system", "find"}, {"source", "abc"}, {"string", "x"}});
  EXPECT_EQ(Get("f"), "-1");
  Var({{"name", "s"}, {"system", "substr"}, {"source", "abcde"}, {"position", "2"}, {"length", "3"}});
  EXPECT_EQ(Get("s"), "cde");
  TakeLog();
  // s still holds "cde" from the valid call above, so the check shows that these calls do not
  // change it. In the first pair 2 + 4 = 6 goes past the five bytes; the other two have a negative
  // position or length.
  for (auto [position, length] : {std::pair{"2", "4"}, std::pair{"-1", "2"}, std::pair{"1", "-1"}}) {
    Var({{"name", "s"}, {"system", "substr"}, {"source", "abcde"}, {"position", position}, {"length", length}});
    EXPECT_EQ(Get("s"), "cde") << position << " " << length;
  }
  EXPECT_NE(TakeLog().find(T().Localize(
                "main.iet(3): positionパラメータとlengthパラメータの合計が、sourceパラメータの長さを超えています。")),
            std::string::npos);
}

TEST_F(VarTag, ImplodeAndExplode) {
  Var({{"name", "a.size"}, {"data", "3"}});
  Var({{"name", "a.0"}, {"data", "a"}});
  // a.1 is skipped on purpose: a missing element joins as an empty string, which gives "a,,c". An
  // empty delimiter differs from an absent one, which means a comma.
  Var({{"name", "a.2"}, {"data", "c"}});
  Var({{"name", "j"}, {"system", "implode"}, {"source", "a"}});
  EXPECT_EQ(Get("j"), "a,,c");
  Var({{"name", "j"}, {"system", "implode"}, {"source", "a"}, {"delimiter", ""}});
  EXPECT_EQ(Get("j"), "ac");
  Var({{"name", "j2"}, {"system", "implode"}});
  EXPECT_EQ(T().variables->Find("j2"), nullptr);

  // Empty parts are kept, also at both ends, so ",x," gives three items and an empty source gives
  // one. An escaped comma does not split and loses its backslash.
  const std::pair<const char*, std::vector<std::string>> cases[] = {
      {"a,b,,c", {"a", "b", "", "c"}}, {"a\\,b", {"a,b"}}, {"", {""}}, {",x,", {"", "x", ""}}};
  for (const auto& [source, items] : cases) {
    Var({{"name", "e"}, {"system", "explode"}, {"source", source}});
    ASSERT_EQ(Get("e.size"), std::to_string(items.size())) << source;
    for (size_t i = 0; i < items.size(); ++i) EXPECT_EQ(Get("e." + std::to_string(i)), items[i]) << source;
  }
  Var({{"name", "w"}, {"system", "explode"}, {"source", "1,2,3,4,5"}});
  // Writes w.0, w.1 and the size over the five elements from before, so readers must go by w.size
  // and not by which elements exist.
  Var({{"name", "w"}, {"system", "explode"}, {"source", "x::y"}, {"delimiter", "::"}});
  EXPECT_EQ(Get("w.size"), "2");
  EXPECT_EQ(Get("w.1"), "y");
  EXPECT_EQ(Get("w.4"), "5");  // a shorter array leaves the old elements
  // An empty delimiter splits nowhere, so the whole source becomes one element.
  Var({{"name", "z"}, {"system", "explode"}, {"source", "abc"}, {"delimiter", ""}});
  EXPECT_EQ(Get("z.size"), "1");
}

}  // namespace
}  // namespace taliven::testing
