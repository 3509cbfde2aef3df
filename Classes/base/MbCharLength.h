#pragma once
#include <cstddef>

namespace taliven {

// Bytes of the character at text (1 to remaining), by the lead-byte rule of the charset kind
// (0 Shift_JIS, 1 EUC-JP, 2 UTF-8, other: single bytes only). A lead byte takes its trail bytes
// only while each lies in the kind's trail range and within `remaining`; otherwise it stands
// alone, so a following delimiter or line end is never swallowed. 0 when remaining is 0.
size_t MbCharLength(const char* text, size_t remaining, int charsetKind);

} // namespace taliven
