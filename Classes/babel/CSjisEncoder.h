#pragma once
#include <string>

#include "babel/BabelTables.h"
#include "babel/CTextOutput.h"

namespace babel {

// Writes characters as Shift_JIS with the CP932 table: "?" for a character without a code, nothing
// for a private-use character without one.
class CSjisEncoder {
 public:
  explicit CSjisEncoder(size_t expected) : out_(expected) {}

  void operator()(char32_t c) {
    out_.Room();
    if (c < 0x80) {
      out_.Put(static_cast<char>(c));
      return;
    }
    const uint16_t code = c < 0x10000 ? tables::cp932_code(static_cast<char16_t>(c)) : 0;
    if (code >= 0x100) {
      out_.Put(static_cast<char>(code >> 8));
      out_.Put(static_cast<char>(code & 0xFF));
    } else if (code != 0) {
      out_.Put(static_cast<char>(code));
    } else if (!tables::IsPrivateUse(c)) {
      out_.Put('?');
    }
  }

  std::string Take() { return out_.Take(); }

 private:
  CTextOutput<char> out_;
};

}  // namespace babel
