/*
 * Checks the timed reveal and hiding of printed text: when each character starts, in which order,
 * and when the renderer counts as finished or changed. A test prints, hands tween descriptions to
 * StartTweens or Clear, then drives the clock through UpdateAllTweens with made-up millisecond
 * times. The first update after a start sets time zero and later ones are measured from it, so
 * tests that check progress update at least twice.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "TextFixture.h"

namespace taliven::test {
namespace {

class TextTweenTest : public TextFixture {
protected:
    // A description that fades a character from 255 - 255 = 0 up to its normal alpha in 200 ms.
    // Each place in the order adds 30 ms before the start.
    static CTextRenderer::CTweenInfo AlphaIn(bool random = false)
    {
        CTextRenderer::CTweenInfo info;
        info.param = 2;
        info.diff = -255;
        info.delay = 30;
        info.time = 200;
        info.randomdelay = random;
        return info;
    }
    // Gathers the base characters in reading order, without ruby, so that an index matches the
    // printed position. The pointers belong to the renderer's page and must be fetched again after
    // it is cleared.
    static std::vector<CTextRenderer::COneChar*> Chars(const CTextRenderer& r)
    {
        std::vector<CTextRenderer::COneChar*> out;
        for (auto* line : r.GetLines())
            for (auto* block : line->GetBlocks())
                for (auto* c : block->GetBaseChars())
                    out.push_back(c);
        return out;
    }
};

TEST_F(TextTweenTest, CharactersFadeInOneAfterAnother)
{
    Glyphs("あいうえおかきくけこ");
    auto r = Make();
    r->GetProperty().width = 200;
    r->Print("あいうえおかきくけこ");
    // The starting value applies at once, before any update; otherwise the text would flash at
    // full alpha for a frame.
    r->StartTweens({AlphaIn()}, true);
    const auto chars = Chars(*r);
    ASSERT_EQ(chars.size(), 10u);
    for (auto* c : chars)
        EXPECT_EQ(c->GetAlpha(), 0);
    UpdateAllTweens(1000);
    // 220 ms after the start, character 3 has run for 220 - 90 = 130 ms and character 4 for 100
    // ms, which is half of its fade. Character 8 waits until 240 ms.
    UpdateAllTweens(1000 + 30 * 4 + 100);
    EXPECT_EQ(chars[3]->GetAlpha(), 255 * 130 / 200 - 0);
    EXPECT_EQ(chars[4]->GetAlpha(), 127);
    EXPECT_EQ(chars[8]->GetAlpha(), 0);
    EXPECT_FALSE(r->IsRevealDone());
    // The last character starts at 270 ms and needs 200 more.
    UpdateAllTweens(1000 + 30 * 9 + 200);
    EXPECT_EQ(chars[9]->GetAlpha(), 255);
    UpdateAllTweens(1000 + 30 * 9 + 201);
    EXPECT_TRUE(r->IsRevealDone());
}

TEST_F(TextTweenTest, RandomDelaysShareOneOrderAcrossDescriptions)
{
    Glyphs("あいうえおかきくけこ");
    auto r = Make();
    r->GetProperty().width = 200;
    r->Print("あいうえおかきくけこ");
    CTextRenderer::CTweenInfo second = AlphaIn(true);
    second.param = 1;
    second.diff = 100;
    // Both descriptions ask for random delays. They must use the same shuffled order, or a
    // character would fade in at one time and move at another.
    r->StartTweens({AlphaIn(true), second}, true);
    UpdateAllTweens(1000);
    // At 149 ms the places with delays 0, 30, 60, 90 and 120 have started and the one at 150 has
    // not, so exactly five characters are moving, whichever they are.
    UpdateAllTweens(1000 + 30 * 5 - 1);
    const auto chars = Chars(*r);
    std::vector<int> started;
    for (size_t i = 0; i < chars.size(); ++i) {
        // A character that has started has both gained alpha and left its offset of 100; one that
        // waits has done neither.
        EXPECT_EQ(chars[i]->GetAlpha() > 0, chars[i]->GetTop() < 100) << i;
        started.push_back(chars[i]->GetAlpha() > 0);
    }
    EXPECT_EQ(std::count(started.begin(), started.end(), 1), 5);
}

TEST_F(TextTweenTest, RubyAndBlockOrders)
{
    Glyphs("あいうえおかきくけこさ漢字");
    auto r = Make();
    CTextProperty& p = r->GetProperty();
    p.width = 400;
    p.rubySize = 6;
    r->Print("あいうえおか");
    r->AddUnit("あいうえ", "漢字");
    std::vector<int> order;
    std::vector<float> ruby;
    std::vector<int> blocks;
    r->CollectTweenTargets(0, order, ruby, blocks);
    // The unit's four base characters take places 6 to 9. Its two ruby characters are spread over
    // them in steps of 4 / 2, giving 6 and 8.
    EXPECT_EQ(ruby, (std::vector<float>{6.0f, 8.0f}));
    EXPECT_EQ(blocks, (std::vector<int>{0, 1, 2, 3, 4, 5, 6}));

    auto s = Make();
    s->GetProperty().width = 400;
    // Printed before these letters are registered, and yet it takes five places in the order.
    s->PrintText("abcde", nullptr);
    Glyphs("abcdefghij");
    s->Print("abcde");
    s->Print("f");
    s->Print("ghijk");
    // The vectors still hold the results of the first call and are replaced, not extended. Blocks
    // are numbered by their first character: 5, 5 and 1 letters come before the last one.
    s->CollectTweenTargets(0, order, ruby, blocks);
    EXPECT_EQ(blocks, (std::vector<int>{0, 5, 10, 11}));
}

TEST_F(TextTweenTest, KeepTweensOnlyTheNewTextAndPositionsStartAtZero)
{
    Glyphs("あいう");
    auto r = Make();
    r->Print("あい");
    r->StartTweens({AlphaIn()}, true);
    // Stopping puts the characters at their final values, and the next start leaves them alone.
    r->StopTweens();
    r->Print("う");
    r->StartTweens({AlphaIn()}, true);
    const auto chars = Chars(*r);
    EXPECT_EQ(chars[0]->GetAlpha(), 255);
    EXPECT_EQ(chars[2]->GetAlpha(), 0);
    UpdateAllTweens(500);
    UpdateAllTweens(600);
    // The new character has place 0, so 100 ms is half of its fade. Counting from the page start
    // would delay it by 60 ms.
    EXPECT_EQ(chars[2]->GetAlpha(), 127);
}

TEST_F(TextTweenTest, ClearHidesTheOldPageAndAnEmptyListDeletesIt)
{
    Glyphs("あい");
    auto r = Make();
    r->Print("あい");
    CTextRenderer::CTweenInfo out = AlphaIn();
    out.out = true;
    // The old page is kept apart while it fades, so new text can already be printed.
    r->Clear({out});
    EXPECT_EQ(r->GetPreviousLines().size(), 1u);
    EXPECT_FALSE(r->IsClearDone());
    r->Print("あ");
    r->ClearNow();
    EXPECT_TRUE(r->GetPreviousLines().empty());
    EXPECT_TRUE(r->IsClearDone());
}

// What the graphics system asks before drawing a frame: new text, each step of a reveal or hide
// and a new page change the picture; a drawn page that no tween moves does not.
TEST_F(TextTweenTest, TextChangesThePictureUntilItsTweensRest)
{
    const CMatrix2D identity;
    // Asks for the change before drawing, as a frame would. One question and draw use up the
    // change, so a second call without news gives false.
    auto drawn = [&](CTextRenderer& r) {
        const bool changed = r.TakeChanged();
        r.Draw(identity, 255.0f);
        return changed;
    };
    Glyphs("あいう");
    auto r = Make();
    // A new renderer counts as changed even without text.
    EXPECT_TRUE(drawn(*r));
    EXPECT_FALSE(drawn(*r));
    r->Print("あい");
    EXPECT_TRUE(drawn(*r)) << "printed";
    EXPECT_FALSE(drawn(*r));

    r->Print("う");
    r->StartTweens({AlphaIn()}, true);
    EXPECT_TRUE(drawn(*r)) << "revealed from alpha 0";
    UpdateAllTweens(1000);
    UpdateAllTweens(1100);
    EXPECT_TRUE(drawn(*r)) << "half way";
    // The fade ended at 1200, but this update still moves the character to its final value and so
    // must be drawn. Only the next one finds nothing to do.
    UpdateAllTweens(1300);
    EXPECT_TRUE(drawn(*r)) << "at the end";
    UpdateAllTweens(1400);
    EXPECT_FALSE(drawn(*r)) << "resting";

    CTextRenderer::CTweenInfo out = AlphaIn();
    out.out = true;
    r->Clear({out});
    EXPECT_TRUE(drawn(*r)) << "a new page";
    UpdateAllTweens(1500);
    UpdateAllTweens(1600);
    EXPECT_TRUE(drawn(*r)) << "the old page fades";
    r->ClearNow();
    // Becoming hidden is itself a change, since the text has to vanish from the picture.
    r->SetVisible(false);
    EXPECT_TRUE(drawn(*r));
    r->Print("あ");
    EXPECT_FALSE(drawn(*r)) << "printed while hidden";
}

TEST_F(TextTweenTest, ParamNoneIsDoneAtOnce)
{
    Glyphs("あ");
    auto r = Make();
    r->Print("あ");
    // A default description moves nothing, so no update is needed before the reveal is done.
    r->StartTweens({CTextRenderer::CTweenInfo()}, true);
    EXPECT_TRUE(r->IsRevealDone());
}

} // namespace
} // namespace taliven::test
