/*
 * Tests the backlog, which stores pages of script blocks with the fonts in force when they began
 * and replays them onto the renderer of the "backlog" message layer. AddPage fills two parallel
 * lists, pages and font stacks; Open shows the newest page, Scroll moves between pages and Close
 * empties the renderer. The tests read the result back from the renderer's lines, links, size and
 * tween state. Open and Scroll answer true when they could not do what was asked, so success is
 * checked with ASSERT_FALSE.
 */
#include "tests/script/TalivenFixture.h"

#include "GRAPHICS/CStage.h"
#include "base/CSerializer.h"
#include "text/COneChar.h"
#include "text/COneLine.h"
#include "text/COneLink.h"

namespace taliven::testing {
namespace {

// Builds a font from an attribute, as a font tag would give it, leaving all but the size at what
// the class sets by default.
CFontProperty Font(const std::string& size) {
  CFontProperty font;
  font.SetFromAttributes({{"size", size}});
  return font;
}

// Turns a font stack into texts, bottom font first, so that two stacks can be compared in depth,
// order and content and a mismatch prints readably.
std::vector<std::string> Sizes(const std::deque<CFontProperty>& stack) {
  std::vector<std::string> out;
  for (const CFontProperty& font : stack) out.push_back(font.ToString());
  return out;
}

class BackLog : public TalivenTest {
 protected:
  void SetUp() override {
    TalivenTest::SetUp();
    // Has to be in place before Boot. The script holds nothing but a stop, so it prints no text of
    // its own that could end up in the backlog.
    files["main.iet"] = "[stop]";
    ASSERT_FALSE(Boot());
  }
  CBackLog& B() { return *T().backLog; }
  static CScriptBlock Print(const std::string& text) { return CScriptBlock("print", "data", text); }
  // The backlog message layer the boot makes.
  CLinkableTextRenderer& R() { return *T().stage->GetMessageLayers().Find("backlog"); }
  // The size the renderer is left with after a replay, which shows whether the fonts opened on the
  // way were closed again.
  int Size() { return R().GetProperty().size; }
  // The number of base characters of each block, line by line.
  std::vector<std::vector<size_t>> Blocks() {
    // One inner list per line and one number per block, so {{3}} is a single line with a single
    // block of three characters.
    std::vector<std::vector<size_t>> out;
    for (const auto* line : R().GetLines()) {
      out.emplace_back();
      for (const auto* block : line->GetBlocks()) out.back().push_back(block->GetBaseChars().size());
    }
    return out;
  }
  // A tween that takes time, so right after a page change it is still running and IsRevealDone or
  // IsClearDone shows which list was used.
  static CTextRenderer::CTweenInfo Fade() {
    CTextRenderer::CTweenInfo fade;
    fade.param = 2;
    fade.diff = -255;
    fade.time = 1000;
    return fade;
  }
};

// The first page has no print block and is not stored. Of the 102 that follow, the one numbered 1
// is dropped to stay at 101, so the front page holds "2", and the font stacks shrink along with
// the pages.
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
  // With the flag false the fontinit, font and /font blocks are taken out and no font stack is
  // kept, even though one was passed in.
  B().AddPage({Font("10")}, tags, false, "");
  std::vector<std::string> names;
  for (const CScriptBlock& block : B().GetPages().back()) names.push_back(block.name);
  EXPECT_EQ(names, (std::vector<std::string>{"print", "ruby", "voice"}));
  EXPECT_TRUE(B().GetPageFontStacks().back().empty());

  // A page that closes one font opened before it keeps the fonts in force when it began.
  B().AddPage({Font("10"), Font("20"), Font("30")},
              {Print("a"), CScriptBlock("font"), CScriptBlock("/font"), CScriptBlock("/font")}, true, "");
  // The first close ends the page's own font and the second ends 30, after which 20 is in force.
  // The font 10 can never come into use on this page, so it is not kept.
  EXPECT_EQ(Sizes(B().GetPageFontStacks().back()), Sizes({Font("20"), Font("30")}));
  EXPECT_EQ(B().GetPages().back().size(), 4u);
  B().AddPage({Font("10"), Font("20")}, {Print("a")}, true, "");
  // This page closes nothing, so the innermost font is enough to replay it.
  EXPECT_EQ(Sizes(B().GetPageFontStacks().back()), Sizes({Font("20")}));

