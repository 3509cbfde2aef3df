#pragma once
// For the other platform folders only: the SDL window behind a window handle, or null when the
// current window driver is not the SDL one (a test's fake) or the handle is unknown. Windows are
// made with SDL_WINDOW_OPENGL when the display offers OpenGL.
#include "platform/window/Window.h"

struct SDL_Window;

namespace taliven {

SDL_Window* GetSdlWindow(WindowHandle window);

}  // namespace taliven
