#pragma once

#include <memory>

#include "GRAPHICS/CSurface.h"
#include "GRAPHICS/IGraphicRenderer.h"
#include "platform/gdi/Present.h"

namespace taliven {

// The software renderer: a 32-bit top-down surface of the window's client size, composed in the
// present buffer's memory and shown with one copy. Init fails when no buffer can be made; the
// surface then has no pixels.
class CGdiRenderer : public CSurface, public IGraphicRenderer {
public:
    CGdiRenderer() = default;
    ~CGdiRenderer() override;

    using CSurface::Init;
    // Rebuilds the back buffer for the window's current client size; true on failure.
    bool Init(WindowHandle window) override;
    void RenderStart() override {}
    void RenderEnd() override;
    // Zeroes every byte of the back buffer, whatever the render target.
    void Clear() override;
    int GetWidth() const override { return CSurface::GetWidth(); }
    int GetHeight() const override { return CSurface::GetHeight(); }
    ISurface* GetRenderTarget() override { return renderTarget; }
    // Null means the renderer's own surface.
    void SetRenderTarget(ISurface* surface) override { renderTarget = surface ? surface : this; }
    // Inits the surface as PIXEL_BITS_24 of the back buffer's size and copies every byte into it.
    void CaptureScreen(ISurface* surface) override;
    virtual void Present();

private:
    void TearDown();

    WindowHandle window = nullptr;
    std::unique_ptr<PresentBuffer> presentBuffer;
    ISurface* renderTarget = this;
};

} // namespace taliven
