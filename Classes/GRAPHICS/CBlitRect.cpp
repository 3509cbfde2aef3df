/*
 * Intersects two rectangles and stores the overlap as a size plus an offset into each of them.
 */
#include "GRAPHICS/CBlitRect.h"

#include <algorithm>
#include <climits>

namespace taliven {

CBlitRect::CBlitRect(const IRect& source, const IRect& destination)
{
    // 64-bit edges: rectangles from scripts may sit near the int limits.
    const long long left = std::max<long long>(source.GetX(), destination.GetX());
    const long long top = std::max<long long>(source.GetY(), destination.GetY());
    const long long right = std::min<long long>(source.GetRight(), destination.GetRight());
    const long long bottom = std::min<long long>(source.GetBottom(), destination.GetBottom());
    // Edges are inclusive, hence the 1: spans 0..9 and 5..14 overlap in 5..9, which is 5 wide.
    const long long w = right - left + 1;
    const long long h = bottom - top + 1;
    // Without an overlap the fields keep their defaults, so valid stays false.
    if (w <= 0 || h <= 0)
        return;
    destinationX = static_cast<int>(left - destination.GetX());
    destinationY = static_cast<int>(top - destination.GetY());
    sourceX = static_cast<int>(left - source.GetX());
    sourceY = static_cast<int>(top - source.GetY());
    // Near the int limits a span can exceed an int.
    width = static_cast<int>(std::min<long long>(w, INT_MAX));
    height = static_cast<int>(std::min<long long>(h, INT_MAX));
    valid = true;
}

} // namespace taliven
