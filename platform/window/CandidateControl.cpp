// The "ImeCandidates" class: the input method's candidate list drawn beside a control's caret,
// one candidate a row, the chosen one highlighted; only the page that holds it is shown.
#include <algorithm>

#include "platform/gdi/TextFont.h"
#include "platform/ime/Ime.h"
#include "platform/window/Controls.h"

namespace taliven {

namespace {

constexpr int kMargin = 3;
constexpr int kMinWidth = 40;

struct CandidateState : WindowDriver::Extra {
    // Copies of the strings, so painting does not need the caller's list.
    std::vector<std::string> shown;  // the page
    // Counts from the start of the page, not of the whole list.
    size_t chosen = 0;               // its row
    TextFont* font = nullptr;
};

CandidateState* StateOf(WindowHandle window)
{
    return dynamic_cast<CandidateState*>(WindowSystem().GetExtra(window));
}

int RowHeight(TextFont* font)
{
    // The two extra pixels leave one above and one below the text, which is drawn at y + 1;
    // without a font a row is 18 pixels.
    return (font ? font->GetHeight() : 16) + 2;
}

} // namespace

void PlaceCandidates(WindowHandle window, const CandidateList& list, TextFont* font, const WindowRect& caret)
{
    WindowDriver& system = WindowSystem();
    CandidateState* state = StateOf(window);
    // An empty list leaves the earlier page and position as they are.
    if (!state || list.candidates.empty())
        return;
    // A page size of 0 would divide by zero below.
    const size_t pageSize = std::max<size_t>(list.pageSize, 1);
    // The subtraction cannot wrap, since an empty list has already returned.
    const size_t selection = std::min(list.selection, list.candidates.size() - 1);
    // With 12 candidates, pages of 5 and selection 7, first is 5, end is 10 and the chosen row is
    // 2; selection 11 gives a last page of two rows.
    const size_t first = selection / pageSize * pageSize;
    const size_t end = std::min(list.candidates.size(), first + pageSize);
    state->shown.assign(list.candidates.begin() + static_cast<std::ptrdiff_t>(first),
                        list.candidates.begin() + static_cast<std::ptrdiff_t>(end));
    state->chosen = selection - first;
    state->font = font;
    int width = kMinWidth;
    for (const std::string& candidate : state->shown)
        width = std::max(width, (font ? font->Measure(candidate) : 0) + 2 * kMargin);
    int frameWidth = 0, frameHeight = 0;
    // The size given to Place includes the frame, so the frame is added to what the rows need.
    system.FrameSize(system.GetStyle(window), frameWidth, frameHeight);
    width += frameWidth;
    const int height = RowHeight(font) * static_cast<int>(state->shown.size()) + frameHeight;
    // Below the caret, or above it where the window ends first; never past the window's sides.
    int topWidth = 0, topHeight = 0;
    system.GetClientSize(system.GetParent(window), topWidth, topHeight);
    int y = caret.bottom;
    // In a parent 300 high, a list 60 high and a caret from 280 to 296 give y = 220. If there is
    // no room above either, the list stays below.
    if (y + height > topHeight && caret.top - height >= 0)
        y = caret.top - height;
    // The left side wins: a list wider than the parent starts at 0 and runs over on the right.
    const int x = std::max(0, std::min(caret.left, topWidth - width));
    system.Place(window, ZOrder::Keep, x, y, width, height, true);
    system.Invalidate(window);
}

LResult CandidateProcedure(WindowHandle window, std::uint32_t message, WParam wParam, LParam lParam)
{
    WindowDriver& system = WindowSystem();
    if (message == WM_CREATE) {
        system.SetExtra(window, std::make_unique<CandidateState>());
        return 0;
    }
    CandidateState* state = StateOf(window);
    if (!state || (message != WM_PAINT && message != WM_ERASEBKGND))
        return WindowDriver::DefaultProcedure(window, message, wParam, lParam);
    if (!wParam)
        return 0;
    const Canvas& canvas = *reinterpret_cast<const Canvas*>(wParam);
    FillRect(canvas, 0, 0, canvas.width, canvas.height, SystemColour(COLOR_WINDOW));
    // Both messages fill the background, but only WM_PAINT goes on to the rows, and without a font
    // there are none to draw.
    if (message == WM_ERASEBKGND || !state->font)
        return 1;
    const int row = RowHeight(state->font);
    for (size_t i = 0; i < state->shown.size(); ++i) {
        const int y = static_cast<int>(i) * row;
        const bool chosen = i == state->chosen;
        if (chosen)
            FillRect(canvas, 0, y, canvas.width, row, SystemColour(COLOR_HIGHLIGHT));
        state->font->Draw(canvas, kMargin, y + 1, state->shown[i], chosen ? 0xFFFFFF : SystemColour(COLOR_WINDOWTEXT));
    }
    return 0;
}

} // namespace taliven
