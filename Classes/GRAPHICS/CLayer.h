#pragma once

#include <memory>

#include "GRAPHICS/CDisplayObject.h"
#include "GRAPHICS/IGraphicRenderer.h"
#include "GRAPHICS/ILayer.h"
#include "base/CPoint.h"

namespace taliven {

class CInput;

// The software image layer. Each draw pass renders the transformed image into a cached surface
// placed at an integer rectangle of the renderer's render target (a pure move only re-places it;
// an untransformed, unclipped, unmasked image is its own cache) and blends that cache into the
// target with the function of the layer mode. Mouse state comes from the input singleton present
// when the layer is made; without one the layer is never under the mouse.
class CLayer : public ILayer, public CDisplayObject {
public:
    explicit CLayer(std::shared_ptr<IGraphicRenderer> renderer);
    ~CLayer() override = default;

    int GetRight() const override;
    int GetBottom() const override;
    int GetWidth() const override;
    int GetHeight() const override;
    IDisplayObject* Clone(bool copyValues) override;
    void SetVisible(bool value) override;

    std::shared_ptr<ISurface> GetSurface() const override { return image; }
    std::shared_ptr<ISurface> GetMaskSurface() const override { return mask; }
    int GetColorKey() const override { return colorKey; }
    int GetClickThreshold() const override { return clickThreshold; }
    bool GetDraggable() const override { return draggable; }
    Handler GetEventHandler(int kind) const override;
    bool IsEventEnabled(int kind) const override;
    void SetSurface(std::shared_ptr<ISurface> surface) override;
    void SetMaskSurface(std::shared_ptr<ISurface> surface) override;
    void SetClickThreshold(int value) override { clickThreshold = value; }
    void SetDraggable(bool value) override { draggable = value; }
    void SetEventHandler(int kind, Handler handler) override;
    void SetEventEnabled(int kind, bool enabled) override;
    void BeginDrag() override;

    virtual std::shared_ptr<ISurface> GetCachedSurface() const { return cachedSurface; }
    virtual void SetColorKey(int key);
    virtual void SetRollOutHandler(Handler handler);
    // Brings the cached surface and its rectangle up to date for the world matrix.
    virtual void Render(const CMatrix2D& world, int dirty, bool smooth);
    // Whether the mouse lies on a pixel of the image whose alpha reaches the click threshold.
    virtual bool IsMouseOver();

    // Where the cached surface lies on the render target, edges inclusive.
    const CRect& GetCachedRect() const { return cachedRect; }
    bool IsRenderPending() const { return renderPending; }

protected:
    void UpdateMatrix(CMatrix2D& m) override;
    void OnUpdate(const CMatrix2D& world, float alpha, int dirty) override;
    void OnDraw(const CMatrix2D& world, float alpha, int dirty) override;
    bool HasHandler(int kind) const;
    void Fire(int kind);

    std::shared_ptr<IGraphicRenderer> renderer;
    CInput* input;
    std::shared_ptr<ISurface> image;
    std::shared_ptr<ISurface> mask;
    int colorKey = 0;
    int clickThreshold = 0;
    bool draggable = false;
    Handler handlers[EventCount];
    bool handlerEnabled[EventCount] = {true, true, true, true, true, true};
    CMatrix2D inverseWorld;
    std::shared_ptr<ISurface> cachedSurface;
    CRect cachedRect;
    bool transformChanged = false;
    bool renderPending = false;
    bool mouseOver = false;
    CPoint dragStartMouse{-1, -1};
    CPoint dragStartPos;
};

} // namespace taliven
