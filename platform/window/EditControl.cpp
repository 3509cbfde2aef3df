// The "EDIT" class: a single-line editor (caret, Left/Right/Home/End, Backspace/Delete, the input
// method's composition shown underlined at the caret, paste with Ctrl+V), or with ES_MULTILINE |
// ES_READONLY a read-only text of several lines that scrolls with the arrow and page keys.
#include <algorithm>
#include <vector>

#include "platform/gdi/TextFont.h"
#include "platform/ime/Ime.h"
#include "platform/os/Utf8.h"
#include "platform/window/Controls.h"

namespace taliven {

namespace {

constexpr std::uintptr_t kBlinkTimer = 1;
constexpr std::uint32_t kBlinkInterval = 530;
constexpr int kMargin = 2;
constexpr int kScrollBar = 6;

// The composition is kept apart from the text: it is drawn and measured at the caret, but
// WM_GETTEXT does not return it, and it enters the text only as a result string.
struct EditState : WindowDriver::Extra {
    std::string text;
    size_t caret = 0;  // byte offset, on a character boundary
    std::string composition;
    TextFont* font = nullptr;
    int scrollX = 0;     // pixels hidden on the left
    int scrollLine = 0;  // lines hidden above (multi-line)
    bool focused = false;
    // The blink phase, flipped by the timer and set again by each call of Changed.
    bool caretShown = false;
    // A child of the top-level window, not of this control, so HideCandidates has to destroy it.
    WindowHandle candidates = nullptr;  // the input method's candidate list, shown by the caret
};

EditState* StateOf(WindowHandle window)
{
    return dynamic_cast<EditState*>(WindowSystem().GetExtra(window));
}

// Control characters never enter a text; a single line also loses its line breaks.
std::string Clean(const std::string& text, bool multiline)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        // Where char is signed, the bytes of a multi-byte UTF-8 character are negative and would
        // pass for control characters without this cast.
        const auto b = static_cast<unsigned char>(c);
        if ((b < 0x20 && !(multiline && (b == '\n' || b == '\r'))) || b == 0x7F)
            continue;
        out += c;
    }
    return out;
}

std::vector<std::string> LinesOf(const std::string& text)
{
    // There is at least one line, even for an empty text. "a\r\nb\n" gives "a", "b" and an empty
    // third line; a lone '\r' is dropped without a break.
    std::vector<std::string> lines(1);
    for (char c : text) {
        if (c == '\n')
            lines.emplace_back();
        else if (c != '\r')
            lines.back() += c;
    }
    return lines;
}

TextFont* FontOf(EditState& edit)
{
    return edit.font ? edit.font : WindowSystem().GetDefaultFont();
}

struct Geometry {
    int textTop = 0;   // top of the line's cell in the client area
    int caretX = 0;    // client x of the caret, after the composition
    int lineHeight = 0;
};

// Scrolls a single line so that the caret is seen, and tells where things go.
Geometry Layout(WindowHandle window, EditState& edit)
{
    Geometry g;
    int width = 0, height = 0;
    WindowSystem().GetClientSize(window, width, height);
    TextFont* font = FontOf(edit);
    if (!font)
        return g;
    g.lineHeight = font->GetHeight();
    g.textTop = std::max(0, (height - g.lineHeight) / 2);
    // The caret's distance from the start of the text, before scrolling.
    const int caret = font->Measure(std::string_view(edit.text).substr(0, edit.caret)) + font->Measure(edit.composition);
    // Both margins and the caret's own pixel are taken off. A width of 100 leaves 95: a caret at
    // 120 sets scrollX to 25 and caretX to 97, the last pixel before the right margin.
    const int room = std::max(1, width - 2 * kMargin - 1);
    if (caret - edit.scrollX > room)
        edit.scrollX = caret - room;
    // A caret left of the view scrolls back just far enough to stand at the left margin.
    if (caret < edit.scrollX)
        edit.scrollX = caret;
    g.caretX = kMargin + caret - edit.scrollX;
    return g;
}

