/*
 * Records what the IME system asks of its driver and lets a test feed text back through the base
 * class's handlers.
 */
#include "platform/ime/FakeImeDriver.h"

namespace taliven {

void FakeImeDriver::Commit(const std::string& text)
{
    OnCommit(text);
    OnComposition("");
}

void FakeImeDriver::StartTextInput()
{
    textInputOn = true;
    ++starts;
}

void FakeImeDriver::StopTextInput()
{
    textInputOn = false;
    ++stops;
}

void FakeImeDriver::SetInputRect(WindowHandle top, const WindowRect& area)
{
    rectWindow = top;
    rect = area;
}

FakeImeDriver& InstallFakeImeDriver()
{
    auto driver = std::make_unique<FakeImeDriver>();
    // Taken before the move, which leaves `driver` empty.
    FakeImeDriver& fake = *driver;
    UseImeDriver(std::move(driver));
    return fake;
}

} // namespace taliven
