/*
 * Implements a rectangle with inclusive edges, where each setter stores the given value and at
 * once derives the edge or size that depends on it. Sums are done in 64 bits and cut to 32 by
 * Wrap.
 */
#include "base/CRect.h"

#include <cstdint>

namespace taliven {

namespace {

// Edges come from scripts and files; wrap like the 32-bit original instead of overflowing.
int Wrap(int64_t value) { return static_cast<int32_t>(static_cast<uint32_t>(value)); }

}  // namespace

CRect::CRect(int left, int top, int c, int d, bool bySize) : left(left), top(top) {
    // Left and top are set before this, since the calls below derive right and bottom, or width
    // and height, from them.
    if (bySize) {
        SetWidth(c);
        SetHeight(d);
    } else {
        SetRight(c, false);
        SetBottom(d, false);
    }
}

int CRect::GetArea() const { return Wrap(int64_t{width} * height); }

// From left 10, right 19 and width 10, a new left of 12 gives right 21 with keepSize, otherwise
// width 8.
void CRect::SetLeft(int value, bool keepSize) {
    left = value;
    if (keepSize)
        right = Wrap(int64_t{value} + width - 1);
    else
        width = Wrap(int64_t{right} - value + 1);
}

void CRect::SetTop(int value, bool keepSize) {
    top = value;
    if (keepSize)
        bottom = Wrap(int64_t{value} + height - 1);
    else
        height = Wrap(int64_t{bottom} - value + 1);
}

void CRect::SetRight(int value, bool keepSize) {
    right = value;
    if (keepSize)
        left = Wrap(int64_t{value} + 1 - width);
    else
        width = Wrap(int64_t{value} - left + 1);
}

void CRect::SetBottom(int value, bool keepSize) {
    bottom = value;
    if (keepSize)
        top = Wrap(int64_t{value} + 1 - height);
    else
        height = Wrap(int64_t{value} - top + 1);
}

void CRect::SetWidth(int value) {
    width = value;
    right = Wrap(int64_t{left} + value - 1);
}

void CRect::SetHeight(int value) {
    height = value;
    bottom = Wrap(int64_t{top} + value - 1);
}

// Passing false for keepSize leaves the opposite edges alone; the sizes are final once right and
// bottom are set.
void CRect::Assign(const IRect& other) {
    SetLeft(other.GetLeft(), false);
    SetTop(other.GetTop(), false);
    SetRight(other.GetRight(), false);
    SetBottom(other.GetBottom(), false);
}

bool CRect::Equals(const IRect& other) const {
    return left == other.GetLeft() && top == other.GetTop() && right == other.GetRight() &&
           bottom == other.GetBottom();
}

}  // namespace taliven
