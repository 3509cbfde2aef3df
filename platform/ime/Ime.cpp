/*
 * Turns what a driver reports into IME messages for the one window that has text input, and keeps
 * the data those messages refer to. Open and Close set the target and start or stop the driver,
 * which reports back through the On... methods; without a target these post nothing. A composition
 * message carries only an id, and the window fetches its text with GetString, while candidates are
 * fetched from the current list. The driver itself is a single shared object, made at the first
 * ImeSystem call.
 */
#include "platform/ime/Ime.h"

#include <algorithm>
#include <cstdlib>

#include "platform/ime/IbusImeDriver.h"
#include "platform/os/OsServices.h"
#include "platform/os/Utf8.h"

namespace taliven {

namespace {

// A window that falls more than this many composition messages behind gets empty strings for the
// oldest.
constexpr size_t kKeptEvents = 64;
constexpr size_t kDefaultPageSize = 10;
constexpr size_t kMaxPageSize = 32;

// The environment is read once, at the first call. Unset, empty or starting with '0' means off.
bool Tracing()
{
    static const bool on = [] {
        const char* value = std::getenv("TALIVEN_IME_DEBUG");
        return value && *value && *value != '0';
    }();
    return on;
}

std::unique_ptr<ImeDriver>& CurrentDriver()
{
    static std::unique_ptr<ImeDriver> driver;
    return driver;
}

// What the input method said, as valid UTF-8; a note goes to the log when bytes were dropped.
std::string Checked(const std::string& text, const char* what)
{
    size_t dropped = 0;
    std::string valid = ValidUtf8(text, dropped);
    if (dropped > 0)
        os::WriteDiagnostic("ime: " + std::to_string(dropped) + " bytes of the input method's " + what +
                            " were not UTF-8 and were dropped");
    return valid;
}

// `text` cut to at most `limit` bytes, on a character boundary (the text is valid UTF-8).
std::string CutUtf8(const std::string& text, size_t limit)
{
    if (text.size() <= limit)
        return text;
    // `text[end]` is the first byte to go. If it continues a character, the cut moves back to that
    // character's start: "aé" (3 bytes) cut to 2 becomes "a", not half an "é".
    size_t end = limit;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return text.substr(0, end);
}

// 0 means not given and becomes 10; 50 is lowered to 32.
size_t PageSizeOf(size_t given)
{
    return given == 0 ? kDefaultPageSize : std::min(given, kMaxPageSize);
}

} // namespace

void TraceIme(const std::string& line)
{
    if (Tracing())
        os::WriteDiagnostic("ime: " + line);
}

// Gives the half-open range [first, end) of candidates to keep; an empty list gives 0 and 0.
void KeptCandidates(size_t count, size_t selection, size_t pageSize, size_t& first, size_t& end)
{
    pageSize = PageSizeOf(pageSize);
    selection = count == 0 ? 0 : std::min(selection, count - 1);
    // A long list keeps the whole pages around the chosen one.
    const size_t pagesKept = std::max<size_t>(1, ImeDriver::kMaxCandidates / pageSize);
    // The integer divisions round down to a block of whole pages. With pages of 10 and room for 3,
    // selection 47 of 100 is on page 4, whose block starts at page 3, so 30 to 60 is kept. Moving
    // the choice within a block leaves the range as it is.
    first = selection / pageSize / pagesKept * pagesKept * pageSize;
    end = std::min(count, first + pagesKept * pageSize);
}

std::string ValidUtf8(const std::string& text, size_t& dropped)
{
    std::string out;
    out.reserve(text.size());
    dropped = 0;
    for (size_t at = 0; at < text.size();) {
        const size_t length = utf8::WellFormedLength(text, at);
        // Only one byte is skipped before trying again, so good characters right after a bad byte
        // survive: "a", 0xFF, "b" gives "ab" with one dropped.
        if (length == 0) {
            ++dropped;
            ++at;
            continue;
        }
        out.append(text, at, length);
        at += length;
    }
    return out;
}

// Moving from one window to another only changes the target; the driver keeps running. The
// composition state is cleared, so the next composition starts afresh for the new window.
void ImeDriver::Open(WindowHandle window)
{
    if (!window)
        return;
    const bool wasOpen = target != nullptr;
    target = window;
    composing = false;
    composition.clear();
    candidatesShown = false;
    candidateList = CandidateList{};
    if (!wasOpen)
        StartTextInput();
}

void ImeDriver::Close(WindowHandle window)
{
    // A window that has already lost the input to another cannot close it for that one.
    if (!target || window != target)
        return;
    // Cleared before StopTextInput, so whatever the driver reports while stopping posts nothing.
    target = nullptr;
    composing = false;
    composition.clear();
    candidatesShown = false;
    candidateList = CandidateList{};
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
    // Kept as well as passed on, because a driver may be unable to use it yet; IbusImeDriver sends
    // it again on Ready.
    inputRectWindow = top;
    inputRect = WindowRect{clientRect.left + x, clientRect.top + y, clientRect.right + x, clientRect.bottom + y};
    SetInputRect(top, inputRect);
}

std::string ImeDriver::GetString(WParam event, LParam part) const
{
    for (const Event& kept : events)
        if (kept.id == event)
            return (kept.part & part) ? kept.text : std::string();
    return std::string();
}

// Returns true when no list is shown, leaving `out` untouched, and false when it has been filled.
bool ImeDriver::GetCandidateList(CandidateList& out) const
{
    if (!candidatesShown)
        return true;
    out = candidateList;
    return false;
}

// Only a request: `openStatus` changes when the driver reports through OnOpenStatus.
void ImeDriver::SetOpenStatus(bool open)
{
    if (target)
        RequestOpenStatus(open);
}

void ImeDriver::PostComposition(LParam part, const std::string& text)
{
    const WParam id = nextEvent++;
    // Stored before posting, so the text is there whenever the window handles the message.
    events.push_back(Event{id, part, text});
    if (events.size() > kKeptEvents)
        events.pop_front();
    WindowSystem().Post(target, WM_IME_COMPOSITION, id, part);
}

// Reports "ka" and then "" post start, composition "ka", empty composition and end, in that order.
// A repeated text posts nothing.
void ImeDriver::OnComposition(const std::string& given)
{
    if (!target)
        return;
    const std::string text = Checked(given, "composition");
    if (text == composition)
        return;
    if (!composing) {
        if (text.empty())
            return;
        composing = true;
        WindowSystem().Post(target, WM_IME_STARTCOMPOSITION, 0, 0);
    }
    composition = text;
    TraceIme("composition " + text);
    PostComposition(GCS_COMPSTR, text);
    if (text.empty()) {
        composing = false;
        WindowSystem().Post(target, WM_IME_ENDCOMPOSITION, 0, 0);
    }
}

// Leaves the composition alone; the driver ends it with an empty OnComposition.
void ImeDriver::OnCommit(const std::string& given)
{
    if (!target)
        return;
    const std::string text = Checked(given, "committed text");
    if (text.empty())
        return;
    TraceIme("commit " + text);
    PostComposition(GCS_RESULTSTR, text);
}

void ImeDriver::OnCandidates(const CandidateList& list)
{
    if (!target)
        return;
    if (list.candidates.empty()) {
        OnCandidatesHidden();
        return;
    }
    CandidateList kept;
    kept.pageSize = PageSizeOf(list.pageSize);
    const size_t selection = std::min(list.selection, list.candidates.size() - 1);
    size_t first = 0, end = 0;
    KeptCandidates(list.candidates.size(), selection, kept.pageSize, first, end);
    for (size_t i = first; i < end; ++i)
        kept.candidates.push_back(CutUtf8(Checked(list.candidates[i], "candidates"), kMaxCandidateBytes));
    // The selection counts from the start of the kept range: 47 in a range from 30 becomes 17.
    kept.selection = selection - first;
    // Chosen before `candidatesShown` is set, or the first list would be announced as a change.
    const WParam code = candidatesShown ? IMN_CHANGECANDIDATE : IMN_OPENCANDIDATE;
    candidatesShown = true;
    candidateList = std::move(kept);
    std::string shown;
    // The trace lists candidates from the start of the chosen page and adds no more once 200 bytes
    // are reached.
    for (size_t i = candidateList.selection / candidateList.pageSize * candidateList.pageSize;
         i < candidateList.candidates.size() && shown.size() < 200; ++i)
        shown += " " + candidateList.candidates[i];
    TraceIme("candidates " + std::to_string(list.candidates.size()) + " chosen " + std::to_string(selection) + ":" +
             shown);
    WindowSystem().Post(target, WM_IME_NOTIFY, code, 1);
}

void ImeDriver::OnCandidatesHidden()
{
    if (!target || !candidatesShown)
        return;
    candidatesShown = false;
    candidateList = CandidateList{};
    TraceIme("candidates closed");
    WindowSystem().Post(target, WM_IME_NOTIFY, IMN_CLOSECANDIDATE, 1);
}

// The status is remembered even without a target; only the message is left out.
void ImeDriver::OnOpenStatus(bool open)
{
    if (open == openStatus)
        return;
    openStatus = open;
    TraceIme(std::string("open status ") + (open ? "1" : "0"));
    if (target)
        WindowSystem().Post(target, WM_IME_NOTIFY, IMN_SETOPENSTATUS, 0);
}

ImeDriver& ImeSystem()
{
    auto& driver = CurrentDriver();
    if (!driver)
        driver = std::make_unique<IbusImeDriver>();
    return *driver;
}

// Destroys the old driver first, which ends references taken from ImeSystem. Given null, the next
// ImeSystem call makes the default driver, as it does after ShutdownImeSystem.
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
