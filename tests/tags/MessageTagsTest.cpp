/*
 * Runs whole scripts through boot and one frame, then checks the laid-out text, the per-layer
 * records kept for saving, and the font and tween state. Most tests go on by dispatching single
 * tags at the stopped script, which shows one tag's effect apart from the rest. State is held per
 * message layer under its id, with the empty id for the first layer. Where a log message is
 * expected, the log is emptied beforehand so that only the last tag can have written it.
 */
#include "tests/script/TalivenFixture.h"
#include "text/CLinkableTextRenderer.h"
#include "text/COneBlock.h"
#include "text/COneChar.h"
#include "text/COneLine.h"

#include <climits>

namespace taliven::testing {
namespace {

// Scripts in UTF-8 over the real message layers and the system font.
class MessageTags : public TalivenTest {
 protected:
  // Charset and script must be in place before Boot. The single frame carries the script up to its
  // first stop or wait. A failed ASSERT leaves only this helper, not the test that called it.
  void Run(const std::string& script) {
    settings.SetString("ini.Charset", "utf-8");
    files["main.iet"] = script;
    ASSERT_FALSE(Boot());
    Frame(1000);
  }
  CLinkableTextRenderer& Text() { return T().stage->GetMessageRenderer(); }
  // Flattens a layer's record to "name" or "name:data", so a whole page can be compared as a list
  // of strings.
  std::vector<std::string> Record(const std::string& layer = "") {
    std::vector<std::string> out;
    for (const CScriptBlock& b : T().saveData->messageRecords[layer]) {
      out.push_back(b.name + (b.attributes.count("data") ? ":" + b.attributes.at("data") : ""));
    }
    return out;
  }
};

TEST_F(MessageTags, PrintAndLineBreaksAreShownAndRecorded) {
  Run("あいう[rt]えお[stop]");
  // Lines are indexed from 0, so 1 means the text is on its second line.
  EXPECT_EQ(Text().GetLineIndex(), 1);
  EXPECT_EQ(Text().GetCharCount(), 5);
  EXPECT_EQ(Record(), (std::vector<std::string>{"print:あいう", "rt", "print:えお"}));
}

TEST_F(MessageTags, OverflowQueuesClickWaitPageEndAndTheRest) {
  Run("[font width=100 height=70]あいうえおかきくけこさしすせそ[var name=out data=after]");
  EXPECT_EQ(Status(), CTaliven::STATUS_CLICK_WAIT);
  EXPECT_EQ(Var("s.overflowed"), "1");
  const std::vector<std::string> record = Record();
  ASSERT_EQ(record.size(), 2u);
  EXPECT_EQ(record[0].rfind("font", 0), 0u);
  // Six is the length of "print:", which Record puts before the text.
  const std::string shown = record[1].substr(6);
  ASSERT_FALSE(shown.empty());
  // The part shown and the queued part must join to the full text, so the split neither loses nor
  // repeats a character. The rest stands behind the queued rp and is printed on the new page.
  EXPECT_EQ(shown + T().caret.queue.at(1).attributes.at("data"), "あいうえおかきくけこさしすせそ");
  EXPECT_EQ(T().caret.queue.at(0).name, "rp");
  EXPECT_EQ(Var("out"), "");
}

TEST_F(MessageTags, TooWideUnitIsSkippedAndWhatWasShownIsRecorded) {
  Run("[font width=60]あabcdefghijklmnopqrstuvwxyz[stop]");
  // The Latin letters form one unbreakable unit wider than 60 pixels, so the unit is dropped whole
  // and only あ stays. This is no overflow: nothing is queued and no page ends.
  EXPECT_EQ(Text().GetCharCount(), 1);
  EXPECT_EQ(Record().back(), "print:あ");
  EXPECT_TRUE(T().caret.queue.empty());
}

TEST_F(MessageTags, RubyGathersPrintsIntoOneBlock) {
  Run("[ruby text=かんじ]漢[font size=30]字[/ruby][stop]");
  // Neither the second print nor the font change between them splits the group: 漢 and 字 share a
  // block with the three characters of the reading.
  EXPECT_EQ(Text().GetBlockCount(), 1);
  const auto* block = Text().GetLines()[0]->GetBlocks()[0];
  EXPECT_EQ(block->GetBaseChars().size(), 2u);
  EXPECT_EQ(block->GetRubyChars().size(), 3u);
  EXPECT_FALSE(T().rubyOpen);
  TakeLog();
  T().Dispatch(CScriptBlock("/ruby"), false);
  EXPECT_NE(TakeLog().find(T().Localize("対になるrubyタグが見つかりません。")), std::string::npos);
}

TEST_F(MessageTags, PageEndStoresTheBacklogPageAndStartsANewRecord) {
  Run("あ[rp]い[rp backlog=0][font size=12]う[rp][stop]");
  // Three pages end, but the middle one has backlog=0, so two are stored.
  EXPECT_EQ(T().backLog->GetPages().size(), 2u);
  EXPECT_TRUE(Record().empty());
  EXPECT_EQ(Text().GetCharCount(), 0);
  // The font stack at the start of the next page is the one in force.
  ASSERT_EQ(T().saveData->fontStackRecords[""].size(), 2u);
  // The size 12 font was opened on the third page and never closed, so it lies above the base font
  // when the fourth page begins.
  EXPECT_EQ(T().saveData->fontStackRecords[""].back().GetProperty().size, 12);
}

TEST_F(MessageTags, FontStackPushesPopsAndReplaces) {
  Run("[font size=32]あ[/font]い[stop]");
  // Closing the 32 pixel font uncovers the base font of size 24, which stays as the one entry of
  // the stack.
  EXPECT_EQ(Text().GetProperty().size, 24);
  EXPECT_EQ(T().fontStacks[""].size(), 1u);
  TakeLog();
  T().Dispatch(CScriptBlock("font", "size", "20"), false);
  // The tag form lists a tag name and then its attributes as key and value pairs. With stack=0 the
  // font replaces the top entry: 16 takes the place of 20 and the depth stays 2.
  T().Dispatch(CScriptBlock("tag", "data", "font,size,16,stack,0"), false);
  EXPECT_EQ(T().fontStacks[""].size(), 2u);
  EXPECT_EQ(Text().GetProperty().size, 16);
  T().Dispatch(CScriptBlock("/font"), false);
  // The first close returned to the base font. This one finds nothing left to pop, so it logs and
  // leaves size 24 in force.
  T().Dispatch(CScriptBlock("/font"), false);
  EXPECT_EQ(Text().GetProperty().size, 24);
  EXPECT_NE(TakeLog().find(T().Localize("対になるfontタグが見つかりません。")), std::string::npos);
  // fontdefault reaches the page only through fontinit.
  T().Dispatch(CScriptBlock("fontdefault", "size", "10"), false);
  EXPECT_EQ(Text().GetProperty().size, 24);
  T().Dispatch(CScriptBlock("fontinit"), false);
  EXPECT_EQ(Text().GetProperty().size, 10);
}

TEST_F(MessageTags, IndentAndProhibitSetTheRendererAndThePendingPageSetting) {
  Run("[indent pair=「」『][prohibit head=あ][stop]");
  // A style change in mid-page belongs to the next page, so it waits as pending. The name is that
  // of the later of the two tags.
  EXPECT_EQ(T().saveData->pendingStyleRecords[""].name, "prohibit");
  T().Dispatch(CScriptBlock("rp"), false);
  // The page end turns the pending setting into the new page's own and empties the pending list.
  EXPECT_EQ(T().saveData->styleRecords[""].name, "prohibit");
  EXPECT_TRUE(T().saveData->pendingStyleRecords.empty());
}

TEST_F(MessageTags, ChgMsgSwitchesLayersWithTheirOwnPages) {
  Run("あ[chgmsg id=win]いう[stop]");
  EXPECT_EQ(Var("s.current_message_layer"), "win");
  EXPECT_EQ(Text().GetCharCount(), 2);
  EXPECT_EQ(Record("win").size(), 1u);
  T().Dispatch(CScriptBlock("/chgmsg"), false);
  EXPECT_EQ(T().messageLayer, "");
  // The first layer still has its あ: switching away and back does not touch its page.
  EXPECT_EQ(Text().GetCharCount(), 1);
  TakeLog();
  T().Dispatch(CScriptBlock("/chgmsg"), false);
  EXPECT_NE(TakeLog().find(T().Localize("対になるchgmsgタグが見つかりません。")), std::string::npos);
  // Without an id each chgmsg makes another layer.
  T().Dispatch(CScriptBlock("chgmsg"), false);
  const std::string first = T().messageLayer;
  T().Dispatch(CScriptBlock("chgmsg"), false);
  // The first unnamed layer is still there after the second was made, and the new one begins with
  // a font stack of one entry.
  EXPECT_EQ(T().stage->GetMessageLayers().GetEntries().count(first), 1u);
  EXPECT_EQ(T().fontStacks[T().messageLayer].size(), 1u);
}

TEST_F(MessageTags, WindowSettings) {
  Run("[lyc id=g width=4 height=4 color=FFFFFF][glyph layer=g left=3 top=4][hide window=a,b][backlog clear=1]"
      "[writebacklog][stop]");
  // Giving the layer to glyph as its icon hides it, though lyc had just made it.
  EXPECT_FALSE(T().stage->rootLayer->GetChild("g")->GetVisible());
  const CTaliven::CGlyphInfo& glyph = T().glyphInfos[""];
  EXPECT_TRUE(glyph.rpEnabled);
  EXPECT_EQ(glyph.rpLayer, "g");
  EXPECT_EQ(glyph.rpPosition.GetX(), 3);
  EXPECT_EQ(glyph.rpPosition.GetY(), 4);
  EXPECT_TRUE(T().hideAllowed);
  EXPECT_EQ(T().hideLayers, (std::set<std::string>{"a", "b"}));
  EXPECT_TRUE(T().backlogAllowed);
  EXPECT_FALSE(T().backlogLayerIcons[""].enabled);
  EXPECT_FALSE(T().backlogWrite);
}

TEST_F(MessageTags, ClickWaitRevealsTheTextWithTheInList) {
  settings.SetString("ini.Charset", "utf-8");
  files["main.iet"] = "あい[@][var name=out data=done][stop]";
  ASSERT_FALSE(Boot());
  CTextRenderer::CTweenInfo in;
  in.param = 2;
  in.diff = -255;
  in.time = 100;
  in.delay = 50;
  // Set between Boot and the first frame, because the script prints its text in that frame and the
  // reveal must find the list filled.
  T().sceInTweens[""] = {in};
  Frame(1000);
  EXPECT_EQ(Status(), CTaliven::STATUS_CLICK_WAIT);
  EXPECT_FALSE(Text().IsRevealDone());
  // Each kana is a block of its own, so block 1 holds い.
  const auto* second = Text().GetLines()[0]->GetBlocks()[1]->GetBaseChars()[0];
  EXPECT_EQ(second->GetAlpha(), 0);
  UpdateAllTweens(1000);
  UpdateAllTweens(1100);
  // The first update at 1000 starts the clock. い waits 50 ms and at 1100 is halfway through its
  // 100 ms: 255 * 50 / 100 is 127 when cut to an integer.
  EXPECT_EQ(second->GetAlpha(), 127);
  UpdateAllTweens(1200);
  Frame(1216);
  EXPECT_TRUE(Text().IsRevealDone());
}

TEST_F(MessageTags, SceTweenFillsTheListsOfTheCurrentLayer) {
  Run("[scetween mode=add type=in param=alpha diff=-255 time=300 delay=20 ease=easeout_cubic]"
      "[scetween mode=add type=out param=entirexscale diff=-150 msec=100 randomdelay=1]"
      "[scetween mode=add type=nothing param=alpha][stop]");
  // The third scetween has an unknown type and adds to no list, so both lists hold one entry.
  ASSERT_EQ(T().sceInTweens[""].size(), 1u);
  const CTextRenderer::CTweenInfo& in = T().sceInTweens[""][0];
  EXPECT_EQ(in.param, 2);
  // Eases count from 1, three to a kind in the order in, out, inout: quad takes 1 to 3 and cubic 4
  // to 6, so easeout_cubic is 5.
  EXPECT_EQ(in.ease, 5);
  EXPECT_EQ(in.time, 300);
  EXPECT_EQ(in.delay, 20);
  EXPECT_FALSE(in.out);
  ASSERT_EQ(T().sceOutTweens[""].size(), 1u);
  const CTextRenderer::CTweenInfo& out = T().sceOutTweens[""][0];
  EXPECT_TRUE(out.entire);
  EXPECT_EQ(out.param, 3);
  // Scale differences are percentages turned into 16.16 fixed point: -150 * 65536 / 100 = -98304.
  EXPECT_EQ(out.diff, -98304);
  EXPECT_EQ(out.time, 100);
  EXPECT_TRUE(out.randomdelay);
  EXPECT_TRUE(out.out);
  T().Dispatch(CScriptBlock("tag", "data", "scetween,mode,init,type,in"), false);
  EXPECT_TRUE(T().sceInTweens[""].empty());
}

TEST_F(MessageTags, SceTweenReadsEveryEaseNameTheTimeRuleAndBoundedNumbers) {
  Run("[stop]");
  // Adds one tween and returns a copy of it. insert skips keys already present, so the defaults
  // never override what the caller gave. The list is cleared first, so element 0 is the tween just
  // added.
  auto added = [&](std::map<std::string, std::string> attributes) {
    CScriptBlock block("scetween", 7);
    block.attributes = std::move(attributes);
    block.attributes.insert({{"mode", "add"}, {"type", "show"}, {"param", "left"}});
    T().sceShowTweens[""].clear();
    T().Dispatch(block, false);
    return T().sceShowTweens[""].at(0);
  };
  const char* const kinds[] = {"quad", "cubic", "quart", "quint", "expo", "circ", "sine", "back", "elastic", "bounce"};
  const char* const ways[] = {"easein_", "easeout_", "easeinout_"};
  int type = 1;
  for (const char* kind : kinds) {
    for (const char* way : ways) {
      EXPECT_EQ(added({{"ease", std::string(way) + kind}}).ease, type) << way << kind;
      ++type;
    }
  }
  // Ten kinds in three ways use up 1 to 30, which leaves 31 as the value for words that are not
  // recognised.
  EXPECT_EQ(type, 31);
  // Names must match in full and in case; an empty ease is an unknown word, not "none".
  const std::pair<const char*, int> others[] = {{"none", 0}, {"", 31}, {"easein_Quad", 31}, {"easein_", 31},
                                                {"easein_quadx", 31}, {"linear", 31}};
  for (const auto& [word, expected] : others) {
    EXPECT_EQ(added({{"ease", word}}).ease, expected) << word;
  }
  // time wins over msec; numbers read as atoi reads them, held to the 32-bit range.
  EXPECT_EQ(added({{"time", "300"}, {"msec", "100"}}).time, 300);
  EXPECT_EQ(added({{"msec", "100"}}).time, 100);
  // An empty time still counts as given: it reads as 0 and msec is not consulted.
  EXPECT_EQ(added({{"time", ""}, {"msec", "100"}}).time, 0);
  EXPECT_EQ(added({}).time, 0);
  EXPECT_EQ(added({{"time", "12ms"}}).time, 12);
  EXPECT_EQ(added({{"time", "99999999999"}}).time, INT_MAX);
  EXPECT_EQ(added({{"delay", "-99999999999"}}).delay, INT_MIN);
  EXPECT_EQ(added({{"diff", "99999999999"}}).diff, INT_MAX);
  EXPECT_EQ(added({{"diff", "x"}}).diff, 0);
}

} // namespace
} // namespace taliven::testing
