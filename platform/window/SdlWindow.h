#pragma once
// For the other platform folders only: the SDL window behind a window handle, or null when the
// current window driver is not the SDL one (a test's fake) or the handle is unknown.
#include "platform/window/Window.h"

struct SDL_Window;

namespace taliven {

SDL_Window* GetSdlWindow(WindowHandle window);

// Windows made after this call are OpenGL windows (SDL_WINDOW_OPENGL) when the display offers
// OpenGL, plain ones otherwise; off at start. No effect when the current driver is not SDL's.
// (Off by default because loading the GL stack costs start-up time and its driver's allocations
// outlive its unloading, which leak checkers report.)
void RequestOpenGLWindows(bool on);

}  // namespace taliven
