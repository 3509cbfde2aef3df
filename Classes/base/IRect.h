#pragma once

#include "base/IPoint.h"
#include "base/ISize.h"

namespace taliven {

// Read access to an integer rectangle: the point is its top-left corner, the size its extent.
// Right and bottom are inclusive (right = left + width - 1).
class IRect : public IPoint, public ISize {
public:
    int GetLeft() const { return GetX(); }
    int GetTop() const { return GetY(); }
    virtual int GetRight() const = 0;
    virtual int GetBottom() const = 0;
};

}  // namespace taliven
