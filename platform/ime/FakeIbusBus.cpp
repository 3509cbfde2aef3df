/*
 * Plays an input method against the IBus driver from a script the test keeps in a shared state.
 * Start and the first poll bring the bus up as the script says; after that, requests are noted as
 * strings and keys wait in a list until a poll answers them. A poll hands things out in a fixed
 * order: Ready, the scripted events, then each key's reaction followed by its answer. The
 * functions at the end build events for such scripts.
 */
#include "platform/ime/FakeIbusBus.h"

#include "platform/os/Utf8.h"

namespace taliven {

bool FakeIbusBus::Start()
{
    started = true;
    return !state->present;
}

void FakeIbusBus::Request(const std::string& what)
{
    // A request made before Ready was handed out leaves no trace in the recorded list.
    if (ready)
        state->requests.push_back(what);
}

void FakeIbusBus::SetCursorLocation(const WindowRect& rect)
{
    Request("cursor " + std::to_string(rect.left) + " " + std::to_string(rect.top) + " " + std::to_string(rect.Width()) +
            " " + std::to_string(rect.Height()));
}

void FakeIbusBus::ProcessKey(std::uint64_t id, std::uint32_t keyval, std::uint32_t, std::uint32_t keyState)
{
    // Returning here also keeps the key out of `sent`, or a later poll would answer a key that was
    // dropped.
    if (!ready)
        return;
    Request("key " + std::to_string(keyval) + " " + std::to_string(keyState));
    sent.push_back(SentKey{id, keyval, keyState});
}

std::string FakeIbusBus::KeyText(std::uint32_t keyval)
{
    // Stays empty for other keysyms, such as 0x7F to 0x9F; 0x010003B1 gives U+03B1.
    std::string text;
    if ((keyval >= 0x20 && keyval <= 0x7E) || (keyval >= 0xA0 && keyval <= 0xFF))
        utf8::Append(text, keyval);
    else if (keyval >= 0x01000100 && keyval <= 0x0110FFFF)
        utf8::Append(text, keyval - 0x01000000);
    return text;
}

void FakeIbusBus::Poll(std::vector<IbusEvent>& out)
{
    if (started && !ready && state->answerStart) {
        ready = true;
        out.push_back(IbusEvent{IbusEvent::Kind::Ready});
    }
    for (IbusEvent& event : state->next)
        out.push_back(std::move(event));
    state->next.clear();
    // While answers are held back the keys stay queued, and a later poll answers them in the order
    // sent.
    if (!ready || !state->answerKeys)
        return;
    for (const SentKey& key : sent) {
        bool used = false;
        auto reaction = state->reactions.find(key.keyval);
        // A release is answered as not used, even when its keysym has a reaction.
        if (reaction != state->reactions.end() && !(key.state & kReleaseMask)) {
            // Copied, not moved, since the same key may come again.
            out.insert(out.end(), reaction->second.events.begin(), reaction->second.events.end());
            used = reaction->second.used;
        }
        IbusEvent done;
        done.kind = IbusEvent::Kind::KeyDone;
        done.key = key.id;
        done.flag = used;
        out.push_back(done);
    }
    sent.clear();
}

std::shared_ptr<FakeIbusBus::State> InstallFakeIbus()
{
    auto state = std::make_shared<FakeIbusBus::State>();
    // The factory holds its own reference, so the state stays alive for buses made later.
    UseImeDriver(std::make_unique<IbusImeDriver>([state] {
        ++state->made;
        return std::make_unique<FakeIbusBus>(state);
    }));
    return state;
}

namespace {

IbusEvent TextEvent(IbusEvent::Kind kind, const std::string& text, bool flag = false)
{
    IbusEvent event(kind);
    event.text = text;
    event.flag = flag;
    return event;
}

} // namespace

IbusEvent PreeditEvent(const std::string& text, bool shown)
{
    return TextEvent(IbusEvent::Kind::Preedit, text, shown);
}

IbusEvent CommitEvent(const std::string& text)
{
    return TextEvent(IbusEvent::Kind::Commit, text);
}

IbusEvent TableEvent(std::vector<std::string> candidates, size_t selection, bool shown, size_t pageSize)
{
    IbusEvent event(IbusEvent::Kind::Table);
    event.table.candidates = std::move(candidates);
    event.table.selection = selection;
    event.table.pageSize = pageSize;
    event.flag = shown;
    return event;
}

IbusEvent ModeEvent(const std::string& checkedChoice)
{
    IbusEvent event(IbusEvent::Kind::Properties);
    event.properties = {{"InputMode", false},
                        {"InputMode.Hiragana", checkedChoice == "Hiragana"},
                        {"InputMode.Latin", checkedChoice == "Latin"},
                        {"DictMode", false}};
    return event;
}

IbusEvent LostEvent(const std::string& why)
{
    return TextEvent(IbusEvent::Kind::Lost, why);
}

} // namespace taliven
