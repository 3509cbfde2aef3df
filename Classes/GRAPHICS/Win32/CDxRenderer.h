#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "GRAPHICS/IGraphicRenderer.h"
#include "platform/gl/Gl.h"

namespace taliven {

class CDxSurface;

// The device renderer: a graphics device on the game window (platform/gl), a back buffer that is a
// render target of the window's client size, presented at the end of each frame. Layers draw quads
// into the device's render target (CDxLayer). A lost device skips frames until it can be reset;
// render targets are rebuilt by reset callbacks and other textures go up again from their rows.
class CDxRenderer : public IGraphicRenderer {
public:
    CDxRenderer();
    ~CDxRenderer() override;
    CDxRenderer(const CDxRenderer&) = delete;
    CDxRenderer& operator=(const CDxRenderer&) = delete;

    // Makes the device and the back buffer; true (with the error text) when either fails.
    bool Init(WindowHandle window) override;
    // While lost: asks the device; resets it when it can be, renders again when it answers that
    // all is well, else skips the frame.
    void RenderStart() override;
    // Presents unless the device is lost.
    void RenderEnd() override;
    // The render target becomes the back buffer, cleared to 0.
    void Clear() override;
    int GetWidth() const override;
    int GetHeight() const override;
    // Never null once initialised: the back buffer stands for "no surface".
    ISurface* GetRenderTarget() override { return renderTarget; }
    // A surface of this renderer becomes the device's target; null means the back buffer; any
    // other surface is recorded but drawing still goes to the previous device target.
    void SetRenderTarget(ISurface* surface) override;
    // Inits the surface as PIXEL_BITS_24 of the back buffer's size and copies every byte into it.
    void CaptureScreen(ISurface* surface) override;

    // The present step of a frame: shows the back buffer, then the game window's visible child
    // windows over it in window pixels (they never enter the back buffer); a lost device is marked.
    virtual void Present();
    // Runs the before-reset callbacks, resets the device, runs the after-reset callbacks; true,
    // with the error text, when the reset fails (the after-reset callbacks then do not run).
    bool DeviceReset();
    // The back buffer takes the window's client size (its pixels start black); true when that
    // size cannot be had. Nothing else is lost.
    bool ResetDisplay(WindowHandle window);
    // Callbacks a reset runs for the key, replacing an earlier pair. A callback may add or remove
    // callbacks, its own included.
    void AddResetCallbacks(const void* key, std::function<void()> beforeReset, std::function<void()> afterReset);
    void RemoveResetCallbacks(const void* key);
    // Drops the device, before the window it lives on goes; surfaces left keep their rows only.
    void ReleaseDevice();

    // Draws a layer quad into the device's target; the image and mask textures are made ready.
    void DrawQuad(gl::Quad quad, CDxSurface& image, CDxSurface* mask);
    CDxSurface* GetDeviceTarget() const { return deviceTarget; }
    // Whether a picture of that size fits one texture of the device (false without a device).
    bool FitsTexture(int width, int height) const;
    gl::Device* GetDevice() const { return device.get(); }
    // Changes with every reset: textures of an older generation are gone.
    unsigned GetGeneration() const { return generation; }
    bool IsDeviceLost() const { return deviceLost; }
    const std::string& GetErrorText() const { return errorText; }

    // "file(line): function() name - description", the failure record of the log.
    static std::string FormatFailure(const char* file, int line, const char* function, gl::Result result);

private:
    using Callbacks = std::map<const void*, std::function<void()>>;
    static void Run(Callbacks& callbacks);
    // The window's visible children, parents first, each picture in a surface of its own that
    // sends up only the rows that changed since the last present.
    std::vector<gl::Overlay> PrepareChildren();

    std::string errorText;
    ISurface* renderTarget = nullptr;
    std::unique_ptr<gl::Device> device;
    std::unique_ptr<CDxSurface> backBuffer;
    CDxSurface* deviceTarget = nullptr;
    WindowHandle window = nullptr;
    bool deviceLost = false;
    unsigned generation = 1;
    Callbacks beforeResetCallbacks;
    Callbacks afterResetCallbacks;
    std::vector<std::unique_ptr<CDxSurface>> childPictures;
};

} // namespace taliven
