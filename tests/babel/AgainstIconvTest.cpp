// Every code of every table against glibc iconv. Where iconv refuses a code, the converters' own
// rules decide: "?" for an invalid or unrepresentable character, nothing for unmapped private use.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "CIconv.h"
#include "babel/babel.h"

namespace {

std::string Hex(std::string_view bytes) {
  std::string s;
  char buf[4];
  for (unsigned char c : bytes) {
    std::snprintf(buf, sizeof buf, "%02X ", c);
    s += buf;
  }
  return s;
}

std::u16string FromUtf16le(const std::string& bytes) {
  std::u16string s;
  for (size_t i = 0; i + 1 < bytes.size(); i += 2)
    s += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) | static_cast<unsigned char>(bytes[i + 1]) << 8);
  return s;
}

std::string Utf8(char32_t c) {
  std::string s;
  if (c < 0x80) {
    s += static_cast<char>(c);
  } else if (c < 0x800) {
    s += static_cast<char>(0xC0 | c >> 6);
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    s += static_cast<char>(0xE0 | c >> 12);
    s += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    s += static_cast<char>(0xF0 | c >> 18);
    s += static_cast<char>(0x80 | (c >> 12 & 0x3F));
    s += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  }
  return s;
}

bool IsPrivateUse(const std::string& utf8) {
  // char_traits<char> compares as unsigned char, so this is the UTF-8 range U+E000..U+F8FF.
  return utf8.size() == 3 && utf8 >= "\xEE\x80\x80" && utf8 <= "\xEF\xA3\xBF";
}

// What a conversion through Unicode must give when iconv reads `unicode` (UTF-8, or nothing when the
// source code is invalid) and writes `peer` (nothing when the target lacks the character).
std::string Expected(const std::optional<std::string>& unicode, const std::optional<std::string>& peer) {
  if (!unicode) return "?";
  if (peer) return *peer;
  return IsPrivateUse(*unicode) ? "" : "?";
}

std::vector<std::string> SjisCodes() {
  std::vector<std::string> codes;
  for (int b = 0; b < 256; ++b) codes.push_back(std::string(1, static_cast<char>(b)));
  for (int lead = 0x81; lead <= 0xFC; ++lead) {
    if (lead >= 0xA0 && lead < 0xE0) continue;
    for (int trail = 0x40; trail <= 0xFC; ++trail)
      if (trail != 0x7F) codes.push_back({static_cast<char>(lead), static_cast<char>(trail)});
  }
  return codes;
}

std::vector<std::string> EucCodes() {
  std::vector<std::string> codes;
  for (int b = 0; b < 256; ++b)
    if (b != 0x8E && b != 0x8F && (b < 0xA1 || b == 0xFF)) codes.push_back(std::string(1, static_cast<char>(b)));
  for (int t = 0xA1; t <= 0xFE; ++t) codes.push_back({'\x8E', static_cast<char>(t)});
  for (int r = 0xA1; r <= 0xFE; ++r) {
    for (int c = 0xA1; c <= 0xFE; ++c) {
      codes.push_back({static_cast<char>(r), static_cast<char>(c)});
      codes.push_back({'\x8F', static_cast<char>(r), static_cast<char>(c)});
    }
  }
  return codes;
}

TEST(BabelAgainstIconv, EveryShiftJisCode) {
  CIconv to_utf8("UTF-8", "CP932"), to_utf16("UTF-16LE", "CP932"), utf8_to_euc("EUC-JP-MS", "UTF-8");
  int mapped = 0;
  for (const std::string& code : SjisCodes()) {
    SCOPED_TRACE(Hex(code));
    const auto unicode = to_utf8(code);
    mapped += unicode.has_value();
    ASSERT_EQ(babel::sjis_to_utf8(code), unicode.value_or("?"));
    const auto units = to_utf16(code);
    ASSERT_EQ(babel::sjis_cp932_to_unicode(code), units ? FromUtf16le(*units) : u"?");
    const auto euc = unicode ? utf8_to_euc(*unicode) : std::nullopt;
    ASSERT_EQ(babel::sjis_to_euc(code), Expected(unicode, euc));
  }
  EXPECT_GT(mapped, 9500);
}

