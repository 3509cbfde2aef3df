#pragma once
#include <cstring>
#include <string>

#include "babel/BabelTables.h"
#include "babel/CTextOutput.h"

namespace babel {

// Writes characters as ISO-2022-JP over the EUC-JP-MS planes: ESC $ B for JIS X 0208, ESC ( I for
// half-width katakana, ESC $ ( D for JIS X 0212, ESC ( B for ASCII; an escape only where the set
// changes, and Take() ends the text in ASCII. "?" for a character without a code (ESC and the C1
// controls among them), nothing for a private-use character without one.
class CJisEncoder {
 public:
  explicit CJisEncoder(size_t expected) : out_(expected) {}

  void operator()(char32_t c) {
    char* w = out_.Room();
    const uint16_t code = c < 0x80 ? static_cast<uint16_t>(c)
                          : c < 0x10000 ? tables::euc_code(static_cast<char16_t>(c)) : 0;
    const unsigned high = code >> 8;
    const unsigned low = code & 0xFF;
    if (high == 0) {
      if (code == 0 && c != 0 && tables::IsPrivateUse(c)) return;
      const bool written = (code != 0 || c == 0) && low < 0x80 && low != 0x1B;  // a raw ESC would read as an escape
      w = Select(w, Set::kAscii);
      *w++ = written ? static_cast<char>(low) : '?';
    } else if (high == 0x8E) {
      w = Select(w, Set::kKana);
      *w++ = static_cast<char>(low & 0x7F);
    } else {
      w = Select(w, low & 0x80 ? Set::kJis0208 : Set::kJis0212);
      *w++ = static_cast<char>(high & 0x7F);
      *w++ = static_cast<char>(low & 0x7F);
    }
    out_.Done(w);
  }

  std::string Take() {
    out_.Done(Select(out_.Room(), Set::kAscii));
    return out_.Take();
  }

 private:
  enum class Set { kAscii, kJis0208, kKana, kJis0212 };

  // Room() leaves space for the longest escape and the bytes of one character.
  char* Select(char* w, Set set) {
    if (set == set_) return w;
    set_ = set;
    const char* escape = set == Set::kAscii     ? "\x1B(B"
                         : set == Set::kJis0208 ? "\x1B$B"
                         : set == Set::kKana    ? "\x1B(I"
                                                : "\x1B$(D";
    const size_t length = std::strlen(escape);
    std::memcpy(w, escape, length);
    return w + length;
  }

  CTextOutput<char> out_;
  Set set_ = Set::kAscii;
};

}  // namespace babel