// To be called after a change of text, caret, composition or scroll. It restarts the blink, asks
// for a repaint and, in a focused editable control, tells the input method where the caret now is.
void Changed(WindowHandle window, EditState& edit, bool readOnly)
{
    WindowDriver& system = WindowSystem();
    edit.caretShown = true;
    if (edit.focused)
        system.SetTimer(window, kBlinkTimer, kBlinkInterval);  // a moved caret is seen at once
    system.Invalidate(window);
    if (edit.focused && !readOnly) {
        const Geometry g = Layout(window, edit);
        ImeSystem().SetCaretRect(window, WindowRect{g.caretX, g.textTop, g.caretX + 1, g.textTop + g.lineHeight});
    }
}

void Insert(EditState& edit, const std::string& text)
{
    // Line breaks are removed here, whatever the control's style.
    const std::string clean = Clean(text, false);
    edit.text.insert(edit.caret, clean);
    // The caret moves by the cleaned length, which can be shorter than what was passed in.
    edit.caret += clean.size();
}

void PlaceCaretAt(EditState& edit, int x)
{
    TextFont* font = FontOf(edit);
    if (!font)
        return;
    // The walk starts where painting starts, so text hidden on the left is counted too.
    int pen = kMargin - edit.scrollX;
    size_t at = 0;
    while (at < edit.text.size()) {
        const size_t next = utf8::Next(edit.text, at);
        const int advance = font->Measure(std::string_view(edit.text).substr(at, next - at));
        // The nearer edge of a character wins: with pen 2 and advance 10, x = 6 puts the caret
        // before it and x = 7 after it. A click beyond the last character puts the caret at the
        // end.
        if (x < pen + advance / 2)
            break;
        pen += advance;
        at = next;
    }
    edit.caret = at;
}

void PaintSingleLine(WindowHandle window, EditState& edit, const Canvas& canvas, uint32_t textColour)
{
    TextFont* font = FontOf(edit);
    if (!font)
        return;
    const Geometry g = Layout(window, edit);
    const std::string_view text(edit.text);
    // Each Draw returns where the next piece starts, so the composition opens a gap at the caret
    // and pushes the rest of the text right.
    int pen = font->Draw(canvas, kMargin - edit.scrollX, g.textTop, text.substr(0, edit.caret), textColour);
    if (!edit.composition.empty()) {
        const int start = pen;
        pen = font->Draw(canvas, pen, g.textTop, edit.composition, textColour);
        font->Underline(canvas, start, g.textTop, pen - start, textColour);
    }
    font->Draw(canvas, pen, g.textTop, text.substr(edit.caret), textColour);
    if (edit.focused && edit.caretShown)
        FillRect(canvas, g.caretX, g.textTop, 1, g.lineHeight, textColour);
}

void PaintLines(WindowHandle window, EditState& edit, const Canvas& canvas, uint32_t textColour)
{
    TextFont* font = FontOf(edit);
    if (!font)
        return;
    const std::vector<std::string> lines = LinesOf(edit.text);
    const int lineHeight = std::max(1, font->GetHeight());
    const uint32_t style = WindowSystem().GetStyle(window);
    const int visible = std::max(1, canvas.height / lineHeight);
    // OnKey moves scrollLine without an upper limit, and it is brought into range here: 10 lines
    // with 4 visible allow 0 to 6. The result is stored, so the next key starts from a real
    // position.
    edit.scrollLine = std::clamp(edit.scrollLine, 0, std::max(0, static_cast<int>(lines.size()) - visible));
    // The limit is the canvas height, not the visible count, so a partly visible last line is
    // drawn as well.
    for (int i = edit.scrollLine, y = 0; i < static_cast<int>(lines.size()) && y < canvas.height; ++i, y += lineHeight)
        font->Draw(canvas, -edit.scrollX, y, lines[static_cast<size_t>(i)], textColour);
    // A thin bar shows where a text taller than the control is scrolled to.
    if ((style & WS_VSCROLL) && static_cast<int>(lines.size()) > visible) {
        const int track = canvas.height;
        // With a track of 200 and 10 of 40 lines visible, the thumb is 50 high; at scrollLine 15
        // of 30 its top is (200 - 50) * 15 / 30 = 75. Long texts keep a thumb of at least 4
        // pixels.
        const int thumb = std::max(4, track * visible / static_cast<int>(lines.size()));
        const int top = (track - thumb) * edit.scrollLine / std::max(1, static_cast<int>(lines.size()) - visible);
        FillRect(canvas, canvas.width - kScrollBar, 0, kScrollBar, track, SystemColour(COLOR_BTNFACE));
        FillRect(canvas, canvas.width - kScrollBar + 1, top, kScrollBar - 2, thumb, SystemColour(COLOR_BTNSHADOW));
    }
}

