#pragma once

#include <memory>

#include "GRAPHICS/CBlitRect.h"
#include "GRAPHICS/CDisplayObject.h"
#include "GRAPHICS/IGraphicRenderer.h"
#include "GRAPHICS/ILayer.h"
#include "base/CPoint.h"

namespace taliven {

class CInput;

// The software image layer. Each draw pass renders the transformed image into a cached surface
// placed at an integer rectangle of the renderer's render target (a move by whole pixels only
// re-places it; an untransformed, unclipped, unmasked image is its own cache) and blends that cache
// into the target with the function of the layer mode. The picture covers the target pixels whose
// centres it contains, and each samples the image under its centre. Mouse state comes from the
// input singleton present when the layer is made; without one the layer is never under the mouse.
class CLayer : public ILayer, public CDisplayObject {
public:
    // How the cached picture was made: cache pixel (x, y) is the image at ((u + x*dudx + y*dudy) >> 16,
    // (v + x*dvdx + y*dvdy) >> 16) in 16.16 fixed point, zero bytes outside the source rectangle
    // (edges inclusive), bilinear when smooth, its fourth byte weighted by the mask when masked.
    // A direct cache is the image itself, placed at the cached rectangle.
    struct CSampling {
        bool valid = false;
        bool direct = false;
        int width = 0, height = 0;
        int u = 0, v = 0, dudx = 0, dvdx = 0, dudy = 0, dvdy = 0;
        int left = 0, top = 0, right = -1, bottom = -1;
        bool smooth = false;
        bool masked = false;
    };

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
    const CSampling& GetSampling() const { return sampling; }

protected:
    // Places the picture for the world matrix (the cached rectangle, the pending mark) and answers
    // true, with how to sample it, when the cache must be made again.
    bool PlanRender(const CMatrix2D& world, int dirty, bool smooth, CSampling& plan);
    // The cached rectangle, for a cache of the given size, clipped to the target.
    CBlitRect PlaceCache(const ISurface& target, int cacheWidth, int cacheHeight) const;
    // Makes the cached surface as the plan says.
    void RenderPlan(const CSampling& plan);
    // Whether the last sampled cache no longer fits the world matrix after a move: a move by a
    // fraction of a pixel, or one that changes how many pixels the picture covers.
    bool MovedByFraction(const CMatrix2D& world) const;
    // Every field into copy, which keeps its own renderer.
    void CopyLayer(CLayer& copy) const;
    // The opacity a draw blends with: the alpha rounded and kept to 0-255.
    static int OpacityOf(float alpha);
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
    CSampling sampling;
    // The world matrix the sampling was planned for.
    CMatrix2D plannedWorld;
    CRect cachedRect;
    bool transformChanged = false;
    bool renderPending = false;
    bool mouseOver = false;
    CPoint dragStartMouse{-1, -1};
    CPoint dragStartPos;
};

} // namespace taliven
