/*
 * Builds a message or input box from a child window and up to three system controls, and hands the
 * answer to a completion. Open makes the controls and replaces their window procedures, so that
 * their messages reach OnMessage before the controls see them. Keys and button commands end there
 * in Finish, which reads the text, runs the completion and closes the box; other control messages
 * go on to the saved procedures. The handles and saved procedures therefore have to stay valid
 * until each control is destroyed.
 */
#include "app/CDialog.h"

#include <algorithm>
#include <vector>

#include "app/CTimer.h"
#include "app/DesktopText.h"
#include "base/MbString.h"
#include "platform/gdi/TextFont.h"

namespace taliven {

namespace {

constexpr std::uint32_t kBoxStyle = WS_CHILD | WS_CAPTION;
constexpr int kButtonWidth = 100;
constexpr int kButtonHeight = 30;

} // namespace

CDialog::CDialog() = default;

CDialog::~CDialog() { Destroy(); }

bool CDialog::Create(int, int, int, int, int, const std::string&, const std::string&, std::uint32_t, int, WindowHandle)
{
    return true;
}

std::string CDialog::ToDesktop(const std::string& text) const { return DesktopTextOf(text, charset); }

std::string CDialog::FromDesktop(const std::string& text) const { return GameTextOf(text, charset); }

bool CDialog::Open(WindowHandle parentWindow, const std::string& title, const std::string& text, bool withCancel,
                   bool input, Completion onDone)
{
    WindowDriver& system = WindowSystem();
    // A box still open goes first, and with it the completion it was given.
    Destroy();
    inputMode = input;
    completion = std::move(onDone);
    openTime = GetTimer()->GetTime();

    std::vector<std::string> lines;
    Split(text.c_str(), lines, "\n");
    // The width counts bytes of the game's text, so a two-byte character takes two columns, and 22
    // columns are the least. In input mode the text adds only its number of lines to the height.
    int characters = 22;
    std::string display;
    if (!inputMode) {
        for (const std::string& line : lines) {
            // A multi-line EDIT control breaks lines at CR LF.
            display += line + "\r\n";
            characters = std::max(characters, static_cast<int>(line.size()));
        }
    }
    // Ten pixels a column and 20 a line, plus margins and the button row: three lines of up to 22
    // bytes give 240 by 120.
    int boxWidth = characters * 10 + 20;
    int boxHeight = static_cast<int>(lines.size()) * 20 + 60;

    // The whole box, frame and caption included, stays inside the parent's client area.
    int parentWidth = 0, parentHeight = 0;
    system.GetClientSize(parentWindow, parentWidth, parentHeight);
    int frameWidth = 0, frameHeight = 0;
    system.FrameSize(kBoxStyle, frameWidth, frameHeight);
    std::uint32_t scrollBars = 0;
    if (boxWidth > parentWidth - frameWidth) {
        boxWidth = std::max(0, parentWidth - frameWidth);
        scrollBars |= WS_HSCROLL;
    }
    if (boxHeight > parentHeight - frameHeight) {
        boxHeight = std::max(0, parentHeight - frameHeight);
        scrollBars |= WS_VSCROLL;
    }
    // The side border is half the frame's width, and the rest of its height, less that border at
    // the bottom, is the caption side. With a frame of 6 by 29, a parent of 800 by 600 and a box
    // of 240 by 120, left is 280 - 3 = 277 and top is 240 - 26 = 214, which centres the client
    // area. The inner max keeps the upper bound of clamp from falling below the lower one.
    const int border = frameWidth / 2;
    const int left = std::clamp((parentWidth - boxWidth) / 2 - border, 0, std::max(0, parentWidth - boxWidth - frameWidth));
    const int top = std::clamp((parentHeight - boxHeight) / 2 - (frameHeight - border), 0,
                               std::max(0, parentHeight - boxHeight - frameHeight));
    // A box with no client area is refused before a window is made. The completion is dropped
    // uncalled, so the caller learns of the failure from the return value alone.
    if (boxWidth <= 0 || boxHeight <= 0 ||
        CWindow::Create(left, top, boxWidth, boxHeight, 0, "CDialog", ToDesktop(title), kBoxStyle, SW_SHOWNORMAL,
                        parentWindow)) {
        completion = nullptr;
        return true;
    }

    // The scroll bars chosen above apply to the read-only text only; an entry field scrolls
    // sideways by itself.
    const std::uint32_t editStyle = WS_CHILD | WS_VISIBLE |
                                    (inputMode ? ES_AUTOHSCROLL : ES_READONLY | ES_MULTILINE | scrollBars);
    edit = system.Create("EDIT", inputMode ? std::string() : ToDesktop(display), editStyle, 10, 10, boxWidth - 20,
                         boxHeight - 60, handle, nullptr);
    system.SetControlId(edit, kEditId);
    // The edit control ends 50 pixels above the bottom and the buttons 10 above it, which leaves a
    // gap of 10 on both sides of the button row.
    const int buttonTop = boxHeight - 40;
    const std::uint32_t buttonStyle = WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON;
    if (!withCancel) {
        okButton = system.Create("BUTTON", "OK", buttonStyle, (boxWidth - kButtonWidth) / 2, buttonTop, kButtonWidth,
                                 kButtonHeight, handle, nullptr);
    } else {
        // Each button is centred in its own half: a width of 240 puts OK at 10 and Cancel at 130.
        const int half = boxWidth / 2;
        okButton = system.Create("BUTTON", "OK", buttonStyle, (half - kButtonWidth) / 2, buttonTop, kButtonWidth,
                                 kButtonHeight, handle, nullptr);
        cancelButton = system.Create("BUTTON", "Cancel", buttonStyle, half + (half - kButtonWidth) / 2, buttonTop,
                                     kButtonWidth, kButtonHeight, handle, nullptr);
        system.SetControlId(cancelButton, kCancelId);
    }
    system.SetControlId(okButton, kOkId);
    Adopt(edit, editProc);
    Adopt(okButton, okProc);
    Adopt(cancelButton, cancelProc);

    // The controls use the font without owning it, so the box keeps it until they are gone.
    font = TextFont::Create("Tahoma", 20);
    for (WindowHandle control : {edit, okButton, cancelButton})
        if (control && font)
            system.Send(control, WM_SETFONT, reinterpret_cast<WParam>(font.get()), 0);
    system.SetFocus(inputMode ? edit : okButton);
    return false;
}

// Stores the dialog as the control's owner before swapping the procedure, so the owner is there
// when the first message arrives. The replaced procedure goes to previous for OnMessage to call. A
// null control, as for a box without Cancel, is skipped.
void CDialog::Adopt(WindowHandle control, WindowProcedure& previous)
{
    if (!control)
        return;
    WindowDriver& system = WindowSystem();
    system.SetProperty(control, kOwnerProperty, this);
    previous = system.SetProcedure(control, &CWindow::WindowProc);
}

WindowProcedure CDialog::PreviousProcedureOf(WindowHandle window) const
{
    if (window == edit)
        return editProc;
    if (window == okButton)
        return okProc;
    if (window == cancelButton)
        return cancelProc;
    return nullptr;
}

void CDialog::Destroy()
{
    // Each control still routes its last messages (losing the focus, its end) to its own procedure.
    for (auto [control, procedure] : {std::pair{&cancelButton, &cancelProc}, std::pair{&okButton, &okProc},
                                      std::pair{&edit, &editProc}}) {
        // Handle and procedure are cleared only after this call, because the messages it causes
        // still look both up through OnMessage.
        if (*control)
            WindowSystem().Destroy(*control);
        *control = nullptr;
        *procedure = nullptr;
    }
    font.reset();
    CWindow::Destroy();
}

// Takes the text before the completion runs, since the completion may open another box and so
// replace the controls.
void CDialog::Finish(bool accepted)
{
    const std::string text = edit ? FromDesktop(WindowSystem().GetText(edit)) : std::string();
    const WindowHandle box = handle;
    Completion done = std::move(completion);
    // A moved-from std::function has no specified value; the explicit null keeps a second Finish
    // from calling it again.
    completion = nullptr;
    if (done)
        done(accepted, text);
    // A different handle means that the completion has closed this box or opened a new one, which
    // must stay.
    if (handle == box)
        Destroy();
}

// Serves both the box and its adopted controls, told apart by window. False means the message is
// dealt with; true leaves it to the caller.
bool CDialog::OnMessage(WindowHandle window, std::uint32_t message, WParam wParam, LParam lParam, LResult& result)
{
    WindowDriver& system = WindowSystem();
    switch (message) {
    case WM_ERASEBKGND:
        // Here wParam carries a pointer to a Canvas. Without one nothing is painted, yet the
        // result still reports the background as erased.
        if (wParam) {
            const Canvas& canvas = *reinterpret_cast<const Canvas*>(wParam);
            FillRect(canvas, 0, 0, canvas.width, canvas.height, SystemColour(COLOR_BTNFACE));
        }
        result = 1;
        return false;
    // Swallowed, because the default handling would destroy the window without going through
    // Finish.
    case WM_CLOSE:
        return false;
    case WM_CTLCOLORSTATIC:
        // A read-only edit control asks for its colours as a static control does; these make it
        // blend into the box.
        if (!inputMode && edit && reinterpret_cast<WindowHandle>(lParam) == edit && wParam) {
            auto& colours = *reinterpret_cast<ControlColours*>(wParam);
            colours.transparent = true;
            colours.text = SystemColour(COLOR_WINDOWTEXT);
            colours.background = SystemColour(COLOR_BTNFACE);
            result = 1;
            return false;
        }
        break;
    case WM_COMMAND:
        if (LowWord(wParam) == kOkId) {
            Finish(true);
            return false;
        }
        if (LowWord(wParam) == kCancelId) {
            Finish(false);
            return false;
        }
        break;
    case WM_KEYDOWN:
        // Tab goes from the edit to OK, then to Cancel if there is one, and back to the edit. When
        // the box itself has the focus the key is swallowed without effect.
        if (wParam == WParam(VK_TAB)) {
            WindowHandle next = nullptr;
            if (window == edit)
                next = okButton;
            else if (window == okButton)
                next = cancelButton ? cancelButton : edit;
            else if (window == cancelButton)
                next = edit;
            if (next)
                system.SetFocus(next);
            return false;
        }
        if (wParam == WParam(VK_RETURN)) {
            // The Enter that opened the box must not close it.
            if (GetTimer()->GetTime() - openTime > kEnterGuard)
                Finish(true);
            return false;
        }
        if (wParam == WParam(VK_ESCAPE)) {
            Finish(false);
            return false;
        }
        break;
    default:
        break;
    }
    if (window != handle && window && (window == edit || window == okButton || window == cancelButton)) {
        result = WindowDriver::CallProcedure(PreviousProcedureOf(window), window, message, wParam, lParam);
        return false;
    }
    return true;
}

} // namespace taliven
