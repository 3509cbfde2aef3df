/*
 * Measures one character in length-bounded text, needing no terminating 0.
 */
#include "base/MbCharLength.h"

namespace taliven {

size_t MbCharLength(const char* text, size_t remaining, CharsetKind kind)
{
    if (remaining == 0)
        return 0;
    int trail = 0;
    // With 2 bytes remaining, a lead announcing one trail fits, while one announcing two counts as
    // a single byte.
    if (!IsLeadByte(static_cast<unsigned char>(text[0]), &trail, kind) || trail <= 0 ||
        static_cast<size_t>(trail) >= remaining)
        return 1;
    for (int k = 1; k <= trail; ++k) {
        if (!IsTrailByte(static_cast<unsigned char>(text[k]), kind))
            return 1;
    }
    return static_cast<size_t>(trail) + 1;
}

} // namespace taliven
