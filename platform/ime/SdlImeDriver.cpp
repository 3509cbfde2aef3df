/*
 * Turns text input on and off through SDL and hands it the caret area, doing nothing while SDL's
 * video subsystem is not initialised.
 */
#include "platform/ime/SdlImeDriver.h"

#include <SDL.h>

#include "platform/window/SdlWindow.h"

namespace taliven {

void SdlImeDriver::StartTextInput()
{
    if (SDL_WasInit(SDL_INIT_VIDEO))
        SDL_StartTextInput();
}

void SdlImeDriver::StopTextInput()
{
    if (!SDL_WasInit(SDL_INIT_VIDEO))
        return;
    SDL_ClearComposition();
    SDL_StopTextInput();
}

void SdlImeDriver::SetInputRect(WindowHandle top, const WindowRect& rect)
{
    if (!SDL_WasInit(SDL_INIT_VIDEO) || !GetSdlWindow(top))
        return;
    // SDL_Rect takes width and height, not edges.
    SDL_Rect area{rect.left, rect.top, rect.Width(), rect.Height()};
    SDL_SetTextInputRect(&area);
}

} // namespace taliven
