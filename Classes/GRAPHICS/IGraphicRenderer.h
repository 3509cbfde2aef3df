#pragma once

#include "GRAPHICS/ISurface.h"
#include "platform/window/Window.h"

namespace taliven {

// A renderer: turns the frame the layers draw into pixels in the game window.
class IGraphicRenderer {
public:
    virtual ~IGraphicRenderer() = default;
    // False on success.
    virtual bool Init(WindowHandle window) = 0;
    virtual void RenderStart() = 0;
    // Ends the frame and shows it.
    virtual void RenderEnd() = 0;
    // Clears to black.
    virtual void Clear() = 0;
    virtual int GetWidth() const = 0;
    virtual int GetHeight() const = 0;
    // The surface drawing currently goes to.
    virtual ISurface* GetRenderTarget() = 0;
    // Null means the renderer's own back buffer.
    virtual void SetRenderTarget(ISurface* surface) = 0;
    // Copies the back buffer into the given surface.
    virtual void CaptureScreen(ISurface* surface) = 0;
};

} // namespace taliven
