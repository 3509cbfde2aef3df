// The "BUTTON" class: a push button showing its title. A click (left button pressed and released
// on it) or Space while it has the focus sends WM_COMMAND (its id, BN_CLICKED) to its parent.
#include "platform/gdi/TextFont.h"
#include "platform/window/Controls.h"

namespace taliven {

namespace {

struct ButtonState : WindowDriver::Extra {
    // Not owned, so the font must outlive its use here; null makes Paint fall back on the driver's
    // default font.
    TextFont* font = nullptr;
    // More than the look: a mouse release counts as a click only while this is set.
    bool pressed = false;
    bool spaceDown = false;
    bool focused = false;
};

// Null before WM_CREATE has stored the state, or when the extra has another type.
ButtonState* StateOf(WindowHandle window)
{
    return dynamic_cast<ButtonState*>(WindowSystem().GetExtra(window));
}

// The parent may destroy the button while it hears of the click: nothing of it is used afterwards.
void Click(WindowHandle window)
{
    WindowDriver& system = WindowSystem();
    system.Send(system.GetParent(window), WM_COMMAND, MakeWParam(system.GetControlId(window), BN_CLICKED),
                reinterpret_cast<LParam>(window));
}

void Paint(WindowHandle window, ButtonState& button, const Canvas& canvas)
{
    WindowDriver& system = WindowSystem();
    // Erasing draws nothing, so this fill must cover the canvas before the frame, focus ring and
    // title go over it.
    FillRect(canvas, 0, 0, canvas.width, canvas.height, button.pressed ? 0xCCE4F7 : SystemColour(COLOR_BTNFACE));
    FrameRect(canvas, 0, 0, canvas.width, canvas.height, 0x707070);
    if (button.focused)
        FrameRect(canvas, 1, 1, canvas.width - 2, canvas.height - 2, SystemColour(COLOR_HIGHLIGHT));
    TextFont* font = button.font ? button.font : system.GetDefaultFont();
    if (!font)
        return;
    const std::string title = system.GetTitle(window);
    // A pressed title moves one pixel right and down: with an 80 pixel canvas and a 50 pixel
    // title, x is 15, or 16 when pressed.
    const int shift = button.pressed ? 1 : 0;
    font->Draw(canvas, (canvas.width - font->Measure(title)) / 2 + shift, (canvas.height - font->GetHeight()) / 2 + shift,
               title, SystemColour(COLOR_WINDOWTEXT));
}

} // namespace

LResult ButtonProcedure(WindowHandle window, std::uint32_t message, WParam wParam, LParam lParam)
{
    WindowDriver& system = WindowSystem();
    if (message == WM_CREATE) {
        system.SetExtra(window, std::make_unique<ButtonState>());
        return 0;
    }
    ButtonState* button = StateOf(window);
    if (!button)
        return WindowDriver::DefaultProcedure(window, message, wParam, lParam);
    switch (message) {
    case WM_SETFONT:
        button->font = reinterpret_cast<TextFont*>(wParam);
        if (lParam)
            system.Invalidate(window);
        return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        button->focused = message == WM_SETFOCUS;
        // A focus change drops a half-finished press, so releasing Space afterwards does not
        // click.
        button->pressed = button->spaceDown = false;
        system.Invalidate(window);
        return 0;
    case WM_LBUTTONDOWN:
        // The focus comes first because WM_SETFOCUS clears pressed, and the state is fetched again
        // because focus handling may have destroyed the button.
        system.SetFocus(window);
        if ((button = StateOf(window))) {
            button->pressed = true;
            system.Invalidate(window);
        }
        return 0;
    case WM_LBUTTONUP: {
        if (!button->pressed)
            return 0;
        // The state is reset before Click, which may destroy it.
        button->pressed = false;
        system.Invalidate(window);
        int width = 0, height = 0;
        system.GetClientSize(window, width, height);
        // The coordinates are signed 16-bit values: a release 5 pixels left of the button arrives
        // as 0xFFFB and must become -5, not 65531, to fail the bounds test.
        const int x = std::int16_t(LowWord(std::uintptr_t(lParam))), y = std::int16_t(HighWord(std::uintptr_t(lParam)));
        if (x >= 0 && y >= 0 && x < width && y < height)
            Click(window);
        return 0;
    }
    case WM_KEYDOWN:
        // Auto-repeat of a held Space is ignored; only the first press counts.
        if (wParam == WParam(VK_SPACE) && !(lParam & KEY_WAS_DOWN)) {
            button->spaceDown = button->pressed = true;
            system.Invalidate(window);
        }
        return 0;
    case WM_KEYUP:
        // A Space that was pressed elsewhere and released here does not click.
        if (wParam == WParam(VK_SPACE) && button->spaceDown) {
            button->spaceDown = button->pressed = false;
            system.Invalidate(window);
            Click(window);
        }
        return 0;
    case WM_ERASEBKGND:
        return 1;  // the paint covers every pixel
    case WM_PAINT:
        if (wParam)
            Paint(window, *button, *reinterpret_cast<const Canvas*>(wParam));
        return 0;
    default:
        return WindowDriver::DefaultProcedure(window, message, wParam, lParam);
    }
}

} // namespace taliven
