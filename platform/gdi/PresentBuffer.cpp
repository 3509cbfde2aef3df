#include <SDL.h>

#include <algorithm>
#include <new>

#include "platform/gdi/Canvas.h"
#include "platform/gdi/Present.h"
#include "platform/window/SdlWindow.h"

namespace taliven {

std::unique_ptr<PresentBuffer> PresentBuffer::Create(WindowHandle window)
{
    if (!window || !WindowSystem().IsWindow(window))
        return nullptr;
    // The plain framebuffer: an accelerated one would bring a GL context of SDL's own.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    int w = 0, h = 0;
    WindowSystem().GetClientSize(window, w, h);
    // The same cap as a software surface: 1 GiB.
    if (w <= 0 || h <= 0 || static_cast<long long>(w) * h * 4 > (1LL << 30))
        return nullptr;
    std::unique_ptr<unsigned char[]> memory(new (std::nothrow) unsigned char[static_cast<size_t>(w) * h * 4]());
    if (!memory)
        return nullptr;
    return std::unique_ptr<PresentBuffer>(new PresentBuffer(window, w, h, std::move(memory)));
}

PresentBuffer::PresentBuffer(WindowHandle owner, int w, int h, std::unique_ptr<unsigned char[]> memory)
    : window(owner), width(w), height(h), pixels(std::move(memory))
{
}

PresentBuffer::~PresentBuffer() = default;

void PresentBuffer::Present()
{
    SDL_Window* sdl = GetSdlWindow(window);
    if (!sdl)
        return;
    SDL_Surface* target = SDL_GetWindowSurface(sdl);
    if (!target)
        return;
    const int w = std::min(width, target->w), h = std::min(height, target->h);
    if (w <= 0 || h <= 0)
        return;
    if (SDL_MUSTLOCK(target) && SDL_LockSurface(target) != 0)
        return;
    // B, G, R, X in memory is SDL's XRGB8888 on a little-endian machine; the copy converts when the
    // window surface is in another format.
    SDL_ConvertPixels(w, h, SDL_PIXELFORMAT_XRGB8888, pixels.get(), width * 4, target->format->format,
                      target->pixels, target->pitch);
    // The engine's own controls (child windows) go over the frame in the window's pixels, never into
    // the back buffer, which keeps the scene alone.
    const Uint32 format = target->format->format;
    if (format == SDL_PIXELFORMAT_XRGB8888 || format == SDL_PIXELFORMAT_ARGB8888) {
        const Canvas shown{static_cast<unsigned char*>(target->pixels), target->w, target->h, target->pitch};
        WindowSystem().ComposeChildren(window, shown);
    }
    if (SDL_MUSTLOCK(target))
        SDL_UnlockSurface(target);
    SDL_UpdateWindowSurface(sdl);
}

} // namespace taliven
