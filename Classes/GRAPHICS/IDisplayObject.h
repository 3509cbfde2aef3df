#pragma once

#include "GRAPHICS/CMatrix2D.h"
#include "base/CRect.h"

namespace taliven {

// Everything drawable. Every display class inherits this interface as a virtual base, so an
// object has one IDisplayObject part however many interfaces it implements. Positions are in the
// parent's coordinates, alpha 0-255 (not clamped by setters), scales 16.16 fixed point, rotation
// in degrees clockwise on screen. Passes take the parent's world matrix and alpha (0.0-255.0).
class IDisplayObject : public IRect {
public:
    enum DIRTY {
        DIRTY_MATRIX = 1,
        DIRTY_CONTENT = 2,
        DIRTY_COLORKEY = 4,
    };
    enum LAYERMODE {
        LAYERMODE_NORMAL = 0,
        LAYERMODE_ADD = 1,
        LAYERMODE_MULTIPLY = 2,
        LAYERMODE_COLORKEY = 3,
        LAYERMODE_SCREEN = 4,
    };

    ~IDisplayObject() override = default;

    int GetX() const override { return GetLeft(); }
    int GetY() const override { return GetTop(); }

    virtual int GetLeft() const = 0;
    virtual int GetTop() const = 0;
    int GetRight() const override = 0;
    int GetBottom() const override = 0;
    // A new object of the same class; with copyValues its properties are copied, else defaults.
    virtual IDisplayObject* Clone(bool copyValues) = 0;
    virtual void Update(const CMatrix2D& parent, float parentAlpha) = 0;
    virtual void Draw(const CMatrix2D& parent, float parentAlpha) = 0;
    virtual int GetAlpha() const = 0;
    virtual int GetAnchorX() const = 0;
    virtual int GetAnchorY() const = 0;
    virtual int GetXScale() const = 0;
    virtual int GetYScale() const = 0;
    virtual int GetRotate() const = 0;
    virtual bool GetReverseX() const = 0;
    virtual bool GetReverseY() const = 0;
    // An empty rectangle (width or height 0) means no clip.
    virtual const CRect& GetClip() const = 0;
    virtual int GetLayerMode() const = 0;
    virtual bool GetVisible() const = 0;
    // The dirty bits, or 0 while the object cannot be seen (invisible, alpha 0, scale not positive).
    virtual int GetDirtyFlags() const = 0;
    virtual void SetLeft(int value) = 0;
    virtual void SetTop(int value) = 0;
    virtual void SetAlpha(int value) = 0;
    virtual void SetAnchorX(int value) = 0;
    virtual void SetAnchorY(int value) = 0;
    virtual void SetXScale(int value) = 0;
    virtual void SetYScale(int value) = 0;
    // Stored as the remainder by 360, keeping the sign (-400 gives -40).
    virtual void SetRotate(int degrees) = 0;
    virtual void SetReverseX(bool value) = 0;
    virtual void SetReverseY(bool value) = 0;
    virtual void SetClip(const IRect& clip) = 0;
    virtual void SetLayerMode(int mode) = 0;
    virtual void SetVisible(bool value) = 0;
    // Whether what the object shows changed since the last call: a property, its picture, or
    // what it contains while it can be seen. The call forgets those changes. The graphics system
    // asks before each frame it may draw and leaves a frame in which nothing changed undrawn.
    virtual bool TakeChanged() = 0;
};

} // namespace taliven
