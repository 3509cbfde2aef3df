#include "tests/tags/GraphicsTagFixture.h"
#include "text/CLinkableTextRenderer.h"

namespace taliven::testing {
namespace {

// A whole page through the real graphics system: Japanese text with ruby and a font change that
// overflows, then screenshots of both pages read back from the save folder.
class MessageScreen : public GraphicsTagTest {
protected:
    void SetUp() override
    {
        GraphicsTagTest::SetUp();
        settings.SetString("ini.Charset", "utf-8");
    }
    void Shot(const std::string& name, CSurface& shot)
    {
        T().Render();
        Run("takess");
        Run("savess", {{"file", name}});
        EXPECT_FALSE(T().stage->loaders->LoadFile(&shot, os::EnginePathOf((folder / (name + ".png")).string())));
    }
    // Any pixel of the rectangle lighter than the black background.
    static bool Ink(CSurface& s, int x0, int y0, int x1, int y1)
    {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                if (s.GetPixel(CPoint(x, y)) & 0xFFFFFF)
                    return true;
        return false;
    }
};

TEST_F(MessageScreen, RubyFontChangeAndOverflowInkWhereLaidOut)
{
    // Lines are 8 (ruby) + 20 high; two fit the 60-pixel area at (10, 10), the third overflows.
    files["main.iet"] = "[font size=20 rubysize=8 width=200 height=60 left=10 top=10]"
                        "[ruby text=かんじ]漢字[/ruby]の[font size=16]小さい[/font]文字。"
                        "あいうえおかきくけこさしすせそたちつてとなにぬねの"
                        "[var name=out data=end][stop]";
    ASSERT_FALSE(Boot());
    Frame(1000);
    ASSERT_EQ(Status(), CTaliven::STATUS_CLICK_WAIT);
    EXPECT_EQ(Var("s.overflowed"), "1");
    CSurface first;
    Shot("first", first);
    ASSERT_EQ(first.GetWidth(), 320);
    EXPECT_TRUE(Ink(first, 10, 10, 50, 18));   // the reading over 漢字
    EXPECT_TRUE(Ink(first, 10, 18, 50, 38));   // 漢字
    EXPECT_TRUE(Ink(first, 10, 38, 210, 66));  // the second line
    EXPECT_FALSE(Ink(first, 0, 0, 320, 10));
    EXPECT_FALSE(Ink(first, 0, 66, 320, 240)); // nothing below the area
    EXPECT_FALSE(Ink(first, 212, 0, 320, 240));
    // The smaller font stands on the line's bottom: nothing of it in the ruby band.
    const int smallX = 10 + 3 * 20;
    EXPECT_FALSE(Ink(first, smallX, 10, smallX + 48, 18 + 4));
    EXPECT_TRUE(Ink(first, smallX, 22, smallX + 48, 38));

    // A click ends the page; the rest starts the next one at the top.
    Frame(1100, {13});
    Idle(1200);
    Frame(1300);
    EXPECT_EQ(Var("out"), "end");
    CSurface second;
    Shot("second", second);
    EXPECT_TRUE(Ink(second, 10, 18, 210, 38));
    EXPECT_FALSE(Ink(second, 0, 66, 320, 240));
    EXPECT_LT(T().stage->GetMessageRenderer().GetCharCount(), 30);
}

} // namespace
} // namespace taliven::testing
