/*
 * Feeds layer attribute words, as name and value text, to ApplyLayerAttributes and checks the
 * display object's getters afterwards. The tests mostly preset a field to something other than the
 * expected result, so that an ignored word and a word that was read can be told apart. Numbers are
 * parsed leniently, switches turn off on one exact text, and a malformed clip or an unknown layer
 * mode leaves the old setting in place.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "GRAPHICS/CDisplayObject.h"
#include "GRAPHICS/LayerAttributes.h"

using namespace taliven;

namespace {

using Attributes = std::map<std::string, std::string>;

TEST(LayerAttributesTest, NumbersAreReadAsAtoiReadsThem)
{
    struct Case {
        const char* word;
        const char* value;
        int (CDisplayObject::*get)() const;
        int expected;
    };
    // Scales are percentages turned into 16.16 fixed point with the fraction cut off: 33 gives 33
    // * 65536 / 100 = 21626.88, so 21626. Rotation is reduced to one turn, 725 - 720 = 5, while
    // alpha 300 is stored unclamped.
    const Case cases[] = {
        {"left", "12px", &CDisplayObject::GetLeft, 12},
        {"left", "abc", &CDisplayObject::GetLeft, 0},
        {"top", " -7", &CDisplayObject::GetTop, -7},
        {"alpha", "300", &CDisplayObject::GetAlpha, 300},
        {"anchorx", "5", &CDisplayObject::GetAnchorX, 5},
        {"anchory", "", &CDisplayObject::GetAnchorY, 0},
        {"rotate", "725", &CDisplayObject::GetRotate, 5},
        {"xscale", "50", &CDisplayObject::GetXScale, 0x8000},
        {"xscale", "-50", &CDisplayObject::GetXScale, -0x8000},
        {"yscale", "150", &CDisplayObject::GetYScale, 0x18000},
        {"yscale", "33", &CDisplayObject::GetYScale, 21626},
        {"left", "99999999999", &CDisplayObject::GetLeft, 0x7FFFFFFF},
    };
    for (const Case& c : cases) {
        CDisplayObject o;
        // With 9 stored beforehand, the empty anchory text must really write 0 to pass.
        o.SetAnchorY(9);
        ApplyLayerAttributes(&o, {{c.word, c.value}});
        EXPECT_EQ((o.*c.get)(), c.expected) << c.word << "=" << c.value;
    }
}

TEST(LayerAttributesTest, SwitchesAreOnUnlessExactlyZero)
{
    for (const char* value : {"1", "false", "", "00"}) {
        CDisplayObject o;
        // Starts hidden, so a true result must come from the word.
        o.SetVisible(false);
        ApplyLayerAttributes(&o, {{"visible", value}, {"reversex", value}, {"reversey", value}});
        EXPECT_TRUE(o.GetVisible()) << value;
        EXPECT_TRUE(o.GetReverseX()) << value;
        EXPECT_TRUE(o.GetReverseY()) << value;
    }
    CDisplayObject o;
    ApplyLayerAttributes(&o, {{"visible", "0"}});
    EXPECT_FALSE(o.GetVisible());
}

TEST(LayerAttributesTest, ClipNeedsExactlyFourParts)
{
    struct Case {
        const char* value;
        bool set;
    };
    for (const Case& c : {Case{"1,2,30,40", true}, Case{"1,2,30", false}, Case{"1,2,30,40,5", false},
                          Case{"", false}}) {
        CDisplayObject o;
        o.SetClip(CRect(9, 9, 9, 9, true));
        ApplyLayerAttributes(&o, {{"clip", c.value}});
        const CRect expected = c.set ? CRect(1, 2, 30, 40, true) : CRect(9, 9, 9, 9, true);
        EXPECT_TRUE(o.GetClip().Equals(expected)) << c.value;
    }
    CDisplayObject o;
    o.SetClip(CRect(1, 1, 5, 5, true));
    ApplyLayerAttributes(&o, {{"clip", "0,0,0,0"}});
    EXPECT_EQ(o.GetClip().GetWidth(), 0);
    // The right edge is inclusive, left + width - 1, which for an empty clip at 0 is -1.
    EXPECT_EQ(o.GetClip().GetRight(), -1);
}

TEST(LayerAttributesTest, LayerModeWordsAndUnknownWords)
{
    struct Case {
        const char* value;
        int mode;
    };
    for (const Case& c : {Case{"normal", 0}, Case{"add", 1}, Case{"multiply", 2}, Case{"screen", 4},
                          Case{"Add", 4}, Case{"colorkey", 4}, Case{"3", 4}}) {
        CDisplayObject o;
        // Screen is mode 4, so the unknown words, the wrongly cased one and the bare number must
        // all leave 4 standing.
        o.SetLayerMode(IDisplayObject::LAYERMODE_SCREEN);
        ApplyLayerAttributes(&o, {{"layermode", c.value}});
        EXPECT_EQ(o.GetLayerMode(), c.mode) << c.value;
    }
}

TEST(LayerAttributesTest, AbsentWordsChangeNothing)
{
    CDisplayObject o;
    o.SetLeft(3);
    o.SetAlpha(40);
    // Drawing first leaves the dirty flags at 0; a setter called for an unrelated word would show
    // up in them below.
    o.Draw(CMatrix2D(), 255.0f);
    ApplyLayerAttributes(&o, {{"file", "x.png"}, {"id", "bg"}});
    EXPECT_EQ(o.GetLeft(), 3);
    EXPECT_EQ(o.GetAlpha(), 40);
    EXPECT_EQ(o.GetDirtyFlags(), 0);
    ApplyLayerAttributes(nullptr, {{"left", "1"}});
}

} // namespace
