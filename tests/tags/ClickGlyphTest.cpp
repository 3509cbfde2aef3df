#include "tests/script/TalivenFixture.h"

#include "GRAPHICS/TweenRegistry.h"
#include "text/CLinkableTextRenderer.h"

namespace taliven::testing {
namespace {

// The click-wait glyph, the auto-mode indicator and the fades of hidden windows, on blank layers
// made by the scenario in front of each script.
class ClickGlyph : public TalivenTest {
 protected:
  void Run(const std::string& script) {
    settings.SetString("ini.Charset", "utf-8");
    files["main.iet"] =
        "[lyc id=line width=4 height=4 color=FF0000][lyc id=page width=4 height=4 color=00FF00]"
        "[lyc id=win width=4 height=4 color=0000FF][flip]" + script;
    ASSERT_FALSE(Boot());
    Frame(now);
  }
  // Frames long enough for any reveal to end.
  void Settle() {
    for (int i = 0; i < 40; ++i) Frame(now += 100);
  }
  void Press(int key) {
    Frame(now += 100, {key});
    Idle(now += 100);
  }
  std::shared_ptr<CTalivenLayer> Layer(const std::string& id) {
    std::shared_ptr<CTalivenLayer> layer;
    T().stage->rootLayer->GetLayer(id, layer);
    return layer;
  }
  bool Shown(const std::string& id) {
    auto layer = Layer(id);
    return layer && layer->GetVisible();
  }
  // Tweens run before the interpreter's update in a real frame; here the test drives them.
  int AlphaAt(const std::string& id, uint32_t time) {
    UpdateAllTweens(time);
    return Layer(id)->GetAlpha();
  }

  uint32_t now = 1000;
};

TEST_F(ClickGlyph, TheLineGlyphShowsAtAWaitAndThePageGlyphBeforeAPageBreak) {
  Run("[glyph layer=line rplayer=page]あ[@]い[@][rp][stop]");
  EXPECT_FALSE(Shown("line"));
  Settle();
  ASSERT_EQ(Status(), CTaliven::STATUS_CLICK_WAIT);
  EXPECT_TRUE(Shown("line"));
  EXPECT_FALSE(Shown("page"));
  EXPECT_EQ(T().shownGlyph, "line");

  Press(VK_RETURN);
  Settle();
  ASSERT_EQ(Status(), CTaliven::STATUS_CLICK_WAIT);
  EXPECT_FALSE(Shown("line"));
  EXPECT_TRUE(Shown("page"));

  Press(VK_RETURN);
  EXPECT_FALSE(Shown("page"));
  EXPECT_EQ(T().shownGlyph, "");
}

TEST_F(ClickGlyph, AHomingGlyphTravelsWithTheTextAndComesBackHidden) {
  Run("[glyph layer=line homing=1 left=2 top=3]あいう[@][stop]");
  Settle();
  ASSERT_EQ(Status(), CTaliven::STATUS_CLICK_WAIT);
  std::shared_ptr<CTalivenLayer> carried;
  ASSERT_FALSE(T().glyphHolder->GetLayer("", carried));
  EXPECT_EQ(Layer("line"), nullptr);
  EXPECT_TRUE(carried->GetVisible());
  EXPECT_EQ(carried->GetLeft(), 2);
  EXPECT_EQ(carried->GetTop(), 3);
  // The text puts the carrier right after its last block, on that block's line.
  EXPECT_GT(T().glyphHolder->GetLeft(), 0);
  EXPECT_EQ(T().glyphHolder->GetTop(), 0);

  Press(VK_RETURN);
  EXPECT_EQ(Layer("line"), carried);
  EXPECT_FALSE(carried->GetVisible());
  EXPECT_TRUE(T().glyphHolder->GetLayer("", carried));
  EXPECT_EQ(T().shownGlyph, "");
}

TEST_F(ClickGlyph, TheAutoModeIndicatorFollowsTheMode) {
  Run("[lyprop id=win visible=0][automode allow=1 layer=win][stop]");
  T().SetAutoMode(true, false);
  EXPECT_TRUE(Shown("win"));
  T().SetAutoMode(false, false);
  EXPECT_FALSE(Shown("win"));
  // Without an enabled icon switching on shows nothing, while switching off still hides.
  T().autoModeIcons[""].enabled = false;
  T().SetAutoMode(true, false);
  EXPECT_FALSE(Shown("win"));
  Layer("win")->SetVisible(true);
  T().SetAutoMode(false, false);
  EXPECT_FALSE(Shown("win"));
}

TEST_F(ClickGlyph, HiddenWindowsFadeOutAndBackToTheirShowAlpha) {
  Run("[lyprop id=win alpha=200 draggable=1][flip][hide allow=1 window=win][stop]");
  auto* image = dynamic_cast<ILayer*>(Layer("win")->GetNextContent());
  ASSERT_NE(image, nullptr);
  ASSERT_TRUE(image->GetDraggable());
  T().hideRequested = true;
  Frame(now = 5000);
  ASSERT_EQ(Status(), CTaliven::STATUS_HIDE);
  // Nothing is dragged while the windows are hidden.
  EXPECT_FALSE(image->GetDraggable());
  EXPECT_EQ(AlphaAt("win", 5000), 200);
  EXPECT_EQ(AlphaAt("win", 5500), 100);
  EXPECT_EQ(AlphaAt("win", 6000), 0);
  EXPECT_TRUE(Shown("win"));

  Frame(now = 7000, {VK_SPACE});
  ASSERT_EQ(Status(), CTaliven::STATUS_STOP);
  EXPECT_TRUE(image->GetDraggable());
  EXPECT_EQ(AlphaAt("win", 7000), 0);
  EXPECT_EQ(AlphaAt("win", 7250), 50);
  EXPECT_EQ(AlphaAt("win", 8000), 200);
  // A second fade first ends the one running.
  T().HideLayer("win");
  T().ShowLayer("win");
  EXPECT_EQ(Layer("win")->GetTweenIds().size(), 1u);
}

TEST_F(ClickGlyph, ALayerWaitEndsWhenTheLayerPlaysNothingOrIsGone) {
  Run("[wait video=win][var name=a data=1][wait video=none][var name=b data=1][stop]");
  Frame(now += 16);
  Frame(now += 16);
  EXPECT_EQ(Var("a"), "1");
  EXPECT_EQ(Var("b"), "1");
  EXPECT_EQ(Status(), CTaliven::STATUS_STOP);
}

}  // namespace
}  // namespace taliven::testing
