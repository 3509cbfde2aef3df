/*
 * Checks how a display object turns its own settings and its parent's matrix and alpha into what
 * the update and draw hooks receive, after two tests of the 2D matrix underneath. Setters store
 * values and mark dirty bits. The two passes consume those bits, rebuild the world matrix when
 * needed and hand alpha and bits to the hooks, where Probe records them. Bits that one pass leaves
 * behind are seen by the next, so the order of Update and Draw calls within a test matters. A
 * separate flag, read through TakeChanged, reports changes of the look.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "GRAPHICS/CDisplayObject.h"
#include "GRAPHICS/CMatrix2D.h"

using namespace taliven;

namespace {

// Records what each pass hands to the hooks.
class Probe : public CDisplayObject {
public:
    // One hook call: which pass made it, the alpha after multiplying down, and the dirty bits as
    // they stood when the hook ran.
    struct Call {
        bool draw;
        float alpha;
        int dirty;
    };
    std::vector<Call> calls;
    int matrixBuilds = 0;
    // Reads the raw field, because GetDirtyFlags answers 0 while the object cannot be seen and
    // would hide bits that are still pending.
    int StoredDirty() const { return dirty; }

protected:
    void UpdateMatrix(CMatrix2D& m) override
    {
        // Counted here and not in the hooks, so a rebuild shows up even when the pass calls no
        // hook.
        ++matrixBuilds;
        CDisplayObject::UpdateMatrix(m);
    }
    void OnUpdate(const CMatrix2D&, float a, int d) override { calls.push_back({false, a, d}); }
    void OnDraw(const CMatrix2D&, float a, int d) override { calls.push_back({true, a, d}); }
};

void ExpectPoint(const CMatrix2D& m, float x, float y, float ex, float ey)
{
    float ox = 0.0f;
    float oy = 0.0f;
    m.TransformPoint(x, y, ox, oy);
    EXPECT_NEAR(ox, ex, 1e-4f) << "x of (" << x << ", " << y << ")";
    EXPECT_NEAR(oy, ey, 1e-4f) << "y of (" << x << ", " << y << ")";
}

TEST(Matrix2DTest, OperationsMultiplyOnTheRightAndSnapTinyEntries)
{
    CMatrix2D m;
    m.Translate(10.0f, 20.0f);
    m.Scale(2.0f, 3.0f);
    // The operation added last acts on the point first: (1, 1) is scaled to (2, 3) and then moved
    // to (12, 23).
    ExpectPoint(m, 1.0f, 1.0f, 12.0f, 23.0f);

    CMatrix2D r;
    r.Rotate(3.1415927f / 2.0f);  // clockwise on a y-down screen
    EXPECT_EQ(r.a, 0.0f);         // cos(pi/2) in single precision is below the snap limit
    EXPECT_EQ(r.d, 0.0f);
    ExpectPoint(r, 1.0f, 0.0f, 0.0f, 1.0f);
    EXPECT_TRUE(r.HasLinearPart());

    // With true the constructor takes the inverse of m, so (12, 23) goes back to (1, 1); with
    // false, as used further down, it copies.
    CMatrix2D inverse(m, true);
    float x = 0.0f;
    float y = 0.0f;
    inverse.TransformPoint(12.0f, 23.0f, x, y);
    EXPECT_NEAR(x, 1.0f, 1e-5f);
    EXPECT_NEAR(y, 1.0f, 1e-5f);

    // A zero x scale leaves no inverse. Invert must then keep every entry as it was, not divide by
    // a zero determinant.
    CMatrix2D singular;
    singular.Scale(0.0f, 1.0f);
    singular.Translate(5.0f, 5.0f);
    const CMatrix2D before = singular;
    singular.Invert();
    EXPECT_TRUE(singular.Equals(before));
}

TEST(Matrix2DTest, ComparisonToleranceAndLinearPart)
{
    CMatrix2D a;
    CMatrix2D b;
    b.tx = 5e-8f;
    EXPECT_TRUE(a.Equals(b));
    EXPECT_FALSE(a.NotEquals(b));
    b.tx = 1.0f;
    EXPECT_TRUE(a.NotEquals(b));
    // The second argument leaves the translation out of the comparison, and tx is all that differs
    // here.
    EXPECT_TRUE(a.Compare(b, true));
    EXPECT_FALSE(a.Compare(b, false));
    EXPECT_FALSE(b.HasLinearPart());
    b.d = 1.0000001f;
    EXPECT_TRUE(b.HasLinearPart());  // exact comparison
}

TEST(DisplayObjectTest, LocalTransformTurnsScalesAndMirrorsAboutTheAnchor)
{
    Probe o;
    o.SetLeft(100);
    o.SetTop(50);
    o.SetAnchorX(10);
    o.SetAnchorY(5);
    o.SetRotate(90);
    // Scales are 16.16 fixed point: 0x10000 is 1.0, so this is 2.0 and the 0x8000 used in other
    // tests is 0.5.
    o.SetXScale(0x20000);
    o.SetReverseY(true);
    o.Update(CMatrix2D(), 255.0f);
    const CMatrix2D& w = o.GetWorld();
    // The anchor stays at left + anchor.
    ExpectPoint(w, 10.0f, 5.0f, 110.0f, 55.0f);
    // One pixel right of the anchor: scaled by 2, turned clockwise to point down.
    ExpectPoint(w, 11.0f, 5.0f, 110.0f, 57.0f);
    // One pixel below: mirrored to one above, which the turn carries to the right.
    ExpectPoint(w, 10.0f, 6.0f, 111.0f, 55.0f);
}

TEST(DisplayObjectTest, SettersMarkOnlyChangesAndRotationKeepsItsSign)
{
    struct Case {
        int degrees;
        int stored;
    };
    // The remainder of a division by 360 takes the sign of the input: -400 leaves -40, not 320,
    // and -450 leaves -90.
    for (const Case& c : {Case{370, 10}, Case{-30, -30}, Case{-400, -40}, Case{720, 0}, Case{-450, -90}}) {
        CDisplayObject o;
        o.SetRotate(c.degrees);
        EXPECT_EQ(o.GetRotate(), c.stored) << c.degrees;
    }

    Probe o;
    // A new object starts dirty; this draw uses up those bits, so the checks below see only what
    // the setters add.
    o.Draw(CMatrix2D(), 255.0f);
    EXPECT_EQ(o.StoredDirty(), 0);
    // No dirty bit may result from these calls. Left 0, 720 degrees and visible repeat current
    // values; alpha 300 and the additive mode are new values, but they leave the stored bits
    // alone.
    o.SetLeft(0);
    o.SetRotate(720);
    o.SetAlpha(300);
    o.SetVisible(true);
    o.SetLayerMode(IDisplayObject::LAYERMODE_ADD);
    EXPECT_EQ(o.StoredDirty(), 0);
    // Alpha is stored as given, without clamping to 255.
    EXPECT_EQ(o.GetAlpha(), 300);

    o.SetLeft(3);
    EXPECT_EQ(o.StoredDirty(), IDisplayObject::DIRTY_MATRIX);
    o.SetClip(CRect(0, 0, 4, 4, true));
    EXPECT_EQ(o.StoredDirty(), IDisplayObject::DIRTY_MATRIX | IDisplayObject::DIRTY_CONTENT);
    o.SetLayerMode(IDisplayObject::LAYERMODE_COLORKEY);
    EXPECT_EQ(o.StoredDirty(), 7);

    Probe s;
    s.Draw(CMatrix2D(), 255.0f);
    s.SetYScale(0x8000);
    // A scale marks the content as well as the matrix, while the plain move above marked the
    // matrix alone.
    EXPECT_EQ(s.StoredDirty(), IDisplayObject::DIRTY_MATRIX | IDisplayObject::DIRTY_CONTENT);
}

// TakeChanged reads and clears a flag of its own, apart from the dirty bits: alpha and the
// additive mode raise it although they set no dirty bit, and drawing does not raise it.
TEST(DisplayObjectTest, EveryChangeOfTheLookIsTakenOnceAndRepeatedValuesAreNot)
{
    struct Case {
        const char* name;
        void (*change)(IDisplayObject&);
        bool changed;
    };
    const Case cases[] = {
        {"left", [](IDisplayObject& o) { o.SetLeft(4); }, true},
        {"same left", [](IDisplayObject& o) { o.SetLeft(0); }, false},
        {"anchor", [](IDisplayObject& o) { o.SetAnchorY(2); }, true},
        {"scale", [](IDisplayObject& o) { o.SetXScale(0x8000); }, true},
        {"rotation", [](IDisplayObject& o) { o.SetRotate(30); }, true},
        {"full turn", [](IDisplayObject& o) { o.SetRotate(360); }, false},
        {"mirror", [](IDisplayObject& o) { o.SetReverseY(true); }, true},
        {"clip", [](IDisplayObject& o) { o.SetClip(CRect(0, 0, 2, 2, true)); }, true},
        {"alpha", [](IDisplayObject& o) { o.SetAlpha(128); }, true},
        {"same alpha", [](IDisplayObject& o) { o.SetAlpha(255); }, false},
        {"hidden", [](IDisplayObject& o) { o.SetVisible(false); }, true},
        {"still visible", [](IDisplayObject& o) { o.SetVisible(true); }, false},
        {"layer mode", [](IDisplayObject& o) { o.SetLayerMode(IDisplayObject::LAYERMODE_ADD); }, true},
        {"drawn only", [](IDisplayObject& o) { o.Draw(CMatrix2D(), 255.0f); }, false},
    };
    for (const Case& c : cases) {
        // A fresh object for each case keeps the values set by one case from turning a repeated
        // value in another into a change. Its first TakeChanged uses up the flag that a new object
        // starts with.
        CDisplayObject o;
        EXPECT_TRUE(o.TakeChanged()) << "a new object, before " << c.name;
        EXPECT_FALSE(o.TakeChanged()) << "asked twice, before " << c.name;
        c.change(o);
        EXPECT_EQ(o.TakeChanged(), c.changed) << c.name;
        EXPECT_FALSE(o.TakeChanged()) << "after " << c.name;
    }

    CDisplayObject o;
    o.TakeChanged();
    std::unique_ptr<IDisplayObject> copy(o.Clone(true));
    // The copy counts as changed although the flag of its source was already taken.
    EXPECT_TRUE(copy->TakeChanged());
    EXPECT_EQ(copy->GetDirtyFlags(), o.GetDirtyFlags());
}

TEST(DisplayObjectTest, DirtyFlagsAreHiddenWhileTheObjectCannotBeSeen)
{
    CDisplayObject o;
    EXPECT_EQ(o.GetDirtyFlags(), 3);
    o.SetAlpha(0);
    EXPECT_EQ(o.GetDirtyFlags(), 0);
    // Makes the object visible by alpha again, so that the next zero can only come from
    // SetVisible.
    o.SetAlpha(1);
    o.SetVisible(false);
    EXPECT_EQ(o.GetDirtyFlags(), 0);
    o.SetVisible(true);
    o.SetXScale(0);
    EXPECT_EQ(o.GetDirtyFlags(), 0);
}

TEST(DisplayObjectTest, ZeroOrNegativeScaleSkipsBothPassesEntirely)
{
    Probe o;
    o.SetXScale(-0x8000);
    o.Update(CMatrix2D(), 255.0f);
    o.Draw(CMatrix2D(), 255.0f);
    EXPECT_TRUE(o.calls.empty());
    // Such a scale returns before the matrix work, unlike a hidden object, which still rebuilds
    // its matrix.
    EXPECT_EQ(o.matrixBuilds, 0);
}

TEST(DisplayObjectTest, InvisibleObjectRebuildsItsMatrixButCallsNoHook)
{
    Probe o;
    o.SetVisible(false);
    o.SetLeft(7);
    o.Update(CMatrix2D(), 255.0f);
    o.Draw(CMatrix2D(), 255.0f);
    EXPECT_TRUE(o.calls.empty());
    // One build for two passes: Update uses up the matrix bit and Draw finds nothing left to
    // rebuild.
    EXPECT_EQ(o.matrixBuilds, 1);
    EXPECT_EQ(o.GetWorld().tx, 7.0f);
}

TEST(DisplayObjectTest, AlphaMultipliesDownAndZeroSkipsOnlyTheDraw)
{
    Probe o;
    o.SetAlpha(1);
    o.Draw(CMatrix2D(), 0.5f);
    ASSERT_EQ(o.calls.size(), 1u);
    // The object's alpha counts in 255ths of the parent's: 0.5 * 1 / 255 is about 0.00196.
    EXPECT_NEAR(o.calls[0].alpha, 0.5f / 255.0f, 1e-7f);

    Probe zero;
    zero.SetAlpha(0);
    zero.Update(CMatrix2D(), 255.0f);
    zero.Draw(CMatrix2D(), 255.0f);
    ASSERT_EQ(zero.calls.size(), 1u);
    EXPECT_FALSE(zero.calls[0].draw);
    // The skipped draw must not clear the content bit, or the object would miss its refresh once
    // its alpha rises again.
    EXPECT_EQ(zero.StoredDirty() & IDisplayObject::DIRTY_CONTENT, IDisplayObject::DIRTY_CONTENT);
}

TEST(DisplayObjectTest, ParentChangesReachTheHooksAsDirtyBits)
{
    Probe o;
    o.Draw(CMatrix2D(), 255.0f);
    o.calls.clear();

    CMatrix2D moved;
    moved.Translate(5.0f, 0.0f);
    o.Draw(moved, 255.0f);
    ASSERT_EQ(o.calls.size(), 1u);
    // A parent that only moved costs a new matrix but leaves the content valid.
    EXPECT_EQ(o.calls[0].dirty, IDisplayObject::DIRTY_MATRIX);
    EXPECT_EQ(o.GetWorld().tx, 5.0f);

    // A shape change seen first by the update pass still reaches the draw pass of the frame.
    CMatrix2D scaled(moved, false);
    scaled.Scale(2.0f, 2.0f);
    o.calls.clear();
    o.Update(scaled, 255.0f);
    o.Draw(scaled, 255.0f);
    ASSERT_EQ(o.calls.size(), 2u);
    EXPECT_EQ(o.calls[0].dirty, IDisplayObject::DIRTY_MATRIX | IDisplayObject::DIRTY_CONTENT);
    // Update has already used up the matrix bit; the content bit has to survive until the draw.
    EXPECT_EQ(o.calls[1].dirty, IDisplayObject::DIRTY_CONTENT);
    EXPECT_EQ(o.StoredDirty(), 0);
    // The first draw, the moved draw and the scaled update each built once; the last draw reused
    // the update's matrix.
    EXPECT_EQ(o.matrixBuilds, 3);
}

TEST(DisplayObjectTest, CloneCopiesValuesOnlyWhenAsked)
{
    CDisplayObject o;
    o.SetLeft(4);
    o.SetAlpha(9);
    o.SetReverseX(true);
    o.SetClip(CRect(1, 2, 3, 4, true));
    std::unique_ptr<IDisplayObject> copy(o.Clone(true));
    EXPECT_EQ(copy->GetLeft(), 4);
    EXPECT_EQ(copy->GetAlpha(), 9);
    EXPECT_TRUE(copy->GetReverseX());
    EXPECT_TRUE(copy->GetClip().Equals(CRect(1, 2, 3, 4, true)));
    EXPECT_EQ(copy->GetDirtyFlags(), o.GetDirtyFlags());
    std::unique_ptr<IDisplayObject> fresh(o.Clone(false));
    EXPECT_EQ(fresh->GetLeft(), 0);
    EXPECT_EQ(fresh->GetAlpha(), 255);
    EXPECT_EQ(fresh->GetXScale(), 0x10000);
}

} // namespace
