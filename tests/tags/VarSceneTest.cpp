/*
 * Checks what the var tag's query functions report about message text, layers and sounds. Each
 * test first runs the tags that build the state, then runs var with a "system" attribute naming
 * the query, and then reads the answer back from the variable store. Lists come back as a size
 * plus numbered elements, and records as dotted fields under the requested name. Answers stay in
 * the store between queries, so a check that nothing was set needs a name not used before, or one
 * that was erased first.
 */
#include "tests/tags/GraphicsTagFixture.h"
#include "tests/tags/SoundTagsFixture.h"

#include "text/CLinkableTextRenderer.h"

namespace taliven::testing {
namespace {

// The var tag's scene queries after real message, layer and sound tags.
class VarScene : public GraphicsTagTest {
protected:
    // The map is taken by value because the function name is added to it. "q" is filled in only
    // when the caller gave no name, so a query with a single answer can be read with Get("q").
    void Query(const std::string& function, std::map<std::string, std::string> attributes = {})
    {
        attributes["system"] = function;
        if (!attributes.count("name")) {
            attributes["name"] = "q";
        }
        Run("var", attributes);
    }
    std::string Get(const std::string& name) { return Var(name); }
    // Asks the store itself, which tells a variable that was never set from one that holds an
    // empty string.
    bool Exists(const std::string& name) { return T().variables->Find(name) != nullptr; }
    std::vector<std::string> Items(const std::string& name)
    {
        std::vector<std::string> items;
        // The size variable decides where to stop, so elements left beyond it by a longer, earlier
        // list are not returned.
        for (int i = 0; i < T().variables->GetInt(name + ".size"); ++i) {
            items.push_back(Get(name + "." + std::to_string(i)));
        }
        return items;
    }
};

TEST_F(VarScene, MessageTagsListTheCurrentPageInTheFormTheTagTagRunsAgain)
{
    Run("print", {{"data", "a,b"}});
    // Closes the page holding "a,b", so the first query below lists only the font and print tags
    // that come after it.
    Run("rp");
    Run("font", {{"size", "12"}});
    Run("print", {{"data", "x"}});
    Query("get_message_tags", {{"id", ""}, {"name", "m"}});
    EXPECT_EQ(Items("m"), (std::vector<std::string>{"font,size,12", "print,data,x"}));
    Query("get_message_tags", {{"id", ""}, {"name", "f"}, {"allfont", "1"}});
    // With allfont the page's starting font comes first, in front of the recorded tags. There is
    // one such font here, so the list has three entries instead of two.
    const auto& pageFonts = T().saveData->fontStackRecords.at("");
    ASSERT_EQ(pageFonts.size(), 1u);
    EXPECT_EQ(Items("f"), (std::vector<std::string>{pageFonts[0].ToString(), "font,size,12", "print,data,x"}));
    // A layer without a record sets nothing at all.
    Query("get_message_tags", {{"id", "nothing"}, {"name", "n"}});
    EXPECT_FALSE(Exists("n.size"));

    // The backlog's pages, oldest first; the comma survives a run through the tag tag.
    Run("rp");
    Query("get_backlog_size");
    EXPECT_EQ(Get("q"), "2");
    Query("get_backlog_tags", {{"page", "0"}, {"name", "b"}});
    // The stored text is a\,b with a single backslash. The escape marks the comma as part of the
    // data and not as the start of another field.
    EXPECT_EQ(Items("b"), std::vector<std::string>{"print,data,a\\,b"});
    Query("get_backlog_tags", {{"page", "1"}, {"name", "c"}, {"allfont", "1"}});
    std::vector<std::string> expected;
    // Page 1 is the second closed page. Its fonts are taken from the backlog itself, so the
    // expected text follows whatever the default font is.
    for (const CFontProperty& font : T().backLog->GetPageFontStacks()[1]) {
        expected.push_back(font.ToString());
    }
    expected.push_back("font,size,12");
    expected.push_back("print,data,x");
    EXPECT_EQ(Items("c"), expected);
    // Two pages are stored, so 0 and 1 are the valid numbers, and 2 and -1 are the nearest ones
    // outside. Both rounds can share the name "o" because neither may set it.
    for (const char* page : {"2", "-1"}) {
        Query("get_backlog_tags", {{"page", page}, {"name", "o"}});
        EXPECT_FALSE(Exists("o.size")) << page;
    }
    // Feeds the listed entry back in: the tag tag must split it into print, data and one value,
    // and the new record must hold the plain "a,b" again.
    Run("tag", {{"data", Get("b.0")}});
    EXPECT_EQ(T().saveData->messageRecords.at("").back().attributes.at("data"), "a,b");
}

// The same in a UTF-8 game, whose text the listed tags and fonts are in.
class Utf8VarScene : public VarScene {
protected:
    void SetUp() override
    {
        // Set before the base SetUp, so that the charset is already in the settings when the
        // fixture starts up.
        settings.SetString("ini.Charset", "utf-8");
        VarScene::SetUp();
    }
};

TEST_F(Utf8VarScene, ListedTagsRunAgainAndFontsNameTheFaceInUtf8)
{
    // "あ" ends in 0x82, a Shift_JIS lead byte, just before the escaped comma.
    Run("print", {{"data", "あ,い"}});
    Query("get_message_tags", {{"id", ""}, {"name", "m"}, {"allfont", "1"}});
    // One entry for the page's font and one for the print tag.
    ASSERT_EQ(Items("m").size(), 2u);
    EXPECT_NE(Get("m.0").find(",face,ＭＳ ゴシック,rubyface,ＭＳ ゴシック,"), std::string::npos) << Get("m.0");
    // In UTF-8 the first character is E3 81 82. A scan that took 82 for a Shift_JIS lead byte
    // would swallow the backslash after it, and the bare comma would then cut the text in two.
    EXPECT_EQ(Get("m.1"), "print,data,あ\\,い");
    Run("tag", {{"data", Get("m.1")}});
    EXPECT_EQ(TakeLog(), "");
    EXPECT_EQ(T().saveData->messageRecords.at("").back().attributes.at("data"), "あ,い");
    EXPECT_EQ(T().stage->GetMessageRenderer().GetProperty().face, "ＭＳ ゴシック");
}

TEST_F(VarScene, MessageLayerSizeGrowsWithTheText)
{
    // Both sizes are taken before any text is printed, as the base that the later ones are
    // compared with.
    Query("get_message_layer_width", {{"name", "w0"}});
    Query("get_message_layer_height", {{"name", "h0"}});
    Run("print", {{"data", "abc"}});
    Query("get_message_layer_width", {{"name", "w1"}});
    Run("rt");
    Run("print", {{"data", "abcdef"}});
    Query("get_message_layer_width", {{"name", "w2"}});
    Query("get_message_layer_height", {{"name", "h2"}});
    CLinkableTextRenderer& text = T().stage->GetMessageRenderer();
    EXPECT_EQ(Get("w0"), "0");
    EXPECT_GT(T().variables->GetInt("w1"), 0);
    EXPECT_GT(T().variables->GetInt("w2"), T().variables->GetInt("w1"));
    // The renderer's own measurements serve as the reference, so no pixel count that depends on
    // the font is written down here. The width is that of the longest line, not of the last one.
    EXPECT_EQ(T().variables->GetInt("w2"), text.GetMaxLineWidth());
    EXPECT_GT(T().variables->GetInt("h2"), T().variables->GetInt("h0"));
    EXPECT_EQ(T().variables->GetInt("h2"), text.GetTextHeight());
}

TEST_F(VarScene, LayerInfoReadsTheStagedValues)
{
    const std::string picture = WritePicture("face.png", 5, 3, ISurface::PIXEL_BITS_32, 0xFF00FF00u);
    // The dotted id also brings the parent "bg" into being. It has no picture of its own, yet it
    // is a layer that the queries list.
    Run("lyc", {{"id", "bg.face"}, {"file", picture}});
    Run("lyc", {{"id", "chara"}, {"width", "40"}, {"height", "20"}, {"color", "FFFFFF"}});
    // Not flipped: the query sees what the next flip shows.
    Run("lyprop", {{"id", "chara"}, {"left", "10"}, {"top", "-4"}, {"alpha", "128"}, {"xscale", "150"},
                   {"yscale", "50"}, {"rotate", "45"}, {"layermode", "add"}, {"visible", "0"}});
    // The clip starts at x 1, y 0 and is 2 wide and 3 high, so the 5x3 picture is reported as 2x3.
    Run("lyprop", {{"id", "bg.face"}, {"clip", "1,0,2,3"}});
    Query("get_layer_info", {{"id", "chara"}, {"name", "c"}});
    // Values come back in the form they were set in, except layermode: "add" is reported as the
    // number 1.
    const std::pair<const char*, const char*> chara[] = {
        {"left", "10"},  {"top", "-4"},  {"width", "40"},  {"height", "20"},    {"alpha", "128"},
        {"xscale", "150"}, {"yscale", "50"}, {"rotate", "45"}, {"layermode", "1"}, {"visible", "0"}};
    for (const auto& [key, value] : chara) {
        EXPECT_EQ(Get(std::string("c.") + key), value) << key;
    }
    Query("get_layer_info", {{"id", "bg.face"}, {"name", "f"}});
    EXPECT_EQ(Get("f.width"), "2");  // the clip, not the picture
    EXPECT_EQ(Get("f.height"), "3");
    EXPECT_EQ(Get("f.xscale"), "100");
    EXPECT_EQ(Get("f.visible"), "1");
    Query("get_layer_info", {{"id", "bg"}, {"name", "b"}});
    EXPECT_EQ(Get("b.width"), "0");  // a plain container
    EXPECT_EQ(Get("b.height"), "0");
    Query("get_layer_info", {{"id", "nobody"}, {"name", "n"}});
    EXPECT_FALSE(Exists("n.left"));

    // Without an id the query covers every layer. The map style uses the layer's id as the key, so
    // the width of bg.face is at map.bg.face.width, while the plain form numbers the entries from
    // 0. Both sizes count bg, bg.face and chara.
    Query("get_layer_info", {{"name", "map"}, {"style", "map"}});
    EXPECT_EQ(Get("map.size"), "3");
    EXPECT_EQ(Get("map.bg.id"), "bg");
    EXPECT_EQ(Get("map.bg.face.id"), "bg.face");
    EXPECT_EQ(Get("map.bg.face.width"), "2");
    EXPECT_EQ(Get("map.chara.alpha"), "128");
    Query("get_layer_info", {{"name", "list"}});
    EXPECT_EQ(Get("list.size"), "3");
    // Ids are gathered in a set and chara is found by its id, because the test does not rely on
    // the order of the numbered entries.
    std::set<std::string> ids;
    for (int i = 0; i < 3; ++i) {
        const std::string entry = "list." + std::to_string(i);
        ids.insert(Get(entry + ".id"));
        if (Get(entry + ".id") == "chara") {
            EXPECT_EQ(Get(entry + ".xscale"), "150");
        }
    }
    EXPECT_EQ(ids, (std::set<std::string>{"bg", "bg.face", "chara"}));
}

class VarSound : public SoundTagsTest {
protected:
    // Every answer goes under "snd", so fields written by one query are still there after the next
    // unless that one overwrites them.
    void Query(std::map<std::string, std::string> attributes)
    {
        attributes["system"] = "get_sound_info";
        attributes["name"] = "snd";
        Run("var", attributes);
    }
    std::string Get(const std::string& name) { return Var(name); }
};

TEST_F(VarSound, SoundInfoGivesStatesAndGainsByName)
{
    const std::string sound = WriteLevel("level.wav", 8000, 2.0);
    Query({});
    EXPECT_EQ(Get("snd.playing"), "0");
    EXPECT_EQ(Get("snd.size"), "0");
    Run("splay", {{"file", sound}, {"loop", "1"}});
    // The gain for "rain" is in place before the sound starts. "door" gets none and is reported
    // with 1000.
    T().variables->SetInt("s.segain.rain", 400);
    Run("seplay", {{"id", "rain"}, {"file", sound}, {"loop", "1"}});
    Run("seplay", {{"id", "door"}, {"file", sound}});
    Query({});
    // The effects are listed by name, door before rain, although rain was started first. A looping
    // sound reports 2, one played once 1, and silence 0. The size counts the two effects only; the
    // sound started by splay is what snd.playing describes.
    const std::pair<const char*, const char*> all[] = {
        {"snd.playing", "2"}, {"snd.size", "2"},       {"snd.0.id", "door"},   {"snd.0.playing", "1"},
        {"snd.0.gain", "1000"}, {"snd.1.id", "rain"}, {"snd.1.playing", "2"}, {"snd.1.gain", "400"}};
    for (const auto& [key, value] : all) {
        EXPECT_EQ(Get(key), value) << key;
    }
    // With an id the fields stand directly under the name, without an index.
    Query({{"id", "rain"}});
    EXPECT_EQ(Get("snd.playing"), "2");
    EXPECT_EQ(Get("snd.gain"), "400");
    // The query before this one wrote snd.gain. Without the erase, the last check could not show
    // that an unknown id sets only the playing state.
    T().variables->Erase("snd.gain");
    Query({{"id", "never"}});
    EXPECT_EQ(Get("snd.playing"), "0");
    EXPECT_EQ(T().variables->Find("snd.gain"), nullptr);
}

} // namespace
} // namespace taliven::testing
