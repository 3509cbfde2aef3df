#pragma once
#include <cstddef>

#include "base/MbString.h"

namespace taliven {

// Bytes of the character at text (1 to remaining) under the kind's lead-byte rule. A lead byte
// takes its trail bytes only while each lies in the kind's trail range and within `remaining`;
// otherwise it stands alone, so a delimiter or line end after it is never swallowed. 0 when
// remaining is 0.
size_t MbCharLength(const char* text, size_t remaining, CharsetKind kind);

} // namespace taliven
