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

  [[gnu::always_inline]] void operator()(char32_t c) {
    char* w = out_.Room();
    const uint16_t code = c < 0x80 ? static_cast<uint16_t>(c)
                          : c < 0x10000 ? tables::cp932_code(static_cast<char16_t>(c)) : 0;
    if (code >= 0x100) {
      *w++ = static_cast<char>(code >> 8);
      *w++ = static_cast<char>(code & 0xFF);
    } else if (code != 0 || c == 0) {
      *w++ = static_cast<char>(code);
    } else if (!tables::IsPrivateUse(c)) {
      *w++ = '?';
    }
    out_.Done(w);
  }

  std::string Take() { return out_.Take(); }

 private:
  CTextOutput<char> out_;
};

}  // namespace babel
