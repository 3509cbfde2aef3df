#pragma once
// Text input through the desktop's input method: what the player is composing, the text it
// commits, its candidate list and whether it converts, in the engine's own terms (the messages of
// an input-method-aware window).
//
// Contract:
// - One IME driver serves the process: `ImeSystem()` returns it, creating the desktop driver on
//   first use (IBus where a bus answers, SDL text input otherwise; see IbusImeDriver.h);
//   `UseImeDriver` installs another one (a test's `FakeImeDriver`) and `ShutdownImeSystem` deletes
//   it. Start-up thread only.
// - Text input is off until a window opens it (`Open`); it stays on for that window until the
//   window closes it or another window opens it. While it is off the desktop delivers no text and
//   no composition: keys are only keys, and an input method in kana mode swallows nothing.
// - While open, what the input method does is posted to the opening window, in order with its
//   key messages: WM_IME_STARTCOMPOSITION when a composition begins; WM_IME_COMPOSITION with lParam
//   GCS_COMPSTR when the composition changes, or GCS_RESULTSTR when text is committed (one message
//   for the whole text; typing without a composition commits too); WM_IME_ENDCOMPOSITION when the
//   composition ends. wParam of WM_IME_COMPOSITION names the event: `GetString(wParam, part)` gives
//   its text for as long as the last 64 events are kept.
// - WM_IME_NOTIFY tells of the candidate list (IMN_OPENCANDIDATE when it is shown, IMN_CHANGECANDIDATE
//   when it changes while shown, IMN_CLOSECANDIDATE when it goes; `GetCandidateList` reads it as it
//   is now) and of the open status (IMN_SETOPENSTATUS each time it changes; `GetOpenStatus`).
// - A driver may hold keys back for the input method (`FilterKey`): a key it takes reaches the
//   window later, in order, when the input method leaves it alone, or never when the input method
//   used it. `Poll` reads what the input method said since the last call; it never waits.
// - Closing clears the composition and the candidates (no message is posted for them) and turns
//   text input off.
// - `SetCaretRect` tells the input method where the caret is, in client pixels of a window (a
//   child is mapped into its top-level window), so its own windows sit by the text.
// - Texts are UTF-8 (checked: what is not is dropped); a candidate list holds at most
//   `kMaxCandidates` entries of at most `kMaxCandidateBytes` bytes each.
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/window/Window.h"

namespace taliven {

// The input method's candidates for the part being converted.
struct CandidateList {
    std::vector<std::string> candidates;
    size_t selection = 0;  // index of the chosen one
    size_t pageSize = 0;   // how many it shows at once; pages start at multiples of it
};

class ImeDriver {
public:
    static constexpr size_t kMaxCandidates = 1024;
    static constexpr size_t kMaxCandidateBytes = 256;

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
    // True when no candidate list is shown; else `out` is the list.
    bool GetCandidateList(CandidateList& out) const;
    // Whether the input method converts (kana input) rather than passing keys through.
    bool GetOpenStatus() const { return openStatus; }
    // Asks the input method to convert or not; IMN_SETOPENSTATUS follows when it changes. A driver
    // whose input method has no such switch ignores it.
    void SetOpenStatus(bool open);

    // A key of the desktop: true when the driver holds it for the input method (see above).
    virtual bool FilterKey(const KeyStroke&) { return false; }
    virtual void Poll() {}
    // The desktop gave a top-level window the keyboard again (another client of the input method,
    // SDL's own among them, may have taken its focus meanwhile).
    virtual void OnFocusGained() {}

    // What the desktop reports, from the window driver's event pump, a driver or a test: the
    // composition now ("" when it ends), committed text, the candidate list shown (or hidden) and
    // the open status. Ignored while text input is off.
    void OnComposition(const std::string& text);
    void OnCommit(const std::string& text);
    void OnCandidates(const CandidateList& list);
    void OnCandidatesHidden();
    void OnOpenStatus(bool open);

protected:
    virtual void StartTextInput() = 0;
    virtual void StopTextInput() = 0;
    // The caret in client pixels of a top-level window.
    virtual void SetInputRect(WindowHandle top, const WindowRect& rect) = 0;
    virtual void RequestOpenStatus(bool) {}
    // Drivers that keep the caret for later (an input method that answers later).
    const WindowRect& GetInputRect() const { return inputRect; }
    WindowHandle GetInputRectWindow() const { return inputRectWindow; }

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
    bool candidatesShown = false;
    CandidateList candidateList;
    bool openStatus = false;
    WindowHandle inputRectWindow = nullptr;
    WindowRect inputRect;
};

// Which candidates of a list of `count` a driver keeps: [first, end), the whole pages (of `pageSize`,
// 0 read as 10) around the one at `selection`, at most `ImeDriver::kMaxCandidates`.
void KeptCandidates(size_t count, size_t selection, size_t pageSize, size_t& first, size_t& end);

// The valid UTF-8 of `text` (invalid, overlong or surrogate sequences dropped); `dropped` tells
// how many bytes went.
std::string ValidUtf8(const std::string& text, size_t& dropped);

// With TALIVEN_IME_DEBUG=1 in the environment, what the input method does is written to standard
// error, a line each ("ime: composition ...", "ime: commit ...", "ime: candidates ...", "ime: open
// status ...", and the driver's choice).
void TraceIme(const std::string& line);

ImeDriver& ImeSystem();
// Replaces the process's IME driver; the previous one is deleted. Null goes back to the desktop
// driver on next use.
void UseImeDriver(std::unique_ptr<ImeDriver> driver);
void ShutdownImeSystem();

} // namespace taliven
