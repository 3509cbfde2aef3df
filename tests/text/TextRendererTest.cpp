/*
 * Checks how a text renderer cuts text into blocks, packs them into lines and pages, and places
 * them. A test registers its characters with Glyphs, takes a renderer from Make, sets the
 * properties it needs and prints; tests of alignment, pivots and vertical lines call Layout before
 * reading positions. The fixture's area is 50 pixels wide; full-width characters, digits and
 * spaces take 10 pixels and letters 6, so five full-width characters fill a line. A successful
 * Print returns the running character count of the page, while -1 means that a block cannot fit
 * and -2 that the page is full.
 */
#include <gtest/gtest.h>

#include <string>

#include "TextFixture.h"

namespace taliven::test {
namespace {

using Line = CTextRenderer::COneLine;

class TextRendererTest : public TextFixture {};

// Counts the blocks of a line, including the empty spacers an indent adds. The at() call throws
// when the line does not exist, so a wrong line count fails the test instead of reading past the
// end.
int Blocks(const CTextRenderer& r, size_t line)
{
    return static_cast<int>(r.GetLines().at(line)->GetBlocks().size());
}

TEST_F(TextRendererTest, UnitsAreCharactersLetterRunsAndSingleBytes)
{
    Glyphs("abc123 defあい\n");
    auto r = Make();
    r->GetProperty().width = 400;
    EXPECT_EQ(r->Print("abc123 def"), 10);
    // The blocks are "abc", "1", "2", "3", the space and "def": letters in a row stay together,
    // digits and spaces stand alone.
    EXPECT_EQ(r->GetBlockCount(), 6);
    // 12 is the 10 characters already on the page plus these 2. It is not a byte count, which
    // would be 6.
    EXPECT_EQ(r->Print("あい"), 12);
    EXPECT_EQ(r->GetBlockCount(), 8);
    EXPECT_EQ(r->GetLines()[0]->GetWidth(), 6 * 6 + 4 * 10 + 20);
}

TEST_F(TextRendererTest, LongLetterRunIsCutAt1023AndIsTooWide)
{
    Glyphs("a");
    auto r = Make();
    const std::string text = "1" + std::string(1500, 'a');
    Glyphs("1");
    const char* rest = nullptr;
    // The "1" fits and stays on the page. The letters after it form a block far wider than the
    // area, so printing stops there, with rest one byte into the text and none of the run added.
    EXPECT_EQ(r->PrintText(text.c_str(), &rest), -1);
    EXPECT_EQ(rest, text.c_str() + 1);
    EXPECT_EQ(r->GetCharCount(), 1);
}

TEST_F(TextRendererTest, CutMultibyteEndingStopsAtTheZero)
{
    Glyphs("あ");
    auto r = Make();
    // A lone lead byte and a cut three-byte sequence at the end of the text.
    const char lone[] = {'\xE3', '\0', 'X', 'X', '\0'};
    // 0xE3 announces a three-byte sequence, but the zero comes first. Each cut sequence counts as
    // one character in one block; reading on by the announced length would skip the zero and print
    // the X bytes behind it.
    EXPECT_EQ(r->Print(lone), 1);
    const char cut[] = {'\xE3', '\x81', '\0', 'X', '\0'};
    EXPECT_EQ(r->Print(cut), 2);
    EXPECT_EQ(r->GetBlockCount(), 2);
}

TEST_F(TextRendererTest, FullAreaReportsMinusTwoWithTheRest)
{
    Glyphs("あいうえおかきくけこさしすせそ");
    auto r = Make();
    r->GetProperty().height = 24; // two lines of 12
    const std::string text = "あいうえおかきくけこさしす";
    const char* rest = nullptr;
    // Two lines of five take 10 of the 13 characters. The eleventh would need a third line, from
    // 24 to 36 pixels, so it and what follows come back in rest and the printed lines stay.
    EXPECT_EQ(r->PrintText(text.c_str(), &rest), -2);
    EXPECT_EQ(std::string(rest), "さしす");
    EXPECT_EQ(r->GetCharCount(), 10);
    EXPECT_EQ(r->GetLineIndex(), 1);
}

TEST_F(TextRendererTest, BlockTallerThanAnEmptyPageIsTooLarge)
{
    Glyphs("あ");
    auto r = Make();
    r->GetProperty().height = 8;
    // The result is -1 and not -2 because another page of the same 8-pixel height could not hold
    // the 12-pixel block either. A caller that answers -2 with a new page would otherwise never
    // finish.
    EXPECT_EQ(r->Print("あ"), -1);
    EXPECT_EQ(r->GetCharCount(), 0);
}

TEST_F(TextRendererTest, LineFeedsMakeLinesWithTheStyleHeight)
{
    Glyphs("あ");
    auto r = Make();
    // Each line feed closes a line that has no blocks, and such a line still takes the 12 pixels
    // of the current style: 12 + 12 + 12 = 36.
    r->Print("\n\nあ");
    EXPECT_EQ(r->GetLineIndex(), 2);
    EXPECT_EQ(r->GetLines()[0]->GetHeight(), 12);
    EXPECT_EQ(r->GetTextHeight(), 36);
}

TEST_F(TextRendererTest, HangingAndPullBack)
{
    Glyphs("あいうえおか、");
    {
        auto r = Make();
        r->Print("あいうえお、か");
        EXPECT_EQ(Blocks(*r, 0), 6);
        EXPECT_EQ(r->GetLines()[0]->GetWidth(), 60);
        EXPECT_EQ(Blocks(*r, 1), 1);
    }
    {
        auto r = Make();
        r->GetProperty().hung = false;
        r->Print("あいうえお、か");
        EXPECT_EQ(Blocks(*r, 0), 4);
        EXPECT_EQ(Blocks(*r, 1), 3);
        EXPECT_EQ(r->GetLines()[0]->GetWidth(), 40);
    }
    {
        // After a line feed the first character is never hung.
        Glyphs("。");
        auto r = Make();
        r->Print("あいうえお\n。");
        EXPECT_EQ(Blocks(*r, 0), 5);
        EXPECT_EQ(Blocks(*r, 1), 1);
    }
}

TEST_F(TextRendererTest, LineEndForbiddenIsCarriedToTheNewLine)
{
    Glyphs("あいうえ「か");
    auto r = Make();
    // The opening bracket is the fifth block and fits, but it may not end a line. When the next
    // character needs a new line, the bracket goes along with it.
    r->Print("あいうえ「か");
    EXPECT_EQ(Blocks(*r, 0), 4);
    EXPECT_EQ(Blocks(*r, 1), 2);
    // A line that holds only the opener keeps it.
    auto s = Make();
    // Here the bracket fills the line alone; carrying it down would leave an empty line and the
    // same problem on the next one.
    s->GetProperty().width = 10;
    s->Print("「か");
    EXPECT_EQ(Blocks(*s, 0), 1);
}

TEST_F(TextRendererTest, CarriedBlockThatOverflowsIsPutBack)
{
    Glyphs("あいうえ「か");
    auto r = Make();
    r->GetProperty().height = 12;
    const std::string text = "あいうえ「か";
    const char* rest = nullptr;
    EXPECT_EQ(r->PrintText(text.c_str(), &rest), -2);
    EXPECT_EQ(std::string(rest), "か");
    EXPECT_EQ(Blocks(*r, 0), 5);
    EXPECT_EQ(r->GetCharCount(), 5);
}

TEST_F(TextRendererTest, BlockThatCannotBePulledDownStaysOnItsLine)
{
    Glyphs("あいうえお、");
    auto r = Make();
    CTextProperty& p = r->GetProperty();
    p.hung = false;
    p.height = 32;
    r->Print("あいうえ");
    p.size = 20; // a taller last block: pulled under a 12-pixel line it would not fit
    r->Print("お");
    p.size = 12;
    EXPECT_EQ(r->Print("、"), 6);
    EXPECT_EQ(Blocks(*r, 0), 5);
    EXPECT_EQ(Blocks(*r, 1), 1);
}

TEST_F(TextRendererTest, AlignmentsPlaceTheBlocks)
{
    Glyphs("あいう");
    struct Case {
        int align;
        const char* text;
        std::vector<int> xs;
    };
    // Three blocks leave 20 of the 50 pixels free. Alignment 1 puts half of that in front, 2 puts
    // all of it there, and 3 shares it between the two gaps, 10 each. With a single block there is
    // no gap to widen, so it stays at 0.
    const Case cases[] = {
        {0, "あいう", {0, 10, 20}}, {1, "あいう", {10, 20, 30}}, {2, "あいう", {20, 30, 40}},
        {3, "あいう", {0, 20, 40}}, {3, "あ", {0}},               {3, "あい", {0, 40}},
    };
    for (const Case& c : cases) {
        auto r = Make();
        r->GetProperty().align = c.align;
        r->Print(c.text);
        r->Layout();
        EXPECT_EQ(BlockXs(*r->GetLines()[0]), c.xs) << c.align << " " << c.text;
    }
}

TEST_F(TextRendererTest, AnchorCenterPivot)
{
    Glyphs("あい");
    // The text is 20 wide in a 50-pixel area and the pivot is the middle of where it lands: 0 +
    // 10, 15 + 10 and 30 + 10. Spread text covers the full width, so its middle is 25.
    const int expected[] = {10, 25, 40, 25};
    for (int align = 0; align < 4; ++align) {
        auto r = Make();
        r->GetProperty().align = align;
        r->Print("あい");
        r->Layout();
        EXPECT_EQ(r->GetProperty().entireAnchorX, expected[align]) << align;
        EXPECT_EQ(r->GetProperty().entireAnchorY, 6);
    }
}

TEST_F(TextRendererTest, RubyIsSpreadOverOrUnderTheBase)
{
    Glyphs("漢かんじ字あいう");
    auto r = Make();
    CTextProperty& p = r->GetProperty();
    p.rubySize = 6;
    p.width = 200;
    // Glyphs stay 10 wide at the small ruby size, so three ruby characters need 30 pixels. They
    // widen the block, and the single base character is centred at (30 - 10) / 2 = 10, below 6
    // pixels of ruby.
    EXPECT_GT(r->AddUnit("漢", "かんじ"), 0);
    auto* block = r->GetLines()[0]->GetBlocks()[0];
    EXPECT_EQ(block->GetWidth(), 30);
    EXPECT_EQ(block->GetBaseChars()[0]->GetCharX(), 10);
    EXPECT_EQ(block->GetRubyChars()[2]->GetCharX(), 20);
    EXPECT_EQ(block->GetHeight(), 18);
    EXPECT_EQ(block->GetBaseChars()[0]->GetCharY(), 6);

    // Now the base is wider: 40 pixels, with the one ruby character centred at (40 - 10) / 2 = 15.
    r->AddUnit("漢字あい", "う");
    block = r->GetLines()[0]->GetBlocks()[1];
    EXPECT_EQ(block->GetWidth(), 40);
    EXPECT_EQ(block->GetRubyChars()[0]->GetCharX(), 15);

    // No ruby characters without a ruby size.
    p.rubySize = 0;
    r->AddUnit("漢", "かんじ");
    EXPECT_TRUE(r->GetLines()[0]->GetBlocks()[2]->GetRubyChars().empty());
}

TEST_F(TextRendererTest, ShadowAndOutlineMakeTheBlockTaller)
{
    Glyphs("あ");
    auto r = Make();
    r->GetProperty().style = CTextProperty::STYLE_SHADOW | CTextProperty::STYLE_OUTLINE;
    r->Print("あ");
    auto* block = r->GetLines()[0]->GetBlocks()[0];
    // 12 pixels of text, 2 for the shadow and 4 for the outline; half of the 6 extra pixels lie
    // above the character.
    EXPECT_EQ(block->GetHeight(), 18);
    EXPECT_EQ(block->GetBaseChars()[0]->GetCharY(), 3);
}

TEST_F(TextRendererTest, BlankLinesOfShadowedOrOutlinedTextAreAsTallAsItsBlocks)
{
    // 12 pixels of text; a shadow adds 2 and an outline 4, on lines without blocks as on blocks.
    const std::pair<int, int> cases[] = {{0, 12},
                                         {CTextProperty::STYLE_SHADOW, 14},
                                         {CTextProperty::STYLE_OUTLINE, 16},
                                         {CTextProperty::STYLE_SHADOW | CTextProperty::STYLE_OUTLINE, 18}};
    Glyphs("あ");
    for (const auto& [style, height] : cases) {
        SCOPED_TRACE(style);
        auto r = Make();
        r->GetProperty().style = style;
        r->GetProperty().height = 100;
        r->Print("あ\n\nあ");
        ASSERT_EQ(r->GetLineIndex(), 2);
        EXPECT_EQ(r->GetLines()[1]->GetHeight(), height);
        EXPECT_EQ(r->GetLines()[0]->GetHeight(), height);
        EXPECT_EQ(r->GetTextHeight(), 3 * height);
    }
}

TEST_F(TextRendererTest, IndentOpensAtTheOpenerAndCloses)
{
    Glyphs("「あいうえおかきくけこさしすせそ」");
    auto r = Make();
    r->GetProperty().height = 200;
    r->SetIndent({{"「", "」"}}, false);
    r->Print("「あいうえおかきく」けこさしすせそ");
    // 「 + 4 on line 0; then spacer + 4 on lines 1 and 2 (closer ends line 2); line 3 starts at 0.
    ASSERT_GE(r->GetLineIndex(), 3);
    // The spacer is an ordinary block as wide as the opening bracket but without base characters,
    // which is how these checks tell it from text.
    EXPECT_EQ(r->GetLines()[1]->GetBlocks()[0]->GetWidth(), 10);
    EXPECT_TRUE(r->GetLines()[1]->GetBlocks()[0]->GetBaseChars().empty());
    EXPECT_TRUE(r->GetLines()[2]->GetBlocks()[0]->GetBaseChars().empty());
    EXPECT_FALSE(r->GetLines()[3]->GetBlocks()[0]->GetBaseChars().empty());

    // An indent opened on one page goes on to the next.
    auto s = Make();
    s->SetIndent({{"「", "」"}}, false);
    s->Print("「あ");
    // The new page begins with the spacer already in place, so its block count is 1 before
    // anything is printed.
    s->ClearNow();
    EXPECT_EQ(s->GetBlockCount(), 1);
    EXPECT_EQ(s->GetLines()[0]->GetWidth(), 10);
}

TEST_F(TextRendererTest, ClearEndsThePageAndLeavesAnEmptyOneAlone)
{
    Glyphs("あい");
    auto r = Make();
    // Nothing has been printed, so no old page is kept for the tween to move.
    r->Clear({CTextRenderer::CTweenInfo()});
    EXPECT_TRUE(r->GetPreviousLines().empty());
    r->Print("あい\nあ");
    EXPECT_EQ(r->GetMaxLineWidth(), 20);
    r->ClearNow();
    EXPECT_EQ(r->GetCharCount(), 0);
    EXPECT_EQ(r->GetLineIndex(), 0);
    EXPECT_EQ(r->GetMaxLineWidth(), 0);
}

TEST_F(TextRendererTest, VerticalLinesTurnAboutTheOrigin)
{
    Glyphs("あ");
    auto r = Make();
    r->GetProperty().vertical = true;
    r->GetProperty().top = 5;
    r->Print("あ\nあ");
    r->Layout();
    EXPECT_EQ(r->GetLines()[1]->GetRotate(), 90);
    EXPECT_EQ(r->GetLines()[1]->GetAnchorY(), -12);
}

TEST_F(TextRendererTest, CaretFollowsTheEndOfTheText)
{
    Glyphs("あいうえお");
    auto r = Make();
    auto caret = layers->Create();
    r->Print("あい");
    r->SetCaretObject(caret);
    // The position counts from the last block's own left edge, hence 10 and not 20.
    EXPECT_EQ(caret->GetLeft(), 10);
    EXPECT_EQ(caret->GetTop(), 0);
    r->ClearNow();
    r->SetCaretObject(caret);
    EXPECT_EQ(caret->GetLeft(), 0);
}

TEST_F(TextRendererTest, CaretGoesBelowTheLineOnlyWhenItCannotFollowTheText)
{
    // Two 10-pixel characters; a 5 by 4 caret. A hung line may fill the width exactly and keep the
    // caret after its end; otherwise the caret itself must fit beside the text.
    struct Case {
        const char* text;
        bool hung;
        int width;
        bool after;
    };
    // The text is 20 wide. Without hanging, 20 + 5 = 25 just fits a width of 25 and misses 24 by
    // one pixel.
    const Case cases[] = {{"あい", true, 20, true}, {"あい", false, 25, true}, {"あい", false, 24, false}};
    Glyphs("あい");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + (c.hung ? " hung" : ""));
        auto r = Make();
        r->GetProperty().hung = c.hung;
        r->GetProperty().width = c.width;
        r->Print(c.text);
        ASSERT_EQ(r->GetLineIndex(), 0);
        auto caret = layers->Create();
        auto picture = surfaces.Create();
        picture->Init(5, 4, ISurface::PIXEL_BITS_32, 0);
        caret->SetSurface(picture);
        r->SetCaretObject(caret);
        // After the text: at the right edge of the last block (each is 10 wide); below: under the
        // first block.
        EXPECT_EQ(caret->GetLeft(), c.after ? 10 : 0);
        EXPECT_EQ(caret->GetTop(), c.after ? 0 : 12);
    }
}

TEST_F(TextRendererTest, CloneCarriesThePage)
{
    Glyphs("あい");
    auto r = Make();
    r->Print("あい\nあ");
    std::unique_ptr<CTextRenderer> copy(dynamic_cast<CTextRenderer*>(r->Clone(true)));
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->GetLineIndex(), 1);
    EXPECT_EQ(copy->GetCharCount(), 3);
    // Both pages must have glyph layers: the copy gets its own without emptying the original.
    EXPECT_TRUE(copy->GetLines()[0]->GetBlocks()[0]->GetBaseChars()[0]->GetGlyphLayer());
    EXPECT_TRUE(r->GetLines()[0]->GetBlocks()[0]->GetBaseChars()[0]->GetGlyphLayer());
    // Printing continues from the copied count of 3.
    EXPECT_EQ(copy->Print("い"), 4);
}

} // namespace
} // namespace taliven::test