// Returns true when the key was used, and the caller then calls Changed. Multi-line keys move only
// the view, not the caret.
bool OnKey(WindowHandle window, EditState& edit, int key, bool multiline, bool readOnly)
{
    if (multiline) {
        TextFont* font = FontOf(edit);
        int width = 0, height = 0;
        WindowSystem().GetClientSize(window, width, height);
        // Whole lines that fit, at least one, so the page keys move even in a very low control.
        const int page = std::max(1, height / std::max(1, font ? font->GetHeight() : 1));
        switch (key) {
        case VK_UP: --edit.scrollLine; break;
        case VK_DOWN: ++edit.scrollLine; break;
        case VK_PRIOR: edit.scrollLine -= page; break;
        case VK_NEXT: edit.scrollLine += page; break;
        case VK_HOME: edit.scrollLine = 0; edit.scrollX = 0; break;
        // Far past the end on purpose; PaintLines clamps it to the last page.
        case VK_END: edit.scrollLine = 1 << 20; break;
        case VK_LEFT: edit.scrollX = std::max(0, edit.scrollX - 16); break;
        case VK_RIGHT: if (WindowSystem().GetStyle(window) & WS_HSCROLL) edit.scrollX += 16; break;
        default: return false;
        }
        return true;
    }
    switch (key) {
    // Steps go by whole UTF-8 characters, which keeps the caret off the middle of one; Insert and
    // the erasing code rely on that.
    case VK_LEFT: if (edit.caret > 0) edit.caret = utf8::Previous(edit.text, edit.caret); break;
    case VK_RIGHT: if (edit.caret < edit.text.size()) edit.caret = utf8::Next(edit.text, edit.caret); break;
    case VK_HOME: edit.caret = 0; break;
    case VK_END: edit.caret = edit.text.size(); break;
    case VK_DELETE:
        if (readOnly || edit.caret >= edit.text.size())
            return false;
        edit.text.erase(edit.caret, utf8::Next(edit.text, edit.caret) - edit.caret);
        break;
    default: return false;
    }
    return true;
}

// Returns true when the caller must call Changed. Backspace is handled here as a character, while
// Delete comes through OnKey.
bool OnChar(EditState& edit, WParam character, bool readOnly)
{
    if (readOnly)
        return false;
    if (character == 8) {
        if (edit.caret == 0)
            return false;
        // The start is found before the erase, while the old caret offset is still valid.
        const size_t start = utf8::Previous(edit.text, edit.caret);
        edit.text.erase(start, edit.caret - start);
        edit.caret = start;
        return true;
    }
    if (character == 0x16) {  // Ctrl+V
        std::string pasted = WindowSystem().GetClipboardText();
        // Only the first line is pasted: "one\r\ntwo" inserts "one". Without a line break the
        // whole string is kept.
        pasted = pasted.substr(0, pasted.find_first_of("\r\n"));
        Insert(edit, pasted);
        return !pasted.empty();
    }
    // Other control characters, such as Enter, Tab and Escape, insert nothing, nor do values
    // beyond the last Unicode code point.
    if (character < 0x20 || character == 0x7F || character > 0x10FFFF)
        return false;
    std::string text;
    utf8::Append(text, static_cast<char32_t>(character));
    Insert(edit, text);
    return true;
}

