#pragma once

#include "GRAPHICS/CSurface.h"
#include "GRAPHICS/IGraphicRenderer.h"

namespace taliven {

// A renderer without a window: it only lends its render target to software drawing into an
// arbitrary surface. Its own pixels are never touched by Clear.
class CNullRenderer : public CSurface, public IGraphicRenderer {
public:
    using CSurface::Init;
    bool Init(WindowHandle window) override;
    void RenderStart() override {}
    void RenderEnd() override {}
    // Clears the render target when one is set.
    void Clear() override;
    int GetWidth() const override { return CSurface::GetWidth(); }
    int GetHeight() const override { return CSurface::GetHeight(); }
    ISurface* GetRenderTarget() override { return renderTarget; }
    void SetRenderTarget(ISurface* surface) override { renderTarget = surface; }
    void CaptureScreen(ISurface*) override {}

private:
    ISurface* renderTarget = nullptr;
};

} // namespace taliven
