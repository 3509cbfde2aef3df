#pragma once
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
    out_.Room();
    if (c < 0x80) {
      Ascii(c == 0x1B ? '?' : static_cast<char>(c));  // a raw ESC would read as an escape
      return;
    }
    const uint16_t code = c < 0x10000 ? tables::euc_code(static_cast<char16_t>(c)) : 0;
    const unsigned high = code >> 8;
    const unsigned low = code & 0xFF;
    if (code == 0) {
      if (!tables::IsPrivateUse(c)) Ascii('?');
    } else if (high == 0) {
      Ascii(low < 0x80 ? static_cast<char>(low) : '?');  // C1 controls have no 7-bit form
    } else if (high == 0x8E) {
      Select(Set::kKana);
      out_.Put(static_cast<char>(low & 0x7F));
    } else {
      Select(low & 0x80 ? Set::kJis0208 : Set::kJis0212);
      out_.Put(static_cast<char>(high & 0x7F));
      out_.Put(static_cast<char>(low & 0x7F));
    }
  }

  std::string Take() {
    out_.Room();
    Select(Set::kAscii);
    return out_.Take();
  }

 private:
  enum class Set { kAscii, kJis0208, kKana, kJis0212 };

  void Ascii(char c) {
    Select(Set::kAscii);
    out_.Put(c);
  }

  // Room() has left space for the longest escape and the bytes of one character.
  void Select(Set set) {
    if (set == set_) return;
    set_ = set;
    switch (set) {
      case Set::kAscii: out_.Put("\x1B(B", 3); break;
      case Set::kJis0208: out_.Put("\x1B$B", 3); break;
      case Set::kKana: out_.Put("\x1B(I", 3); break;
      case Set::kJis0212: out_.Put("\x1B$(D", 4); break;
    }
  }

  CTextOutput<char> out_;
  Set set_ = Set::kAscii;
};

}  // namespace babel
