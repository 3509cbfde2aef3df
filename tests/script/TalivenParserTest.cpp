/*
 * Parses short scripts and compares the resulting blocks, labels and messages with written-out
 * expectations. The Parse helper runs a fresh parser for each text and flattens its blocks into
 * strings, so a whole layout can be read in one line. Jump targets and labels are indices into the
 * block list, counted from 0, while the number in front of a block is a source line, counted from
 * 1. Directives such as &linetag and &autoinsert change how the text after them is read and leave
 * no block themselves.
 */
#include "script/CTalivenParser.h"

#include "babel/babel.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <string>
#include <vector>

namespace taliven {
namespace {

std::shared_ptr<CIni> MakeIni(const std::string& text)
{
    auto ini = std::make_shared<CIni>();
    ini->Parse(text);
    return ini;
}

// Parses and describes the blocks as "line name key=value ...", jump attributes as "->N".
struct Parsed {
    std::vector<std::string> blocks;
    std::unordered_map<std::string, int> labels;
    std::vector<std::string> messages;
};

// Without an ini the parser has no parameter names for line tags, the same state as a missing
// tag.ini.
Parsed Parse(const std::string& text, std::shared_ptr<CIni> ini = nullptr, CharsetKind kind = CharsetKind_Utf8)
{
    CTalivenParser parser(std::move(ini));
    parser.SetSource(text.c_str(), kind);
    parser.Parse();
    Parsed out;
    for (const auto& b : parser.blocks) {
        // The internal names are swapped for readable ones, so a "goto" in the expectations is the
        // parser's own jump.
        std::string name = b->name == CTalivenParser::kGotoName ? "goto" : b->name;
        std::string e = std::to_string(b->line) + " " + name;
        for (const auto& [k, v] : b->attributes)
            e += k == CTalivenParser::kIndexName ? " ->" + v : " " + k + "=" + v;
        out.blocks.push_back(e);
    }
    out.labels = parser.labels;
    out.messages = parser.messages;
    return out;
}

using Blocks = std::vector<std::string>;
using Messages = std::vector<std::string>;

TEST(TalivenParserTest, TextTagsAndClickMarks)
{
    struct Case { const char* text; Blocks expected; };
    const Case cases[] = {
        {"\xE3\x81\x82" "Hello@World\n", {"1 print data=\xE3\x81\x82" "Hello", "1 @", "1 print data=World"}},
        {"   \xE3\x81\x82\n", {"1 print data=\xE3\x81\x82"}},
        {"  \\ x\n", {"1 print data= x"}},
        {"\\  x\n", {"1 print data=  x"}},
        {"    \n", {}},
        {"[font size=24 bold=1]", {"1 font bold=1 size=24"}},
        {"[wait time=100]\n[l]\n", {"1 wait time=100", "2 l"}},
        {"\\Good morning\n", {"1 print data=Good morning"}},
        {"[l];end", {"1 l", "1 print data="}},
        {"", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Parse(c.text).blocks, c.expected) << c.text;
}

TEST(TalivenParserTest, LabelsPointAtTheNextBlock)
{
    // The blocks are a=0, b=1 and c=2. The second *mid stands before c, so it moves the label from
    // 1 to 2.
    const Parsed p = Parse("*start\n[a]\n*mid\n[b]\n*mid\n[c]\n*end\n");
    EXPECT_EQ(p.labels.at("start"), 0);
    EXPECT_EQ(p.labels.at("mid"), 2) << "the later label wins";
    EXPECT_EQ(p.labels.at("end"), 3) << "one past the last block";
    EXPECT_TRUE(p.messages.empty());
}

TEST(TalivenParserTest, IfElseifElseLayout)
{
    const Parsed p = Parse("[if estimate=$a]\n\\A\n[elseif estimate=$b]\n\\B\n[else]\n\\C\n[/if]\n[end]");
    // By index: if 0, A 1, goto 2, elseif 3, B 4, goto 5, C 6, end 7. A failed if goes to 3 and a
    // failed elseif to 6, the body of the else. Each goto closes a taken branch by jumping to 7,
    // past the /if.
    EXPECT_EQ(p.blocks, (Blocks{
        "1 if ->3 estimate=$a", "2 print data=A", "0 goto ->7", "3 elseif ->6 estimate=$b", "4 print data=B",
        "0 goto ->7", "6 print data=C", "8 end"}));
    EXPECT_TRUE(p.messages.empty());
}

TEST(TalivenParserTest, NestedIfAndLoopLayout)
{
    const Parsed p = Parse("[loop estimate=1][if estimate=1][x][/if][y][/loop][z]");
    // [/loop] becomes a goto back to block 0, the loop tag itself, so its condition is tested
    // again before each pass. When that fails, the jump to 5 lands on z, just behind the goto.
    EXPECT_EQ(p.blocks, (Blocks{"1 loop ->5 estimate=1", "1 if ->3 estimate=1", "1 x", "1 y", "0 goto ->0", "1 z"}));
    const Parsed simple = Parse("[if][else][/if]");
    // With two blocks in all, target 2 is one past the end, which is a valid place to jump to.
    EXPECT_EQ(simple.blocks, (Blocks{"1 if ->2", "0 goto ->2"}));
}

// The stray tag is dropped with a message, and the branches around it keep the targets they would
// have without it.
TEST(TalivenParserTest, MisplacedBranchesAreReportedAndDropped)
{
    struct Case { const char* text; Blocks blocks; Messages messages; };
    const Case cases[] = {
        {"[if][else][else][/if]", {"1 if ->2", "0 goto ->2"}, {"(1): else の次に else がきています。"}},
        {"[elseif]", {}, {"(1): elseif に対応する if が見つかりません。"}},
        {"[if][else][elseif][/if]", {"1 if ->2", "0 goto ->2"}, {"(1): else の次に elseif がきています。"}},
        {"[else]", {}, {"(1): else に対応する if が見つかりません。"}},
        {"\n\n\n\n\n\n\n\n\n\n\n[/if]", {}, {"(12): /if に対応する if が見つかりません。"}},
        {"[/loop]", {}, {"(1): /loop に対応する loop が見つかりません。"}},
    };
    for (const Case& c : cases) {
        const Parsed p = Parse(c.text);
        EXPECT_EQ(p.blocks, c.blocks) << c.text;
        EXPECT_EQ(p.messages, c.messages) << c.text;
    }
}

TEST(TalivenParserTest, UnclosedBlocksJumpPastTheEnd)
{
    const Parsed p = Parse("[if]\n[a]\n[elseif]\n[b]\n[loop]\n[c]\n");
    // Seven blocks, so 7 is one past the last. The open elseif, the loop and the goto that ends
    // the first branch all get it, and no jump is left without a target.
    EXPECT_EQ(p.blocks, (Blocks{"1 if ->3", "2 a", "0 goto ->7", "3 elseif ->7", "4 b", "5 loop ->7", "6 c"}));
    EXPECT_EQ(p.messages, (Messages{"(1): if に対応する /if が見つかりません。", "(5): loop に対応する /loop が見つかりません。"}));
    const Parsed afterElse = Parse("[if][else][x]");
    EXPECT_EQ(afterElse.blocks, (Blocks{"1 if ->2", "0 goto ->3", "1 x"}));
    EXPECT_EQ(afterElse.messages.size(), 1u);
}

TEST(TalivenParserTest, LineTagsThroughTagIni)
{
    // A section is a tag name, and its numbered keys name the parameters by position. In "dup"
    // both positions are called a, so the later value wins.
    const auto ini = MakeIni("[chara]\n0=name\n1=face\n[dup]\n0=a\n1=a\n");
    struct Case { const char* text; std::shared_ptr<CIni> ini; Blocks blocks; size_t messages; };
    const Case cases[] = {
        {"chara hero,smile\n", ini, {"2 chara face=smile name=hero"}, 0},
        {"chara hero,smile\r\n", ini, {"1 chara face=smile name=hero"}, 0},
        {"chara hero\n", ini, {"2 chara name=hero"}, 0},
        {"chara a,b,c\n", ini, {}, 1},
        {"dup x,y\n", ini, {"2 dup a=y"}, 0},
        {"Good morning, all\n", ini, {}, 1},
        {"chara hero\n", nullptr, {}, 1},
        {"l\n", nullptr, {"2 l"}, 0},
        {"l\r\n", ini, {"2 l"}, 0},
        {"l", nullptr, {"1 l"}, 0},
    };
    for (const Case& c : cases) {
        const Parsed p = Parse(c.text, c.ini);
        EXPECT_EQ(p.blocks, c.blocks) << c.text;
        EXPECT_EQ(p.messages.size(), c.messages) << c.text;
    }
    // The two messages tell a missing ini from an ini that lacks the tag or has too few names for
    // it.
    EXPECT_EQ(Parse("chara x\n").messages,
              (Messages{"(2): スクリプト内にラインタグを見つけましたが、タグ設定ファイルが見つからないため、無視されます。"}));
    EXPECT_EQ(Parse("chara a,b,c\n", ini).messages,
              (Messages{"(2): スクリプト内にラインタグを見つけましたが、タグ設定ファイルに該当のタグの設定が見つからないか、不足しているため、無視されます。"}));
}

TEST(TalivenParserTest, TagIniIsReadFromAFile)
{
    const auto folder = std::filesystem::temp_directory_path()
                        / ("taliven-tagini-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
    std::filesystem::create_directories(folder);
    const auto path = folder / "tag.ini";
    // The stream is a temporary, so the file is flushed and closed before it is loaded on the next
    // line.
    std::ofstream(path) << "[chara]\r\n0=name\r\n";
    const auto ini = CTalivenParser::LoadTagIni(path.string());
    ASSERT_NE(ini, nullptr);
    EXPECT_EQ(Parse("chara hero\n", ini).blocks, (Blocks{"2 chara name=hero"}));
    // A missing file gives null, which the parser accepts as having no ini.
    EXPECT_EQ(CTalivenParser::LoadTagIni((folder / "missing.ini").string()), nullptr);
    std::filesystem::remove_all(folder);
}

TEST(TalivenParserTest, LineTagDirective)
{
    // With prefix "#": "#" lines are line tags, "*" still labels, bare lines are text.
    const Parsed p = Parse("[&linetag allow=1 prefix=#]\n#l\n*lab\nplain\n[&linetag allow=0]\n#x\nchara\n");
    // After allow=0 the prefix means nothing, so "#x" is printed with its "#", and so is a bare
    // word.
    EXPECT_EQ(p.blocks, (Blocks{"3 l", "4 print data=plain", "6 print data=#x", "7 print data=chara"}));
    EXPECT_EQ(p.labels.at("lab"), 1);
    // Allowing line tags again without a prefix makes bare lines tags once more.
    const Parsed back = Parse("[&linetag allow=0]\n[&linetag allow=1]\nl\n");
    EXPECT_EQ(back.blocks, (Blocks{"4 l"}));
    // As a bare line with a parameter it is a line tag, which nothing names.
    const Parsed bare = Parse("&linetag allow=0\nl\n");
    EXPECT_EQ(bare.blocks, (Blocks{"3 l"}));
    // The directive was not carried out, so line tags stay allowed and the "l" below it is still a
    // tag.
    EXPECT_EQ(bare.messages.size(), 1u);
    // A bare line without parameters runs with no attributes: allow = 0.
    EXPECT_EQ(Parse("&linetag\nl\n").blocks, (Blocks{"2 print data=l"}));
}

TEST(TalivenParserTest, LineEndCommands)
{
    const Parsed p = Parse("[&scpsupport mode=add char=。 command=l][&scpsupport mode=addsp command=@]\n"
                           "\xE3\x81\x82。\n\xE3\x81\x82\n");
    // The line ending in the given character gets only its own command; the addsp command goes to
    // the line that matches no character.
    EXPECT_EQ(p.blocks, (Blocks{"2 print data=\xE3\x81\x82。", "2 l", "3 print data=\xE3\x81\x82", "3 @"}));
    // Without char a command applies at the line end whatever the last character is, and several
    // run in the order they were added.
    const Parsed twice = Parse("[&scpsupport mode=add command=a][&scpsupport mode=add command=b]\n\\x\n");
    EXPECT_EQ(twice.blocks, (Blocks{"2 print data=x", "2 a", "2 b"}));
    // A directive with no parameters at all clears the commands just as mode=init does, whereas
    // one with parameters but no valid mode is reported, as the next case shows.
    const Parsed cleared = Parse("[&scpsupport mode=add command=a][&scpsupport mode=init]\\x\n"
                                 "[&scpsupport mode=add command=a][&scpsupport]\\y\n");
    EXPECT_EQ(cleared.blocks, (Blocks{"1 print data=x", "2 print data=y"}));
    const Parsed bad = Parse("[&scpsupport char=x][&scpsupport mode=zap][&unknown a=1]");
    EXPECT_EQ(bad.messages, (Messages{"(1): &scpsupport modeパラメータが不正です。", "(1): &scpsupport modeパラメータが不正です。",
                                      "(1): 未知のプリプロセッサ &unknown が見つかりました。無視されます。"}));
    EXPECT_TRUE(bad.blocks.empty());
}

TEST(TalivenParserTest, AutoInsertedText)
{
    // The inserted text is parsed as script. Inside the quotes the doubled backslash shrinks to
    // one, so the line head yields the head tag and then the print of h.
    const Parsed p = Parse("[&autoinsert target=blankline command=\"[r]\"]"
                           "[&autoinsert target=linehead command=\"[head]\\\\h\"]"
                           "[&autoinsert target=lineend command=\"[tail]\"]\n"
                           "\\a\n\n    \n");
    EXPECT_EQ(p.blocks, (Blocks{"2 head", "2 print data=h", "2 print data=a", "2 tail", "3 r", "4 head",
                                "4 print data=h", "4 tail"}));
    // Leaving out the command switches an insertion off, and an unknown target inserts nothing.
    const Parsed off = Parse("[&autoinsert target=linehead command=x][&autoinsert target=linehead]\n\\a\n"
                             "[&autoinsert target=other command=y]\\b\n");
    EXPECT_EQ(off.blocks, (Blocks{"2 print data=a", "3 print data=b"}));
}

// The command empties the very list it is stored in while it is being run, so running it must not
// depend on the stored entry staying in place. The second line then finds no command.
TEST(TalivenParserTest, InsertedDirectiveMayReplaceItsOwnCommand)
{
    const Parsed p = Parse("[&scpsupport mode=add command=\"&scpsupport mode=init\"]\\a\n\\b\n");
    EXPECT_EQ(p.blocks, (Blocks{"1 print data=a", "2 print data=b"}));
}

TEST(TalivenParserTest, LuaBlocksTakeRawText)
{
    const Parsed p = Parse("[lua] x = 1 ; -- [a] \\n [/lua][next]\n");
    // Comment signs, brackets and backslashes mean nothing up to [/lua]; even the blanks at both
    // ends are kept.
    EXPECT_EQ(p.blocks, (Blocks{"1 lua script= x = 1 ; -- [a] \\n ", "1 next"}));
    const Parsed lines = Parse("[lua]\na\nb\n[/lua]\n[x]\n");
    // The block carries the line of the closing tag, 4, and its script includes the newline right
    // after [lua].
    EXPECT_EQ(lines.blocks, (Blocks{"4 lua script=\na\nb\n", "5 x"}));
    // Without a closing tag the rest of the text is swallowed, [x] included, and the block comes
    // without a script attribute.
    const Parsed open = Parse("[lua]\nrest [x]\n");
    EXPECT_EQ(open.blocks, (Blocks{"3 lua"}));
    // "[/lua]" first on its line: the newline after it is an empty line.
    const Parsed blank = Parse("[&autoinsert target=blankline command=\"[b]\"][lua]\n\t[/lua]\n");
    EXPECT_EQ(blank.blocks, (Blocks{"2 lua script=\n\t", "2 b"}));
}

TEST(TalivenParserTest, UnclosedLuaQuotesAndBracketsReportTheOpeningLine)
{
    // Like an unclosed if: the text runs out, and the message names where the opener stands.
    struct Case { const char* text; Blocks blocks; Messages messages; };
    // An unclosed [lua] still leaves a block, numbered with the line where the text ends. An open
    // quote or bracket leaves none and takes everything behind it along, such as the [c] in the
    // second case.
    const Case cases[] = {
        {"[a]\n[lua]\nx = 1\n[b]\n", {"1 a", "5 lua"}, {"(2): [lua] に対応する [/lua] が見つかりません。"}},
        {"[a]\n[b x=\"open]\n\n[c]\n", {"1 a"}, {"(2): [b] の \" が閉じられていません。"}},
        {"[a]\n\n[b x=1\n", {"1 a"}, {"(3): [b] の ] が見つかりません。"}},
        {"[a][b", {"1 a"}, {"(1): [b] の ] が見つかりません。"}},
    };
    for (const Case& c : cases) {
        const Parsed p = Parse(c.text);
        EXPECT_EQ(p.blocks, c.blocks) << c.text;
        EXPECT_EQ(p.messages, c.messages) << c.text;
    }
}

// The messages are kept as UTF-8 and converted to the charset given with the source, so a
// Shift_JIS scenario gets Shift_JIS messages.
TEST(TalivenParserTest, MessagesUseTheScenarioCharset)
{
    const Parsed p = Parse("[/if][&x]", nullptr, CharsetKind_ShiftJis);
    EXPECT_EQ(p.messages, (Messages{"(1): " + babel::utf8_to_sjis("/if に対応する if が見つかりません。"),
                                    "(1): " + babel::utf8_to_sjis("未知のプリプロセッサ &x が見つかりました。無視されます。")}));
}

} // namespace
} // namespace taliven
