/*
 * Drives a CLinkableTextRenderer over a fake font and checks which characters belong to a link,
 * what clicks and hovering do to it, and what becomes of links on Layout, ClearNow and Clone. The
 * tests register glyphs first, since the fake font has none of its own, and then print text after
 * BeginLink. Events are not simulated with a mouse: the handlers on the characters' highlight
 * layers are called directly, and their effect is checked after Frame has called Update on the
 * renderer.
 */
#include <gtest/gtest.h>

#include "GRAPHICS/ILayer.h"
#include "text/CLinkableOneChar.h"
#include "text/CLinkableTextRenderer.h"
#include "text/COneLink.h"
#include "TextFixture.h"

namespace taliven::test {
namespace {

class LinkableTextRendererTest : public TextFixture {
protected:
    // The longest text here is three glyphs of 10 pixels, 30 in all, so a width of 200 keeps it on
    // one line.
    std::unique_ptr<CLinkableTextRenderer> MakeLinkable()
    {
        auto r = std::make_unique<CLinkableTextRenderer>(fontRenderer, layers.get(), &surfaces);
        r->SetCharset(2);
        CTextProperty& p = r->GetProperty();
        p.face = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        p.size = 12;
        p.rubySize = 0;
        p.width = 200;
        return r;
    }
    void Frame(CLinkableTextRenderer& r) { r.Update(CMatrix2D(), 255.0f); }
    static void Fire(CLinkableTextRenderer::CLinkableOneChar* c, int kind)
    {
        ILayer::Handler h = c->GetHighlightLayer()->GetEventHandler(kind);
        // A missing handler records a failure and ends only this helper; the calling test goes on.
        ASSERT_TRUE(h);
        h();
    }
};

TEST_F(LinkableTextRendererTest, LinkCharactersGetHighlightsAndClickRunsOnce)
{
    Glyphs("あいう");
    auto r = MakeLinkable();
    int clicks = 0;
    r->Print("あ");
    r->BeginLink([&] { ++clicks; });
    r->Print("いう");
    r->EndLink();
    ASSERT_EQ(r->GetLinks().size(), 1u);
    const auto& chars = r->GetLinks()[0]->GetChars();
    // あ was printed before BeginLink, so only the two later characters count.
    ASSERT_EQ(chars.size(), 2u);
    // The width is the advance of 10 set by Glyphs, not the glyph's picture, which is 1 pixel
    // wide.
    EXPECT_EQ(chars[0]->GetHighlightLayer()->GetWidth(), 10);
    EXPECT_EQ(chars[0]->GetHighlightLayer()->GetLayerMode(), IDisplayObject::LAYERMODE_ADD);

    Fire(chars[1], ILayer::EVENT_CLICK);
    Frame(*r);
    EXPECT_EQ(clicks, 1);
    // Disabled: the handlers are gone until the links are reset.
    EXPECT_FALSE(chars[1]->GetHighlightLayer()->GetEventHandler(ILayer::EVENT_CLICK));
    r->ResetLinks();
    Fire(chars[0], ILayer::EVENT_CLICK);
    Frame(*r);
    EXPECT_EQ(clicks, 2);
}

TEST_F(LinkableTextRendererTest, HoverLightsTheWholeLinkAndLeavingRunsBackToZero)
{
    Glyphs("いう");
    auto r = MakeLinkable();
    // The link stays open: GetLinks lists it, with its characters, before any EndLink.
    r->BeginLink([] {});
    r->Print("いう");
    const auto chars = r->GetLinks()[0]->GetChars();
    Fire(chars[0], ILayer::EVENT_ROLLOVER);
    Frame(*r);
    const unsigned tween = chars[1]->GetHighlightTween();
    EXPECT_NE(tween, 0u);
    // Moving to the other character keeps the running highlight.
    Fire(chars[0], ILayer::EVENT_ROLLOUT);
    Fire(chars[1], ILayer::EVENT_ROLLOVER);
    Frame(*r);
    EXPECT_EQ(chars[1]->GetHighlightTween(), tween);
    // The highlight rises by 64 in 250, so it reaches 128 at 1500. The rollout fired at 1250 does
    // not cut the rise short; the way back to 0 takes from 1500 to 2000.
    UpdateAllTweens(1000);
    UpdateAllTweens(1250);
    EXPECT_EQ(chars[1]->GetHighlightLayer()->GetAlpha(), 64);
    Fire(chars[1], ILayer::EVENT_ROLLOUT);
    Frame(*r);
    UpdateAllTweens(1500);
    EXPECT_EQ(chars[1]->GetHighlightLayer()->GetAlpha(), 128);
    UpdateAllTweens(2000);
    EXPECT_EQ(chars[1]->GetHighlightLayer()->GetAlpha(), 0);
    UpdateAllTweens(2100);
    EXPECT_FALSE(IsTweenRegistered(tween));
}

TEST_F(LinkableTextRendererTest, LayoutClosesAnOpenLinkAndClearDropsLinks)
{
    Glyphs("いう");
    auto r = MakeLinkable();
    r->BeginLink([] {});
    r->Print("い");
    r->Layout();
    r->Print("う");
    EXPECT_FALSE(r->IsLinkOpen());
    // Only い counts, as う was printed after Layout had ended the link.
    EXPECT_EQ(r->GetLinks()[0]->GetChars().size(), 1u);
    r->ClearNow();
    EXPECT_TRUE(r->GetLinks().empty());
}

TEST_F(LinkableTextRendererTest, CloneRebuildsLinksOverTheCopiedCharacters)
{
    Glyphs("いう");
    auto r = MakeLinkable();
    int clicks = 0;
    r->BeginLink([&] { ++clicks; });
    r->Print("いう");
    std::unique_ptr<CLinkableTextRenderer> copy(dynamic_cast<CLinkableTextRenderer*>(r->Clone(true)));
    // With the source destroyed first, the copy's link has to work with its own characters and its
    // own hold on the callback.
    r.reset();
    ASSERT_EQ(copy->GetLinks().size(), 1u);
    auto* c = copy->GetLinks()[0]->GetChars()[1];
    // Each character has a block to itself here, so the second block's first base character must
    // be the very object the link points to.
    EXPECT_EQ(c, copy->GetLines()[0]->GetBlocks()[1]->GetBaseChars()[0]);
    Fire(c, ILayer::EVENT_CLICK);
    Frame(*copy);
    EXPECT_EQ(clicks, 1);
}

TEST_F(LinkableTextRendererTest, NegativeAdvanceGivesNoHighlightWidth)
{
    Glyphs("い");
    auto r = MakeLinkable();
    // The glyph's advance of 10 with a kerning of -20 comes to -10.
    r->GetProperty().kerning = -20;
    r->BeginLink([] {});
    r->Print("い");
    // Two outcomes are accepted: the character is left out of the link, or it has a highlight of
    // width 0.
    EXPECT_TRUE(r->GetLinks()[0]->GetChars().empty() ||
                r->GetLinks()[0]->GetChars()[0]->GetHighlightLayer()->GetWidth() == 0);
}

} // namespace
} // namespace taliven::test
