#pragma once

namespace taliven {

// Read access to an integer point; for a rectangle this is its top-left corner.
class IPoint {
public:
    virtual ~IPoint() = default;
    virtual int GetX() const = 0;
    virtual int GetY() const = 0;
};

}  // namespace taliven