  // Replaying that page starts in the font it was written in, and an extra close keeps the base.
  B().ShowPage(B().GetPageFontStacks()[1], B().GetPages()[1], &R());
  // The replay starts with 20 and 30, the page's font goes on top, and the two closes take off
  // that one and 30, which leaves 20.
  EXPECT_EQ(Sizes(B().GetReplayFontStack()), Sizes({Font("20")}));
}

// An annotation already on a print is overwritten, and blocks that are not prints get none.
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
  EXPECT_TRUE(B().Open(&R()));  // no page yet
  // The pages hold one, two and three characters, so the block counts below tell which page is on
  // the renderer.
  for (int i = 0; i < 3; ++i) B().AddPage({}, {Print(std::string(size_t(i + 1), 'x'))}, true, "");
  EXPECT_TRUE(B().Open(nullptr));
  ASSERT_FALSE(B().Open(&R()));
  EXPECT_EQ(Blocks(), (std::vector<std::vector<size_t>>{{3}}));  // one word
  EXPECT_EQ(B().GetCurrentPage(), 2);
  EXPECT_TRUE(B().Scroll(false, true));  // newest: the caller closes
  EXPECT_FALSE(B().Scroll(true, true));  // older wins
  EXPECT_FALSE(B().Scroll(true, false));
  EXPECT_EQ(B().GetCurrentPage(), 0);
  EXPECT_EQ(Blocks(), (std::vector<std::vector<size_t>>{{1}}));
  const auto* shown = R().GetLines().front();
  // At the oldest page a scroll back answers false, unlike a scroll forward at the newest. The
  // unchanged line pointer proves that the page was left alone.
  EXPECT_FALSE(B().Scroll(true, false));
  EXPECT_EQ(R().GetLines().front(), shown);  // nothing replayed
  B().Clear();
  // With the pages gone there is nothing to move to, so the scroll is refused although the backlog
  // is still open.
  EXPECT_TRUE(B().Scroll(false, true));
  B().Close();
  EXPECT_FALSE(B().IsOpen());
}

// The store is full with 0 to 100 and page 99 is shown. Adding one drops page 0 and moves the rest
// down a place, so the current index has to follow to 98 for the same text to stay current.
TEST_F(BackLog, DroppingTheOldestPageKeepsThePageShown) {
  for (int i = 0; i <= 100; ++i) B().AddPage({}, {Print(std::to_string(i))}, true, "");
  ASSERT_FALSE(B().Open(&R()));
  ASSERT_FALSE(B().Scroll(true, false));
  ASSERT_EQ(B().GetCurrentPage(), 99);
  B().AddPage({}, {Print("new")}, true, "");
  EXPECT_EQ(B().GetPages()[size_t(B().GetCurrentPage())][0].attributes.at("data"), "99");
}

