/*
 * Checks the integer geometry of CPoint and CRect and the float results of CMatrix2D. Rectangle
 * edges are inclusive, so right is left + width - 1 and bottom follows the same rule. Size and
 * edges are therefore checked together after a change.
 */
#include <gtest/gtest.h>

#include <climits>

#include "base/CPoint.h"
#include "base/CRect.h"
#include "GRAPHICS/CMatrix2D.h"

namespace taliven {
namespace {

void ExpectRect(const CRect& r, int left, int top, int width, int height, int right, int bottom) {
    EXPECT_EQ(r.GetLeft(), left);
    EXPECT_EQ(r.GetTop(), top);
    EXPECT_EQ(r.GetWidth(), width);
    EXPECT_EQ(r.GetHeight(), height);
    EXPECT_EQ(r.GetRight(), right);
    EXPECT_EQ(r.GetBottom(), bottom);
}

// A rectangle known only through the interface, to show Assign and Equals need nothing more.
class FixedRect : public IRect {
public:
    FixedRect(int l, int t, int r, int b) : l(l), t(t), r(r), b(b) {}
    int GetX() const override { return l; }
    int GetY() const override { return t; }
    int GetRight() const override { return r; }
    int GetBottom() const override { return b; }
    // The sizes contradict the edges on purpose: an Assign or Equals that read them instead of the
    // edges would fail the test.
    int GetWidth() const override { return -999; }
    int GetHeight() const override { return -999; }

private:
    int l, t, r, b;
};

TEST(PointTest, DefaultsToOriginAndCopies) {
    CPoint p;
    EXPECT_EQ(p.GetX(), 0);
    EXPECT_EQ(p.GetY(), 0);
    p.SetX(-3);
    p.SetY(7);
    CPoint q(p);
    const IPoint& asInterface = q;
    EXPECT_EQ(asInterface.GetX(), -3);
    EXPECT_EQ(asInterface.GetY(), 7);
    q = CPoint(1, 2);
    EXPECT_EQ(q.GetX(), 1);
    EXPECT_EQ(q.GetY(), 2);
}

TEST(RectTest, ConstructionBySizeAndByEdgesAgree) {
    CRect bySize(10, 20, 5, 3, true);
    // Inclusive edges give 10 + 5 - 1 = 14 and 20 + 3 - 1 = 22.
    ExpectRect(bySize, 10, 20, 5, 3, 14, 22);
    CRect byEdges(10, 20, 14, 22, false);
    ExpectRect(byEdges, 10, 20, 5, 3, 14, 22);
    EXPECT_TRUE(bySize.Equals(byEdges));
    EXPECT_EQ(bySize.GetArea(), 15);

    ExpectRect(CRect(), 0, 0, 0, 0, 0, 0);
    // Zero size puts right and bottom at 0 + 0 - 1 = -1, unlike the default rectangle, whose six
    // values are all 0.
    CRect empty(0, 0, 0, 0, true);
    ExpectRect(empty, 0, 0, 0, 0, -1, -1);
    EXPECT_EQ(empty.GetArea(), 0);
}

TEST(RectTest, EdgeSettersKeepInvariant) {
    struct Case {
        const char* name;
        // Only lambdas without captures convert to this function pointer.
        void (*apply)(CRect&);
        int left, top, width, height, right, bottom;
    };
    // Start: left 10, top 20, width 5, height 3 (right 14, bottom 22).
    const Case cases[] = {
        {"SetLeft keepSize", [](CRect& r) { r.SetLeft(12, true); }, 12, 20, 5, 3, 16, 22},
        {"SetLeft", [](CRect& r) { r.SetLeft(12); }, 12, 20, 3, 3, 14, 22},
        {"SetTop keepSize", [](CRect& r) { r.SetTop(0, true); }, 10, 0, 5, 3, 14, 2},
        {"SetTop", [](CRect& r) { r.SetTop(0); }, 10, 0, 5, 23, 14, 22},
        {"SetRight keepSize", [](CRect& r) { r.SetRight(20, true); }, 16, 20, 5, 3, 20, 22},
        {"SetRight", [](CRect& r) { r.SetRight(20); }, 10, 20, 11, 3, 20, 22},
        {"SetBottom keepSize", [](CRect& r) { r.SetBottom(30, true); }, 10, 28, 5, 3, 14, 30},
        {"SetBottom", [](CRect& r) { r.SetBottom(30); }, 10, 20, 5, 11, 14, 30},
        {"SetWidth", [](CRect& r) { r.SetWidth(8); }, 10, 20, 8, 3, 17, 22},
        {"SetHeight", [](CRect& r) { r.SetHeight(0); }, 10, 20, 5, 0, 14, 19},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh rectangle for each row keeps the rows independent of their order.
        CRect r(10, 20, 5, 3, true);
        c.apply(r);
        ExpectRect(r, c.left, c.top, c.width, c.height, c.right, c.bottom);
    }
}

TEST(RectTest, AssignCopiesEdgesThroughInterface) {
    // The source's left lies past the target's right: the width is negative in between.
    CRect target(0, 0, 10, 10, true);
    FixedRect source(30, 40, 35, 41);
    target.Assign(source);
    ExpectRect(target, 30, 40, 6, 2, 35, 41);
    EXPECT_TRUE(target.Equals(source));
    EXPECT_FALSE(target.Equals(FixedRect(30, 40, 35, 42)));
}

TEST(RectTest, ExtremeValuesWrapInsteadOfOverflowing) {
    CRect r(INT_MAX, INT_MIN, 2, INT_MAX, true);
    // INT_MAX + 2 - 1 is one past the int range and wraps to INT_MIN; the bottom is INT_MIN +
    // INT_MAX - 1 = -2.
    EXPECT_EQ(r.GetRight(), INT_MIN);
    EXPECT_EQ(r.GetBottom(), -2);
    EXPECT_EQ(r.GetArea(), -2);  // 2 * INT_MAX in 32 bits
    r.SetLeft(INT_MIN);
    // Both edges are now INT_MIN, and equal inclusive edges span one unit.
    EXPECT_EQ(r.GetWidth(), 1);
}

// Float results are exact to the bit: hit tests and change detection compare them.
TEST(Matrix2DTest, InvertMultipliesByTheReciprocalOfTheDeterminant) {
    CMatrix2D m;
    m.d = 7.0f;
    m.tx = 3.0f;
    m.Invert();
    // (b ty - d tx) times 1/7 in float, not -21 / 7.
    EXPECT_EQ(m.tx, -0x1.800002p+1f);
    EXPECT_EQ(m.d, 0x1.24924ap-3f);
    EXPECT_EQ(m.a, 1.0f);
}

TEST(Matrix2DTest, RotateRoundsTheDoublePrecisionSineAndCosine) {
    CMatrix2D m;
    m.Rotate(0x1.f46bbcp-4f);  // 7 degrees
    // From the starting matrix, c takes the sine and b its negative. Sine and cosine are computed
    // in double and rounded once to float; a single-precision sine could differ in the last bit.
    EXPECT_EQ(m.c, 0x1.f32d46p-4f);
    EXPECT_EQ(m.b, -0x1.f32d46p-4f);
    EXPECT_EQ(m.a, 0x1.fc2f02p-1f);
}

}  // namespace
}  // namespace taliven
