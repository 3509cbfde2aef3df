#include "base/MbCharLength.h"

namespace taliven {
namespace {

// Trail bytes a lead byte announces under the kind, or 0 when it is no lead byte.
size_t AnnouncedTrail(unsigned char lead, int kind)
{
    switch (kind) {
    case 0:
        return ((lead >= 0x81 && lead <= 0x9F) || (lead >= 0xE0 && lead <= 0xFC)) ? 1 : 0;
    case 1:
        return ((lead >= 0xA1 && lead <= 0xF4) || lead == 0x8E) ? 1 : 0;
    case 2: {
        size_t ones = 0;
        for (unsigned char bit = 0x80; bit != 0 && (lead & bit); bit >>= 1)
            ++ones;
        return ones == 0 ? 0 : ones - 1;
    }
    default:
        return 0;
    }
}

bool IsTrail(unsigned char trail, int kind)
{
    switch (kind) {
    case 0:
        return (trail >= 0x40 && trail <= 0x7E) || (trail >= 0x80 && trail <= 0xFC);
    case 1:
        return trail >= 0xA1 && trail <= 0xFE;
    case 2:
        return (trail & 0xC0) == 0x80;
    default:
        return false;
    }
}

} // namespace

size_t MbCharLength(const char* text, size_t remaining, int charsetKind)
{
    if (remaining == 0)
        return 0;
    const size_t trail = AnnouncedTrail(static_cast<unsigned char>(text[0]), charsetKind);
    if (trail == 0 || trail >= remaining)
        return 1;
    for (size_t k = 1; k <= trail; ++k) {
        if (!IsTrail(static_cast<unsigned char>(text[k]), charsetKind))
            return 1;
    }
    return trail + 1;
}

} // namespace taliven
