#include "platform/ime/Ime.h"

#include "platform/ime/SdlImeDriver.h"

namespace taliven {

namespace {

constexpr size_t kKeptEvents = 64;

std::unique_ptr<ImeDriver>& CurrentDriver()
{
    static std::unique_ptr<ImeDriver> driver;
    return driver;
}

} // namespace

void ImeDriver::Open(WindowHandle window)
{
    if (!window)
        return;
    const bool wasOpen = target != nullptr;
    target = window;
    composing = false;
    composition.clear();
    if (!wasOpen)
        StartTextInput();
}

void ImeDriver::Close(WindowHandle window)
{
    if (!target || window != target)
        return;
    target = nullptr;
    composing = false;
    composition.clear();
    StopTextInput();
}

void ImeDriver::SetCaretRect(WindowHandle window, const WindowRect& clientRect)
{
    WindowDriver& system = WindowSystem();
    WindowHandle top = system.GetTopLevel(window);
    if (!top)
        return;
    int x = 0, y = 0;
    if (top != window)
        system.ChildOriginInTop(window, x, y);
    SetInputRect(top, WindowRect{clientRect.left + x, clientRect.top + y, clientRect.right + x, clientRect.bottom + y});
}

std::string ImeDriver::GetString(WParam event, LParam part) const
{
    for (const Event& kept : events)
        if (kept.id == event)
            return (kept.part & part) ? kept.text : std::string();
    return std::string();
}

void ImeDriver::PostComposition(LParam part, const std::string& text)
{
    const WParam id = nextEvent++;
    events.push_back(Event{id, part, text});
    if (events.size() > kKeptEvents)
        events.pop_front();
    WindowSystem().Post(target, WM_IME_COMPOSITION, id, part);
}

void ImeDriver::OnComposition(const std::string& text)
{
    if (!target || text == composition)
        return;
    if (!composing) {
        if (text.empty())
            return;
        composing = true;
        WindowSystem().Post(target, WM_IME_STARTCOMPOSITION, 0, 0);
    }
    composition = text;
    PostComposition(GCS_COMPSTR, text);
    if (text.empty()) {
        composing = false;
        WindowSystem().Post(target, WM_IME_ENDCOMPOSITION, 0, 0);
    }
}

void ImeDriver::OnCommit(const std::string& text)
{
    if (!target || text.empty())
        return;
    PostComposition(GCS_RESULTSTR, text);
}

ImeDriver& ImeSystem()
{
    auto& driver = CurrentDriver();
    if (!driver)
        driver = std::make_unique<SdlImeDriver>();
    return *driver;
}

void UseImeDriver(std::unique_ptr<ImeDriver> driver)
{
    CurrentDriver().reset();
    CurrentDriver() = std::move(driver);
}

void ShutdownImeSystem()
{
    CurrentDriver().reset();
}

} // namespace taliven
