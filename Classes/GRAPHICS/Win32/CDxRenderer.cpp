/*
 * Runs the frame cycle of the graphics device and carries it over a lost device. A frame opens
 * with RenderStart and closes with RenderEnd, with DrawQuad calls between them; Present notices a
 * loss, and a later RenderStart undoes it. Surfaces share the device and a generation number with
 * the renderer, and the number tells them when a texture handle has outlived its device state. Two
 * targets are tracked, the one callers set and the one the device draws into, and they differ only
 * while a foreign surface is set.
 */
#include "GRAPHICS/Win32/CDxRenderer.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "GRAPHICS/Win32/CDxSurface.h"
#include "platform/gdi/Canvas.h"

namespace taliven {

namespace {

const char* BaseName(const char* path)
{
    const char* slash = std::strrchr(path, '/');
    return slash ? slash + 1 : path;
}

} // namespace

CDxRenderer::CDxRenderer() = default;

CDxRenderer::~CDxRenderer()
{
    // Must not be left to the members' own destruction: the back buffer's destructor calls
    // RemoveResetCallbacks, and the callback maps, declared after it, would already be gone by
    // then.
    ReleaseDevice();
}

std::string CDxRenderer::FormatFailure(const char* file, int line, const char* function, gl::Result result)
{
    char text[1024];
    // Longer text is cut to 1023 characters and still terminated.
    std::snprintf(text, sizeof text, "%s(%d): %s() %s - %s", BaseName(file), line, function, gl::ResultName(result),
                  gl::ResultDescription(result));
    return text;
}

void CDxRenderer::ReleaseDevice()
{
    // The renderer's own surfaces go first, while the device exists and the generation still
    // matches; only then does their Release destroy the textures.
    childPictures.clear();
    backBuffer.reset();
    device.reset();
    // Surfaces left hold handles of the device that went: a new generation makes them stale.
    ++generation;
    renderTarget = nullptr;
    deviceTarget = nullptr;
    deviceLost = false;
}

bool CDxRenderer::Init(WindowHandle newWindow)
{
    ReleaseDevice();
    window = newWindow;
    errorText.clear();
    const gl::Result made = gl::CreateDevice(window, device);
    if (made != gl::Result::kOk) {
        errorText = FormatFailure(__FILE__, __LINE__, "taliven::CDxRenderer::Init", made);
        device.reset();
        return true;
    }
    int width = 0, height = 0;
    WindowSystem().GetClientSize(window, width, height);
    backBuffer = std::make_unique<CDxSurface>(*this);
    if (backBuffer->Init(width, height, ISurface::PIXEL_BITS_32, 1)) {
        // The back buffer can also fail without leaving a text, for example when the client area
        // is 0 by 0, so a general record stands in. The text is copied before ReleaseDevice
        // destroys the surface that holds it.
        errorText = backBuffer->GetErrorText().empty()
                        ? FormatFailure(__FILE__, __LINE__, "taliven::CDxRenderer::Init", gl::Result::kInvalidCall)
                        : backBuffer->GetErrorText();
        ReleaseDevice();
        return true;
    }
    renderTarget = deviceTarget = backBuffer.get();
    return false;
}

void CDxRenderer::RenderStart()
{
    if (!device || !deviceLost)
        return;
    const gl::Result status = device->QueryStatus();
    if (status == gl::Result::kDeviceNotReset) {
        // A failed reset leaves the flag set, so the next RenderStart tries again. The flag is
        // also still set while the after-reset callbacks run: a render target's Init then skips
        // its texture, and PrepareTexture makes it at first use.
        if (!DeviceReset())
            deviceLost = false;
        return;
    }
    if (status == gl::Result::kOk) {
        // The device answers that all is well: draw again rather than wait for a reset that the
        // device will never ask for.
        deviceLost = false;
        return;
    }
    errorText = FormatFailure(__FILE__, __LINE__, "taliven::CDxRenderer::RenderStart", status);
}

void CDxRenderer::RenderEnd()
{
    if (deviceLost)
        return;
    Present();
}

void CDxRenderer::Present()
{
    if (!device || !backBuffer)
        return;
    const gl::Texture frame = backBuffer->PrepareTexture();
    const gl::Result shown = device->Present(frame, PrepareChildren());
    if (shown == gl::Result::kOk)
        return;
    errorText = FormatFailure(__FILE__, __LINE__, "taliven::CDxRenderer::RenderEnd", shown);
    if (shown == gl::Result::kDeviceLost)
        deviceLost = true;
}

std::vector<gl::Overlay> CDxRenderer::PrepareChildren()
{
    std::vector<gl::Overlay> overlays;
    WindowDriver& system = WindowSystem();
    if (!system.HasVisibleChildren(window)) {
        childPictures.clear();
        return overlays;
    }
    size_t count = 0;
    system.VisitChildren(window, [&](int x, int y, const Canvas& picture) {
        // Slots follow the visiting order, not the identity of a child window. When an earlier
        // child goes away, the later ones move down a slot and are compared with another window's
        // rows, which costs uploads but still ends in the right picture.
        if (count == childPictures.size())
            childPictures.push_back(std::make_unique<CDxSurface>(*this));
        CDxSurface& kept = *childPictures[count++];
        // A new slot starts at 0 by 0, so a real picture inits it here. If that fails, this child
        // is left out of the frame and the visit goes on.
        if ((kept.GetWidth() != picture.width || kept.GetHeight() != picture.height) &&
            kept.Init(picture.width, picture.height, ISurface::PIXEL_BITS_32, 0))
            return;
        // A picture carries no change mark: its rows are compared with the ones sent last.
        const size_t rowBytes = static_cast<size_t>(picture.width) * 4;
        kept.Lock();
        for (int row = 0; row < picture.height; ++row) {
            const unsigned char* sent = kept.PeekRow(row);
            // Right after Init both the rows and the texture are zero, so an all-zero row already
            // matches and is not sent. The comparison uses PeekRow because GetRow would mark the
            // row for upload.
            if (sent && std::memcmp(sent, picture.Row(row), rowBytes) != 0)
                std::memcpy(kept.GetRow(row), picture.Row(row), rowBytes);
        }
        kept.Unlock();
        if (const gl::Texture texture = kept.PrepareTexture())
            overlays.push_back(gl::Overlay{texture, x, y});
    });
    childPictures.resize(count);
    return overlays;
}

void CDxRenderer::Clear()
{
    SetRenderTarget(nullptr);
    if (backBuffer)
        backBuffer->Fill(0);
}

int CDxRenderer::GetWidth() const
{
    return backBuffer ? backBuffer->GetWidth() : 0;
}

int CDxRenderer::GetHeight() const
{
    return backBuffer ? backBuffer->GetHeight() : 0;
}

void CDxRenderer::SetRenderTarget(ISurface* surface)
{
    if (!surface) {
        renderTarget = deviceTarget = backBuffer.get();
        return;
    }
    renderTarget = surface;
    // A device surface made for another renderer counts as foreign too, because its texture lives
    // on another device.
    auto* own = dynamic_cast<CDxSurface*>(surface);
    if (own && &own->GetRenderer() == this)
        deviceTarget = own;
}

void CDxRenderer::CaptureScreen(ISurface* surface)
{
    if (!surface || !backBuffer)
        return;
    const int width = backBuffer->GetWidth(), height = backBuffer->GetHeight();
    if (surface->Init(width, height, ISurface::PIXEL_BITS_24, 0))
        return;
    surface->Lock();
    backBuffer->Lock();
    for (int y = 0; y < height; ++y) {
        // The first PeekRow may read the whole back buffer from the device; the following rows
        // then come from memory. Peeking marks nothing, so a capture causes no upload later.
        const unsigned char* from = backBuffer->PeekRow(y);
        unsigned char* to = surface->GetRow(y);
        if (!from || !to)
            break;
        // In a CDxSurface PIXEL_BITS_24 takes 4 bytes a pixel just as 32 does, so a row of 640
        // pixels is 2560 bytes on both sides.
        std::memcpy(to, from, static_cast<size_t>(width) * 4);
    }
    backBuffer->Unlock();
    surface->Unlock();
}

void CDxRenderer::Run(Callbacks& callbacks)
{
    // A callback may register or remove callbacks (a surface made again registers itself anew):
    // walk a copy of the keys and take each callback from the live table when its turn comes.
    std::vector<const void*> keys;
    keys.reserve(callbacks.size());
    for (const auto& entry : callbacks)
        keys.push_back(entry.first);
    for (const void* key : keys) {
        auto found = callbacks.find(key);
        if (found == callbacks.end() || !found->second)
            continue;
        // Called through a copy, because a render target's Init erases and replaces its own map
        // entry while it runs, which would destroy the function being executed.
        std::function<void()> callback = found->second;
        callback();
    }
}

bool CDxRenderer::DeviceReset()
{
    if (!device)
        return true;
    // Render targets destroy their textures here, while the generation still matches.
    Run(beforeResetCallbacks);
    const gl::Result reset = device->Reset();
    if (reset != gl::Result::kOk) {
        errorText = FormatFailure(__FILE__, __LINE__, "taliven::CDxRenderer::DeviceReset", reset);
        return true;
    }
    // Raised before the after-reset callbacks, so that whatever they make carries the new number.
    ++generation;
    Run(afterResetCallbacks);
    return false;
}

bool CDxRenderer::ResetDisplay(WindowHandle newWindow)
{
    window = newWindow;
    if (!backBuffer)
        return true;
    int width = 0, height = 0;
    WindowSystem().GetClientSize(window, width, height);
    // An empty client area is refused before the back buffer is touched, so its old size and
    // picture stay.
    if (width <= 0 || height <= 0)
        return true;
    // Init would drop the picture, so an unchanged size must not reach it.
    if (width == backBuffer->GetWidth() && height == backBuffer->GetHeight())
        return false;
    const bool onBackBuffer = renderTarget == backBuffer.get();
    // The same object is inited again, so pointers to the back buffer stay valid, and its reset
    // callbacks are registered anew with the new size.
    const bool failed = backBuffer->Init(width, height, ISurface::PIXEL_BITS_32, 1);
    if (failed)
        errorText = backBuffer->GetErrorText();
    if (onBackBuffer)
        SetRenderTarget(nullptr);
    return failed;
}

void CDxRenderer::AddResetCallbacks(const void* key, std::function<void()> beforeReset,
                                    std::function<void()> afterReset)
{
    beforeResetCallbacks[key] = std::move(beforeReset);
    afterResetCallbacks[key] = std::move(afterReset);
}

void CDxRenderer::RemoveResetCallbacks(const void* key)
{
    beforeResetCallbacks.erase(key);
    afterResetCallbacks.erase(key);
}

bool CDxRenderer::FitsTexture(int width, int height) const
{
    // The limit itself still fits: with a maximum of 4096, a side of 4096 passes and 4097 does
    // not.
    return device && width <= device->GetMaxTextureSize() && height <= device->GetMaxTextureSize();
}

void CDxRenderer::DrawQuad(gl::Quad quad, CDxSurface& image, CDxSurface* mask)
{
    if (!device || deviceLost || !deviceTarget)
        return;
    // Preparing sends up the rows written since the last draw, so pixel changes meant for this
    // quad must be finished before the call.
    quad.image = image.PrepareTexture();
    quad.mask = mask ? mask->PrepareTexture() : 0;
    const gl::Texture target = deviceTarget->PrepareTarget();
    if (!target || !quad.image)
        return;
    device->Draw(target, quad);
}

} // namespace taliven
