/*
 * Lets the player enter a line through a text renderer, by plain typing or with an input method.
 * Open hooks OnMessage into the current game window; messages then change the entered text, the
 * composition still being formed and the candidate list, and Draw prints them all anew. Text from
 * the input method is converted to the renderer's character set before it is stored. Carriage
 * return sets the decided flag, after which messages pass through and nothing is drawn until Close
 * or another Open resets it.
 */
#include "app/CIme.h"

#include "GRAPHICS/CMatrix2D.h"
#include "app/CWindow.h"
#include "app/DesktopText.h"
#include "app/WindowList.h"
#include "base/MbString.h"
#include "platform/ime/Ime.h"
#include "platform/os/OsServices.h"
#include "platform/os/Utf8.h"
#include "text/COneLine.h"
#include "text/CTextRenderer.h"

#include <algorithm>
#include <cmath>

namespace taliven {

namespace {

constexpr int kUnderline = 0x20;

// Control bytes are never text: a commit keeps none of them.
std::string WithoutControlBytes(std::string text)
{
    // The cast matters: where char is signed, the bytes of multi-byte characters are negative and
    // would be erased as control bytes.
    std::erase_if(text, [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
    return text;
}

} // namespace

CIme::~CIme() { Close(); }

// Ends any earlier entry first, even when it then fails and returns true. The two numbers are not
// used.
bool CIme::Open(CTextRenderer* renderer, int, int, const std::string& initial)
{
    Close();
    CWindow* game = GetCurrentWindow();
    if (!renderer || !game || !game->GetHandle())
        return true;
    // The handler holds a bare pointer to this object, so Close has to remove it, under the same
    // key, before the object goes; the destructor sees to that.
    game->AddMessageHandler(reinterpret_cast<std::uintptr_t>(this),
                            [this](WindowHandle window, std::uint32_t message, WParam wParam, LParam lParam,
                                   LResult& result) { return OnMessage(window, message, wParam, lParam, result); });
    target = renderer;
    text = initial;
    inputContext = game->GetHandle();
    ImeSystem().Open(inputContext);
    // Also reports the initial text through onChange.
    Draw();
    // The player starts in direct input.
    ImeSystem().SetOpenStatus(false);
    return false;
}

void CIme::Close()
{
    target = nullptr;
    decided = false;
    imeOpen = false;
    text.clear();
    composition.clear();
    candidates.clear();
    candidatePage = 0;
    candidatePageSize = 0;
    if (inputContext) {
        // The target is already null, so notices caused by this call pass through OnMessage
        // without touching the cleared state.
        ImeSystem().SetOpenStatus(false);
        ImeSystem().Close(inputContext);
        inputContext = nullptr;
    }
    if (CWindow* game = GetCurrentWindow())
        game->RemoveMessageHandler(reinterpret_cast<std::uintptr_t>(this));
}

std::string CIme::FromInputMethod(const std::string& utf8) const
{
    return WithoutControlBytes(GameTextOf(utf8, target ? target->GetCharset() : CharsetKind_ShiftJis));
}

std::string CIme::CommittedText(const std::string& utf8) const
{
    std::string committed = FromInputMethod(utf8);
    // The game's character set lacks what came out as "?".
    const auto marks = [](const std::string& text) { return std::count(text.begin(), text.end(), '?'); };
    // Question marks the player entered are in both strings and cancel out: one of those and one
    // unmappable character give 2 - 1 = 1.
    const auto lost = marks(committed) - marks(WithoutControlBytes(utf8));
    if (lost > 0)
        os::WriteDiagnostic("ime: " + std::to_string(lost) +
                            " characters of the committed text are not in the game's character set; each became \"?\"");
    return committed;
}

// Walks from the front, because a trail byte can look like a lead byte or a single character when
// read from the end. For a single byte followed by a two-byte character, last becomes 0 and then
// 1, and one byte remains. Empty text stays empty. The target must be set, which OnMessage checks.
void CIme::RemoveLastCharacter()
{
    const int charset = target->GetCharset();
    size_t last = 0;
    for (size_t at = 0; at < text.size();) {
        last = at;
        int trail = 0;
        size_t length = 1;
        if (IsLeadByte(static_cast<unsigned char>(text[at]), &trail, charset))
            length += static_cast<size_t>(trail);
        at += length;  // never past the end: the walk stops there
    }
    text.resize(last);
}

// Prints the entered text, the underlined composition and then either a cursor mark or a line of
// candidates. onChange runs at each redraw, even if only the composition has changed.
void CIme::Draw()
{
    if (!target || decided)
        return;
    if (onChange)
        onChange(text);
    target->ClearNow();
    target->Print(text.c_str());
    const int style = target->GetProperty().style;
    target->GetProperty().style = style | kUnderline;
    target->Print(composition.c_str());
    // Put back before the cursor and the candidates are printed, or they would be underlined too.
    target->GetProperty().style = style;
    if (candidates.empty())
        target->Print("_");
    else
        target->NewLine();
    // The page that holds the chosen candidate.
    const size_t end = std::min(candidates.size(), candidatePage + std::max<size_t>(candidatePageSize, 1));
    for (size_t i = candidatePage; i < end; ++i) {
        const std::string& candidate = candidates[i];
        // The chosen candidate is found by comparing text, which works because ShowCandidates
        // copies it into the composition.
        target->Print((candidate == composition ? "[" + candidate + "] " : candidate + " ").c_str());
    }
    PlaceCandidateWindow();
}

void CIme::PlaceCandidateWindow()
{
    // The input method's own candidate window goes by the end of the text.
    target->Layout();
    const auto& lines = target->GetLines();
    if (lines.empty() || !inputContext)
        return;
    const CTextRenderer::COneLine& line = *lines.back();
    float x = 0.0f, y = 0.0f, bottomX = 0.0f, bottom = 0.0f;
    const CMatrix2D& world = target->GetWorld();
    // The end of the last line is turned from the renderer's coordinates into those of its world
    // matrix, once at the top and once at the bottom of the line.
    world.TransformPoint(static_cast<float>(line.GetLeft() + line.GetWidth()), static_cast<float>(line.GetTop()), x, y);
    world.TransformPoint(static_cast<float>(line.GetLeft() + line.GetWidth()),
                         static_cast<float>(line.GetTop() + std::max(line.GetHeight(), 1)), bottomX, bottom);
    const int left = static_cast<int>(std::floor(x)), top = static_cast<int>(std::floor(y));
    // Rounds outwards in height and keeps at least one pixel: 10.4 to 30.2 becomes 10 to 31.
    ImeSystem().SetCaretRect(inputContext, WindowRect{left, top, left + 1, std::max(top + 1, static_cast<int>(std::ceil(bottom)))});
}

void CIme::ShowCandidates()
{
    CandidateList list;
    // On failure or an empty list the display stays as it was. Past this point size() - 1 cannot
    // wrap below zero.
    if (ImeSystem().GetCandidateList(list) || list.candidates.empty())
        return;
    composition.clear();
    candidates.clear();
    for (const std::string& candidate : list.candidates)
        candidates.push_back(FromInputMethod(candidate));
    const size_t selection = std::min(list.selection, candidates.size() - 1);
    composition = candidates[selection];
    candidatePageSize = std::max<size_t>(list.pageSize, 1);
    // Integer division finds the start of the page: selection 12 with pages of 9 gives 9, so Draw
    // shows candidates 9 to 17.
    candidatePage = selection / candidatePageSize * candidatePageSize;
    Draw();
}

// False means the message is consumed, true passes it on. Before Open and after the decision
// everything is passed on.
bool CIme::OnMessage(WindowHandle, std::uint32_t message, WParam wParam, LParam lParam, LResult& result)
{
    if (!target || decided)
        return true;
    switch (message) {
    case WM_CHAR: {
        if (wParam > 0x7F) {
            // A character beyond ASCII is text of the input method's kind.
            std::string utf8;
            // The value is taken as one whole code point and written as UTF-8, the form
            // FromInputMethod expects.
            utf8::Append(utf8, static_cast<char32_t>(wParam));
            text += FromInputMethod(utf8);
            Draw();
            return false;
        }
        const int byte = static_cast<int>(wParam);
        if (byte == 8) {
            RemoveLastCharacter();
            Draw();
        } else if (byte == 13) {
            if (onChange)
                onChange(text);
            if (onDecide)
                onDecide();
            decided = true;
        } else if (byte >= 30 && byte != 0x7F) {
            // While the input method is on, plain characters are passed on instead of being
            // appended here.
            if (imeOpen)
                return true;
            text += static_cast<char>(byte);
            Draw();
        }
        return false;  // 0, 0x7F and the other control characters append nothing
    }
    case WM_IME_STARTCOMPOSITION:
        composition.clear();
        candidates.clear();
        return false;
    case WM_IME_ENDCOMPOSITION:
        composition.clear();
        candidates.clear();
        Draw();
        return false;
    case WM_IME_COMPOSITION: {
        // One message can carry both a result and a new composition. The result comes first
        // because it clears the composition, which the second part then sets again.
        if (lParam & GCS_RESULTSTR) {
            const std::string committed = CommittedText(ImeSystem().GetString(wParam, GCS_RESULTSTR));
            if (!committed.empty()) {
                text += committed;
                composition.clear();
                candidates.clear();
                Draw();
            }
        }
        if (lParam & GCS_COMPSTR) {
            const std::string composed = FromInputMethod(ImeSystem().GetString(wParam, GCS_COMPSTR));
            // An empty string leaves the old composition standing; the end-of-composition message
            // clears it.
            if (!composed.empty()) {
                composition = composed;
                Draw();
            }
        }
        return false;
    }
    case WM_IME_SETCONTEXT:
        result = 0;  // the input method's own windows stay hidden
        return false;
    case WM_IME_NOTIFY:
        if (wParam == IMN_OPENCANDIDATE || wParam == IMN_CHANGECANDIDATE)
            ShowCandidates();
        else if (wParam == IMN_CLOSECANDIDATE)
            candidates.clear();
        else if (wParam == IMN_SETOPENSTATUS)
            // The status as it now is: a flip per notice goes wrong when the switch-off at Open
            // notifies.
            imeOpen = ImeSystem().GetOpenStatus();
        return false;
    default:
        return true;
    }
}

} // namespace taliven
