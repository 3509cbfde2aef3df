#pragma once
// Decoders: each reads a whole text and calls sink(char32_t) once per character, in order. Invalid
// input gives U'?' per the rules in babel.h, so a sink never sees a surrogate or a value above
// U+10FFFF.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "babel/BabelTables.h"

namespace babel {

inline constexpr char32_t kReplacement = U'?';

namespace detail {

inline bool IsSjisLead(unsigned byte) {
  return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}
inline bool IsSjisTrail(unsigned byte) {
  return byte >= tables::kTrailFirst && byte <= tables::kTrailLast && byte != 0x7F;
}
inline bool IsEucByte(unsigned byte) { return byte >= 0xA1 && byte <= 0xFE; }
inline bool IsJisByte(unsigned byte) { return byte >= 0x21 && byte <= 0x7E; }

template <class Sink>
void Replace(Sink& sink, size_t count) {
  for (size_t i = 0; i < count; ++i) sink(kReplacement);
}

inline const unsigned char* Bytes(std::string_view text) {
  return reinterpret_cast<const unsigned char*>(text.data());
}

}  // namespace detail

// Shift_JIS with the CP932 table.
template <class Sink>
void DecodeSjis(std::string_view text, Sink& sink) {
  using namespace detail;
  const unsigned char* p = Bytes(text);
  const unsigned char* const end = p + text.size();
  while (p < end) {
    const unsigned lead = *p;
    if (lead < 0x80) {
      sink(lead);
      ++p;
      continue;
    }
    const uint16_t single = tables::cp932_single[lead];
    if (single != tables::kNoChar) {
      sink(single);
      ++p;
    } else if (!IsSjisLead(lead) || end - p < 2 || !IsSjisTrail(p[1])) {
      sink(kReplacement);
      ++p;
    } else {
      const uint16_t unit = tables::cp932_double[tables::cp932_row[lead]][p[1] - tables::kTrailFirst];
      sink(unit ? char32_t(unit) : kReplacement);
      p += 2;
    }
  }
}

// EUC-JP with the EUC-JP-MS tables: JIS X 0208, 0x8E half-width katakana, 0x8F JIS X 0212.
template <class Sink>
void DecodeEuc(std::string_view text, Sink& sink) {
  using namespace detail;
  const unsigned char* p = Bytes(text);
  const unsigned char* const end = p + text.size();
  while (p < end) {
    const unsigned lead = *p;
    const uint16_t single = tables::euc_single[lead];
    if (single != tables::kNoChar) {
      sink(single);
      ++p;
      continue;
    }
    const ptrdiff_t left = end - p;
    if (lead == 0x8F) {
      if (left < 2 || !IsEucByte(p[1])) {
        sink(kReplacement);
        ++p;
      } else if (left < 3) {
        Replace(sink, 2);
        p += 2;
      } else if (!IsEucByte(p[2])) {
        sink(kReplacement);
        p += 2;
      } else {
        const uint16_t unit = tables::jis0212[(p[1] - 0xA1) * 94 + (p[2] - 0xA1)];
        sink(unit ? char32_t(unit) : kReplacement);
        p += 3;
      }
    } else if ((lead != 0x8E && !IsEucByte(lead)) || left < 2 || !IsEucByte(p[1])) {
      sink(kReplacement);
      ++p;
    } else if (lead == 0x8E) {
      sink(p[1] <= 0xDF ? char32_t(0xFF61 + p[1] - 0xA1) : kReplacement);
      p += 2;
    } else {
      const uint16_t unit = tables::jis0208[(lead - 0xA1) * 94 + (p[1] - 0xA1)];
      sink(unit ? char32_t(unit) : kReplacement);
      p += 2;
    }
  }
}

// ISO-2022-JP. ESC ( B and ESC ( J select ASCII, ESC $ B and ESC $ @ JIS X 0208, ESC ( I half-width
// katakana, ESC $ ( D JIS X 0212; other escapes are skipped. Controls, space and DEL stay themselves
// in every mode; bytes above 0x7F are invalid.
template <class Sink>
void DecodeJis(std::string_view text, Sink& sink) {
  using namespace detail;
  enum class Mode { kAscii, kJis0208, kKana, kJis0212 };
  Mode mode = Mode::kAscii;
  const unsigned char* p = Bytes(text);
  const unsigned char* const end = p + text.size();
  while (p < end) {
    const unsigned byte = *p;
    if (byte == 0x1B) {
      const unsigned char* q = p + 1;
      while (q < end && *q >= 0x20 && *q <= 0x2F) ++q;
      if (q == end) {
        Replace(sink, static_cast<size_t>(end - p));
        break;
      }
      if (*q < 0x30 || *q > 0x7E) {
        sink(kReplacement);
        p = q;
        continue;
      }
      const std::string_view escape(reinterpret_cast<const char*>(p + 1), static_cast<size_t>(q - p));
      if (escape == "(B" || escape == "(J") {
        mode = Mode::kAscii;
      } else if (escape == "$B" || escape == "$@") {
        mode = Mode::kJis0208;
      } else if (escape == "(I") {
        mode = Mode::kKana;
      } else if (escape == "$(D") {
        mode = Mode::kJis0212;
      }
      p = q + 1;
    } else if (byte >= 0x80) {
      sink(kReplacement);
      ++p;
    } else if (mode == Mode::kAscii || !IsJisByte(byte)) {
      sink(byte);
      ++p;
    } else if (mode == Mode::kKana) {
      sink(byte <= 0x5F ? char32_t(0xFF61 + byte - 0x21) : kReplacement);
      ++p;
    } else if (end - p < 2 || !IsJisByte(p[1])) {
      sink(kReplacement);
      ++p;
    } else {
      const uint16_t* plane = mode == Mode::kJis0208 ? tables::jis0208 : tables::jis0212;
      const uint16_t unit = plane[(byte - 0x21) * 94 + (p[1] - 0x21)];
      sink(unit ? char32_t(unit) : kReplacement);
      p += 2;
    }
  }
}

// UTF-8 in sequences of up to six bytes. Overlong forms, surrogates and values above U+10FFFF are
// invalid sequences; a sequence cut by a byte that does not continue it is one invalid sequence.
template <class Sink>
void DecodeUtf8(std::string_view text, Sink& sink) {
  using namespace detail;
  static constexpr char32_t kSmallest[7] = {0, 0, 0x80, 0x800, 0x10000, 0x200000, 0x4000000};
  const unsigned char* p = Bytes(text);
  const unsigned char* const end = p + text.size();
  while (p < end) {
    const unsigned lead = *p;
    if (lead < 0x80) {
      sink(lead);
      ++p;
      continue;
    }
    // Japanese text is mostly complete three-byte sequences.
    if (lead >= 0xE0 && lead < 0xF0 && end - p >= 3 && (p[1] & 0xC0) == 0x80 && (p[2] & 0xC0) == 0x80) {
      const char32_t value = (lead & 0x0F) << 12 | (p[1] & 0x3F) << 6 | (p[2] & 0x3F);
      sink(value >= 0x800 && (value < 0xD800 || value > 0xDFFF) ? value : kReplacement);
      p += 3;
      continue;
    }
    size_t length;
    char32_t value;
    if (lead < 0xC0 || lead >= 0xFE) {
      sink(kReplacement);
      ++p;
      continue;
    } else if (lead < 0xE0) {
      length = 2, value = lead & 0x1F;
    } else if (lead < 0xF0) {
      length = 3, value = lead & 0x0F;
    } else if (lead < 0xF8) {
      length = 4, value = lead & 0x07;
    } else if (lead < 0xFC) {
      length = 5, value = lead & 0x03;
    } else {
      length = 6, value = lead & 0x01;
    }
    size_t got = 1;
    while (got < length && p + got < end && (p[got] & 0xC0) == 0x80) {
      value = (value << 6) | (p[got] & 0x3F);
      ++got;
    }
    if (got < length) {
      // Cut by the end of the text: every unit left over counts; cut by another byte: one.
      Replace(sink, p + got == end ? got : 1);
      p += got;
      continue;
    }
    const bool valid = value >= kSmallest[length] && value <= 0x10FFFF &&
                       (value < 0xD800 || value > 0xDFFF);
    sink(valid ? value : kReplacement);
    p += length;
  }
}

// UTF-16 units; a surrogate that is not part of a pair is invalid.
template <class Sink>
void DecodeUtf16(std::u16string_view text, Sink& sink) {
  const char16_t* p = text.data();
  const char16_t* const end = p + text.size();
  while (p < end) {
    const char32_t unit = *p++;
    if (unit < 0xD800 || unit > 0xDFFF) {
      sink(unit);
    } else if (unit <= 0xDBFF && p < end && *p >= 0xDC00 && *p <= 0xDFFF) {
      sink(0x10000 + ((unit - 0xD800) << 10) + (*p++ - 0xDC00));
    } else {
      sink(kReplacement);
    }
  }
}

}  // namespace babel
