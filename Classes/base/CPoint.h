/*
 * Holds the two coordinates behind IPoint's getters and adds virtual setters that each change one
 * coordinate at once, with no range check.
 */
#pragma once

#include "base/IPoint.h"

namespace taliven {

// Integer point, (0, 0) when default-made.
class CPoint : public IPoint {
public:
    CPoint() = default;
    CPoint(int x, int y) : x(x), y(y) {}
    CPoint(const CPoint&) = default;
    CPoint& operator=(const CPoint&) = default;

    int GetX() const override { return x; }
    int GetY() const override { return y; }
    virtual void SetX(int value) { x = value; }
    virtual void SetY(int value) { y = value; }

private:
    int x = 0;
    int y = 0;
};

}  // namespace taliven