TEST(BabelAgainstIconv, EveryEucCode) {
  CIconv to_utf8("UTF-8", "EUC-JP-MS"), utf8_to_sjis("CP932", "UTF-8");
  int mapped = 0;
  for (const std::string& code : EucCodes()) {
    SCOPED_TRACE(Hex(code));
    const auto unicode = to_utf8(code);
    mapped += unicode.has_value();
    ASSERT_EQ(babel::euc_to_utf8(code), unicode.value_or("?"));
    const auto sjis = unicode ? utf8_to_sjis(*unicode) : std::nullopt;
    ASSERT_EQ(babel::euc_to_sjis(code), Expected(unicode, sjis));
    // ISO-2022-JP carries the same planes, but neither C1 controls nor ESC.
    const bool no_jis = code.size() == 1 && (static_cast<unsigned char>(code[0]) >= 0x80 || code[0] == '\x1B');
    ASSERT_EQ(babel::jis_to_utf8(babel::euc_to_jis(code)), no_jis ? "?" : unicode.value_or("?"));
  }
  EXPECT_GT(mapped, 15000);
}

// ISO-2022-JP read against glibc's ISO-2022-JP-2 (JIS X 0208 and 0212) and ISO-2022-JP-3 (katakana).
// glibc reads seven codes with the JIS table where ours follows CP932 and EUC-JP-MS; those must give
// what EUC-JP-MS gives for the same code.
TEST(BabelAgainstIconv, EveryIso2022JpCode) {
  CIconv jp2("UTF-8", "ISO-2022-JP-2"), jp3("UTF-8", "ISO-2022-JP-3"), euc("UTF-8", "EUC-JP-MS");
  const std::vector<std::string> cp932_readings = {"\x1B$B!A", "\x1B$B!B", "\x1B$B!]", "\x1B$B!q",
                                                   "\x1B$B!r", "\x1B$(D\"C", "\x1B$B\"L"};
  std::vector<std::string> differing;
  int compared = 0;
  for (int r = 0x21; r <= 0x7E; ++r) {
    for (int c = 0x21; c <= 0x7E; ++c) {
      const std::string pair{static_cast<char>(r), static_cast<char>(c)};
      const std::string eight{static_cast<char>(r | 0x80), static_cast<char>(c | 0x80)};
      for (const auto& [escape, euc_code] : {std::pair<std::string, std::string>{"\x1B$B", eight},
                                             std::pair<std::string, std::string>{"\x1B$(D", "\x8F" + eight}}) {
        const std::string text = escape + pair + "\x1B(B";
        SCOPED_TRACE(Hex(text));
        const std::string ours = babel::jis_to_utf8(text);
        ASSERT_EQ(ours, euc(euc_code).value_or("?"));
        const auto peer = jp2(text);
        if (!peer) continue;
        ++compared;
        if (*peer != ours) differing.push_back(escape + pair);
      }
    }
  }
  EXPECT_EQ(differing, cp932_readings);
  EXPECT_GT(compared, 12000);
  for (int b = 0x21; b <= 0x5F; ++b) {
    const std::string text = std::string("\x1B(I") + static_cast<char>(b) + "\x1B(B";
    ASSERT_EQ(babel::jis_to_utf8(text), jp3(text).value()) << Hex(text);
  }
}

TEST(BabelAgainstIconv, EveryBmpCharacter) {
  CIconv to_sjis("CP932", "UTF-8"), to_euc("EUC-JP-MS", "UTF-8"), to_jis("ISO-2022-JP-2", "UTF-8"),
      to_utf16("UTF-16LE", "UTF-8");
  int jis_compared = 0;
  std::vector<char32_t> jis_differing;
  for (char32_t u = 0; u < 0x10000; ++u) {
    if (u >= 0xD800 && u <= 0xDFFF) continue;
    const std::string utf8 = Utf8(u);
    SCOPED_TRACE(Hex(utf8));
    const std::u16string unit(1, static_cast<char16_t>(u));
    ASSERT_EQ(babel::unicode_to_utf8(unit), utf8);
    ASSERT_EQ(babel::utf8_to_unicode(utf8), FromUtf16le(to_utf16(utf8).value()));
    ASSERT_EQ(babel::utf8_to_sjis(utf8), Expected(utf8, to_sjis(utf8)));
    const std::string euc = babel::utf8_to_euc(utf8);
    ASSERT_EQ(euc, Expected(utf8, to_euc(utf8)));
    // Compared where glibc writes one of the sets ours writes. glibc passes ESC itself, which no
    // reader can tell from an escape; ours writes "?".
    const std::string jis = babel::utf8_to_jis(utf8);
    const auto peer = to_jis(utf8);
    const bool no_jis = u == 0x1B || (u >= 0x80 && u <= 0x9F);
    if (peer && !no_jis && (u < 0x80 || peer->starts_with("\x1B$B") || peer->starts_with("\x1B$(D"))) {
      ++jis_compared;
      if (jis != *peer) jis_differing.push_back(u);
    }
    ASSERT_EQ(babel::jis_to_euc(jis), no_jis ? "?" : euc);
  }
  EXPECT_GT(jis_compared, 12000);
  // Numero sign and fullwidth tilde: glibc writes them from JIS X 0212; ours, like EUC-JP-MS, from
  // the JIS X 0208 plane (NEC row 13 and the CP932 reading of 0x2141).
  EXPECT_EQ(jis_differing, (std::vector<char32_t>{0x2116, 0xFF5E}));
}