TEST_F(BackLog, APageIsReplayedOntoTheRendererInItsFonts) {
  CScriptBlock ruby("ruby", "text", "xy");
  CScriptBlock big("font", "size", "30");
  CScriptBlock voice("voice", "size", "24");
  B().AddPage({Font("10"), Font("16")},
              {Print("ab"), CScriptBlock("rt"), ruby, Print("c"), CScriptBlock("ruby", "text", "zz"), Print("d"),
               CScriptBlock("/ruby"), big, Print("e"), CScriptBlock("/font"), voice, Print("v"), CScriptBlock("/voice"),
               Print("f")},
              true, "");
  ASSERT_FALSE(B().Open(&R()));
  // The word "ab", then the ruby group as one block of two base characters, then one per print.
  EXPECT_EQ(Blocks(), (std::vector<std::vector<size_t>>{{2}, {2, 1, 1, 1}}));
  const auto& second = R().GetLines()[1]->GetBlocks();
  EXPECT_EQ(second[0]->GetRubyChars().size(), 2u);  // the nested group's reading is not used
  const auto& e = second[1]->GetBaseChars()[0]->GetGlyphLayer();
  const auto& f = second[3]->GetBaseChars()[0]->GetGlyphLayer();
  ASSERT_TRUE(e && f);
  // The character e was printed inside the font of size 30, while f came after both closes and is
  // back at 16, so its glyph is lower.
  EXPECT_GT(e->GetHeight(), f->GetHeight());
  EXPECT_EQ(Size(), 16);  // every font of the page closed again
  // The voice tags make one link, and it covers only the v printed between them.
  ASSERT_EQ(R().GetLinks().size(), 1u);
  EXPECT_EQ(R().GetLinks()[0]->GetChars().size(), 1u);
  // No tween lists are set here, so the page is fully shown as soon as Open returns.
  EXPECT_TRUE(R().IsRevealDone());
  B().Close();
  EXPECT_EQ(R().GetCharCount(), 0);
}

// Fonts were not kept, so there is no stored stack to fall back on when the voice closes. Its size
// of 24 must give way to the 14 set on the renderer beforehand.
TEST_F(BackLog, AVoiceOfAPageWithoutFontsEndsInTheRenderersStyle) {
  R().GetProperty() = Font("14").GetProperty();
  B().AddPage({}, {CScriptBlock("voice", "size", "24"), Print("v"), CScriptBlock("/voice"), Print("w")}, false, "");
  ASSERT_FALSE(B().Open(&R()));
  EXPECT_EQ(Size(), 14);
}

// The first flag of GetTweenList is the direction, true towards newer pages, and the second is
// true for the page that leaves. Opening counts as going back and closing as going forward.
TEST_F(BackLog, PagesChangeWithTheListsOfTheirDirection) {
  for (const char* text : {"a", "bb"}) B().AddPage({}, {Print(text)}, true, "");
  B().GetTweenList(false, false) = {Fade()};
  ASSERT_FALSE(B().Open(&R()));
  EXPECT_FALSE(R().IsRevealDone());  // the newest page fades in going back
  // Ends the reveal started by Open, so that it cannot be mistaken for one started by the next
  // scroll.
  R().StopTweens();
  B().GetTweenList(false, true) = {Fade()};
  B().GetTweenList(false, false).clear();
  ASSERT_FALSE(B().Scroll(true, false));
  EXPECT_FALSE(R().IsClearDone());  // the page left fades out
  EXPECT_TRUE(R().IsRevealDone());
  EXPECT_EQ(R().GetCharCount(), 1);
  B().GetTweenList(true, false) = {Fade()};
  ASSERT_FALSE(B().Scroll(false, true));
  EXPECT_FALSE(R().IsRevealDone());
  EXPECT_EQ(R().GetCharCount(), 2);
  B().GetTweenList(true, true) = {Fade()};
  B().Close();
  EXPECT_FALSE(R().IsClearDone());
  // The characters fading out no longer count as text of the renderer, so the count is 0 while the
  // clear is still running.
  EXPECT_EQ(R().GetCharCount(), 0);
}

TEST_F(BackLog, PagesSurviveTheArchive) {
  // The close reaches a font opened before the page, so both fonts are stored and the archive has
  // to carry a stack deeper than one. The second page covers an empty stack.
  B().AddPage({Font("10"), Font("20")}, {Print("a"), CScriptBlock("/font")}, true, "");
  B().AddPage({}, {Print("b")}, true, "");
  CSerializer writer;
  B().Write(writer);
  auto* data = writer.GetData();
  // A separate, empty backlog, so whatever it holds after Read came from the archive.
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
  // Empties the log, so that the search at the end sees only what the executed tag wrote.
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
