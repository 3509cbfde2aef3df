#pragma once

namespace taliven {

// Read access to an integer extent.
class ISize {
public:
    virtual ~ISize() = default;
    virtual int GetWidth() const = 0;
    virtual int GetHeight() const = 0;
};

}  // namespace taliven
