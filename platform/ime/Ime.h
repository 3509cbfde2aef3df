#pragma once
// Text input through the desktop's input method: what the player is composing and the text it
// commits, in the engine's own terms (the messages of an input-method-aware window).
//
// Contract:
// - One IME driver serves the process: `ImeSystem()` returns it, creating the SDL driver on first
//   use; `UseImeDriver` installs another one (a test's `FakeImeDriver`) and `ShutdownImeSystem`
//   deletes it. Start-up thread only.
// - Text input is off until a window opens it (`Open`); it stays on for that window until the
//   window closes it or another window opens it. While it is off the desktop delivers no text and
//   no composition: keys are only keys, and an input method in kana mode swallows nothing.
// - While open, what the input method does is posted to the opening window, in order with its
//   key messages: WM_IME_STARTCOMPOSITION when a composition begins; WM_IME_COMPOSITION with lParam
//   GCS_COMPSTR when the composition changes, or GCS_RESULTSTR when text is committed (one message
//   for the whole text; typing without a composition commits too); WM_IME_ENDCOMPOSITION when the
//   composition ends. wParam of WM_IME_COMPOSITION names the event: `GetString(wParam, part)` gives
//   its text for as long as the last 64 events are kept.
// - Closing clears the composition (no message is posted for it) and turns text input off.
// - `SetCaretRect` tells the input method where the caret is, in client pixels of a window (a
//   child is mapped into its top-level window), so its own candidate window sits by the text.
// - Texts are UTF-8. The desktop offers no candidate list and no open status: a driver reports
//   neither.
#include <cstdint>
#include <deque>
#include <memory>
#include <string>

#include "platform/window/Window.h"

namespace taliven {

class ImeDriver {
public:
    ImeDriver() = default;
    virtual ~ImeDriver() = default;
    ImeDriver(const ImeDriver&) = delete;
    ImeDriver& operator=(const ImeDriver&) = delete;

    void Open(WindowHandle target);
    // Nothing unless `target` is the window that opened text input.
    void Close(WindowHandle target);
    bool IsOpen() const { return target != nullptr; }
    WindowHandle GetTarget() const { return target; }
    void SetCaretRect(WindowHandle window, const WindowRect& clientRect);
    // The text of an event (GCS_COMPSTR or GCS_RESULTSTR); "" for an event no longer kept.
    std::string GetString(WParam event, LParam part) const;
    const std::string& GetComposition() const { return composition; }

    // What the desktop reports, from the window driver's event pump (or a test): the composition
    // now ("" when it ends) and committed text. Ignored while text input is off.
    void OnComposition(const std::string& text);
    void OnCommit(const std::string& text);

protected:
    virtual void StartTextInput() = 0;
    virtual void StopTextInput() = 0;
    // The caret in client pixels of a top-level window.
    virtual void SetInputRect(WindowHandle top, const WindowRect& rect) = 0;

private:
    struct Event {
        WParam id = 0;
        LParam part = 0;
        std::string text;
    };
    void PostComposition(LParam part, const std::string& text);

    WindowHandle target = nullptr;
    bool composing = false;
    std::string composition;
    WParam nextEvent = 1;
    std::deque<Event> events;
};

ImeDriver& ImeSystem();
// Replaces the process's IME driver; the previous one is deleted. Null goes back to the SDL driver
// on next use.
void UseImeDriver(std::unique_ptr<ImeDriver> driver);
void ShutdownImeSystem();

} // namespace taliven
