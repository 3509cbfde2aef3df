#pragma once
// For the SDL window driver only: the desktop's own description of a key, read from SDL's
// system events (SDL_SYSWMEVENT, enabled while an input method wants it). X11 only.
#include <cstdint>

union SDL_Event;

namespace taliven {

struct DesktopKey {
    bool down = true;
    std::uint32_t keyval = 0;   // the keysym the key makes with its modifiers
    std::uint32_t keycode = 0;  // the X keycode less 8
    std::uint32_t state = 0;    // the X modifier mask
};

// True when `event` is an X key press or release; then `out` describes it.
bool ReadDesktopKey(const SDL_Event& event, DesktopKey& out);

} // namespace taliven
