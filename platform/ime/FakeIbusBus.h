#pragma once
// An IBus bus that tests drive, for the IBus IME driver: what the driver asks is recorded as text,
// and the input method is played by a table of reactions to keys and by events said on the next
// poll.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/ime/IbusBus.h"
#include "platform/ime/IbusImeDriver.h"

namespace taliven {

class FakeIbusBus : public IbusBus {
public:
    struct Reaction {
        std::vector<IbusEvent> events;  // said before the key's answer
        bool used = true;
    };
    // Shared by the test and the bus objects the driver makes (one after another).
    struct State {
        bool present = true;      // Start finds a bus
        bool answerStart = true;  // `Ready` comes on the first poll
        bool answerKeys = true;   // keys sent are answered on the next poll
        std::map<std::uint32_t, Reaction> reactions;  // by keysym; a key without one is not used
        std::vector<IbusEvent> next;                  // said on the next poll, before key answers
        // "focus-in", "focus-out", "reset", "key <keysym> <state>", "property <key>", "cursor <x> <y> <w> <h>"
        std::vector<std::string> requests;
        int made = 0;
    };

    explicit FakeIbusBus(std::shared_ptr<State> state) : state(std::move(state)) {}
    bool Start() override;
    void FocusIn() override { Request("focus-in"); }
    void FocusOut() override { Request("focus-out"); }
    void Reset() override { Request("reset"); }
    void SetCursorLocation(const WindowRect& rect) override;
    void ProcessKey(std::uint64_t id, std::uint32_t keyval, std::uint32_t keycode, std::uint32_t state) override;
    void ActivateProperty(const std::string& key) override { Request("property " + key); }
    // Latin-1 keysyms and Unicode ones (0x01000000 + the code point).
    std::string KeyText(std::uint32_t keyval) override;
    void Poll(std::vector<IbusEvent>& out) override;

private:
    struct SentKey {
        std::uint64_t id;
        std::uint32_t keyval;
        std::uint32_t state;
    };
    void Request(const std::string& what);

    std::shared_ptr<State> state;
    bool started = false;
    bool ready = false;
    std::vector<SentKey> sent;
};

// Installs an IBus IME driver over fake buses and returns their shared state.
std::shared_ptr<FakeIbusBus::State> InstallFakeIbus();

// Events, for tables of cases.
IbusEvent PreeditEvent(const std::string& text, bool shown = true);
IbusEvent CommitEvent(const std::string& text);
IbusEvent TableEvent(std::vector<std::string> candidates, size_t selection, bool shown = true, size_t pageSize = 10);
IbusEvent ModeEvent(const std::string& checkedChoice);  // InputMode with Hiragana and Latin, one checked
IbusEvent LostEvent(const std::string& why);

} // namespace taliven
