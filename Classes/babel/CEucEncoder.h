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

  void operator()(char32_t c) {
    out_.Room();
    if (c < 0x80) {
      out_.Put(static_cast<char>(c));
      return;
    }
    const uint16_t code = c < 0x10000 ? tables::euc_code(static_cast<char16_t>(c)) : 0;
    const unsigned high = code >> 8;
    const unsigned low = code & 0xFF;
    if (code == 0) {
      if (!tables::IsPrivateUse(c)) out_.Put('?');
    } else if (high == 0) {
      out_.Put(static_cast<char>(low));
    } else if (high == 0x8E || (low & 0x80)) {
      out_.Put(static_cast<char>(high));
      out_.Put(static_cast<char>(low));
    } else {
      out_.Put(static_cast<char>(0x8F));
      out_.Put(static_cast<char>(high));
      out_.Put(static_cast<char>(low | 0x80));
    }
  }

  std::string Take() { return out_.Take(); }

 private:
  CTextOutput<char> out_;
};

}  // namespace babel
