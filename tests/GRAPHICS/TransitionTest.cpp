#include "tests/GRAPHICS/StageFixture.h"

#include <cmath>

namespace taliven::testing {
namespace {

struct MaskCase {
    int threshold, vague, rule, expected;
};

class RuleMask : public ::testing::TestWithParam<MaskCase> {};

// The mask value for one rule value, in both mask formats.
TEST_P(RuleMask, FollowsTheThresholdAndSoftEdge)
{
    const MaskCase& c = GetParam();
    CSurface rule;
    rule.Init(3, 2, ISurface::PIXEL_BITS_8, 0);
    rule.Lock();
    rule.Fill(c.rule);
    rule.Unlock();
    CSurface grey;
    grey.Init(3, 2, ISurface::PIXEL_BITS_8, 0);
    CStage::ComputeRuleMask(grey, rule, c.threshold, c.vague);
    CSurface wide;
    wide.Init(3, 2, ISurface::PIXEL_BITS_32, 0);
    wide.Lock();
    wide.Fill(0x00123456);
    wide.Unlock();
    CStage::ComputeRuleMask(wide, rule, c.threshold, c.vague);
    grey.Lock();
    wide.Lock();
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 3; ++x) {
            EXPECT_EQ(grey.GetPixel(CPoint(x, y)), c.expected);
            EXPECT_EQ(static_cast<unsigned>(wide.GetPixel(CPoint(x, y))), (static_cast<unsigned>(c.expected) << 24) | 0x123456u);
        }
    }
    wide.Unlock();
    grey.Unlock();
}

INSTANTIATE_TEST_SUITE_P(Cases, RuleMask,
                         ::testing::Values(MaskCase{100, 32, 68, 255}, MaskCase{100, 32, 0, 255},
                                           MaskCase{100, 32, 132, 0}, MaskCase{100, 32, 255, 0},
                                           MaskCase{100, 32, 100, 128}, MaskCase{100, 32, 69, 252},
                                           MaskCase{100, 32, 131, 4},
                                           // The start and the end of a wipe.
                                           MaskCase{-32, 32, 0, 0}, MaskCase{-32, 32, 255, 0},
                                           MaskCase{287, 32, 0, 255}, MaskCase{287, 32, 255, 255},
                                           // A hard edge: at or below the threshold shows the next page.
                                           MaskCase{100, 0, 100, 255}, MaskCase{100, 0, 101, 0},
                                           MaskCase{-1, 0, 0, 0}, MaskCase{255, 0, 255, 255},
                                           MaskCase{100, 1, 100, 128}, MaskCase{100, -5, 100, 255},
                                           MaskCase{100, -5, 96, 255}, MaskCase{100, -5, 106, 0}));

// What a software opaque blend at opacity o gives for one channel.
int Mix(int d, int s, int o) { return d + (o * (s - d) >> 8); }

unsigned MixColor(unsigned d, unsigned s, int o)
{
    unsigned out = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        out |= static_cast<unsigned>(Mix((d >> shift) & 255, (s >> shift) & 255, o)) << shift;
    }
    return out;
}

// A masked layer: the mask scales the image alpha, (255 x (m + 1)) >> 8, then the alpha blend.
unsigned MaskedColor(unsigned d, unsigned s, int mask)
{
    const int a = 255 * (mask + 1) >> 8;
    unsigned out = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const int dc = (d >> shift) & 255;
        const int sc = (s >> shift) & 255;
        out |= static_cast<unsigned>(dc + ((sc - dc) * a >> 8)) << shift;
    }
    return out;
}

class TransitionComposite : public StageTest {
protected:
    void SetUp() override
    {
        Make(64, 32, 64, 32);
        PutLayer("bg", 64, 32, 0xFF2000);
        stage->EndTransition();
        Frame();
        PutLayer("bg", 64, 32, 0x0040FF);
    }
    unsigned At(int x, int y) { return Pixel(BackBuffer(), x, y) & 0xFFFFFF; }
};

TEST_F(TransitionComposite, CrossfadeShowsTheNextPageByTheScreenAlpha)
{
    stage->transitionMode = CStage::TRANSITION_CROSSFADE;
    for (int alpha : {0, 64, 128, 200, 255}) {
        stage->SetScreenAlpha(alpha);
        Frame();
        // Opacity 0 leaves the shown page and 255 copies the next one.
        const unsigned expected = alpha == 0 ? 0xFF2000u : alpha == 255 ? 0x0040FFu : MixColor(0xFF2000, 0x0040FF, alpha);
        EXPECT_EQ(At(10, 10), expected) << alpha;
    }
    EXPECT_FALSE(stage->screenDirty);
    stage->EndTransition();
    Frame();
    EXPECT_EQ(At(10, 10), 0x0040FFu);
}

TEST_F(TransitionComposite, RuleWipeShowsTheNextPageWhereTheRuleIsDarkest)
{
    // Rule: 0 in the left half, 200 in the right half.
    stage->ruleSurface->Lock();
    for (int y = 0; y < 32; ++y) {
        unsigned char* row = stage->ruleSurface->GetRow(y);
        for (int x = 0; x < 64; ++x) {
            row[x] = x < 32 ? 0 : 200;
        }
    }
    stage->ruleSurface->Unlock();
    stage->transitionMode = CStage::TRANSITION_RULE;
    stage->vague = 0;
    stage->SetThreshold(100);
    Frame();
    EXPECT_EQ(At(5, 5), MaskedColor(0xFF2000, 0x0040FF, 255));
    EXPECT_EQ(At(50, 5), 0xFF2000u);
    // A soft edge across the right half: mask 128 mixes the pages.
    stage->vague = 32;
    stage->SetThreshold(200);
    Frame();
    ISurface& mask = *stage->transitionMask;
    EXPECT_EQ(Pixel(mask, 50, 5) & 0xFF, 128u);
    EXPECT_EQ(At(50, 5), MaskedColor(0xFF2000, 0x0040FF, 128));
    stage->SetThreshold(255 + 32);
    Frame();
    EXPECT_EQ(At(50, 5), MaskedColor(0xFF2000, 0x0040FF, 255));
}

TEST_F(StageTest, EachCrossfadeInAScaledWindowShowsItsOwnSnapshot)
{
    // The screen layer keeps a scaled copy of the snapshot: a new snapshot must replace it.
    Make(128, 64, 64, 32);
    for (unsigned next : {0x0040FFu, 0x30C020u}) {
        PutLayer("bg", 64, 32, next);
        stage->transitionMode = CStage::TRANSITION_CROSSFADE;
        stage->SetScreenAlpha(255);
        Frame();
        EXPECT_EQ(Pixel(BackBuffer(), 64, 32) & 0xFFFFFF, next);
        stage->EndTransition();
        Frame();
    }
}

TEST_F(TransitionComposite, WithoutAMaskARuleTransitionShowsTheSnapshot)
{
    stage->transitionMask.reset();
    stage->transitionMode = CStage::TRANSITION_RULE;
    stage->SetThreshold(-32);
    Frame();
    EXPECT_EQ(At(5, 5), 0x0040FFu);
}

} // namespace
} // namespace taliven::testing
