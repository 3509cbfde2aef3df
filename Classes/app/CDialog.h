#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "app/CWindow.h"

namespace taliven {

class TextFont;

// The engine's message and input box: a captioned child window centred over the game window,
// holding a read-only text or a one-line entry field, an OK button and an optional Cancel button.
// Its controls are adopted into its own message routing, so Tab, Enter and Esc work without a
// dialog manager. Modal for the script only: the game keeps drawing while it is open. It lives
// inside the game window's client area and cannot be moved out of it.
class CDialog : public CWindow {
public:
    // accepted: OK or Enter; the text is the edit control's, in the game's character set.
    using Completion = std::function<void(bool accepted, const std::string& text)>;
    static constexpr int kEditId = 100;
    static constexpr int kOkId = 101;
    static constexpr int kCancelId = 102;
    static constexpr std::uint32_t kEnterGuard = 500;  // ms after opening in which Enter is swallowed

    CDialog();
    ~CDialog() override;

    // A dialog window is made only through Open.
    bool Create(int x, int y, int clientWidth, int clientHeight, int icon, const std::string& className,
                const std::string& title, std::uint32_t style, int showCommand, WindowHandle parent) override;
    // Closes the box without calling the completion.
    void Destroy() override;
    bool OnMessage(WindowHandle window, std::uint32_t message, WParam wParam, LParam lParam, LResult& result) override;
    // True when the box window was not made (no control is made then). A box still open is closed
    // first, without its completion. Texts are in the game's character set.
    virtual bool Open(WindowHandle parentWindow, const std::string& title, const std::string& text, bool withCancel,
                      bool inputMode, Completion onDone);

    // The character set of the texts given and returned (CharsetKind; Shift_JIS at first).
    void SetCharset(int kind) { charset = kind; }
    bool IsOpen() const { return GetHandle() != nullptr; }
    WindowHandle GetEdit() const { return edit; }
    WindowHandle GetOkButton() const { return okButton; }
    WindowHandle GetCancelButton() const { return cancelButton; }

private:
    // Calls the completion once, then closes the box (unless the completion opened a new one).
    void Finish(bool accepted);
    void Adopt(WindowHandle control, WindowProcedure& previous);
    WindowProcedure PreviousProcedureOf(WindowHandle window) const;
    std::string ToDesktop(const std::string& text) const;
    std::string FromDesktop(const std::string& text) const;

    bool inputMode = false;
    Completion completion;
    WindowHandle edit = nullptr;
    WindowHandle okButton = nullptr;
    WindowHandle cancelButton = nullptr;
    WindowProcedure editProc = nullptr;
    WindowProcedure okProc = nullptr;
    WindowProcedure cancelProc = nullptr;
    std::unique_ptr<TextFont> font;
    std::uint32_t openTime = 0;
    int charset = 0;
};

} // namespace taliven