void HideCandidates(EditState& edit)
{
    if (edit.candidates)
        WindowSystem().Destroy(edit.candidates);
    edit.candidates = nullptr;
}

// The candidate list goes under the composition's start, in the top-level window, so that the
// control's own small area cuts nothing of it.
void ShowCandidates(WindowHandle window, EditState& edit)
{
    WindowDriver& system = WindowSystem();
    CandidateList list;
    TextFont* font = FontOf(edit);
    WindowHandle top = system.GetTopLevel(window);
    // A true result from GetCandidateList hides the list, as does an empty one. A control that is
    // itself the top-level window has no parent to put the list in.
    if (ImeSystem().GetCandidateList(list) || list.candidates.empty() || !top || top == window) {
        HideCandidates(edit);
        return;
    }
    // Made on first need and then reused; the handle is tested because the list may have gone with
    // its parent. The zero size is replaced by PlaceCandidates.
    if (!system.IsWindow(edit.candidates))
        edit.candidates = system.Create(kCandidateClass, "", WS_CHILD | WS_BORDER, 0, 0, 0, 0, top, nullptr);
    if (!edit.candidates)
        return;
    const Geometry g = Layout(window, edit);
    int x = 0, y = 0;
    system.ChildOriginInTop(window, x, y);
    // caretX lies after the composition, so its width is taken off: caretX 60 with a composition
    // of 35 gives 25. Adding the control's origin turns this into the top-level window's pixels.
    const int start = g.caretX - (font ? font->Measure(edit.composition) : 0);
    PlaceCandidates(edit.candidates, list, font,
                    WindowRect{x + start, y + g.textTop, x + start + 1, y + g.textTop + g.lineHeight});
}

} // namespace

