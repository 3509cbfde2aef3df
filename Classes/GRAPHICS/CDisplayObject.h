#pragma once

#include "GRAPHICS/IDisplayObject.h"

namespace taliven {

// Base implementation of a display object: the properties, the dirty bits and the two passes.
// Setters mark dirty bits only when the value changes. The world matrix is rebuilt only when the
// object's own transform changed or the parent matrix moved; derived classes add what each pass
// does in OnUpdate and OnDraw.
class CDisplayObject : public virtual IDisplayObject {
public:
    CDisplayObject() = default;
    ~CDisplayObject() override = default;

    int GetLeft() const override { return left; }
    int GetTop() const override { return top; }
    int GetRight() const override { return 0; }
    int GetBottom() const override { return 0; }
    int GetWidth() const override { return 0; }
    int GetHeight() const override { return 0; }
    IDisplayObject* Clone(bool copyValues) override;
    void Update(const CMatrix2D& parent, float parentAlpha) override;
    void Draw(const CMatrix2D& parent, float parentAlpha) override;
    int GetAlpha() const override { return alpha; }
    int GetAnchorX() const override { return anchorX; }
    int GetAnchorY() const override { return anchorY; }
    int GetXScale() const override { return xScale; }
    int GetYScale() const override { return yScale; }
    int GetRotate() const override { return rotate; }
    bool GetReverseX() const override { return reverseX; }
    bool GetReverseY() const override { return reverseY; }
    const CRect& GetClip() const override { return clip; }
    int GetLayerMode() const override { return layerMode; }
    bool GetVisible() const override { return visible; }
    int GetDirtyFlags() const override;
    void SetLeft(int value) override;
    void SetTop(int value) override;
    void SetAlpha(int value) override { alpha = value; }
    void SetAnchorX(int value) override;
    void SetAnchorY(int value) override;
    void SetXScale(int value) override;
    void SetYScale(int value) override;
    void SetRotate(int degrees) override;
    void SetReverseX(bool value) override;
    void SetReverseY(bool value) override;
    void SetClip(const IRect& value) override;
    void SetLayerMode(int mode) override;
    void SetVisible(bool value) override { visible = value; }

    // The world matrix of the last pass (parent times local transform).
    const CMatrix2D& GetWorld() const { return world; }
    // The content changed without a setter seeing it (pixels written in place).
    void MarkContentDirty() { dirty |= DIRTY_CONTENT; }

protected:
    // Multiplies the local transform onto m.
    virtual void UpdateMatrix(CMatrix2D& m);
    virtual void Traverse(const CMatrix2D& parent, float parentAlpha, bool draw);
    virtual void OnUpdate(const CMatrix2D& world, float alpha, int dirty);
    virtual void OnDraw(const CMatrix2D& world, float alpha, int dirty);
    // Copies every property, the dirty bits and both matrices.
    void CopyProperties(const CDisplayObject& other);

    int left = 0;
    int top = 0;
    int alpha = 255;
    int anchorX = 0;
    int anchorY = 0;
    int xScale = 0x10000;
    int yScale = 0x10000;
    int rotate = 0;
    bool reverseX = false;
    bool reverseY = false;
    CRect clip;
    int layerMode = LAYERMODE_NORMAL;
    bool visible = true;
    int dirty = DIRTY_MATRIX | DIRTY_CONTENT;
    CMatrix2D world;
    CMatrix2D cachedParent;
};

} // namespace taliven
