/*
 * Runs text input as a small state machine (off, bus, SDL) in which window keys wait in `held`
 * until the input method answers for them. FilterKey queues and sends a key, Poll reads the bus's
 * events and passes them to Handle, and answered keys leave the front of the queue through
 * Deliver. The connection is kept between inputs, and `ready` tells whether it has reported Ready;
 * until then keys, caret position and open status wait. A started connection that fails goes
 * through LoseBus, which moves an open input to SDL.
 */
#include "platform/ime/IbusImeDriver.h"

#include <algorithm>
#include <string_view>

#include "platform/os/OsServices.h"

namespace taliven {

namespace {

constexpr std::string_view kInputMode = "InputMode.";

// The key must have passed IsInputMode, since `substr` throws when the key is shorter than the
// prefix. "InputMode.Latin" leaves "Latin" and is closed; "InputMode.Hiragana" is not.
bool IsClosedMode(std::string_view key)
{
    const std::string_view choice = key.substr(kInputMode.size());
    return choice == "Latin" || choice == "Direct";
}

bool IsInputMode(const IbusProperty& property)
{
    // Strictly longer, so that a bare "InputMode." does not count as a choice.
    return property.key.size() > kInputMode.size() && property.key.compare(0, kInputMode.size(), kInputMode) == 0;
}

bool HasInputModes(const std::vector<IbusProperty>& properties)
{
    return std::any_of(properties.begin(), properties.end(), IsInputMode);
}

// The virtual key of the few control keysyms an input method may hand back; 0 for others.
int VirtualKeyOfKeysym(std::uint32_t keyval)
{
    switch (keyval) {
    case 0xFF08: return VK_BACK;
    case 0xFF09: return VK_TAB;
    case 0xFF0D: case 0xFF8D: return VK_RETURN;
    case 0xFF1B: return VK_ESCAPE;
    case 0xFF50: return VK_HOME;
    case 0xFF51: return VK_LEFT;
    case 0xFF52: return VK_UP;
    case 0xFF53: return VK_RIGHT;
    case 0xFF54: return VK_DOWN;
    case 0xFF57: return VK_END;
    case 0xFFFF: return VK_DELETE;
    default: return 0;
    }
}

// A key's text, without the control characters its key messages make themselves.
std::string Printable(std::string text)
{
    if (text.size() == 1 && (static_cast<unsigned char>(text[0]) < 0x20 || text[0] == 0x7F))
        text.clear();
    return text;
}

} // namespace

// Only the function is stored here; StartTextInput calls it when an input first needs the bus.
IbusImeDriver::IbusImeDriver() : IbusImeDriver(&MakeDesktopIbusBus) {}

IbusImeDriver::IbusImeDriver(BusMaker maker) : makeBus(std::move(maker)) {}

IbusImeDriver::~IbusImeDriver() = default;

void IbusImeDriver::StartTextInput()
{
    if (!WindowSystem().HasDesktopKeys()) {
        UseSdl();
        return;
    }
    // A bus left from an earlier input is used again, together with the properties and mode it has
    // told so far.
    if (!bus) {
        ready = false;
        properties.clear();
        inputMode.clear();
        bus = makeBus ? makeBus() : nullptr;
        // Start returns true on failure. The bus must be dropped then, or the next opening would
        // take it for a live one.
        if (!bus || bus->Start()) {
            bus.reset();
            UseSdl();
            return;
        }
        startedAt = os::GetTickCount();
    }
    mode = Mode::Bus;
    WindowSystem().SetDesktopKeys(true);
    if (ready) {
        bus->FocusIn();
        if (GetInputRectWindow())
            SetInputRect(GetInputRectWindow(), GetInputRect());
    } else {
        // Poll reads nothing between inputs, so a Ready may have been waiting unread; the time
        // limit therefore counts from this opening.
        startedAt = os::GetTickCount();
    }
}

void IbusImeDriver::StopTextInput()
{
    if (mode == Mode::Bus) {
        // Keys still waiting have no input left to type into: they are only keys now.
        for (const HeldKey& key : held)
            WindowSystem().DeliverKey(key.stroke);
        // Answers that still come for these keys match nothing later, because ids from `nextKey`
        // are not used twice.
        held.clear();
        if (bus && ready) {
            bus->Reset();
            bus->FocusOut();
        }
        WindowSystem().SetDesktopKeys(false);
    } else if (mode == Mode::Sdl) {
        SdlImeDriver::StopTextInput();
    }
    mode = Mode::Off;
    preedit.clear();
    preeditShown = false;
    table = CandidateList{};
    tableShown = false;
}

void IbusImeDriver::UseSdl()
{
    TraceIme("through SDL text input");
    mode = Mode::Sdl;
    SdlImeDriver::StartTextInput();
}

// Before Ready the rectangle is not sent; Handle sends the stored one then. The bus wants screen
// coordinates: with the client origin at (100, 200), a caret at (10, 20) is sent as (110, 220)
// with its size unchanged.
void IbusImeDriver::SetInputRect(WindowHandle top, const WindowRect& rect)
{
    if (mode == Mode::Sdl) {
        SdlImeDriver::SetInputRect(top, rect);
        return;
    }
    if (mode != Mode::Bus || !bus || !ready)
        return;
    int x = rect.left, y = rect.top;
    WindowSystem().ClientToScreen(top, x, y);
    bus->SetCursorLocation(WindowRect{x, y, x + rect.Width(), y + rect.Height()});
}

void IbusImeDriver::RequestOpenStatus(bool open)
{
    wantedOpenStatus = open ? 1 : 0;
    ApplyOpenStatus();
}

// Carries out a waiting request once it can. It is called for the request itself, on Ready and
// after each property update, and leaves the request standing while the bus or its modes are not
// there yet.
void IbusImeDriver::ApplyOpenStatus()
{
    if (wantedOpenStatus < 0 || mode != Mode::Bus || !bus || !ready)
        return;
    if (!HasInputModes(properties))
        return;  // asked again once the input method tells its modes
    const bool open = IsModeOpen();
    const bool wanted = wantedOpenStatus == 1;
    // Cleared before acting, so one request activates at most one property and later updates do
    // not repeat it.
    wantedOpenStatus = -1;
    if (open == wanted)
        return;
    // Closing checks Latin (or Direct); opening the first converting choice.
    const IbusProperty* choice = nullptr;
    for (const IbusProperty& property : properties) {
        // Skips the choices on the wrong side. With Direct, Hiragana and Latin listed in that
        // order, opening picks Hiragana; closing first takes Direct, then replaces it with Latin.
        if (!IsInputMode(property) || IsClosedMode(property.key) == wanted)
            continue;
        if (!choice || (!wanted && property.key == "InputMode.Latin"))
            choice = &property;
    }
    if (choice)
        bus->ActivateProperty(choice->key);
}

// Returns true when the key has been taken into `held`, to be delivered later or swallowed; false
// leaves it to the caller. Keys are also taken before Ready, so that those typed while the bus
// starts keep their order.
bool IbusImeDriver::FilterKey(const KeyStroke& key)
{
    if (mode != Mode::Bus || !bus || !IsOpen() || key.keyval == 0)
        return false;
    HeldKey waiting;
    waiting.id = nextKey++;
    waiting.stroke = key;
    // The text is asked for now because LoseBus delivers waiting keys after the bus is gone.
    // Releases and Ctrl or Alt combinations type nothing.
    if (key.down && !key.ctrl && !key.alt && !(key.state & (IbusBus::kControlMask | IbusBus::kAltMask)))
        waiting.text = Printable(bus->KeyText(key.keyval));
    if (ready)
        Send(waiting);
    held.push_back(std::move(waiting));
    return true;
}

void IbusImeDriver::Send(HeldKey& key)
{
    const KeyStroke& stroke = key.stroke;
    bus->ProcessKey(key.id, stroke.keyval, stroke.keycode, stroke.state | (stroke.down ? 0 : IbusBus::kReleaseMask));
    key.sent = true;
    key.sentAt = os::GetTickCount();
}

void IbusImeDriver::Poll()
{
    // Between inputs the bus is left alone; what it said meanwhile is read when the next opens.
    if (!bus || mode != Mode::Bus)
        return;
    std::vector<IbusEvent> events;
    bus->Poll(events);
    for (const IbusEvent& event : events) {
        Handle(event);
        // Handling an event may lose the bus and switch to SDL; the remaining events then no
        // longer apply.
        if (!bus || mode != Mode::Bus)
            return;
    }
    // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFFB to 5 gives 10.
    const std::uint32_t now = os::GetTickCount();
    const bool startTooLong = !ready && now - startedAt >= kAnswerLimit;
    // Looking at the front is enough: keys are sent in queue order, and an answered front key has
    // already been released.
    const bool keyTooLong = !held.empty() && held.front().sent && now - held.front().sentAt >= kAnswerLimit;
    if (startTooLong || keyTooLong)
        LoseBus("no answer within " + std::to_string(kAnswerLimit / 1000) + " s");
}

void IbusImeDriver::OnFocusGained()
{
    if (mode == Mode::Bus && bus && ready)
        bus->FocusIn();
}

void IbusImeDriver::Handle(const IbusEvent& event)
{
    using Kind = IbusEvent::Kind;
    switch (event.kind) {
    case Kind::Ready:
        TraceIme("through IBus");
        ready = true;
        if (mode != Mode::Bus)
            return;
        bus->FocusIn();
        if (GetInputRectWindow())
            SetInputRect(GetInputRectWindow(), GetInputRect());
        // Keys typed before Ready go out now in the order typed, after the focus and caret
        // position.
        for (HeldKey& key : held)
            if (!key.sent)
                Send(key);
        ApplyOpenStatus();
        return;
    case Kind::Lost:
        LoseBus(event.text);
        return;
    case Kind::KeyDone:
        // An answer only marks its key, which may not be the front one; an id no longer in the
        // queue is ignored.
        for (HeldKey& key : held)
            if (key.id == event.key) {
                key.answered = true;
                key.used = event.flag;
            }
        ReleaseAnswered();
        return;
    case Kind::Commit:
        OnCommit(event.text);
        return;
    case Kind::Preedit:
    case Kind::PreeditShown:
    case Kind::PreeditHidden:
        if (event.kind == Kind::Preedit)
            preedit = event.text;
        // Text and visibility are kept apart: a later PreeditShown brings no text and shows the
        // last one again. Hiding passes an empty string, which ends the composition for the
        // window.
        preeditShown = event.kind == Kind::Preedit ? event.flag : event.kind == Kind::PreeditShown;
        OnComposition(preeditShown ? preedit : std::string());
        return;
    case Kind::Table:
    case Kind::TableShown:
    case Kind::TableHidden:
        if (event.kind == Kind::Table)
            table = event.table;
        tableShown = event.kind == Kind::Table ? event.flag : event.kind == Kind::TableShown;
        // A table shown without candidates counts as hidden.
        if (tableShown && !table.candidates.empty())
            OnCandidates(table);
        else
            OnCandidatesHidden();
        return;
    case Kind::Properties:
    case Kind::Property:
        UpdateProperties(event.properties, event.kind == Kind::Properties);
        return;
    case Kind::ForwardKey:
        ForwardKey(event);
        return;
    }
}

// Stops at the first unanswered key to keep typing order. If key 2 is answered before key 1,
// nothing moves; once key 1 is answered, both go, and key 3 still waits. Keys the input method
// used are dropped.
void IbusImeDriver::ReleaseAnswered()
{
    while (!held.empty() && held.front().answered) {
        const HeldKey key = std::move(held.front());
        held.pop_front();
        if (!key.used)
            Deliver(key);
    }
}

// The key message goes first and its text second. Without an open input OnCommit drops the text.
void IbusImeDriver::Deliver(const HeldKey& key)
{
    WindowSystem().DeliverKey(key.stroke);
    if (!key.text.empty())
        OnCommit(key.text);
}

// Hands a key made by the input method straight to Deliver. It does not enter `held`, so it
// arrives ahead of keys still waiting there. Releases are ignored.
void IbusImeDriver::ForwardKey(const IbusEvent& event)
{
    if ((event.state & IbusBus::kReleaseMask) || !IsOpen())
        return;
    KeyStroke key;
    key.top = WindowSystem().GetTopLevel(GetTarget());
    key.virtualKey = VirtualKeyOfKeysym(event.keyval);
    key.ctrl = event.state & IbusBus::kControlMask;
    key.alt = event.state & IbusBus::kAltMask;
    key.keyval = event.keyval;
    key.keycode = event.keycode;
    key.state = event.state;
    HeldKey handed;
    handed.stroke = key;
    if (!key.ctrl && !key.alt && bus)
        handed.text = Printable(bus->KeyText(event.keyval));
    Deliver(handed);
}

bool IbusImeDriver::IsModeOpen() const
{
    return !inputMode.empty() && !IsClosedMode(inputMode);
}

void IbusImeDriver::UpdateProperties(const std::vector<IbusProperty>& changed, bool replace)
{
    // The choices are a radio group: the one last checked is the mode, whatever the others still
    // say (an input method may check one without unchecking the one before).
    if (replace) {
        properties = changed;
        // The current mode wins if it is still checked, even when another checked choice stands
        // earlier in the list; otherwise the first checked one is taken.
        const bool kept = std::any_of(properties.begin(), properties.end(), [&](const IbusProperty& property) {
            return property.checked && property.key == inputMode;
        });
        if (!kept) {
            auto checked = std::find_if(properties.begin(), properties.end(), [](const IbusProperty& property) {
                return property.checked && IsInputMode(property);
            });
            inputMode = checked != properties.end() ? checked->key : std::string();
        }
    } else {
        for (const IbusProperty& property : changed) {
            auto found = std::find_if(properties.begin(), properties.end(),
                                      [&](const IbusProperty& known) { return known.key == property.key; });
            if (found != properties.end())
                found->checked = property.checked;
            else
                properties.push_back(property);
            if (!IsInputMode(property))
                continue;
            // With Hiragana current, checking Latin makes Latin the mode. A later uncheck of
            // Hiragana changes nothing, while unchecking Latin itself leaves no mode, which counts
            // as closed.
            if (property.checked)
                inputMode = property.key;
            else if (property.key == inputMode)
                inputMode.clear();
        }
    }
    // Without any input-mode property there is nothing to judge by, so the last reported status
    // stands.
    if (HasInputModes(properties))
        OnOpenStatus(IsModeOpen());
    ApplyOpenStatus();
}

void IbusImeDriver::LoseBus(const std::string& why)
{
    os::WriteDiagnostic("ime: the input method's bus is gone (" + why + "); text input goes on through SDL");
    // Dropped before anything is delivered below: with `bus` null, FilterKey declines keys, so
    // none can join `held` while it is walked.
    bus.reset();
    ready = false;
    properties.clear();
    inputMode.clear();
    wantedOpenStatus = -1;
    const bool wasBus = mode == Mode::Bus;
    // The commit must come before the empty composition, so the window has the result before the
    // composition ends.
    if (wasBus && IsOpen()) {
        // What was typed stays: the composition as it stands, then the keys still waiting.
        if (preeditShown && !preedit.empty())
            OnCommit(preedit);
        OnComposition("");
        OnCandidatesHidden();
        for (const HeldKey& key : held)
            Deliver(key);
    }
    OnOpenStatus(false);
    held.clear();
    preedit.clear();
    preeditShown = false;
    table = CandidateList{};
    tableShown = false;
    if (!wasBus)
        return;
    WindowSystem().SetDesktopKeys(false);
    // UseSdl needs an input to serve. In either case `bus` is null, so a later StartTextInput can
    // try for a new connection.
    if (IsOpen())
        UseSdl();
    else
        mode = Mode::Off;
}

} // namespace taliven
