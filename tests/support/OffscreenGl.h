#pragma once
// The window system on SDL's offscreen driver with GL windows and debug contexts, the device
// allowed on Mesa's llvmpipe (a software rasteriser does not count as a device otherwise).
#include <cstdlib>

#include "platform/gl/Gl.h"
#include "platform/window/Window.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace taliven::testing {

inline void BeginOffscreenGl()
{
#if defined(__SANITIZE_ADDRESS__)
    // The GL driver keeps allocations past its unloading.
    __lsan_disable();
#endif
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("TALIVEN_FORCE_GL", "1", 1);
    UseWindowDriver(nullptr);
    gl::RequestWindows(true);
    gl::EnableDebugContexts(true);
}

// After the test's windows are destroyed: undoes BeginOffscreenGl and shuts the window system down.
inline void EndOffscreenGl()
{
    gl::EnableDebugContexts(false);
    gl::RequestWindows(false);
    ShutdownWindowSystem();
    unsetenv("TALIVEN_FORCE_GL");
#if defined(__SANITIZE_ADDRESS__)
    __lsan_enable();
#endif
}

} // namespace taliven::testing
