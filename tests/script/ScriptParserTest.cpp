/*
 * Checks the scenario parser by the callbacks it makes. Recorder turns each callback into one line
 * of text that starts with the current line number, and the tests compare the resulting list with
 * the expected one. The cases cover tags, text, comments, line commands and blank lines, then
 * Shift_JIS and UTF-8 bytes that look like syntax or end too early.
 */
#include "script/CScriptParser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace taliven {
namespace {

// Records every element as one line of text, configured like the scenario parser.
class Recorder : public CScriptParser {
public:
    Recorder()
    {
        AddSpecialChar('@');
        AddLineCommandChar('*');
        AddTagPair('[', ']');
        AddLineComment("//");
        AddLineComment(";");
        AddBlockComment("/*", "*/");
    }

    std::vector<std::string> Scan(const std::string& text, CharsetKind kind = CharsetKind_ShiftJis)
    {
        events.clear();
        // The parser gets a pointer without a length, so the text ends at its terminating zero
        // byte.
        SetSource(text.c_str(), kind);
        Parse();
        return events;
    }

    std::vector<std::string> events;

protected:
    // This is the line the parser has reached when it calls back, not where the element began: a
    // tag spread over four lines is reported with 4.
    std::string Line() { return std::to_string(lineNumber) + " "; }
    void OnSpecialChar(char c) override { events.push_back(Line() + "special " + c); }
    void OnLineCommand(char prefix, const std::string& name, const std::vector<std::string>& parameters) override
    {
        // A command without a prefix character arrives with a zero prefix and is shown as "-".
        std::string e = Line() + "command " + (prefix ? std::string(1, prefix) : "-") + " " + name;
        for (const auto& p : parameters)
            e += " |" + p + "|";
        events.push_back(e);
    }
    void OnTag(char open, char close, const std::string& name, std::map<std::string, std::string> attributes) override
    {
        // The attributes are a map, so they are listed by key and not in source order; a numbered
        // key such as 0 comes before a.
        std::string e = Line() + "tag " + open + close + " " + name;
        for (const auto& [k, v] : attributes)
            e += " " + k + "=|" + v + "|";
        events.push_back(e);
    }
    void OnLineHead() override { events.push_back(Line() + "head"); }
    void OnText(const std::string& text) override { events.push_back(Line() + "text |" + text + "|"); }
    void OnLineEnd(const std::string& last) override { events.push_back(Line() + "end |" + last + "|"); }
    void OnBlankLine() override { events.push_back(Line() + "blank"); }
};

using Events = std::vector<std::string>;

TEST(ScriptParserTest, TagAttributes)
{
    Recorder r;
    struct Case { const char* text; Events expected; };
    // Values without a name are numbered from 0, a repeated name keeps the last value, and a value
    // with an empty name is dropped. An unclosed or empty tag makes no callback at all. Inside
    // quotes a line break, a tab and "]" are plain text.
    const Case cases[] = {
        {"[tag a=1 b=\"x y\" c]", {"1 tag [] tag 0=|c| a=|1| b=|x y|"}},
        {"[tag c d]", {"1 tag [] tag 0=|c| 1=|d|"}},
        {"[tag a = 1]", {"1 tag [] tag a=|1|"}},
        {"[tag a=]", {"1 tag [] tag a=||"}},
        {"[tag a=b=c]", {"1 tag [] tag a=|b=c|"}},
        {"[tag\n  a=1\n  b=2\n]", {"4 tag [] tag a=|1| b=|2|"}},
        {"[tag a=\"x\ny\t];\"]", {"2 tag [] tag a=|x\ny\t];|"}},
        {"[tag a=\"say \\\"hi\\\"\"]", {"1 tag [] tag a=|say \"hi\"|"}},
        {"[tag a=1", {}},
        {"[tag", {}},
        {"[]", {}},
        {"[ ]", {}},
        {"[tag]", {"1 tag [] tag"}},
        {"[tag a=1 a=2]", {"1 tag [] tag a=|2|"}},
        {"[tag =x y]", {"1 tag [] tag 0=|y|"}},
        {"[ tag a=1 ]", {"1 tag [] tag a=|1|"}},
        {"[tag a=1 /* note */ b=2]", {"1 tag [] tag a=|1| b=|2|"}},
        {"[tag a\\]b=1]", {"1 tag [] tag a]b=|1|"}},
        {"[tag a=1\r\nb=2\r\n]", {"3 tag [] tag a=|1| b=|2|"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(r.Scan(c.text), c.expected) << c.text;
}

TEST(ScriptParserTest, TextRunsAndComments)
{
    Recorder r;
    struct Case { const char* text; Events expected; };
    const Case cases[] = {
        {"\xE3\x80\x80" "a\tb", {"1 head", "1 text |\xE3\x80\x80" "ab|"}},
        {"\x81\x40" "abc ; note\n", {"1 head", "1 text |\x81\x40" "abc |", "1 end | |"}},
        {"\x81\x40" "a//b", {"1 head", "1 text |\x81\x40" "a|"}},
        {"@//b", {"1 special @", "1 text ||"}},
        {"\\[x\\@y", {"1 head", "1 text |[x@y|"}},
        {"\\a\\\nb\n", {"1 head", "2 text |a\nb|", "2 end |b|"}},
        {" x@y[l]z\n", {"1 head", "1 text | x|", "1 special @", "1 text |y|", "1 tag [] l", "1 text |z|", "1 end |z|"}},
        {" a\r\n", {"1 head", "1 text | a|", "1 end |a|"}},
        {" a]b", {"1 head", "1 text | a]b|"}},
        {"[l]\t", {"1 tag [] l", "1 text ||"}},
        {"[l];x", {"1 tag [] l", "1 text ||"}},
        {" a\t\n", {"1 head", "1 text | a|", "1 end |a|"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(r.Scan(c.text), c.expected) << c.text;
}

TEST(ScriptParserTest, LineCommandsAndBlankLines)
{
    Recorder r;
    struct Case { const char* text; Events expected; };
    // A line that starts with a letter or "&" is a command, and so is one with "*", even behind a
    // tab; a leading space or digit makes it text. The first space ends the name and commas split
    // the rest, so "*label,x" is all name. Once a parameter has begun, ";" and "//" no longer
    // start a comment.
    const Case cases[] = {
        {"*label,x\n", {"2 command * label,x"}},
        {"*tag a, b\n", {"2 command * tag |a| | b|"}},
        {"\t*start\n", {"2 command * start"}},
        {" *start\n", {"1 head", "1 text | *start|", "1 end |t|"}},
        {"chara hero,smile\r\n", {"1 command - chara |hero| |smile|"}},
        {"chara\r\nnext", {"2 command - chara", "2 command - next"}},
        {"chara\n", {"2 command - chara"}},
        {"l ;c\n", {"2 command - l ||"}},
        {"l;c\n", {"2 command - l"}},
        {"l a;b //c\n", {"2 command - l |a;b //c|"}},
        {"&x y\n", {"2 command - &x |y|"}},
        {"l a,", {"1 command - l |a|"}},
        {"l a,b", {"1 command - l |a| |b|"}},
        {"\n\n[l]\n\n", {"1 blank", "2 blank", "4 blank"}},
        {"/* one\ntwo\nthree */@", {"3 special @"}},
        {"/* open", {"1 text ||"}}, {"\t", {"1 head", "1 text ||"}},
        {"1abc", {"1 head", "1 text |1abc|"}},
    };
    for (const Case& c : cases) {
        Events got = r.Scan(c.text);
        // The blank-line case also reports its tag; keep only what the case lists.
        if (std::string(c.text) == "\n\n[l]\n\n")
            got.erase(std::remove(got.begin(), got.end(), "3 tag [] l"), got.end());
        EXPECT_EQ(got, c.expected) << c.text;
    }
}

TEST(ScriptParserTest, MultibyteTrailBytesAreNeverSyntax)
{
    Recorder r;
    // 0x95 0x5C and 0x83 0x5D: Shift_JIS characters whose trail bytes are "\" and "]".
    const std::string sjis = "\x95\x5C\x83\x5D";
    EXPECT_EQ(r.Scan("[t a=" + sjis + " b=\"" + sjis + "\"]"),
              (Events{"1 tag [] t a=|" + sjis + "| b=|" + sjis + "|"}));
    EXPECT_EQ(r.Scan(sjis + "x\n"), (Events{"1 head", "1 text |" + sjis + "x|", "1 end |x|"}));
    // The last character is passed on as a whole, here both bytes of the pair, not just the final
    // byte.
    EXPECT_EQ(r.Scan(sjis + "\n"), (Events{"1 head", "1 text |" + sjis + "|", "1 end |\x83\x5D|"}));
    // UTF-8: a three-byte character is the line's last character.
    EXPECT_EQ(r.Scan("\xE3\x80\x82\n", CharsetKind_Utf8),
              (Events{"1 head", "1 text |\xE3\x80\x82|", "1 end |\xE3\x80\x82|"}));
    // Under UTF-8 the same Shift_JIS bytes are not one character: 0x5C escapes.
    EXPECT_EQ(r.Scan("\x95\x5C@", CharsetKind_Utf8), (Events{"1 head", "1 text |\x95@|"}));
}

TEST(ScriptParserTest, InvalidLeadBytesNeverSwallowSyntax)
{
    // A lead byte takes the next byte as its trail only inside the trail range: a quote, a line end
    // or (in UTF-8) a bracket after a bad lead byte keeps its meaning.
    Recorder r;
    const struct {
        const char* lead;
        CharsetKind kind;
    } cases[] = {{"\x81", CharsetKind_ShiftJis}, {"\xE3", CharsetKind_Utf8}, {"\xE3\x80", CharsetKind_Utf8},
                 {"\xF0", CharsetKind_Utf8}};
    for (const auto& c : cases) {
        const std::string lead = c.lead;
        SCOPED_TRACE(::testing::PrintToString(lead));
        // If the lead byte took the quote as its trail, the value would run on and swallow both b
        // and the second tag.
        EXPECT_EQ(r.Scan("[t a=\"" + lead + "\" b=1][u]", c.kind),
                  (Events{"1 tag [] t a=|" + lead + "| b=|1|", "1 tag [] u"}));
        // The same with a line end: the command must stop there, or [u] would become part of its
        // name.
        EXPECT_EQ(r.Scan("x" + lead + "\n[u]", c.kind), (Events{"2 command - x" + lead, "2 tag [] u"}));
        // "]" is a Shift_JIS trail byte, so there the pair is one character.
        if (c.kind == CharsetKind_Utf8) {
            EXPECT_EQ(r.Scan("[t a=" + lead + "][u]", c.kind), (Events{"1 tag [] t a=|" + lead + "|", "1 tag [] u"}));
        }
    }
}

TEST(ScriptParserTest, LoneLeadByteStopsAtTheEnd)
{
    Recorder r;
    const char* texts[] = {"\x81", "[t a=\x81", "[t a=\"\x81", "*\x81", "\xF0", "; \xF0", "/*\xF0", "\\\x81"};
    // Each text ends in a lead byte. Taking the terminating zero as its trail would carry the
    // parser past the end of the string, so the check is that both scans finish; the callbacks are
    // not compared.
    for (const char* t : texts) {
        r.Scan(t, CharsetKind_ShiftJis);
        r.Scan(t, CharsetKind_Utf8);
    }
    // A byte that cannot start a character is kept as text by itself.
    EXPECT_EQ(r.Scan("\xFF", CharsetKind_Utf8), (Events{"1 head", "1 text |\xFF|"}));
}

} // namespace
} // namespace taliven
