/*
 * Keeps an object's placement and appearance and passes them down as a world matrix and an
 * effective alpha. Setters that find a new value mark what became stale; Update and Draw both run
 * Traverse, which refreshes the cached matrix when needed and then calls the matching hook.
 * Subclasses supply the hooks, which do nothing here. TakeChanged separately reports whether the
 * picture differs since it was last asked.
 */
#include "GRAPHICS/CDisplayObject.h"

namespace taliven {

namespace {

// Scale, rotation and mirroring alter the shape of the picture as well as its matrix, while a move
// alters only the matrix.
constexpr int TransformBits = IDisplayObject::DIRTY_MATRIX | IDisplayObject::DIRTY_CONTENT;

} // namespace

IDisplayObject* CDisplayObject::Clone(bool copyValues)
{
    auto* copy = new CDisplayObject();
    if (copyValues) {
        copy->CopyProperties(*this);
    }
    return copy;
}

void CDisplayObject::CopyProperties(const CDisplayObject& other)
{
    left = other.left;
    top = other.top;
    alpha = other.alpha;
    anchorX = other.anchorX;
    anchorY = other.anchorY;
    xScale = other.xScale;
    yScale = other.yScale;
    rotate = other.rotate;
    reverseX = other.reverseX;
    reverseY = other.reverseY;
    clip = other.clip;  // an edge copy would turn the empty clip (right 0, width 0) into width 1
    layerMode = other.layerMode;
    visible = other.visible;
    dirty = other.dirty;
    // A copy is a new picture wherever it goes.
    changed = true;
    // Copied along with the dirty bits, which describe how up to date this cached pair is.
    world = other.world;
    cachedParent = other.cachedParent;
}

void CDisplayObject::Update(const CMatrix2D& parent, float parentAlpha)
{
    Traverse(parent, parentAlpha, false);
}

void CDisplayObject::Draw(const CMatrix2D& parent, float parentAlpha)
{
    Traverse(parent, parentAlpha, true);
}

int CDisplayObject::GetDirtyFlags() const
{
    if (xScale > 0 && yScale > 0 && alpha > 0 && visible) {
        return dirty;
    }
    return 0;
}

bool CDisplayObject::TakeChanged()
{
    const bool own = changed;
    changed = false;
    // The draw pass skips what an unseen object contains; showing it again is a change of its own.
    if (!visible || alpha <= 0 || xScale < 1 || yScale < 1) {
        return own;
    }
    // Called before the results are combined: inside the || it would be skipped whenever own is
    // true, leaving the content's change to be reported a second time.
    const bool content = TakeContentChanged();
    return own || content;
}

void CDisplayObject::SetAlpha(int value)
{
    if (alpha != value) {
        alpha = value;
        // No dirty bit is needed, as alpha is not part of the matrix and Traverse multiplies it in
        // on each pass.
        MarkChanged();
    }
}

void CDisplayObject::SetVisible(bool value)
{
    if (visible != value) {
        visible = value;
        MarkChanged();
    }
}

void CDisplayObject::SetLeft(int value)
{
    if (left != value) {
        left = value;
        MarkDirty(DIRTY_MATRIX);
    }
}

void CDisplayObject::SetTop(int value)
{
    if (top != value) {
        top = value;
        MarkDirty(DIRTY_MATRIX);
    }
}

void CDisplayObject::SetAnchorX(int value)
{
    if (anchorX != value) {
        anchorX = value;
        MarkDirty(DIRTY_MATRIX);
    }
}

void CDisplayObject::SetAnchorY(int value)
{
    if (anchorY != value) {
        anchorY = value;
        MarkDirty(DIRTY_MATRIX);
    }
}

void CDisplayObject::SetXScale(int value)
{
    if (xScale != value) {
        xScale = value;
        MarkDirty(TransformBits);
    }
}

void CDisplayObject::SetYScale(int value)
{
    if (yScale != value) {
        yScale = value;
        MarkDirty(TransformBits);
    }
}

void CDisplayObject::SetRotate(int degrees)
{
    // The remainder keeps its sign, so 450 becomes 90 and -90 stays -90.
    const int reduced = degrees % 360;
    if (rotate != reduced) {
        rotate = reduced;
        MarkDirty(TransformBits);
    }
}

void CDisplayObject::SetReverseX(bool value)
{
    if (reverseX != value) {
        reverseX = value;
        MarkDirty(TransformBits);
    }
}

void CDisplayObject::SetReverseY(bool value)
{
    if (reverseY != value) {
        reverseY = value;
        MarkDirty(TransformBits);
    }
}

void CDisplayObject::SetClip(const IRect& value)
{
    if (!clip.Equals(value)) {
        clip.Assign(value);
        MarkDirty(DIRTY_CONTENT);
    }
}

void CDisplayObject::SetLayerMode(int mode)
{
    if (layerMode != mode) {
        layerMode = mode;
        MarkDirty(mode == LAYERMODE_COLORKEY ? DIRTY_COLORKEY : 0);
    }
}

void CDisplayObject::UpdateMatrix(CMatrix2D& m)
{
    // The anchor is the fixed point of rotation, scaling and mirroring: the origin is moved onto
    // it first and moved back by the last Translate. Changing the order would make the object
    // swing around its corner instead.
    m.Translate(static_cast<float>(left), static_cast<float>(top));
    m.Translate(static_cast<float>(anchorX), static_cast<float>(anchorY));
    m.Rotate(static_cast<float>(rotate) / 180.0f * 3.1415927f);
    // Scales are fixed-point numbers with 65536 for 1.0, so 32768 halves the size.
    m.Scale(static_cast<float>(xScale) / 65536.0f, static_cast<float>(yScale) / 65536.0f);
    if (reverseX) {
        m.Scale(-1.0f, 1.0f);
    }
    if (reverseY) {
        m.Scale(1.0f, -1.0f);
    }
    m.Translate(static_cast<float>(-anchorX), static_cast<float>(-anchorY));
}

void CDisplayObject::Traverse(const CMatrix2D& parent, float parentAlpha, bool draw)
{
    // Leaves before cachedParent is updated, so a parent change during this time is still noticed
    // once the scale is positive again.
    if (xScale < 1 || yScale < 1) {
        return;
    }
    // A local copy, so the hooks still see the bits that are cleared from dirty on the way.
    int flags = dirty;
    if (parent.NotEquals(cachedParent)) {
        if (parent.Compare(cachedParent, true)) {
            flags |= DIRTY_MATRIX;
        } else {
            flags |= TransformBits;
            // Kept until drawn: an update pass seeing the change first must not hide it from the
            // draw pass, or cached pictures keep their old shape.
            dirty |= DIRTY_CONTENT;
        }
        cachedParent = parent;
    }
    // Done before the visibility test, so a hidden object's matrix keeps up with its parent.
    if (flags & DIRTY_MATRIX) {
        world = parent;
        UpdateMatrix(world);
        dirty &= ~DIRTY_MATRIX;
    }
    if (!visible) {
        return;
    }
    // An alpha of 255 passes the parent's value on unchanged; 51 passes on a fifth of it.
    const float effective = static_cast<float>(alpha * static_cast<double>(parentAlpha) / 255.0);
    if (!draw) {
        OnUpdate(world, effective, flags);
        return;
    }
    if (effective >= CMatrix2D::Epsilon) {
        OnDraw(world, effective, flags);
        // Cleared only after a real draw. An update pass, or a draw skipped as too transparent,
        // leaves the bit for the next one.
        dirty &= ~DIRTY_CONTENT;
    }
}

void CDisplayObject::OnUpdate(const CMatrix2D&, float, int) {}

void CDisplayObject::OnDraw(const CMatrix2D&, float, int) {}

} // namespace taliven
