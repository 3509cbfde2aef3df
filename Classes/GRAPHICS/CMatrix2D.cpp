/*
 * Composes, inverts and compares affine transforms and maps points through them. The steps edit
 * the entries in place, so their order matters: after Scale(2, 2), Translate(5, 0) adds 10 to tx,
 * while the other order adds 5. Translate, Scale and Rotate finish with Snap, which clears
 * rounding residue around zero.
 */
#include "GRAPHICS/CMatrix2D.h"

#include <cmath>

namespace taliven {

namespace {

// The tolerance is absolute and equals the float step just above 1, so two values that are both 1
// or more match only when identical.
bool Near(float x, float y)
{
    return std::fabs(x - y) < CMatrix2D::Epsilon;
}

float SnapValue(float v)
{
    return std::fabs(v) < CMatrix2D::Epsilon ? 0.0f : v;
}

} // namespace

CMatrix2D::CMatrix2D(const CMatrix2D& other, bool invert) : CMatrix2D(other)
{
    if (invert) {
        Invert();
    }
}

void CMatrix2D::SetIdentity()
{
    a = d = 1.0f;
    b = c = tx = ty = 0.0f;
}

void CMatrix2D::Assign(const CMatrix2D& other)
{
    *this = other;
}

void CMatrix2D::Translate(float x, float y)
{
    tx += a * x + b * y;
    ty += c * x + d * y;
    Snap();
}

void CMatrix2D::Scale(float sx, float sy)
{
    a *= sx;
    c *= sx;
    b *= sy;
    d *= sy;
    Snap();
}

void CMatrix2D::Rotate(float radians)
{
    // The double-precision functions, rounded once: sinf and cosf differ from them in the last bit.
    const float cosine = static_cast<float>(std::cos(static_cast<double>(radians)));
    const float sine = static_cast<float>(std::sin(static_cast<double>(radians)));
    // Each formula needs the old entries, so results wait in locals. A quarter turn of the
    // identity gives b = -1 and c = 1, and Snap clears the tiny cosine left in a and d.
    const float na = a * cosine + b * sine;
    const float nb = b * cosine - a * sine;
    const float nc = c * cosine + d * sine;
    const float nd = d * cosine - c * sine;
    a = na;
    b = nb;
    c = nc;
    d = nd;
    Snap();
}

void CMatrix2D::Invert()
{
    const float det = a * d - b * c;
    if (det == 0.0f) {
        return;
    }
    // The reciprocal multiplied in, not a division: the two round differently.
    const float i = 1.0f / det;
    const float ia = d * i;
    const float ib = -b * i;
    const float ic = -c * i;
    const float id = a * i;
    // The offset is mapped back through the inverse: scale 2 with tx 10 has i = 0.25 and yields (0
    // - 2 * 10) * 0.25 = -5.
    const float itx = (b * ty - d * tx) * i;
    const float ity = (c * tx - a * ty) * i;
    a = ia;
    b = ib;
    c = ic;
    d = id;
    tx = itx;
    ty = ity;
    Snap();
}

void CMatrix2D::TransformPoint(float x, float y, float& outX, float& outY) const
{
    const float nx = a * x + b * y + tx;
    const float ny = c * x + d * y + ty;
    outX = nx;
    outY = ny;
}

bool CMatrix2D::HasLinearPart() const
{
    // Exact tests, unlike Compare: Snap restores near-zeros but not near-ones.
    return a != 1.0f || b != 0.0f || c != 0.0f || d != 1.0f;
}

bool CMatrix2D::Compare(const CMatrix2D& other, bool linearOnly) const
{
    const bool linear = Near(a, other.a) && Near(b, other.b) && Near(c, other.c) && Near(d, other.d);
    if (linearOnly) {
        return linear;
    }
    return linear && Near(tx, other.tx) && Near(ty, other.ty);
}

bool CMatrix2D::Equals(const CMatrix2D& other) const
{
    return Compare(other, false);
}

bool CMatrix2D::NotEquals(const CMatrix2D& other) const
{
    return !Equals(other);
}

void CMatrix2D::Snap()
{
    a = SnapValue(a);
    b = SnapValue(b);
    tx = SnapValue(tx);
    c = SnapValue(c);
    d = SnapValue(d);
    ty = SnapValue(ty);
}

} // namespace taliven
