#pragma once
// Character tables of the converters, written by scripts/make-babel-tables from glibc iconv.
// Every lookup is one or two array reads; 0 in a double-byte or encoding table means "no character".
#include <cstdint>

namespace babel::tables {

// A single-byte table holds the UTF-16 unit of each byte, or kNoChar where the byte is a lead byte
// or no character.
inline constexpr uint16_t kNoChar = 0xFFFF;

// Shift_JIS (CP932). Double-byte codes: cp932_row[lead] picks a row of cp932_double (row 0 is
// all zeros), indexed by trail - kTrailFirst for trails kTrailFirst..kTrailLast.
inline constexpr unsigned kTrailFirst = 0x40;
inline constexpr unsigned kTrailLast = 0xFC;
extern const uint16_t cp932_single[256];
extern const uint8_t cp932_row[256];
extern const uint16_t cp932_double[][kTrailLast - kTrailFirst + 1];

// EUC-JP-MS. euc_single covers ASCII and the C1 controls; the JIS X 0208 and JIS X 0212 planes are
// indexed by (row - 1) * 94 + (column - 1), rows and columns 1..94. ISO-2022-JP uses the same planes.
extern const uint16_t euc_single[256];
extern const uint16_t jis0208[94 * 94];
extern const uint16_t jis0212[94 * 94];

// Encoding tables for the BMP: page[unit >> 8] picks a page of from_bmp (page 0 is all zeros), indexed
// by unit & 0xFF. CP932 values are the byte (below 0x100) or lead << 8 | trail. EUC values are the
// byte (below 0x100), 0x8E << 8 | kana, a JIS X 0208 pair with both high bits set, or a JIS X 0212
// pair with the high bit of its second byte clear (written after 0x8F with that bit set).
extern const uint8_t cp932_page[256];
extern const uint16_t cp932_from_bmp[][256];
extern const uint8_t euc_page[256];
extern const uint16_t euc_from_bmp[][256];

// Unmapped characters of this range are dropped by the encoders instead of becoming "?".
inline bool IsPrivateUse(char32_t c) { return c >= 0xE000 && c <= 0xF8FF; }

inline uint16_t cp932_code(char16_t unit) {
  return cp932_from_bmp[cp932_page[unit >> 8]][unit & 0xFF];
}
inline uint16_t euc_code(char16_t unit) {
  return euc_from_bmp[euc_page[unit >> 8]][unit & 0xFF];
}

}  // namespace babel::tables
