#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace taliven {

// Selects the multibyte rules of the functions below; any other value means single-byte text.
using CharsetKind = int;
inline constexpr CharsetKind CharsetKind_ShiftJis = 0;
inline constexpr CharsetKind CharsetKind_EucJp = 1;
inline constexpr CharsetKind CharsetKind_Utf8 = 2;

// The kind a charset setting (ini.Charset) names: UTF-8 when it reads "utf-8" in any letter case,
// Shift_JIS for anything else.
CharsetKind CharsetKindOfSetting(const std::string& setting);

// Texts are byte strings ending at their first 0 byte. A character is one byte, or a lead byte
// followed by as many of its trail bytes as are present: a byte outside the trail range (and so
// the terminating 0) always starts a new character. No function reports an error or reads past
// the end of its text.

// True when b begins a multibyte character under kind; then *trailCount (when given) receives the
// number of trail bytes it announces. UTF-8 counts every byte from 0x80 (a lone continuation byte
// announces 0). *trailCount is left alone when the answer is false.
bool IsLeadByte(unsigned char b, int* trailCount, CharsetKind kind);

// True when b may follow a lead byte as its trail: Shift_JIS 0x40-0x7E and 0x80-0xFC, EUC-JP
// 0xA1-0xFE, UTF-8 0x80-0xBF; false for every byte under other kinds.
bool IsTrailByte(unsigned char b, CharsetKind kind);

// Which byte of its character text[index] is: 0 for a single-byte character, 1 for a lead byte,
// 2 and up for the trail bytes after it; -1 when index is outside the text.
int GetCharPart(const char* text, int index, CharsetKind kind);

// count characters from character start; a negative start gives "", a negative count the rest.
std::string SubstrChars(const std::string& text, int start, int count, CharsetKind kind);

// The first single-byte character equal to ch (multibyte characters are never compared), or the
// terminating 0 when there is none; *before (when given) receives the text ahead of the result.
const char* ScanToChar(const char* text, char ch, CharsetKind kind, std::string* before = nullptr);

// The walkers below step through the text by the rule of the charset it is in (kind); Shift_JIS
// when no kind is given, as INI text and the engine's own texts are.

// ASCII letters mapped; multibyte characters copied unchanged.
std::string ToLowerMb(const std::string& text, CharsetKind kind = CharsetKind_ShiftJis);
std::string ToUpperMb(const std::string& text, CharsetKind kind = CharsetKind_ShiftJis);

// Every match of from, left to right and not overlapping, replaced by to; replacements are not
// searched again and a match starting on a trail byte of a multibyte character is left alone. An
// empty from changes nothing.
std::string ReplaceAll(std::string text, const std::string& from, const std::string& to,
                       CharsetKind kind = CharsetKind_ShiftJis);

// Appends the fields of text between whole occurrences of delimiter to out (k delimiters give
// k + 1 fields, empty ones kept). A byte of escapeChars is dropped and the byte after it taken
// literally, except that an escaped newline is still tested as a delimiter. Multibyte characters
// are never split: their trail bytes are never taken for an escape or a delimiter. An empty
// delimiter never matches.
void SplitEscaped(const char* text, std::vector<std::string>& out, const std::string& delimiter,
                  const std::string& escapeChars, CharsetKind kind = CharsetKind_ShiftJis);
void Split(const char* text, std::vector<std::string>& out, const std::string& delimiter,
           CharsetKind kind = CharsetKind_ShiftJis);

std::string IntToString(int32_t value);
std::string LongToString(int32_t value);
// "0x%X", "0x%x", "%X" or "%x" by prefix and upper; negative values print as 32-bit two's complement.
std::string IntToHex(int32_t value, bool prefix, bool upper);
std::string LongToHex(uint32_t value, bool prefix, bool upper);

// percent / 100 in 16.16 fixed point, each division truncating toward zero (100 gives 65536,
// -150 gives -98304); wraps in 32 bits.
int32_t PercentToFixed(int32_t percent);
// 16.16 fixed point as percent: integer part x 100 plus (fraction x 100) >> 16, the fraction being
// the signed remainder by 65536 (0x18000 gives 150, -0x18000 gives -150).
int32_t FixedToPercent(int32_t fixed);

}  // namespace taliven
