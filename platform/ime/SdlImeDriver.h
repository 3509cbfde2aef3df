#pragma once
// The IME driver over SDL2's text input: SDL_StartTextInput and SDL_StopTextInput, the input rect,
// and the composition and commits that the SDL window driver reads from SDL's text events.
#include "platform/ime/Ime.h"

namespace taliven {

class SdlImeDriver : public ImeDriver {
protected:
    void StartTextInput() override;
    void StopTextInput() override;
    void SetInputRect(WindowHandle top, const WindowRect& rect) override;
};

} // namespace taliven
