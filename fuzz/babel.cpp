// Every converter on arbitrary bytes, with the properties every output must have.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "babel/babel.h"

namespace {

void Require(bool ok) {
  if (!ok) std::abort();
}

// Valid UTF-8 survives a trip through UTF-16 unchanged.
void RequireUtf8(const std::string& text) {
  Require(babel::unicode_to_utf8(babel::utf8_to_unicode(text)) == text);
}

// ISO-2022-JP output is 7-bit and returns to ASCII at its end.
void RequireJis(const std::string& text) {
  for (unsigned char c : text) Require(c < 0x80);
  const size_t escape = text.rfind('\x1B');
  Require(escape == std::string::npos || text.compare(escape, 3, "\x1B(B") == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::u16string units(size / 2, u'\0');
  for (size_t i = 0; i < units.size(); ++i) units[i] = static_cast<char16_t>(data[2 * i] | data[2 * i + 1] << 8);

  RequireUtf8(babel::sjis_to_utf8(bytes));
  RequireUtf8(babel::euc_to_utf8(bytes));
  RequireUtf8(babel::jis_to_utf8(bytes));
  RequireUtf8(babel::unicode_to_utf8(units));
  RequireJis(babel::sjis_to_jis(bytes));
  RequireJis(babel::euc_to_jis(bytes));
  RequireJis(babel::utf8_to_jis(bytes));
  babel::sjis_to_euc(bytes);
  babel::euc_to_sjis(bytes);
  babel::jis_to_sjis(bytes);
  babel::jis_to_euc(bytes);
  babel::utf8_to_sjis(bytes);
  babel::utf8_to_euc(bytes);
  babel::utf8_to_unicode(bytes);
  // Shift_JIS to UTF-16 and to UTF-8 read the same characters.
  Require(babel::unicode_to_utf8(babel::sjis_cp932_to_unicode(bytes)) == babel::sjis_to_utf8(bytes));
  return 0;
}
