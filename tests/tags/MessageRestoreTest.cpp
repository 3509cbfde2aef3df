#include "tests/tags/GraphicsTagFixture.h"

#include "GRAPHICS/CStage.h"
#include "text/CLinkableTextRenderer.h"
#include "text/COneChar.h"
#include "text/COneLine.h"

#include <sstream>

namespace taliven::testing {
namespace {

std::string Style(const CTextRenderer& renderer)
{
    return CFontProperty(renderer.GetProperty()).ToString();
}

std::vector<std::string> Styles(const std::deque<CFontProperty>& stack)
{
    std::vector<std::string> out;
    for (const CFontProperty& font : stack)
        out.push_back(font.ToString());
    return out;
}

// Where every block and glyph of the page stands, and how big each glyph is.
std::string Layout(const CTextRenderer& renderer)
{
    std::ostringstream out;
    for (const CTextRenderer::COneLine* line : renderer.GetLines()) {
        out << "line\n";
        for (const CTextRenderer::COneBlock* block : line->GetBlocks()) {
            out << " block " << block->GetBlockX() << "," << block->GetBlockY() << " " << block->GetWidth() << "x"
                << block->GetHeight() << "\n";
            for (const auto* chars : {&block->GetBaseChars(), &block->GetRubyChars()})
                for (const CTextRenderer::COneChar* c : *chars) {
                    out << "  char " << c->GetCharX() << "," << c->GetCharY() << " +" << c->GetAdvance();
                    if (const auto& glyph = c->GetGlyphLayer())
                        out << " " << glyph->GetWidth() << "x" << glyph->GetHeight();
                    out << "\n";
                }
        }
    }
    return out.str();
}

// A game saved in the middle of a page of message text and loaded by the next run.
class MessageRestore : public GraphicsTagTest {
protected:
    void SetUp() override
    {
        GraphicsTagTest::SetUp();
        settings.SetString("ini.Charset", "utf-8");
    }
    void Restart(const std::string& boot)
    {
        files["load.iet"] = boot;
        settings.SetString("ini.Boot", "load.iet");
        taliven.reset();
        ASSERT_FALSE(Boot());
    }
    // The frame drawn now, through the screenshot tags.
    void Shot(const std::string& name, CSurface& shot)
    {
        T().Render();
        Run("takess");
        Run("savess", {{"file", name}});
        ASSERT_FALSE(T().stage->loaders->LoadFile(&shot, os::EnginePathOf((folder / (name + ".png")).string())));
    }
    static std::vector<uint32_t> Pixels(CSurface& s)
    {
        std::vector<uint32_t> out;
        for (int y = 0; y < s.GetHeight(); ++y)
            for (int x = 0; x < s.GetWidth(); ++x)
                out.push_back(s.GetPixel(CPoint(x, y)) & 0xFFFFFF);
        return out;
    }
    CLinkableTextRenderer& Renderer(const std::string& id)
    {
        CLinkableTextRenderer* renderer = T().stage->GetMessageLayers().Find(id);
        EXPECT_NE(renderer, nullptr) << id;
        return *renderer;
    }
};

TEST_F(MessageRestore, FontsAndStylesComeBackPerLayer)
{
    // The page of "win" starts in two fonts and changes to two more before the save.
    files["main.iet"] = "[fontdefault size=18][chgmsg id=win layered=1][font size=24 left=30 top=20 outline=2]前のページ[rp]"
                        "[font size=20]かきく[font size=12 color=0xff0000]けこ[save file=slot.dat][stop]";
    ASSERT_FALSE(Boot());
    Frame(1000);
    ASSERT_EQ(Status(), CTaliven::STATUS_STOP) << TakeLog();
    ASSERT_EQ(T().fontStacks.count("win"), 1u) << TakeLog();
    const std::string defaultFont = T().fontProperty.ToString();
    const auto stacks = T().fontStacks;
    const std::string winStyle = Style(Renderer("win"));
    const std::string mainStyle = Style(Renderer(""));
    ASSERT_EQ(stacks.at("win").size(), 4u);
    ASSERT_NE(winStyle, mainStyle);

    Restart("[load file=slot.dat]");
    Frame(1000);
    EXPECT_EQ(T().messageLayer, "win");
    EXPECT_EQ(T().fontProperty.ToString(), defaultFont);
    ASSERT_EQ(T().fontStacks.count("win"), 1u);
    EXPECT_EQ(Styles(T().fontStacks.at("win")), Styles(stacks.at("win")));
    EXPECT_EQ(Styles(T().fontStacks.at("")), Styles(stacks.at("")));
    EXPECT_EQ(Style(Renderer("win")), winStyle);
    EXPECT_EQ(Style(Renderer("")), mainStyle);
    EXPECT_TRUE(T().stage->GetMessageLayers().GetEntries().at("win").layered);
    EXPECT_EQ(Renderer("win").GetCharCount(), 5);
    EXPECT_TRUE(Renderer("win").IsRevealDone());

    // A font opened before the page closes back to the page's first font.
    files["more.iet"] = "[/font][/font][stop]";
    Run("jump", {{"file", "more.iet"}});
    Frame(2000);
    EXPECT_EQ(Style(Renderer("win")), Styles(stacks.at("win"))[1]);
}

TEST_F(MessageRestore, ALoadedPageShowsTheSameTextInTheSameFont)
{
    files["main.iet"] = "[fontdefault size=14][font size=20 rubysize=8 width=280 height=200 left=10 top=10]"
                        "前の頁[rp]"
                        "[ruby text=かんじ]漢字[/ruby]の[font size=12 color=0x00ff00]小さい[/font]文字。[rt]"
                        "次の行[save file=slot.dat][@]終わり[stop]";
    ASSERT_FALSE(Boot());
    Frame(1000);
    ASSERT_EQ(Status(), CTaliven::STATUS_CLICK_WAIT);
    const std::string layout = Layout(Renderer(""));
    CSurface saved;
    Shot("saved", saved);
    ASSERT_EQ(saved.GetWidth(), 320);
    const std::vector<uint32_t> savedPixels = Pixels(saved);
    ASSERT_NE(std::count(savedPixels.begin(), savedPixels.end(), 0u), std::ptrdiff_t(savedPixels.size()));
    // The green of the small font is there as well as white.
    EXPECT_TRUE(std::any_of(savedPixels.begin(), savedPixels.end(), [](uint32_t p) {
        return ((p >> 8) & 0xFF) > 0x80 && (p & 0xFF) < 0x40 && ((p >> 16) & 0xFF) < 0x40;
    }));

    Restart("[load file=slot.dat]");
    Frame(1000);
    ASSERT_EQ(Status(), CTaliven::STATUS_CLICK_WAIT);
    EXPECT_EQ(Renderer("").GetCharCount(), 15);  // ruby characters count too
    EXPECT_EQ(Layout(Renderer("")), layout);
    CSurface loaded;
    Shot("loaded", loaded);
    EXPECT_TRUE(Pixels(loaded) == savedPixels);

    // The page goes on in the font it was left in.
    Frame(1100, {13});
    Idle(1200);
    EXPECT_EQ(Status(), CTaliven::STATUS_STOP);
    EXPECT_EQ(Renderer("").GetProperty().size, 20);
}

TEST_F(MessageRestore, ARubyGroupCarriedToTheNextPageComesBackWithIt)
{
    // The group does not fit after the first line: it is shown on the next page, after a click.
    files["main.iet"] = "[font size=20 rubysize=8 width=100 height=36 left=0 top=0]あいうえ"
                        "[ruby text=かんじ]漢字[/ruby][save file=slot.dat][stop]";
    ASSERT_FALSE(Boot());
    Frame(1000);
    ASSERT_EQ(Status(), CTaliven::STATUS_CLICK_WAIT) << TakeLog();
    ASSERT_EQ(Var("s.overflowed"), "1");
    T().saveData->Save("wait.dat", false);
    Frame(1016, {13});
    Frame(1032);
    ASSERT_EQ(Status(), CTaliven::STATUS_STOP) << TakeLog();
    ASSERT_EQ(Renderer("").GetCharCount(), 5);  // two base characters and three of ruby
    const std::string layout = Layout(Renderer(""));

    Restart("[load file=slot.dat]");
    Frame(1000);
    EXPECT_EQ(Status(), CTaliven::STATUS_STOP);
    EXPECT_EQ(Renderer("").GetCharCount(), 5);
    EXPECT_EQ(Layout(Renderer("")), layout);
    EXPECT_FALSE(T().rubyOpen);
    EXPECT_EQ(TakeLog().find(T().Localize("対になるrubyタグが見つかりません。")), std::string::npos);

    // Saved at the click before the next page, the group still comes to that page, and with it.
    Restart("[load file=wait.dat]");
    Frame(1000);
    ASSERT_EQ(Status(), CTaliven::STATUS_CLICK_WAIT);
    Frame(1016, {13});
    Frame(1032);
    ASSERT_EQ(Status(), CTaliven::STATUS_STOP);
    EXPECT_EQ(Layout(Renderer("")), layout);
    Restart("[load file=slot.dat]");
    Frame(1000);
    EXPECT_EQ(Layout(Renderer("")), layout);
}

} // namespace
} // namespace taliven::testing
