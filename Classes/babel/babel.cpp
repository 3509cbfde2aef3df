/*
 * Builds each conversion from one decoder and one encoder that meet at Unicode code points.
 * Convert makes the encoder, the decoder calls it once per character, and Take() returns the
 * result. A new pair of codes therefore needs just one more line here, not a converter of its own.
 */
#include "babel/babel.h"

#include "babel/CEucEncoder.h"
#include "babel/CJisEncoder.h"
#include "babel/CSjisEncoder.h"
#include "babel/CUtf16Encoder.h"
#include "babel/CUtf8Encoder.h"
#include "babel/Decoders.h"

namespace babel {
namespace {

// The expected output size only sets the first allocation; outputs grow as needed.
template <class Encoder, class Text, class Decode>
auto Convert(Text text, size_t expected, Decode decode) {
  Encoder encoder(expected);
  // The encoder is passed by reference as the sink; a copy would keep the output to itself.
  decode(text, encoder);
  // Must follow the whole decode: it moves the buffer out, and CJisEncoder first adds the escape
  // back to ASCII.
  return encoder.Take();
}

// The decoders are templates over the sink, so they cannot be passed as plain arguments; a generic
// lambda leaves the sink type open until Convert calls it.
constexpr auto kSjis = [](std::string_view t, auto& sink) { DecodeSjis(t, sink); };
constexpr auto kEuc = [](std::string_view t, auto& sink) { DecodeEuc(t, sink); };
constexpr auto kJis = [](std::string_view t, auto& sink) { DecodeJis(t, sink); };
constexpr auto kUtf8 = [](std::string_view t, auto& sink) { DecodeUtf8(t, sink); };
constexpr auto kUtf16 = [](std::u16string_view t, auto& sink) { DecodeUtf16(t, sink); };

// Half as much again suits two-byte characters that become three in UTF-8: 10 bytes reserve 15.
// Half-width katakana go from one Shift_JIS byte to three and may still make the buffer grow.
size_t Grown(size_t n) { return n + n / 2; }

}  // namespace

void init() {}

std::string sjis_to_euc(std::string_view t) { return Convert<CEucEncoder>(t, t.size(), kSjis); }
std::string sjis_to_jis(std::string_view t) { return Convert<CJisEncoder>(t, Grown(t.size()), kSjis); }
std::string sjis_to_utf8(std::string_view t) { return Convert<CUtf8Encoder>(t, Grown(t.size()), kSjis); }
std::string euc_to_sjis(std::string_view t) { return Convert<CSjisEncoder>(t, t.size(), kEuc); }
std::string euc_to_jis(std::string_view t) { return Convert<CJisEncoder>(t, Grown(t.size()), kEuc); }
std::string euc_to_utf8(std::string_view t) { return Convert<CUtf8Encoder>(t, Grown(t.size()), kEuc); }
std::string jis_to_sjis(std::string_view t) { return Convert<CSjisEncoder>(t, t.size(), kJis); }
std::string jis_to_euc(std::string_view t) { return Convert<CEucEncoder>(t, t.size(), kJis); }
std::string jis_to_utf8(std::string_view t) { return Convert<CUtf8Encoder>(t, Grown(t.size()), kJis); }
std::string utf8_to_sjis(std::string_view t) { return Convert<CSjisEncoder>(t, t.size(), kUtf8); }
std::string utf8_to_euc(std::string_view t) { return Convert<CEucEncoder>(t, t.size(), kUtf8); }
std::string utf8_to_jis(std::string_view t) { return Convert<CJisEncoder>(t, Grown(t.size()), kUtf8); }

std::string unicode_to_utf8(std::u16string_view t) {
  // Three bytes per unit is the upper bound, as a surrogate pair gives four bytes for two units.
  return Convert<CUtf8Encoder>(t, 3 * t.size(), kUtf16);
}
std::u16string utf8_to_unicode(std::string_view t) {
  // No UTF-8 sequence gives more units than it has bytes, so the byte count is enough.
  return Convert<CUtf16Encoder>(t, t.size(), kUtf8);
}
std::u16string sjis_cp932_to_unicode(std::string_view t) {
  return Convert<CUtf16Encoder>(t, t.size(), kSjis);
}

}  // namespace babel
