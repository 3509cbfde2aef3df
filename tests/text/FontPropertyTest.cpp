/*
 * Checks how a record of text settings is filled from attribute strings, printed as a
 * comma-separated tag, and saved to and read from a tagged binary archive. SetFromAttributes
 * changes the fields whose keys it is given, and ToString and Write then produce the two outer
 * forms. Expected text and bytes are spelled out in full, so a change of key order, default, tag
 * number or field width makes a test fail. Two helpers support the round trips: one turns a
 * property into comparable bytes, the other turns its text back into attributes.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <vector>

#include "babel/babel.h"
#include "base/CSerializer.h"
#include "base/MbString.h"
#include "text/CFontProperty.h"

namespace taliven {
namespace {

const std::string kSjisFace = "\x82\x6C\x82\x72\x20\x83\x53\x83\x56\x83\x62\x83\x4E"; // ＭＳ ゴシック

// Returns a copy of the written bytes, so the result does not depend on the local serializer,
// which is gone after the return.
std::vector<unsigned char> Archive(CFontProperty& property)
{
    CSerializer archive;
    property.Write(archive);
    CBinaryStream::CMemoryInfo* data = archive.GetData();
    return std::vector<unsigned char>(data->data, data->data + data->size);
}

// The map a font tag would carry when its text form is read back: pairs after "font", with "\,"
// kept inside a value.
std::map<std::string, std::string> ParseTextForm(const std::string& text)
{
    std::vector<std::string> items;
    SplitEscaped(text.c_str(), items, ",", "\\");
    std::map<std::string, std::string> map;
    EXPECT_EQ(items.front(), "font");
    // The tag name plus whole key and value pairs gives an odd count. A comma left unescaped
    // inside a value would split it in two and shift each pair after it.
    EXPECT_EQ(items.size() % 2, 1u);
    for (size_t i = 1; i + 1 < items.size(); i += 2)
        map[items[i]] = items[i + 1];
    return map;
}

TEST(FontPropertyTest, DefaultTextFormByteForByte)
{
    EXPECT_EQ(babel::utf8_to_sjis("ＭＳ ゴシック"), kSjisFace);
    // Scales print as percentages and colours as hex with no padding, so black is 0x0. The empty
    // style still prints its key, which is why the text ends in a comma.
    const std::string expected =
        "font,left,0,top,0,width,640,height,480,entirealpha,255,entireanchorx,0,entireanchory,0,"
        "entirerotate,0,alpha,255,rotate,0,size,24,rubysize,8,spacetop,0,spacemiddle,0,spacebottom,0,"
        "kerning,0,rubykerning,0,entirexscale,100,entireyscale,100,xscale,100,yscale,100,"
        "color,0xFFFFFF,shadowcolor,0x0,outlinecolor,0x0,face," + kSjisFace + ",rubyface," + kSjisFace +
        ",anchorcenter,1,visible,1,vertical,0,hung,1,layermode,normal,align,left,style,";
    EXPECT_EQ(CFontProperty().ToString(), expected);
}

TEST(FontPropertyTest, DefaultFacesAreInTheGamesCharset)
{
    // The charset given to the settings record decides how the default face names are encoded; the
    // same name is compared here as UTF-8 and below as Shift_JIS bytes.
    const CFontProperty utf8{CTextProperty(CharsetKind_Utf8)};
    EXPECT_EQ(utf8.GetProperty().face, "ＭＳ ゴシック");
    EXPECT_EQ(utf8.GetProperty().rubyFace, "ＭＳ ゴシック");
    EXPECT_NE(utf8.ToString().find(",face,ＭＳ ゴシック,rubyface,ＭＳ ゴシック,"), std::string::npos);
    EXPECT_EQ(CTextProperty(CharsetKind_ShiftJis).face, kSjisFace);
}

TEST(FontPropertyTest, TextFormOfSetValues)
{
    CFontProperty property;
    // Scales are 16.16 fixed point: 150 percent is 150 * 65536 / 100 = 0x18000. Colours are hex
    // with or without the 0x prefix. The size is kept in one byte, so 300 wraps to 300 - 256 = 44.
    property.SetFromAttributes({{"xscale", "150"},
                                {"color", "ff0000"},
                                {"shadowcolor", "0xFF0000"},
                                {"size", "300"},
                                {"layermode", "multiply"},
                                {"align", "equalize"},
                                {"style", "italic"}});
    CTextProperty& p = property.GetProperty();
    // Just above one half: 0x8001 * 100 / 65536 is slightly over 50, and the text form drops the
    // fraction.
    p.yScale = 0x8001;
    EXPECT_EQ(p.xScale, 0x18000);
    EXPECT_EQ(p.color, 0xFF0000);
    EXPECT_EQ(p.shadowColor, 0xFF0000);
    EXPECT_EQ(p.size, 44);
    // Italic is still set from the first call, so bold joins it, and the unknown word is passed
    // over without spoiling the rest of the list.
    property.SetFromAttributes({{"style", "bold,nonsense"}});
    EXPECT_EQ(p.style, CTextProperty::STYLE_BOLD | CTextProperty::STYLE_ITALIC);

    const std::string text = property.ToString();
    EXPECT_NE(text.find(",size,44,"), std::string::npos);
    EXPECT_NE(text.find(",xscale,150,yscale,50,"), std::string::npos);
    EXPECT_NE(text.find(",color,0xFF0000,shadowcolor,0xFF0000,"), std::string::npos);
    EXPECT_NE(text.find(",layermode,multiply,align,equalize,style,bold\\,italic"), std::string::npos);
    EXPECT_TRUE(text.ends_with(",style,bold\\,italic")) << text;
}

TEST(FontPropertyTest, OmittedLayerModeAndAlign)
{
    CFontProperty property;
    // Neither number has a word in the text form, so key and value are both left out. Writing the
    // key alone would break the pairing of everything after it.
    property.GetProperty().layerMode = 3;
    property.GetProperty().align = 7;
    const std::string text = property.ToString();
    EXPECT_EQ(text.find("layermode"), std::string::npos);
    EXPECT_EQ(text.find("align"), std::string::npos);
    EXPECT_EQ(text.substr(text.size() - 13), "hung,1,style,");
}

TEST(FontPropertyTest, StyleWordsOnlyAddBits)
{
    // The words are case-sensitive, so "BOLD" sets nothing. "outline_shadow" is one word for two
    // bits: 2 | 4 = 6.
    const struct {
        const char* words;
        int bits;
    } cases[] = {
        {"single", 1},          {"shadow", 2},    {"outline", 4},       {"bold", 8},
        {"italic", 0x10},       {"underline", 0x20}, {"strikeout", 0x40}, {"outline_shadow", 6},
        {"bold,underline", 0x28}, {"", 0},        {"BOLD", 0},
    };
    for (const auto& c : cases) {
        CFontProperty property;
        property.SetFromAttributes({{"style", c.words}});
        EXPECT_EQ(property.GetProperty().style, c.bits) << c.words;
        // A second style adds to the first instead of replacing it: "bold,underline" gives 0x28,
        // and strikeout then makes it 0x68.
        property.SetFromAttributes({{"style", "strikeout"}});
        EXPECT_EQ(property.GetProperty().style, c.bits | 0x40) << c.words;
    }
}

TEST(FontPropertyTest, UnknownWordsAndAbsentKeysLeaveFields)
{
    CFontProperty property;
    property.SetFromAttributes({{"layermode", "screen"}, {"align", "right"}});
    // Neither "colorkey" nor "middle" is a known word, so the values set by the line before, 4 and
    // 2, must survive.
    property.SetFromAttributes({{"layermode", "colorkey"}, {"align", "middle"}, {"unknown", "1"}});
    const CTextProperty& p = property.GetProperty();
    EXPECT_EQ(p.layerMode, 4);
    EXPECT_EQ(p.align, 2);
    EXPECT_EQ(p.width, 640);
    // Flags take a nonzero number as true, and a number is read up to the first character that
    // does not fit, so "12px" gives 12.
    property.SetFromAttributes({{"visible", "0"}, {"vertical", "2"}, {"left", "12px"}, {"top", "x"}});
    EXPECT_FALSE(p.visible);
    EXPECT_TRUE(p.vertical);
    EXPECT_EQ(p.left, 12);
    EXPECT_EQ(p.top, 0);
}

// Text is laid out by adding these offsets over characters and lines: values far past any screen,
// from a tag or from a save, are kept where those sums cannot overflow.
TEST(FontPropertyTest, LayoutOffsetsPastAnyScreenAreKeptInRange)
{
    const char* const keys[] = {"left", "top", "spacetop", "spacemiddle", "spacebottom", "kerning", "rubykerning"};
    CFontProperty huge;
    for (const char* key : keys)
        huge.SetFromAttributes({{key, "2147483647"}});
    CFontProperty negative;
    for (const char* key : keys)
        negative.SetFromAttributes({{key, "-2147483648"}});
    const CTextProperty& h = huge.GetProperty();
    const CTextProperty& n = negative.GetProperty();
    for (const CTextProperty* p : {&h, &n}) {
        // The limits are symmetric: the low end is -0x7FFF, not -0x8000.
        const int32_t sign = p == &h ? 1 : -1;
        for (int32_t value : {p->left, p->top, p->spaceTop, p->spaceMiddle, p->spaceBottom, p->kerning, p->rubyKerning})
            EXPECT_EQ(value, sign * 0x7FFF);
    }
    // A saved record holding the extreme values reads back in range as well.
    CSerializer archive;
    int32_t extreme = INT32_MAX;
    // Tag 33 is the kerning field. Writing it directly bypasses the limit that SetFromAttributes
    // applies, so the limit must also hold in Read.
    archive.WriteUInt32(extreme, 33);
    CBinaryStream::CMemoryInfo* data = archive.GetData();
    std::vector<unsigned char> bytes(data->data, data->data + data->size);
    CFontProperty read;
    CSerializer in;
    in.Attach(bytes.data(), static_cast<uint32_t>(bytes.size()));
    read.Read(in);
    EXPECT_EQ(read.GetProperty().kerning, 0x7FFF);
    // Ordinary values stay as they are.
    read.SetFromAttributes({{"kerning", "-3"}, {"top", "480"}});
    EXPECT_EQ(read.GetProperty().kerning, -3);
    EXPECT_EQ(read.GetProperty().top, 480);
}

TEST(FontPropertyTest, TextFormReadsBackToTheSameRecord)
{
    CFontProperty changed;
    // These values survive the text form exactly: 75 percent is 0xC000 with no remainder, so the
    // archives can be compared byte for byte as well.
    changed.SetFromAttributes({{"left", "-5"}, {"size", "31"}, {"rubyface", "a.ttf"}, {"entireyscale", "75"},
                               {"style", "shadow,strikeout"}, {"align", "center"}, {"hung", "0"},
                               {"outlinecolor", "123abc"}, {"kerning", "-2"}});
    for (CFontProperty source : {CFontProperty(), changed}) {
        CFontProperty parsed;
        // Style words only add bits, so a bit already set here would survive the parsing and spoil
        // the comparison.
        parsed.GetProperty().style = 0;
        parsed.SetFromAttributes(ParseTextForm(source.ToString()));
        EXPECT_EQ(Archive(parsed), Archive(source));
        EXPECT_EQ(parsed.ToString(), source.ToString());
    }
}

// Appends the value with its lowest byte first: 0x123456 becomes 56 34 12 00.
void PutWord(std::vector<unsigned char>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

// Builds the expected archive by hand: a count, a table of (tag, offset) pairs in ascending tag
// order, then the field data in write order. The two orders differ, so fields are first collected
// as written and sorted afterwards through a map.
TEST(FontPropertyTest, ArchiveByteForByte)
{
    CFontProperty property;
    CTextProperty& p = property.GetProperty();
    p.face = "f.ttf";
    p.rubyFace = "";
    p.kerning = -1;
    p.color = 0x123456;
    p.vertical = true;

    // (tag, bytes) in write order.
    std::vector<std::pair<uint32_t, std::vector<unsigned char>>> fields;
    const auto word = [&fields](uint32_t tag, uint32_t v) {
        std::vector<unsigned char> b;
        PutWord(b, v);
        fields.emplace_back(tag, b);
    };
    const auto byte = [&fields](uint32_t tag, unsigned char v) { fields.push_back({tag, {v}}); };
    // A string is its length as a word followed by its bytes, with no terminator; the empty ruby
    // face is therefore four zero bytes.
    const auto text = [&fields](uint32_t tag, const std::string& s) {
        std::vector<unsigned char> b;
        PutWord(b, static_cast<uint32_t>(s.size()));
        b.insert(b.end(), s.begin(), s.end());
        fields.emplace_back(tag, b);
    };
    word(3, 0), word(4, 0), word(5, 640), word(6, 480), word(10, 255), word(7, 0), word(8, 0);
    byte(9, 1), word(11, 0x10000), word(12, 0x10000), word(13, 0), word(14, 0), byte(15, 1);
    word(16, 255), word(17, 0x10000), word(18, 0x10000), word(19, 0), text(1, "f.ttf"), text(2, "");
    // The two sizes take one byte each, while the spacings and kernings take a word. The kerning
    // of -1 is stored in two's complement as 0xFFFFFFFF.
    byte(20, 24), byte(21, 8), word(22, 0), word(23, 0), word(24, 0), word(33, 0xFFFFFFFF), word(34, 0);
    word(25, 0x123456), word(26, 0), word(27, 0), word(28, 0), word(29, 0), byte(30, 1), byte(31, 1);

    // Four bytes for the count and eight for each table entry: 4 + 8 * 33 = 268.
    const uint32_t tableSize = 4 + 8 * static_cast<uint32_t>(fields.size());
    std::map<uint32_t, uint32_t> offsets;
    std::vector<unsigned char> data;
    for (const auto& [tag, bytes] : fields) {
        // Offsets count from the start of the archive, not of the data: tag 3, written first, lies
        // at 268 and tag 4 at 272.
        offsets[tag] = tableSize + static_cast<uint32_t>(data.size());
        data.insert(data.end(), bytes.begin(), bytes.end());
    }
    std::vector<unsigned char> expected;
    PutWord(expected, static_cast<uint32_t>(offsets.size()));
    for (const auto& [tag, offset] : offsets) {
        PutWord(expected, tag);
        PutWord(expected, offset);
    }
    expected.insert(expected.end(), data.begin(), data.end());
    // A tag listed twice would collapse into one map entry while the table size still counted
    // both, so this guards the list above.
    ASSERT_EQ(offsets.size(), 33u);
    EXPECT_EQ(Archive(property), expected);

    CFontProperty read;
    // Emptied so that the comparison below can hold only if Read fills the face in.
    read.GetProperty().face.clear();
    CSerializer in;
    in.Attach(expected.data(), static_cast<uint32_t>(expected.size()));
    read.Read(in);
    EXPECT_EQ(read.ToString(), property.ToString());
    EXPECT_EQ(Archive(read), expected);
}

TEST(FontPropertyTest, ArchiveWithoutKerningTagsKeepsKerning)
{
    // An archive from before the kerning fields: everything but tags 33 and 34.
    CSerializer old;
    int32_t width = 800;
    std::string face = "old.ttf";
    old.WriteUInt32(width, 5);
    old.WriteString(face, 1);
    CBinaryStream::CMemoryInfo* data = old.GetData();
    std::vector<unsigned char> bytes(data->data, data->data + data->size);

    CFontProperty property;
    // Neither value is the default 0, so a Read that reset absent fields would be noticed.
    property.GetProperty().kerning = 3;
    property.GetProperty().rubyKerning = -4;
    CSerializer in;
    in.Attach(bytes.data(), static_cast<uint32_t>(bytes.size()));
    property.Read(in);
    EXPECT_EQ(property.GetProperty().width, 800);
    EXPECT_EQ(property.GetProperty().face, "old.ttf");
    EXPECT_EQ(property.GetProperty().kerning, 3);
    EXPECT_EQ(property.GetProperty().rubyKerning, -4);
    EXPECT_EQ(property.GetProperty().height, 480);
}

} // namespace
} // namespace taliven
