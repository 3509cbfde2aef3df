// The converters' rules for invalid input, missing characters, private use, long UTF-8 sequences,
// surrogate pairs and ISO-2022-JP escapes, one table of cases each.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "babel/babel.h"

namespace {

using Convert = std::string (*)(std::string_view);

// The converter is a plain function pointer, so a lambda fits only if it captures nothing. Inputs
// built from a bare literal end at its first zero byte.
struct Case {
  const char* what;
  Convert convert;
  std::string input;
  std::string expected;
};

// Uses EXPECT rather than ASSERT, so one failing row does not hide the rows after it; `what` names
// the row that failed.
void Check(const std::vector<Case>& cases) {
  for (const Case& c : cases) EXPECT_EQ(c.convert(c.input), c.expected) << c.what;
}

// UTF-8 of the characters used below.
const std::string kA = "\xE3\x81\x82";        // U+3042 HIRAGANA A: SJIS 82A0, EUC A4A2, JIS 2422
// The three bytes carry 0xF, 0x3D and 0x31, which join as 0xF000 + 0xF40 + 0x31 = 0xFF71.
const std::string kKanaA = "\xEF\xBD\xB1";    // U+FF71 HALFWIDTH KATAKANA A: SJIS B1, EUC 8EB1
// Tells the targets apart: EUC writes it as 8F B0 A1 and ISO-2022-JP as "0!" after ESC $ ( D,
// while Shift_JIS has to answer "?".
const std::string kKou = "\xE4\xB8\x82";      // U+4E02: JIS X 0212 0x3021 only (not in CP932)
const std::string kSmile = "\xF0\x9F\x98\x80";  // U+1F600

TEST(BabelRules, InvalidInputGivesOneQuestionMarkPerSequence) {
  // Some literals are split, as in "\x85\x40" "b", because a hex escape takes every hex digit that
  // follows it; joined, the last escape would read as \x40b.
  Check({
      {"sjis lead at the end", babel::sjis_to_utf8, "a\x82", "a?"},
      {"sjis lead before a non-trail", babel::sjis_to_utf8, "\x82 \x82\x7F", "? ?\x7F"},
      {"sjis lead before a byte past the trails", babel::sjis_to_utf8, "\x82\xFD\x82\xA0", "??" + kA},
      {"sjis unmapped pair is one character", babel::sjis_to_utf8, "\x85\x40" "b", "?b"},
      {"sjis bytes that are no character", babel::sjis_to_utf8, "\x80\xA0\xFD\xFE\xFF", "?????"},
      {"sjis to utf16 keeps the rule", [](std::string_view t) {
         // Goes through UTF-16 and back so that the result fits the byte-string table; the lead
         // left at the end must already have become "?" in the UTF-16 step.
         return babel::unicode_to_utf8(babel::sjis_cp932_to_unicode(t)); }, "\x82\xA0\x82", kA + "?"},
      {"euc lead at the end", babel::euc_to_utf8, "\xA4", "?"},
      {"euc lead before a non-trail", babel::euc_to_utf8, "\xA4" "A", "?A"},
      {"euc unmapped row", babel::euc_to_utf8, "\xA9\xA1", "?"},
      {"euc bytes that are no character", babel::euc_to_utf8, "\xA0\xFF", "??"},
      {"euc 8E alone", babel::euc_to_utf8, "\x8E", "?"},
      {"euc 8E before a non-trail", babel::euc_to_utf8, "\x8E" "A", "?A"},
      {"euc 8E with a code past the katakana", babel::euc_to_utf8, "\x8E\xE0", "?"},
      {"euc 8F cut after one byte", babel::euc_to_utf8, "\x8F\xA2", "??"},
      {"euc 8F before a non-trail", babel::euc_to_utf8, "\x8F" "A", "?A"},
      {"euc 8F cut by a non-trail", babel::euc_to_utf8, "\x8F\xA2" "A", "?A"},
      {"euc 8F unmapped", babel::euc_to_utf8, "\x8F\xA1\xA1", "?"},
      {"utf8 stray continuation", babel::utf8_to_sjis, "\x80" "a\xBF", "?a?"},
      {"utf8 cut at the end: one per unit", babel::utf8_to_sjis, "a\xE3\x81", "a??"},
      {"utf8 cut by another byte: one", babel::utf8_to_sjis, "\xE3\x81" "a\xE3" "b", "?a?b"},
      {"utf8 overlong", babel::utf8_to_sjis, "\xC0\xAF\xE0\x80\xAF\xC1\xBF", "???"},
      {"utf8 surrogate", babel::utf8_to_sjis, "\xED\xA0\x80\xED\xBF\xBF", "??"},
      {"utf8 FE FF", babel::utf8_to_sjis, "\xFE\xFF", "??"},
      {"jis byte above 0x7F", babel::jis_to_utf8, "a\xA4\xA2", "a??"},
      {"jis lead at the end", babel::jis_to_utf8, "\x1B$B$", "?"},
      {"jis lead before a control", babel::jis_to_utf8, "\x1B$B$\n$\"", "?\n" + kA},
      {"jis unmapped pair", babel::jis_to_utf8, "\x1B$B)!", "?"},
      {"jis katakana mode past the set", babel::jis_to_utf8, "\x1B(I`1", "?" + kKanaA},
  });
}

// In ISO-2022-JP the "?" is itself an ASCII character, so the writer leaves the kanji set before
// it and enters the set again afterwards. ESC is replaced too, since passing it through would turn
// the "$B" behind it into a real escape.
TEST(BabelRules, MissingCharactersGiveQuestionMarks) {
  Check({
      {"to sjis", babel::utf8_to_sjis, "a" + kKou + kSmile + "\xC2\x80", "a???"},
      {"to euc", babel::utf8_to_euc, kSmile + "\xEF\xA4\x80", "??"},
      {"euc JIS X 0212 to sjis", babel::euc_to_sjis, "\x8F\xB0\xA1\xA4\xA2", "?\x82\xA0"},
      {"to jis, in ASCII", babel::utf8_to_jis, kA + kSmile + kA, "\x1B$B$\"\x1B(B?\x1B$B$\"\x1B(B"},
      {"C1 control to jis", babel::utf8_to_jis, "\xC2\x85", "?"},
      {"ESC to jis", babel::utf8_to_jis, "\x1B$B", "?$B"},
      {"byte order mark to sjis", babel::utf8_to_sjis, "\xEF\xBB\xBF" "a", "?a"},
  });
}

// Ten Shift_JIS leads F0 to F9 with 188 trails each hold 1880 codes, U+E000 to U+E757. EUC splits
// them in two halves of 940: U+E000 starts at F5 A1, and U+E3AC (0xE000 + 940) starts the second
// half at 8F F5 A1. From U+E758 to U+F8FF nothing is written, not even an escape, so the kanji on
// both sides of a dropped character stay in one run.
TEST(BabelRules, UnmappedPrivateUseIsDropped) {
  Check({
      {"first user-defined code", babel::utf8_to_sjis, "\xEE\x80\x80", "\xF0\x40"},
      {"last user-defined code", babel::utf8_to_sjis, "\xEE\x9D\x97", "\xF9\xFC"},
      {"past the user-defined area", babel::utf8_to_sjis, "a\xEE\x9D\x98\xEF\xA3\xBF" "b", "ab"},
      {"euc user-defined in JIS X 0212", babel::utf8_to_euc, "\xEE\x8E\xAC", "\x8F\xF5\xA1"},
      {"euc past the user-defined area", babel::utf8_to_euc, "\xEE\x9D\x98", ""},
      {"jis keeps its mode", babel::utf8_to_jis, kA + "\xEE\x9D\x98" + kA, "\x1B$B$\"$\"\x1B(B"},
      {"not private use", babel::utf8_to_sjis, "\xEF\xA4\x80", "?"},
      {"user-defined round trip", babel::sjis_to_euc, "\xF0\x40\xF9\xFC", "\xF5\xA1\x8F\xFE\xFE"},
  });
}

// Old five- and six-byte forms are recognised by length, so a complete one costs a single "?"
// although its value is out of range. F4 90 80 80 decodes to 0x110000, one past the limit.
// Treating these leads as lone invalid bytes would give a mark for each continuation byte too.
TEST(BabelRules, LongUtf8Sequences) {
  Check({
      {"largest four-byte value", babel::utf8_to_jis, "\xF4\x8F\xBF\xBF", "?"},
      {"just above U+10FFFF", babel::utf8_to_sjis, "\xF4\x90\x80\x80" "a", "?a"},
      {"five bytes", babel::utf8_to_sjis, "\xF8\x88\x80\x80\x80" "a", "?a"},
      {"six bytes", babel::utf8_to_sjis, "\xFC\x84\x80\x80\x80\x80" "a", "?a"},
      {"largest six-byte value", babel::utf8_to_euc, "\xFD\xBF\xBF\xBF\xBF\xBF", "?"},
      {"overlong six bytes", babel::utf8_to_euc, "\xFC\x80\x80\x80\x80\xAF", "?"},
      {"six bytes cut at the end", babel::utf8_to_sjis, "\xFC\x84\x80", "???"},
      {"six bytes cut by ASCII", babel::utf8_to_sjis, "\xFC\x84\x80\x80\x80" "a", "?a"},
  });
  // A value this large has no surrogate pair, so the UTF-16 side must also fall back to one "?"
  // instead of writing truncated units.
  EXPECT_EQ(babel::utf8_to_unicode("\xFC\x84\x80\x80\x80\x80"), u"?");
  // 0x10FFFF - 0x10000 = 0xFFFFF, whose two ten-bit halves are both 0x3FF, giving the last high
  // and the last low surrogate.
  EXPECT_EQ(babel::utf8_to_unicode("\xF4\x8F\xBF\xBF"), u"\xDBFF\xDFFF");
}

// UTF-16 input does not fit the byte-string table, so these cases have a type of their own.
TEST(BabelRules, SurrogatePairs) {
  struct Pair {
    std::u16string units;
    std::string utf8;
  };
  // In the last row the first high surrogate is unpaired and becomes "?", but the second must not
  // be consumed with it, because it still pairs with the low one behind it.
  const std::vector<Pair> pairs = {
      {u"\xD83D\xDE00", kSmile},
      {u"\xD800\xDC00", "\xF0\x90\x80\x80"},
      {u"a\xD800", "a?"},
      {u"\xD800" "a", "?a"},
      {u"\xDC00\xD800", "??"},
      {u"\xD800\xD800\xDC00", "?\xF0\x90\x80\x80"},
  };
  for (const Pair& p : pairs) EXPECT_EQ(babel::unicode_to_utf8(p.units), p.utf8);
  // 0x1F600 - 0x10000 = 0xF600; its upper ten bits are 0x3D and its lower ten 0x200, hence D83D
  // DE00. The "a" shows that reading resumes right after the four bytes.
  EXPECT_EQ(babel::utf8_to_unicode(kSmile + "a"), u"\xD83D\xDE00" u"a");
  // ED A0 BD and ED B8 80 spell D83D and DE00. Each is refused separately, so they must not come
  // out joined as U+1F600.
  EXPECT_EQ(babel::utf8_to_unicode("\xED\xA0\xBD\xED\xB8\x80"), u"??");  // a pair written as UTF-8
}

// A leading mark is ordinary text in both directions: it is neither stripped nor taken as a sign
// of byte order, and none is added to output that had none.
TEST(BabelRules, ByteOrderMarksPassThrough) {
  EXPECT_EQ(babel::utf8_to_unicode("\xEF\xBB\xBF" "a"), u"\xFEFF" u"a");
  EXPECT_EQ(babel::unicode_to_utf8(u"\xFEFF" u"a"), "\xEF\xBB\xBF" "a");
  EXPECT_EQ(babel::sjis_cp932_to_unicode("a"), u"a");
  EXPECT_EQ(babel::sjis_to_utf8("\x82\xA0"), kA);
}

// The reader's mode lasts until the next known escape and is not carried over between calls. An
// unknown but complete escape is swallowed without changing the mode, so the "$\"" after ESC $ A
// is still read as a kanji. An escape cut off by the end gives one mark per byte, while one broken
// by a control gives a single mark and keeps the control.
TEST(BabelRules, Iso2022JpEscapesRead) {
  Check({
      {"ESC $ B", babel::jis_to_utf8, "\x1B$B$\"\x1B(B", kA},
      {"ESC $ @", babel::jis_to_utf8, "\x1B$@$\"\x1B(Ba", kA + "a"},
      {"ESC ( J is ASCII", babel::jis_to_utf8, "\x1B$B$\"\x1B(J\\~", kA + "\\~"},
      {"ESC ( I", babel::jis_to_utf8, "\x1B(I1\x1B(B1", kKanaA + "1"},
      {"ESC $ ( D", babel::jis_to_utf8, "\x1B$(D0!\x1B(B", kKou},
      {"every call starts in ASCII", babel::jis_to_utf8, "$\"", "$\""},
      {"unknown escape keeps the mode", babel::jis_to_utf8, "\x1B$B$\"\x1B$A$\"\x1B(B", kA + kA},
      {"unknown escape in ASCII", babel::jis_to_utf8, "\x1B$A0!\x1B" "N", "0!"},
      {"controls inside JIS X 0208", babel::jis_to_utf8, "\x1B$B\r\n$\"", "\r\n" + kA},
      {"ESC at the end", babel::jis_to_utf8, "a\x1B", "a?"},
      {"escape cut at the end", babel::jis_to_utf8, "\x1B$(", "???"},
      {"escape broken by a control", babel::jis_to_utf8, "\x1B$\n", "?\n"},
      {"to sjis", babel::jis_to_sjis, "\x1B$B$\"\x1B(I1\x1B(B", "\x82\xA0\xB1"},
      {"to euc", babel::jis_to_euc, "\x1B$B$\"\x1B(I1\x1B$(D0!", "\xA4\xA2\x8E\xB1\x8F\xB0\xA1"},
  });
}

// An escape is written only when the set changes, and text that ends in another set gets a closing
// ESC ( B, so that results can be joined. A newline counts as ASCII and therefore forces the
// switch back before it. Empty input yields no escape at all.
TEST(BabelRules, Iso2022JpEscapesWritten) {
  Check({
      {"ASCII only", babel::utf8_to_jis, "abc", "abc"},
      {"empty", babel::utf8_to_jis, "", ""},
      {"one escape per run", babel::utf8_to_jis, "a" + kA + kA, "a\x1B$B$\"$\"\x1B(B"},
      {"every set", babel::utf8_to_jis, kA + kKanaA + kKou + "a",
       "\x1B$B$\"\x1B(I1\x1B$(D0!\x1B(B" "a"},
      {"ends in ASCII after katakana", babel::utf8_to_jis, kKanaA, "\x1B(I1\x1B(B"},
      {"from sjis", babel::sjis_to_jis, "\x82\xA0\xB1" "a", "\x1B$B$\"\x1B(I1\x1B(B" "a"},
      {"from euc", babel::euc_to_jis, "\x8F\xB0\xA1", "\x1B$(D0!\x1B(B"},
      {"newline returns to ASCII", babel::sjis_to_jis, "\x82\xA0\n", "\x1B$B$\"\x1B(B\n"},
  });
}

}  // namespace
