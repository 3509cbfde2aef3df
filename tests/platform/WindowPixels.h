#pragma once
// What a game window shows, read back where each present leaves it: the SDL window surface of the
// software present, or the drawable of the GL context current on the window (headless, the
// offscreen driver draws into a pbuffer, whose pixels stay after the swap). Both answer B, G, R,
// 255 bytes, rows top-down; empty when the window has none.
#include <SDL.h>

#include <cstring>
#include <vector>

#include "platform/gl/GlFunctions.h"
#include "platform/window/SdlWindow.h"

namespace taliven::testing {

inline std::vector<unsigned char> SoftwareWindowPixels(WindowHandle window)
{
    SDL_Window* sdl = GetSdlWindow(window);
    SDL_Surface* shown = sdl ? SDL_GetWindowSurface(sdl) : nullptr;
    if (!shown)
        return {};
    std::vector<unsigned char> pixels(static_cast<size_t>(shown->w) * shown->h * 4);
    if (SDL_ConvertPixels(shown->w, shown->h, shown->format->format, shown->pixels, shown->pitch,
                          SDL_PIXELFORMAT_XRGB8888, pixels.data(), shown->w * 4) != 0)
        return {};
    for (size_t i = 3; i < pixels.size(); i += 4)
        pixels[i] = 255;
    return pixels;
}

inline std::vector<unsigned char> DeviceWindowPixels(WindowHandle window)
{
    SDL_Window* sdl = GetSdlWindow(window);
    gl::Functions f;
    if (!sdl || !SDL_GL_GetCurrentContext() || !f.Load())
        return {};
    int width = 0, height = 0;
    SDL_GL_GetDrawableSize(sdl, &width, &height);
    std::vector<unsigned char> upward(static_cast<size_t>(width) * height * 4);
    f.BindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    f.ReadPixels(0, 0, width, height, GL_BGRA, GL_UNSIGNED_BYTE, upward.data());
    std::vector<unsigned char> pixels(upward.size());
    const size_t rowBytes = static_cast<size_t>(width) * 4;
    for (int y = 0; y < height; ++y)
        std::memcpy(&pixels[y * rowBytes], &upward[(height - 1 - y) * rowBytes], rowBytes);
    for (size_t i = 3; i < pixels.size(); i += 4)
        pixels[i] = 255;
    return pixels;
}

} // namespace taliven::testing
