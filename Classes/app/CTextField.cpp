/*
 * Shows a native edit control inside a child window of the game and reports typing through
 * callbacks. Open creates the host, whose WM_CREATE handler makes the edit control and routes its
 * messages to EditProc. A later Open moves and refits the same windows. EditProc finds its object
 * through a window property, acts on typed text, Enter and system keys, and passes the rest to the
 * control's former procedure. Text is converted between the game's and the desktop's form on the
 * way in and out.
 */
#include "app/CTextField.h"

#include <cstdio>

#include "app/CTimer.h"
#include "app/CWindow.h"
#include "app/DesktopText.h"
#include "app/WindowList.h"
#include "base/MbString.h"
#include "platform/gdi/TextFont.h"

namespace taliven {

namespace {

const char* const kFieldFace = "ＭＳ ゴシック";

// The longest start of text within limit bytes that ends on a character boundary.
std::string CutAtCharacter(const std::string& text, size_t limit, int charset)
{
    // With a limit of 5, three two-byte characters are cut to 4 bytes, since the third would end
    // at 6.
    size_t end = 0;
    for (size_t at = 0; at < text.size();) {
        int trail = 0;
        size_t length = 1;
        if (IsLeadByte(static_cast<unsigned char>(text[at]), &trail, charset))
            length += static_cast<size_t>(trail);
        if (at + length > limit)
            break;
        at += length;
        // A text may end in a lead byte whose trail is absent: `at` then passes the end, and the
        // minimum keeps the cut inside the text.
        end = std::min(at, text.size());
    }
    return text.substr(0, end);
}

} // namespace

CTextField::CTextField() = default;

CTextField::~CTextField()
{
    // The control goes first, as it is a child of the host and draws with the font, which it does
    // not own.
    if (edit)
        WindowSystem().Destroy(edit);
    edit = nullptr;
    host.reset();
    font.reset();
}

WindowHandle CTextField::GetHost() const { return host ? host->GetHandle() : nullptr; }

void CTextField::MakeFont()
{
    font = TextFont::Create(kFieldFace, height);
    // The control keeps using this font object without copying it, so `font` must outlive that
    // use.
    if (edit && font)
        WindowSystem().Send(edit, WM_SETFONT, reinterpret_cast<WParam>(font.get()), 1);
}

bool CTextField::Open(int left, int top, int fieldWidth, int fieldHeight, const std::string& text)
{
    WindowDriver& system = WindowSystem();
    x = left;
    y = top;
    width = fieldWidth;
    height = fieldHeight;
    if (!host) {
        host = std::make_unique<CWindow>();
        openTime = GetTimer()->GetTime();
        // Registered before Create, because WM_CREATE arrives during that call; `edit` is
        // therefore already set when Create returns successfully.
        host->AddMessageHandler(reinterpret_cast<std::uintptr_t>(this),
                                [this](WindowHandle window, std::uint32_t message, WParam wParam, LParam lParam,
                                       LResult& result) { return OnMessage(window, message, wParam, lParam, result); });
        char className[64];
        // The object's address in the name gives each live field its own window class.
        std::snprintf(className, sizeof className, "TalivenTextField#0x%llX",
                      static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(this)));
        CWindow* game = GetCurrentWindow();
        if (!game || host->Create(x, y, width, height, 0, className, "", WS_CHILD, SW_SHOW, game->GetHandle()))
            return true;
        if (edit)
            system.SetFocus(edit);
    } else {
        // The host object stays after a failed creation, so a later Open ends here instead of
        // trying again.
        if (!host->GetHandle())
            return true;
        host->SetWindowRect(x, y, width, height, WS_CHILD);
        system.Place(edit, ZOrder::Keep, 0, 0, width, height, false);
        system.Invalidate(host->GetHandle());
        system.Invalidate(edit);
        font.reset();
        MakeFont();
    }
    // An empty text leaves the control's present content as it is.
    if (!text.empty() && edit)
        system.SetText(edit, DesktopTextOf(text, charset));
    return false;
}

std::string CTextField::GetText() const
{
    if (!edit)
        return std::string();
    return CutAtCharacter(GameTextOf(WindowSystem().GetText(edit), charset), kMaxText, charset);
}

bool CTextField::OnMessage(WindowHandle window, std::uint32_t message, WParam, LParam, LResult&)
{
    if (message != WM_CREATE)
        return true;
    WindowDriver& system = WindowSystem();
    int clientWidth = 0, clientHeight = 0;
    system.GetClientSize(window, clientWidth, clientHeight);
    edit = system.Create("EDIT", "", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 0, 0, clientWidth, clientHeight, window,
                         this);
    if (edit) {
        // The property must be set before the procedure is replaced, since EditProc answers 0 to
        // messages for which it finds no object. MakeFont comes last because its WM_SETFONT
        // already passes through EditProc and needs editProc.
        system.SetProperty(edit, CWindow::kOwnerProperty, this);
        editProc = system.SetProcedure(edit, &CTextField::EditProc);
        MakeFont();
    }
    return false;
}

LResult CTextField::EditProc(WindowHandle window, std::uint32_t message, WParam wParam, LParam lParam)
{
    WindowDriver& system = WindowSystem();
    auto* field = static_cast<CTextField*>(system.GetProperty(window, CWindow::kOwnerProperty));
    if (!field)
        return 0;
    // An input method's commit arrives as a composition message with the result flag; other
    // composition messages are not reported as typing.
    const bool typed = message == WM_CHAR || (message == WM_IME_COMPOSITION && (lParam & GCS_RESULTSTR));
    if (typed) {
        // What was typed is reported with the text as it stood before it.
        if (field->onChange)
            field->onChange(field->GetText());
        if (message == WM_CHAR && wParam == 13) {
            // Enter within the guard time after opening does not decide, so the key press that led
            // to the field cannot close it at once. Either way the control never receives the
            // character.
            if (GetTimer()->GetTime() - field->openTime > kEnterGuard && field->onDecide)
                field->onDecide();
            return 0;
        }
    }
    if (message == WM_SYSKEYDOWN) {
        // No system key reaches the control; Alt+F4 still closes the game.
        if (wParam == WParam(VK_F4))
            if (CWindow* game = GetCurrentWindow())
                system.Post(game->GetHandle(), WM_DESTROY, 0, 0);
        return 0;
    }
    return WindowDriver::CallProcedure(field->editProc, window, message, wParam, lParam);
}

} // namespace taliven
