#pragma once
#include <string>

#include "babel/BabelTables.h"
#include "babel/CTextOutput.h"

namespace babel {

// Writes characters as EUC-JP with the EUC-JP-MS table: "?" for a character without a code,
// nothing for a private-use character without one.
class CEucEncoder {
 public:
  explicit CEucEncoder(size_t expected) : out_(expected) {}

  [[gnu::always_inline]] void operator()(char32_t c) {
    char* w = out_.Room();
    const uint16_t code = c < 0x80 ? static_cast<uint16_t>(c)
                          : c < 0x10000 ? tables::euc_code(static_cast<char16_t>(c)) : 0;
    const unsigned high = code >> 8;
    const unsigned low = code & 0xFF;
    if (high == 0) {
      if (code != 0 || c == 0) {
        *w++ = static_cast<char>(low);
      } else if (!tables::IsPrivateUse(c)) {
        *w++ = '?';
      }
    } else if (high == 0x8E || (low & 0x80)) {
      *w++ = static_cast<char>(high);
      *w++ = static_cast<char>(low);
    } else {
      *w++ = static_cast<char>(0x8F);
      *w++ = static_cast<char>(high);
      *w++ = static_cast<char>(low | 0x80);
    }
    out_.Done(w);
  }

  std::string Take() { return out_.Take(); }

 private:
  CTextOutput<char> out_;
};

}  // namespace babel
