/*
 * Turns an SDL system event that wraps an X11 key press or release into a DesktopKey, asking
 * libX11, looked up at run time, for the keysym.
 */
#include "platform/window/SdlDesktopKeys.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xutil.h>

#include "platform/os/OsServices.h"

namespace taliven {

namespace {

using LookupString = int (*)(XKeyEvent*, char*, int, KeySym*, XComposeStatus*);

// libX11's keysym lookup, from the library SDL's X11 video already loaded.
LookupString FindLookupString()
{
    // The search runs once, on the first call, and a failure is kept too: every later call then
    // answers null.
    static const LookupString lookup = [] {
        os::LibraryHandle x11 = os::LoadLibrary("libX11.so.6");
        return x11 ? reinterpret_cast<LookupString>(os::FindLibrarySymbol(x11, "XLookupString")) : nullptr;
    }();
    return lookup;
}

} // namespace

bool ReadDesktopKey(const SDL_Event& event, DesktopKey& out)
{
    if (event.type != SDL_SYSWMEVENT || !event.syswm.msg || event.syswm.msg->subsystem != SDL_SYSWM_X11)
        return false;
    const XEvent& native = event.syswm.msg->msg.x11.event;
    if (native.type != KeyPress && native.type != KeyRelease)
        return false;
    const LookupString lookup = FindLookupString();
    if (!lookup)
        return false;
    // XLookupString takes a non-const event, so it works on a copy.
    XKeyEvent key = native.xkey;
    KeySym keysym = 0;
    char text[16];
    lookup(&key, text, sizeof text, &keysym, nullptr);
    out.down = native.type == KeyPress;
    out.keyval = static_cast<std::uint32_t>(keysym);
    // X keycodes start at 8: 38 becomes 30, and a value below 8 becomes 0 instead of wrapping
    // round.
    out.keycode = key.keycode >= 8 ? key.keycode - 8 : 0;
    out.state = key.state;
    return true;
}

} // namespace taliven
