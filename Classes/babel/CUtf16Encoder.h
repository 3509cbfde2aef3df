/*
 * Collects code points as UTF-16 units in a growable buffer: a decoder calls the object once per
 * character, then Take() hands over the text.
 */
#pragma once
#include <string>

#include "babel/CTextOutput.h"

namespace babel {

// Writes characters as UTF-16, those above U+FFFF as surrogate pairs.
class CUtf16Encoder {
 public:
  explicit CUtf16Encoder(size_t expected) : out_(expected) {}

  [[gnu::always_inline]] void operator()(char32_t c) {
    char16_t* w = out_.Room();
    if (c < 0x10000) {
      *w++ = static_cast<char16_t>(c);
    } else {
      // U+1F600 leaves 0xF600, which gives 0xD83D and 0xDE00.
      c -= 0x10000;
      *w++ = static_cast<char16_t>(0xD800 | (c >> 10));
      *w++ = static_cast<char16_t>(0xDC00 | (c & 0x3FF));
    }
    out_.Done(w);
  }

  std::u16string Take() { return out_.Take(); }

 private:
  CTextOutput<char16_t> out_;
};

}  // namespace babel