// Long texts are compared by their first difference rather than printed whole.
template <class Text>
testing::AssertionResult Same(const Text& actual, const Text& expected) {
  if (actual == expected) return testing::AssertionSuccess();
  size_t at = 0;
  while (at < actual.size() && at < expected.size() && actual[at] == expected[at]) ++at;
  return testing::AssertionFailure() << "sizes " << actual.size() << " and " << expected.size()
                                     << ", first difference at unit " << at;
}

// Whole texts, long enough that every output grows past its first allocation.
TEST(BabelAgainstIconv, WholeTexts) {
  CIconv sjis_utf8("UTF-8", "CP932"), sjis_euc("EUC-JP-MS", "CP932"), utf8_sjis("CP932", "UTF-8"),
      euc_utf8("UTF-8", "EUC-JP-MS"), utf8_utf16("UTF-16LE", "UTF-8");
  std::string sjis;
  for (const std::string& code : SjisCodes())
    if (code != "\x1B" && sjis_utf8(code)) sjis += code;  // ESC has no ISO-2022-JP form
  sjis += std::string(5000, '\xB1');  // one byte each in, three out
  const std::string utf8 = sjis_utf8(sjis).value();
  EXPECT_TRUE(Same(babel::sjis_to_utf8(sjis), utf8));
  EXPECT_TRUE(Same(babel::sjis_to_euc(sjis), sjis_euc(sjis).value()));
  EXPECT_TRUE(Same(babel::utf8_to_sjis(utf8), utf8_sjis(utf8).value()));
  EXPECT_TRUE(Same(babel::utf8_to_unicode(utf8), FromUtf16le(utf8_utf16(utf8).value())));
  EXPECT_TRUE(Same(babel::unicode_to_utf8(babel::sjis_cp932_to_unicode(sjis)), utf8));
  const std::string euc = babel::sjis_to_euc(sjis);
  EXPECT_TRUE(Same(babel::euc_to_utf8(euc), euc_utf8(euc).value()));
  EXPECT_TRUE(Same(babel::jis_to_utf8(babel::sjis_to_jis(sjis)), babel::euc_to_utf8(euc)));
  EXPECT_TRUE(Same(babel::jis_to_euc(babel::euc_to_jis(euc)), euc));

  std::string mixed, expected;
  for (int i = 0; i < 3000; ++i) {
    mixed += "\xEF\xBD\xB1" "a";
    expected += "\x1B(I1\x1B(B" "a";
  }
  EXPECT_TRUE(Same(babel::utf8_to_jis(mixed), expected));
}

TEST(BabelAgainstIconv, CharactersAboveTheBmp) {
  CIconv to_utf16("UTF-16LE", "UTF-8");
  for (char32_t u = 0x10000; u <= 0x10FFFF; u += 0x3F1) {
    const std::string utf8 = Utf8(u);
    SCOPED_TRACE(Hex(utf8));
    const std::u16string pair = FromUtf16le(to_utf16(utf8).value());
    ASSERT_EQ(babel::utf8_to_unicode(utf8), pair);
    ASSERT_EQ(babel::unicode_to_utf8(pair), utf8);
    ASSERT_EQ(babel::utf8_to_sjis(utf8), "?");
    ASSERT_EQ(babel::utf8_to_euc(utf8), "?");
    ASSERT_EQ(babel::utf8_to_jis(utf8), "?");
  }
}

}  // namespace
