#pragma once
// One-shot character-code conversions between Shift_JIS (CP932), EUC-JP (EUC-JP-MS), ISO-2022-JP,
// UTF-8 and UTF-16. Each call takes the whole text and returns the whole result; no call fails and
// none keeps state between calls.
//
// What every conversion promises:
// - one "?" (or the unit 0x003F) for each character the target cannot represent and for each
//   invalid input sequence; a lead byte followed by a byte outside its trail range is replaced alone
//   and that byte starts a character again;
// - unmapped characters of the private-use area U+E000..U+F8FF are dropped;
// - one "?" for each unit of an incomplete sequence at the end of the input;
// - byte order marks are neither written nor removed;
// - UTF-8 is read in sequences of up to six bytes; overlong forms, surrogates and values above
//   U+10FFFF give "?"; values above U+FFFF become surrogate pairs in UTF-16;
// - ISO-2022-JP is written with ESC $ B, ESC ( I (half-width katakana), ESC $ ( D (JIS X 0212) and
//   ESC ( B, and always ends in ASCII; it is read with ESC ( B and ESC ( J as ASCII, ESC $ B and
//   ESC $ @ as JIS X 0208, ESC ( I and ESC $ ( D as above, and other escapes skipped.
// Conversions between the Japanese codes pass through Unicode, so they agree with the UTF-8 ones.
#include <string>
#include <string_view>

namespace babel {

// One-time set-up of the library; the conversions work without it.
void init();

std::string sjis_to_euc(std::string_view text);
std::string sjis_to_jis(std::string_view text);
std::string sjis_to_utf8(std::string_view text);
std::string euc_to_sjis(std::string_view text);
std::string euc_to_jis(std::string_view text);
std::string euc_to_utf8(std::string_view text);
std::string jis_to_sjis(std::string_view text);
std::string jis_to_euc(std::string_view text);
std::string jis_to_utf8(std::string_view text);
std::string utf8_to_sjis(std::string_view text);
std::string utf8_to_euc(std::string_view text);
std::string utf8_to_jis(std::string_view text);

std::string unicode_to_utf8(std::u16string_view text);
std::u16string utf8_to_unicode(std::string_view text);
std::u16string sjis_cp932_to_unicode(std::string_view text);

}  // namespace babel
