#pragma once
// The two window drivers a test of the platform layer runs its cases on: the fake, and SDL's over
// its offscreen video driver.
#include <cstdlib>
#include <memory>

#include "platform/window/FakeWindowDriver.h"
#include "platform/window/SdlWindowDriver.h"

namespace taliven::testing {

enum class DriverKind { Fake, Sdl };

inline const char* NameOf(DriverKind kind)
{
    return kind == DriverKind::Fake ? "Fake" : "Sdl";
}

// Installs the driver of the kind, which `driver` then names (and `fake` too for the fake, else
// null). False when SDL has no display: the test skips, its tear-down shutting the driver down.
inline bool InstallWindowDriverOfKind(DriverKind kind, WindowDriver*& driver, FakeWindowDriver*& fake)
{
    if (kind == DriverKind::Fake) {
        fake = &InstallFakeWindowDriver();
        driver = fake;
        return true;
    }
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    auto sdl = std::make_unique<SdlWindowDriver>();
    const bool display = sdl->HasDisplay();
    fake = nullptr;
    driver = sdl.get();
    UseWindowDriver(std::move(sdl));
    return display;
}

// Dispatches every message waiting on the driver, as a main loop's turn does.
inline void DrainMessages(WindowDriver& driver)
{
    Message m;
    while (driver.Peek(m)) {
        driver.Get(m);
        driver.Dispatch(m);
    }
}

} // namespace taliven::testing
