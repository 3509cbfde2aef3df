/*
 * Collects code points as UTF-8 in a growable buffer: a decoder calls the object once per
 * character, then Take() moves the finished text out.
 */
#pragma once
#include <string>

#include "babel/CTextOutput.h"

namespace babel {

// Writes characters as UTF-8; takes only values the decoders give (no surrogates, none above
// U+10FFFF).
class CUtf8Encoder {
 public:
  explicit CUtf8Encoder(size_t expected) : out_(expected) {}

  [[gnu::always_inline]] void operator()(char32_t c) {
    // One character writes at most four bytes, well within the eight units Room() provides.
    char* w = out_.Room();
    // The smallest fitting range wins, so no overlong form is written: U+3042 takes three bytes,
    // E3 81 82.
    if (c < 0x80) {
      *w++ = static_cast<char>(c);
    } else if (c < 0x800) {
      *w++ = static_cast<char>(0xC0 | (c >> 6));
      *w++ = static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      *w++ = static_cast<char>(0xE0 | (c >> 12));
      *w++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      *w++ = static_cast<char>(0x80 | (c & 0x3F));
    } else {
      *w++ = static_cast<char>(0xF0 | (c >> 18));
      *w++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      *w++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      *w++ = static_cast<char>(0x80 | (c & 0x3F));
    }
    out_.Done(w);
  }

  std::string Take() { return out_.Take(); }

 private:
  CTextOutput<char> out_;
};

}  // namespace babel
