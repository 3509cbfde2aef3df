#pragma once
// The graphics device of the device renderer: an OpenGL context on the game window, in the terms the
// renderer uses (textures, render targets, layer quads, present, a device that can be lost).
//
// Contract:
// - `CreateDevice` makes a device on a window that can hold a GL context (see `RequestWindows`): an
//   SDL GL context, core profile 3.3 or later, double-buffered, no depth or stencil buffer. It fails,
//   leaving `device` empty, when the window has no GL surface, no context can be made, the context
//   lacks what quads need (reading the destination: EXT_shader_framebuffer_fetch, or GL 4.5 or
//   ARB/NV_texture_barrier for reads of the target texture across barriers), or it is a
//   software rasteriser (llvmpipe, softpipe, swrast) and the environment variable TALIVEN_FORCE_GL
//   is not "1". The window then still serves the software present. Without TALIVEN_FORCE_GL, a
//   system that shows no graphics device (no /dev/dri card or render node, /dev/nvidia0 or
//   /dev/dxg) could only offer a software rasteriser: it gets plain windows and kSoftwareRasterizer
//   at once, without starting a GL driver (on llvmpipe some 100 ms and 80 MiB) to learn it.
// - Textures hold the engine's bytes in memory order: row 0 is the top of the picture, four bytes
//   B, G, R, A a pixel (`Format::kBgra`) or one byte (`Format::kGrey`). `Upload` and `Read` move
//   whole rows; a read is one glReadPixels. A new texture is all zero. Every texture can be drawn
//   into.
// - `Draw` shades the quad's rectangle of the target by the software layer's rules: the image is
//   sampled in 16.16 fixed point (point or the software bilinear filter, optionally masked), then
//   blended with the destination by the integer formulas of the layer blend modes, so the bytes
//   equal the software draw. The destination's fourth byte is kept by every blend but `kCopy`.
// - Handles belong to one context: after `Reset` every handle is gone and the engine makes its
//   textures again. Handle 0 is never a texture; calls given 0 or an unknown handle do nothing.
// - Loss: when a robust context reports a reset, `Present` answers kDeviceLost; `QueryStatus`
//   answers kDeviceLost until the device can be reset, then kDeviceNotReset; `Reset` makes a new
//   context. While lost, the other calls do nothing (creation answers kDeviceLost).
// - The device owns its context, never the engine's pixels. Start-up thread only; each call makes
//   its device's context current first.
// - Results carry a name and a description for the log (`ResultName`, `ResultDescription`).
// - `GetMaxTextureSize` is the largest width and height a texture may have; TALIVEN_GL_MAX_TEXTURE_SIZE=n
//   in the environment (a positive number) lowers it to n where the context allows more.
// - TALIVEN_GL_DEBUG=1 in the environment writes the device chosen (or why none was) and the errors
//   of a debug context to standard error.
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/window/Window.h"

namespace taliven::gl {

enum class Result {
    kOk,
    kDeviceLost,
    kDeviceNotReset,
    kNoWindow,
    kNoContext,
    kSoftwareRasterizer,
    kMissingFeature,
    kOutOfMemory,
    kInvalidCall,
};

// "GLR_OK", "GLR_DEVICE_LOST", ...
const char* ResultName(Result result);
// One sentence for the log.
const char* ResultDescription(Result result);

enum class Format { kGrey, kBgra };

using Texture = unsigned int;

enum class Blend { kCopy, kNormal, kAdd, kMultiply, kScreen, kColorKey };

// One layer quad. Sample (i, j) is the image at ((u + i*dudx + j*dudy) >> 16, (v + i*dvdx +
// j*dvdy) >> 16); the target pixel (originX + i, originY + j) shows it.
struct Quad {
    // The target pixels shaded, inside the target.
    int x = 0, y = 0, width = 0, height = 0;
    int originX = 0, originY = 0;
    Texture image = 0;  // kBgra
    Texture mask = 0;   // kGrey of the image's size, or 0 for none
    int u = 0x8000, v = 0x8000;
    int dudx = 0x10000, dvdx = 0, dudy = 0, dvdy = 0x10000;
    // The source rectangle, edges inclusive; samples outside it read as four zero bytes. The
    // bilinear filter needs the right and lower neighbours inside it, else the sample is a point.
    int left = 0, top = 0, right = -1, bottom = -1;
    bool bilinear = false;
    Blend blend = Blend::kCopy;
    // The sample's fourth byte weights it and a sample of alpha 0 leaves the pixel alone; without
    // it the fourth byte is ignored. (kCopy and kColorKey ignore this.)
    bool sourceAlpha = false;
    // 255 takes the full-opacity formulas, 0-254 those with the layer opacity.
    int opacity = 255;
    // kColorKey: samples whose low 24 bits equal this 0xRRGGBB are skipped.
    std::uint32_t colorKey = 0;
};

// A picture shown over the back buffer by Present, unscaled, its top-left at (x, y) of the window
// (the engine's own controls, which never enter the back buffer).
struct Overlay {
    Texture picture = 0;  // kBgra; only its colour bytes are shown
    int x = 0, y = 0;
};

class Device {
public:
    virtual ~Device() = default;

    // GL_RENDERER of the context, or "fake".
    virtual std::string GetRendererName() const = 0;
    virtual int GetMaxTextureSize() const = 0;
    [[nodiscard]] virtual Result CreateTexture(int width, int height, Format format, Texture& texture) = 0;
    virtual void DestroyTexture(Texture texture) = 0;
    // Rows y to y + rows - 1 from pixels, one row every pitch bytes.
    [[nodiscard]] virtual Result Upload(Texture texture, int y, int rows, const unsigned char* pixels,
                                        int pitch) = 0;
    [[nodiscard]] virtual Result Read(Texture texture, int y, int rows, unsigned char* pixels, int pitch) = 0;
    // Every pixel of the texture to value (0xAARRGGBB; the low byte for kGrey).
    virtual void Clear(Texture target, std::uint32_t value) = 0;
    virtual void Draw(Texture target, const Quad& quad) = 0;
    // Shows the texture in the window (its top-left at the window's), then each overlay over it in
    // order, and swaps buffers. An overlay with an unknown texture is left out.
    [[nodiscard]] virtual Result Present(Texture backBuffer, std::span<const Overlay> overlays) = 0;
    // kOk, kDeviceLost (not yet resettable) or kDeviceNotReset (ready for Reset).
    [[nodiscard]] virtual Result QueryStatus() = 0;
    [[nodiscard]] virtual Result Reset() = 0;
    // Error and high-severity messages of a debug context since the last call.
    virtual std::vector<std::string> TakeDebugMessages() { return {}; }
};

[[nodiscard]] Result CreateDevice(WindowHandle window, std::unique_ptr<Device>& device);

// Game windows made after this call can hold a GL context (on; where a device may be made) or are
// plain (off, the start).
void RequestWindows(bool on);
// Devices made after this call get a debug context whose messages TakeDebugMessages reports.
void EnableDebugContexts(bool on);
// Devices made after this call read the destination by framebuffer fetch where the context offers
// it (on, the start), or always from the target texture across barriers (off; both give the same
// bytes, so tests run each).
void PreferFramebufferFetch(bool on);

// Replaces how CreateDevice makes devices (a test's fake); an empty maker restores the SDL driver.
using DeviceMaker = std::function<Result(WindowHandle, std::unique_ptr<Device>&)>;
void UseDeviceMaker(DeviceMaker maker);

} // namespace taliven::gl
