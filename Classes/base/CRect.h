#pragma once

#include "base/IRect.h"

namespace taliven {

// Integer rectangle storing all six of left, top, width, height, right and bottom; every setter
// keeps right = left + width - 1 and bottom = top + height - 1 (a width of 0 is allowed).
// Arithmetic wraps in 32 bits, so no input is undefined.
class CRect : public IRect {
public:
    CRect() = default;
    // bySize: c and d are width and height; otherwise they are the inclusive right and bottom.
    CRect(int left, int top, int c, int d, bool bySize);
    CRect(const CRect&) = default;
    CRect& operator=(const CRect&) = default;

    int GetX() const override { return left; }
    int GetY() const override { return top; }
    int GetRight() const override { return right; }
    int GetBottom() const override { return bottom; }
    int GetWidth() const override { return width; }
    int GetHeight() const override { return height; }

    virtual int GetArea() const;
    // keepSize moves the opposite edge along; otherwise the opposite edge stays and the size follows.
    virtual void SetLeft(int value, bool keepSize);
    virtual void SetLeft(int value) { SetLeft(value, false); }
    virtual void SetTop(int value, bool keepSize);
    virtual void SetTop(int value) { SetTop(value, false); }
    virtual void SetRight(int value, bool keepSize);
    virtual void SetRight(int value) { SetRight(value, false); }
    virtual void SetBottom(int value, bool keepSize);
    virtual void SetBottom(int value) { SetBottom(value, false); }
    virtual void SetWidth(int value);
    virtual void SetHeight(int value);

    // Copies the four edges of any rectangle, read through IRect only.
    void Assign(const IRect& other);
    // True when the four edges are equal.
    bool Equals(const IRect& other) const;

private:
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    int right = 0;
    int bottom = 0;
};

}  // namespace taliven
