#include "tests/script/TalivenFixture.h"

#include "base/CSerializer.h"

namespace taliven::testing {
namespace {

CFontProperty Font(const std::string& size) {
  CFontProperty font;
  font.SetFromAttributes({{"size", size}});
  return font;
}

std::vector<std::string> Sizes(const std::deque<CFontProperty>& stack) {
  std::vector<std::string> out;
  for (const CFontProperty& font : stack) out.push_back(font.ToString());
  return out;
}

class BackLog : public TalivenTest {
 protected:
  void SetUp() override {
    TalivenTest::SetUp();
    files["main.iet"] = "[stop]";
    ASSERT_FALSE(Boot());
  }
  CBackLog& B() { return *T().backLog; }
  static CScriptBlock Print(const std::string& text) { return CScriptBlock("print", "data", text); }
  CTextRendererStandIn renderer;
};

TEST_F(BackLog, OnlyPagesWithTextAreKeptUpTo101) {
  B().AddPage({}, {CScriptBlock("font"), CScriptBlock("rt")}, true, "");
  EXPECT_TRUE(B().GetPages().empty());
  for (int i = 1; i <= 102; ++i) B().AddPage({}, {Print(std::to_string(i))}, true, "");
  ASSERT_EQ(B().GetPages().size(), 101u);
  EXPECT_EQ(B().GetPageFontStacks().size(), 101u);
  EXPECT_EQ(B().GetPages().front()[0].attributes.at("data"), "2");
}

TEST_F(BackLog, FontsAreDroppedOrKeptAsAsked) {
  const std::vector<CScriptBlock> tags = {CScriptBlock("fontinit"), CScriptBlock("font"), Print("a"),
                                          CScriptBlock("ruby"), CScriptBlock("/font"), CScriptBlock("voice")};
  B().AddPage({Font("10")}, tags, false, "");
  std::vector<std::string> names;
  for (const CScriptBlock& block : B().GetPages().back()) names.push_back(block.name);
  EXPECT_EQ(names, (std::vector<std::string>{"print", "ruby", "voice"}));
  EXPECT_TRUE(B().GetPageFontStacks().back().empty());

  // A page that closes one font opened before it keeps the fonts in force when it began.
  B().AddPage({Font("10"), Font("20"), Font("30")},
              {Print("a"), CScriptBlock("font"), CScriptBlock("/font"), CScriptBlock("/font")}, true, "");
  EXPECT_EQ(Sizes(B().GetPageFontStacks().back()), Sizes({Font("20"), Font("30")}));
  EXPECT_EQ(B().GetPages().back().size(), 4u);
  B().AddPage({Font("10"), Font("20")}, {Print("a")}, true, "");
  EXPECT_EQ(Sizes(B().GetPageFontStacks().back()), Sizes({Font("20")}));

  // Replaying that page starts in the font it was written in, and an extra close keeps the base.
  B().ShowPage(B().GetPageFontStacks()[1], B().GetPages()[1], &renderer);
  EXPECT_EQ(Sizes(B().GetReplayFontStack()), Sizes({Font("20")}));
}

TEST_F(BackLog, AnnotationIsSetOnEveryPrint) {
  CScriptBlock marked = Print("b");
  marked.attributes["annotation"] = "old";
  B().AddPage({}, {Print("a"), CScriptBlock("rt"), marked}, true, "voice1");
  const auto& page = B().GetPages().back();
  EXPECT_EQ(page[0].attributes.at("annotation"), "voice1");
  EXPECT_EQ(page[1].attributes.count("annotation"), 0u);
  EXPECT_EQ(page[2].attributes.at("annotation"), "voice1");
}

TEST_F(BackLog, ScrollingStaysWithinThePages) {
  EXPECT_TRUE(B().Scroll(true, false));
  EXPECT_TRUE(B().Open(&renderer));  // no page yet
  for (int i = 0; i < 3; ++i) B().AddPage({}, {Print(std::to_string(i))}, true, "");
  EXPECT_TRUE(B().Open(nullptr));
  ASSERT_FALSE(B().Open(&renderer));
  EXPECT_EQ(B().GetCurrentPage(), 2);
  EXPECT_TRUE(B().Scroll(false, true));  // newest: the caller closes
  EXPECT_FALSE(B().Scroll(true, true));  // older wins
  EXPECT_FALSE(B().Scroll(true, false));
  EXPECT_EQ(B().GetCurrentPage(), 0);
  const int shown = renderer.startTweensCalls;
  EXPECT_FALSE(B().Scroll(true, false));
  EXPECT_EQ(renderer.startTweensCalls, shown);
  B().Clear();
  EXPECT_TRUE(B().Scroll(false, true));
  B().Close();
  EXPECT_FALSE(B().IsOpen());
}

TEST_F(BackLog, DroppingTheOldestPageKeepsThePageShown) {
  for (int i = 0; i <= 100; ++i) B().AddPage({}, {Print(std::to_string(i))}, true, "");
  ASSERT_FALSE(B().Open(&renderer));
  ASSERT_FALSE(B().Scroll(true, false));
  ASSERT_EQ(B().GetCurrentPage(), 99);
  B().AddPage({}, {Print("new")}, true, "");
  EXPECT_EQ(B().GetPages()[size_t(B().GetCurrentPage())][0].attributes.at("data"), "99");
}

TEST_F(BackLog, PagesSurviveTheArchive) {
  B().AddPage({Font("10"), Font("20")}, {Print("a"), CScriptBlock("/font")}, true, "");
  B().AddPage({}, {Print("b")}, true, "");
  CSerializer writer;
  B().Write(writer);
  auto* data = writer.GetData();
  CBackLog copy(T());
  CSerializer reader;
  reader.Attach(data->data, data->size);
  copy.Read(reader);
  EXPECT_EQ(copy.GetPages(), B().GetPages());
  ASSERT_EQ(copy.GetPageFontStacks().size(), 2u);
  EXPECT_EQ(Sizes(copy.GetPageFontStacks()[0]), Sizes({Font("10"), Font("20")}));
}

TEST_F(BackLog, AVoiceLinkDispatchesItsTagRestoring) {
  T().onSaveHook.clear();
  Quiet(3);
  TakeLog();
  CScriptBlock voice("var", "name", "clicked");
  voice.attributes["data"] = "1";
  B().ExecuteTag(voice);
  EXPECT_EQ(Var("clicked"), "1");
  // Restoring blocks are not echoed.
  EXPECT_EQ(TakeLog().find("[var"), std::string::npos);
}

}  // namespace
}  // namespace taliven::testing
