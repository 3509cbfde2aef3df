#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <string>
#include <vector>

#include "base/MbString.h"

namespace taliven {
namespace {

using Fields = std::vector<std::string>;

// Shift_JIS "あ" (0x82 0xA0), "表" (0x95 0x5C, its trail byte is a backslash); UTF-8 "あ".
const std::string kSjisA = "\x82\xA0";
const std::string kSjisHyo = "\x95\x5C";
const std::string kUtf8A = "\xE3\x81\x82";

TEST(MbStringTest, IsLeadByteByCharset) {
    struct Case {
        unsigned char b;
        CharsetKind kind;
        bool lead;
        int trailCount;  // expected when lead; otherwise the sentinel must survive
    };
    const Case cases[] = {
        {0x80, CharsetKind_ShiftJis, false, 0}, {0x81, CharsetKind_ShiftJis, true, 1},
        {0x9F, CharsetKind_ShiftJis, true, 1},  {0xA0, CharsetKind_ShiftJis, false, 0},
        {0xDF, CharsetKind_ShiftJis, false, 0}, {0xE0, CharsetKind_ShiftJis, true, 1},
        {0xFC, CharsetKind_ShiftJis, true, 1},  {0xFD, CharsetKind_ShiftJis, false, 0},
        {0x8E, CharsetKind_EucJp, true, 1},     {0x8F, CharsetKind_EucJp, false, 0},
        {0xA1, CharsetKind_EucJp, true, 1},     {0xF5, CharsetKind_EucJp, false, 0},
        {0x7F, CharsetKind_Utf8, false, 0},     {0x80, CharsetKind_Utf8, true, 0},
        {0xC3, CharsetKind_Utf8, true, 1},      {0xE3, CharsetKind_Utf8, true, 2},
        {0xF0, CharsetKind_Utf8, true, 3},      {0xFC, CharsetKind_Utf8, true, 5},
        {0xFF, CharsetKind_Utf8, true, 7},      {0x82, 7, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "byte " << int(c.b) << " kind " << c.kind);
        int count = -42;
        EXPECT_EQ(IsLeadByte(c.b, &count, c.kind), c.lead);
        EXPECT_EQ(count, c.lead ? c.trailCount : -42);
        EXPECT_EQ(IsLeadByte(c.b, nullptr, c.kind), c.lead);
    }
}

TEST(MbStringTest, GetCharPart) {
    const std::string sjis = "a" + kSjisA;
    EXPECT_EQ(GetCharPart(sjis.c_str(), 0, CharsetKind_ShiftJis), 0);
    EXPECT_EQ(GetCharPart(sjis.c_str(), 1, CharsetKind_ShiftJis), 1);
    EXPECT_EQ(GetCharPart(sjis.c_str(), 2, CharsetKind_ShiftJis), 2);
    EXPECT_EQ(GetCharPart(sjis.c_str(), 3, CharsetKind_ShiftJis), -1);
    EXPECT_EQ(GetCharPart(sjis.c_str(), -1, CharsetKind_ShiftJis), -1);

    const std::string utf8 = kUtf8A + "b";
    for (int i = 0; i < 3; ++i) EXPECT_EQ(GetCharPart(utf8.c_str(), i, CharsetKind_Utf8), i + 1);
    EXPECT_EQ(GetCharPart(utf8.c_str(), 3, CharsetKind_Utf8), 0);

    // A lead byte takes no byte outside the trail range: neither the terminator nor a newline.
    EXPECT_EQ(GetCharPart("a\x82", 2, CharsetKind_ShiftJis), -1);
    EXPECT_EQ(GetCharPart("\x82\n", 1, CharsetKind_ShiftJis), 0);
    EXPECT_EQ(GetCharPart("\xE3\x81x", 2, CharsetKind_Utf8), 0);
    EXPECT_EQ(GetCharPart("\x82\xA0", 1, 7), 0);
}

TEST(MbStringTest, SubstrChars) {
    const std::string text = kSjisA + "b" + kSjisHyo;
    EXPECT_EQ(SubstrChars(text, 1, 1, CharsetKind_ShiftJis), "b");
    EXPECT_EQ(SubstrChars(text, 2, 1, CharsetKind_ShiftJis), kSjisHyo);
    EXPECT_EQ(SubstrChars(text, 0, 2, CharsetKind_ShiftJis), kSjisA + "b");
    EXPECT_EQ(SubstrChars(text, 1, -1, CharsetKind_ShiftJis), "b" + kSjisHyo);
    EXPECT_EQ(SubstrChars(text, -1, 2, CharsetKind_ShiftJis), "");
    EXPECT_EQ(SubstrChars(text, 5, 2, CharsetKind_ShiftJis), "");
    EXPECT_EQ(SubstrChars(text, 1, 1, CharsetKind_Utf8), "\xA0");
    EXPECT_EQ(SubstrChars(kUtf8A + kUtf8A, 1, 1, CharsetKind_Utf8), kUtf8A);
    // A cut character ends at the end of the text.
    EXPECT_EQ(SubstrChars("ab\xE3\x81", 2, 5, CharsetKind_Utf8), "\xE3\x81");
    EXPECT_EQ(SubstrChars("\xE3\x81" "c", 1, 1, CharsetKind_Utf8), "c");
}

TEST(MbStringTest, ScanToChar) {
    std::string before = "untouched";
    const char* text = "abc";
    const char* end = ScanToChar(text, '.', CharsetKind_ShiftJis, &before);
    EXPECT_EQ(end, text + 3);
    EXPECT_EQ(before, "abc");

    // The trail byte 0x5C of "表" is no backslash; the real one after it is.
    const std::string path = kSjisHyo + "\\x";
    EXPECT_EQ(ScanToChar(path.c_str(), '\\', CharsetKind_ShiftJis, &before), path.c_str() + 2);
    EXPECT_EQ(before, kSjisHyo);
    // A UTF-8 sequence cut short by a bracket ends there; the bracket is found.
    const char* cut = "\xE3]";
    EXPECT_EQ(ScanToChar(cut, ']', CharsetKind_Utf8), cut + 1);
    EXPECT_EQ(ScanToChar("a.b", '.', CharsetKind_Utf8, nullptr)[0], '.');
}

TEST(MbStringTest, WalkingStopsAtTerminatorAfterLoneLead) {
    // Bytes after the terminator must never be reached, whatever the last lead byte announced.
    const char sjis[] = {'a', '\x82', '\0', 'x', '\0'};
    const char utf8[] = {'a', '\xF0', '\x9F', '\0', 'x', '\0'};
    std::string before;
    EXPECT_EQ(ScanToChar(sjis, 'x', CharsetKind_ShiftJis, &before), sjis + 2);
    EXPECT_EQ(before, "a\x82");
    EXPECT_EQ(ScanToChar(utf8, 'x', CharsetKind_Utf8, &before), utf8 + 3);
    EXPECT_EQ(before, "a\xF0\x9F");
    EXPECT_EQ(GetCharPart(utf8, 4, CharsetKind_Utf8), -1);

    Fields fields;
    Split(sjis, fields, "x");
    EXPECT_EQ(fields, Fields{"a\x82"});
}

TEST(MbStringTest, CaseMappingFollowsShiftJisRules) {
    EXPECT_EQ(ToLowerMb("ABC xyz 09"), "abc xyz 09");
    EXPECT_EQ(ToUpperMb("abc XYZ 09"), "ABC XYZ 09");
    EXPECT_EQ(ToLowerMb("\x83\x41"), "\x83\x41");
    EXPECT_EQ(ToUpperMb("\x83\x61" "a"), "\x83\x61" "A");
    // UTF-8 is walked as Shift_JIS: 0x82 takes the "A" as its trail byte.
    EXPECT_EQ(ToLowerMb(kUtf8A + "A"), kUtf8A + "A");
    EXPECT_EQ(ToLowerMb("A\x82"), "a\x82");
    EXPECT_EQ(ToLowerMb("\xC0\xDF"), "\xC0\xDF");
}

TEST(MbStringTest, ReplaceAll) {
    EXPECT_EQ(ReplaceAll("a,b", ",", ";;"), "a;;b");
    EXPECT_EQ(ReplaceAll("aaa", "aa", "b"), "ba");
    EXPECT_EQ(ReplaceAll("xax", "a", "aa"), "xaax");
    EXPECT_EQ(ReplaceAll("abc", "", "z"), "abc");
    EXPECT_EQ(ReplaceAll("", "a", "b"), "");
    // The 0x5C inside "表" is a trail byte and stays; the free one is replaced.
    EXPECT_EQ(ReplaceAll(kSjisHyo + "\\", "\\", "/"), kSjisHyo + "/");
    // Matches are judged on the text as replaced so far: the new lead byte 0x81 takes the next "a".
    EXPECT_EQ(ReplaceAll("aa", "a", "\x81"), "\x81" "a");
}

// The straightforward rescanning form whose results ReplaceAll must keep.
std::string ReplaceAllByRescan(std::string text, const std::string& from, const std::string& to) {
    for (size_t pos = 0; (pos = text.find(from, pos)) != std::string::npos;) {
        if (pos > 0 && GetCharPart(text.c_str(), static_cast<int>(pos), CharsetKind_ShiftJis) >= 2) {
            ++pos;
            continue;
        }
        text.replace(pos, from.size(), to);
        pos += to.size();
    }
    return text;
}

TEST(MbStringTest, ReplaceAllMatchesRescanningForm) {
    const char alphabet[] = {'a', 'b', '\\', '\n', '\x81', '\x95', '\xA0', '\xE3'};
    std::mt19937 random(12345);
    auto make = [&](size_t maxLength) {
        std::string s(random() % (maxLength + 1), ' ');
        for (char& c : s) c = alphabet[random() % sizeof alphabet];
        return s;
    };
    for (int i = 0; i < 5000; ++i) {
        const std::string text = make(24);
        std::string from = make(2);
        if (from.empty()) from = "a";
        const std::string to = make(3);
        ASSERT_EQ(ReplaceAll(text, from, to), ReplaceAllByRescan(text, from, to))
            << testing::PrintToString(text) << " " << testing::PrintToString(from) << " "
            << testing::PrintToString(to);
    }
}

TEST(MbStringTest, Split) {
    struct Case {
        const char* text;
        const char* delimiter;
        Fields fields;
    };
    const Case cases[] = {
        {"", ",", {""}},
        {"a,,b", ",", {"a", "", "b"}},
        {"a,b,", ",", {"a", "b", ""}},
        {",", ",", {"", ""}},
        {"a::b:c", "::", {"a", "b:c"}},
        // Only a whole delimiter counts.
        {"abc", "cd", {"abc"}},
        {"a:", "::", {"a:"}},
        // An empty delimiter never matches (and the walk ends).
        {"abc", "", {"abc"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << '"' << c.text << "\" by \"" << c.delimiter << '"');
        Fields fields;
        Split(c.text, fields, c.delimiter);
        EXPECT_EQ(fields, c.fields);
    }

    Fields appended{"kept"};
    Split("x|y", appended, "|");
    EXPECT_EQ(appended, (Fields{"kept", "x", "y"}));
}

TEST(MbStringTest, SplitNeverCutsShiftJisCharacters) {
    Fields fields;
    const std::string text = "a" + kSjisHyo + "b\\c";
    Split(text.c_str(), fields, "\\");
    EXPECT_EQ(fields, (Fields{"a" + kSjisHyo + "b", "c"}));
}

TEST(MbStringTest, SplitOfUtf8TextKeepsLineEnds) {
    // The last byte of "あ" (0x82) reads as a Shift_JIS lead byte; it must not swallow the newline,
    // the carriage return or the comma after it.
    const std::string lines = kUtf8A + "\n" + kUtf8A + "\r\nb";
    Fields fields;
    Split(lines.c_str(), fields, "\n");
    EXPECT_EQ(fields, (Fields{kUtf8A, kUtf8A + "\r", "b"}));

    fields.clear();
    Split((kUtf8A + "\r\nx").c_str(), fields, "\r\n");
    EXPECT_EQ(fields, (Fields{kUtf8A, "x"}));

    fields.clear();
    Split((kUtf8A + ",x").c_str(), fields, ",");
    EXPECT_EQ(fields, (Fields{kUtf8A, "x"}));

    // A trail-range byte after it is still taken: here 0x82 swallows the "|".
    fields.clear();
    Split((kUtf8A + "|x").c_str(), fields, "|");
    EXPECT_EQ(fields, (Fields{kUtf8A + "|x"}));
}

TEST(MbStringTest, SplitEscaped) {
    struct Case {
        std::string text;
        std::string delimiter;
        std::string escapes;
        Fields fields;
    };
    const Case cases[] = {
        {"a^,b,c", ",", "^", {"a,b", "c"}},
        {"a^\nb", "\n", "^", {"a", "b"}},
        {"a^\nb", ",", "^", {"a\nb"}},
        {"a^^b", ",", "^", {"a^b"}},
        {"ab^", ",", "^", {"ab"}},
        {"a\\,b|c,d", ",", "\\|", {"a,bc", "d"}},
        // The trail byte 0x5C of "表" is no escape; an escaped lead byte stands alone.
        {kSjisHyo + ",x", ",", "\\", {kSjisHyo, "x"}},
        {"\\\x95,x", ",", "\\", {"\x95", "x"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text));
        Fields fields;
        SplitEscaped(c.text.c_str(), fields, c.delimiter, c.escapes);
        EXPECT_EQ(fields, c.fields);
    }
}

TEST(MbStringTest, WalkersFollowTheCharsetTheTextIsIn) {
    // "あ" and "月" end in 0x82 and 0x88, Shift_JIS lead bytes: walked as UTF-8 they take nothing.
    const std::string month = "\xE6\x9C\x88";
    Fields fields;
    SplitEscaped((kUtf8A + "\\,b,c").c_str(), fields, ",", "\\", CharsetKind_Utf8);
    EXPECT_EQ(fields, (Fields{kUtf8A + ",b", "c"}));
    fields.clear();
    Split((kUtf8A + "|x").c_str(), fields, "|", CharsetKind_Utf8);
    EXPECT_EQ(fields, (Fields{kUtf8A, "x"}));
    EXPECT_EQ(ReplaceAll(month + "dd", "dd", "05", CharsetKind_Utf8), month + "05");
    EXPECT_EQ(ToLowerMb(kUtf8A + "A", CharsetKind_Utf8), kUtf8A + "a");
    EXPECT_EQ(ToUpperMb(kUtf8A + "a", CharsetKind_Utf8), kUtf8A + "A");
    // The same bytes walked as Shift_JIS: the lead byte keeps what follows it.
    fields.clear();
    SplitEscaped((kUtf8A + "\\,b,c").c_str(), fields, ",", "\\");
    EXPECT_EQ(fields, (Fields{kUtf8A + "\\", "b", "c"}));
    EXPECT_EQ(ReplaceAll(month + "dd", "dd", "05"), month + "dd");
    // A Shift_JIS text keeps its own rule when asked for by name.
    fields.clear();
    SplitEscaped((kSjisHyo + ",x").c_str(), fields, ",", "\\", CharsetKind_ShiftJis);
    EXPECT_EQ(fields, (Fields{kSjisHyo, "x"}));
    EXPECT_EQ(CharsetKindOfSetting("UTF-8"), CharsetKind_Utf8);
    EXPECT_EQ(CharsetKindOfSetting("utf8"), CharsetKind_ShiftJis);
    EXPECT_EQ(CharsetKindOfSetting(""), CharsetKind_ShiftJis);
}

TEST(MbStringTest, NumberFormatting) {
    EXPECT_EQ(IntToString(0), "0");
    EXPECT_EQ(IntToString(INT_MIN), "-2147483648");
    EXPECT_EQ(LongToString(-12), "-12");
    EXPECT_EQ(IntToHex(255, true, true), "0xFF");
    EXPECT_EQ(IntToHex(255, true, false), "0xff");
    EXPECT_EQ(IntToHex(-1, false, false), "ffffffff");
    EXPECT_EQ(IntToHex(0, false, true), "0");
    EXPECT_EQ(LongToHex(0xABCDEF01u, false, true), "ABCDEF01");
    EXPECT_EQ(LongToHex(10, true, false), "0xa");
}

TEST(MbStringTest, PercentToFixed) {
    const std::pair<int32_t, int32_t> cases[] = {
        {0, 0},         {100, 65536},    {150, 98304},  {33, 21626},
        {-50, -32768},  {-150, -98304},  {1, 655},      {-1, -655},
        {3276800, INT_MIN},  // 32768.0 does not fit: wraps in 32 bits
    };
    for (const auto& [percent, fixed] : cases) EXPECT_EQ(PercentToFixed(percent), fixed) << percent;
    // The ends of int: both parts wrap in 32 bits (worked out by hand: -21474836 << 16 plus
    // (-48 << 16) / 100, and 21474836 << 16 plus (47 << 16) / 100, each taken mod 2^32).
    EXPECT_EQ(PercentToFixed(INT_MIN), 1374389535);
    EXPECT_EQ(PercentToFixed(INT_MAX), -1374390191);
}

TEST(MbStringTest, FixedToPercent) {
    const std::pair<int32_t, int32_t> cases[] = {
        {0x18000, 150}, {-0x18000, -150}, {0x10000, 100}, {0x8000, 50}, {0, 0}, {1, 0}, {-1, -1}};
    for (const auto& [fixed, percent] : cases) EXPECT_EQ(FixedToPercent(fixed), percent) << fixed;
    FixedToPercent(INT_MIN);  // must stay defined
    FixedToPercent(INT_MAX);
}

}  // namespace
}  // namespace taliven
