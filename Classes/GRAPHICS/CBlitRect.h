#pragma once

#include "base/IRect.h"

namespace taliven {

// A rectangle copy clipped from a source rectangle onto a destination rectangle, both given in one
// coordinate space (inclusive right and bottom). Positions are relative to each surface's origin;
// when valid is false nothing is to be copied.
class CBlitRect {
public:
    CBlitRect() = default;
    CBlitRect(const IRect& source, const IRect& destination);

    int sourceX = 0;
    int sourceY = 0;
    int destinationX = 0;
    int destinationY = 0;
    int width = 0;
    int height = 0;
    bool valid = false;
};

} // namespace taliven