LResult EditProcedure(WindowHandle window, std::uint32_t message, WParam wParam, LParam lParam)
{
    WindowDriver& system = WindowSystem();
    const std::uint32_t style = system.GetStyle(window);
    const bool multiline = style & ES_MULTILINE;
    const bool readOnly = style & ES_READONLY;
    if (message == WM_CREATE) {
        auto edit = std::make_unique<EditState>();
        // The title given at creation becomes the first text, with the caret at its end.
        edit->text = Clean(system.GetTitle(window), multiline);
        edit->caret = edit->text.size();
        system.SetExtra(window, std::move(edit));
        return 0;
    }
    EditState* edit = StateOf(window);
    if (!edit)
        return WindowDriver::DefaultProcedure(window, message, wParam, lParam);
    switch (message) {
    case WM_SETTEXT:
        if (!lParam)
            return 0;
        // lParam must point to a std::string, not to a character array; WM_GETTEXT uses the same
        // convention.
        edit->text = Clean(*reinterpret_cast<const std::string*>(lParam), multiline);
        edit->caret = edit->text.size();
        edit->composition.clear();
        edit->scrollX = edit->scrollLine = 0;
        Changed(window, *edit, readOnly);
        return 1;
    case WM_GETTEXT:
        if (lParam)
            *reinterpret_cast<std::string*>(lParam) = edit->text;
        return 1;
    case WM_SETFONT:
        edit->font = reinterpret_cast<TextFont*>(wParam);
        if (lParam)
            system.Invalidate(window);
        return 0;
    case WM_SETFOCUS:
        // Set before Changed, which starts the blink timer and reports the caret only for a
        // focused control. The input method is opened first, so that report follows the opening.
        edit->focused = true;
        if (!readOnly)
            ImeSystem().Open(window);
        Changed(window, *edit, readOnly);
        return 0;
    // Loss of focus and destruction need the same cleanup: an unfinished composition is discarded,
    // and the candidate list, timer and input method are released.
    case WM_KILLFOCUS:
    case WM_DESTROY:
        edit->focused = false;
        edit->composition.clear();
        HideCandidates(*edit);
        system.KillTimer(window, kBlinkTimer);
        ImeSystem().Close(window);
        system.Invalidate(window);
        return 0;
    case WM_TIMER:
        if (wParam == kBlinkTimer) {
            edit->caretShown = !edit->caretShown;
            system.Invalidate(window);
        }
        return 0;
    case WM_KEYDOWN:
        if (OnKey(window, *edit, static_cast<int>(wParam), multiline, readOnly))
            Changed(window, *edit, readOnly);
        return 0;
    case WM_CHAR:
        if (OnChar(*edit, wParam, readOnly))
            Changed(window, *edit, readOnly);
        return 0;
    case WM_IME_STARTCOMPOSITION:
    case WM_IME_ENDCOMPOSITION:
        edit->composition.clear();
        Changed(window, *edit, readOnly);
        return 0;
    case WM_IME_COMPOSITION:
        if (readOnly)
            return 0;
        // One message may carry both strings. The result goes in first and moves the caret, so the
        // new composition appears after it.
        if (lParam & GCS_RESULTSTR) {
            Insert(*edit, ImeSystem().GetString(wParam, GCS_RESULTSTR));
            edit->composition.clear();
        }
        if (lParam & GCS_COMPSTR)
            edit->composition = Clean(ImeSystem().GetString(wParam, GCS_COMPSTR), false);
        Changed(window, *edit, readOnly);
        return 0;
    case WM_IME_NOTIFY:
        if (readOnly)
            return 0;
        if (wParam == IMN_OPENCANDIDATE || wParam == IMN_CHANGECANDIDATE)
            ShowCandidates(window, *edit);
        else if (wParam == IMN_CLOSECANDIDATE)
            HideCandidates(*edit);
        return 0;
    case WM_LBUTTONDOWN:
        // Focus handling can run other code that destroys the control, so the state is looked up
        // before each later step.
        system.SetFocus(window);
        if (!multiline && StateOf(window))
            PlaceCaretAt(*edit, std::int16_t(LowWord(std::uintptr_t(lParam))));
        if (StateOf(window))
            Changed(window, *edit, readOnly);
        return 0;
    case WM_ERASEBKGND:
        if (wParam) {
            const Canvas& canvas = *reinterpret_cast<const Canvas*>(wParam);
            FillRect(canvas, 0, 0, canvas.width, canvas.height, SystemColour(readOnly ? COLOR_BTNFACE : COLOR_WINDOW));
        }
        return 1;
    case WM_PAINT: {
        if (!wParam)
            return 0;
        const Canvas& canvas = *reinterpret_cast<const Canvas*>(wParam);
        ControlColours colours{SystemColour(COLOR_WINDOWTEXT), SystemColour(readOnly ? COLOR_BTNFACE : COLOR_WINDOW), false};
        if (readOnly) {
            // The parent may choose the colours of a read-only text.
            WindowHandle parent = system.GetParent(window);
            // The parent changes colours through the pointer during this call. An answer of 0
            // restores the defaults, discarding anything it wrote.
            if (parent && system.Send(parent, WM_CTLCOLORSTATIC, reinterpret_cast<WParam>(&colours),
                                      reinterpret_cast<LParam>(window)) == 0)
                colours = ControlColours{SystemColour(COLOR_WINDOWTEXT), SystemColour(COLOR_BTNFACE), false};
            // The parent's handler may have destroyed the control, so the old pointer cannot be
            // used without a new lookup.
            if (!(edit = StateOf(window)))
                return 0;
        }
        // A transparent text keeps whatever is already on the canvas.
        if (!colours.transparent)
            FillRect(canvas, 0, 0, canvas.width, canvas.height, colours.background);
        if (multiline)
            PaintLines(window, *edit, canvas, colours.text);
        else
            PaintSingleLine(window, *edit, canvas, colours.text);
        return 0;
    }
    default:
        return WindowDriver::DefaultProcedure(window, message, wParam, lParam);
    }
}

} // namespace taliven
