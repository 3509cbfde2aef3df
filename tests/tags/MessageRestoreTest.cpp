#include "tests/tags/GraphicsTagFixture.h"

#include "GRAPHICS/CStage.h"
#include "text/CLinkableTextRenderer.h"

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

} // namespace
} // namespace taliven::testing
