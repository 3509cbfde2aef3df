#pragma once
// The desktop's IME driver: IBus where a bus answers, SDL2's text input otherwise.
//
// Contract:
// - Nothing is loaded or asked before the first input opens: then the bus is looked up (libibus
//   loaded), and where none is there, or the window driver gives no desktop keys, that input and
//   the next ones go through SDL's text input at once. Each later opening looks again if the bus
//   was lost.
// - While an input is open over the bus, every desktop key goes to the input context first and
//   reaches the window only when the input method leaves it alone, in order, together with the
//   text it types; the preedit, commits, lookup table and the input mode become the IME messages
//   of Ime.h. The bus is read from `Poll` (the window driver's, each turn of the main loop).
// - The open status is the input mode property ("InputMode"): open while the choice checked last is
//   not Latin or Direct; switching it off checks "InputMode.Latin" (or ".Direct").
// - A bus that goes away, or that has not answered within 10 s, ends in SDL text input with a line
//   on standard error; the composition shown is committed as it stands and the keys still waiting
//   are delivered with their text, so nothing typed is lost.
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "platform/ime/IbusBus.h"
#include "platform/ime/SdlImeDriver.h"

namespace taliven {

class IbusImeDriver : public SdlImeDriver {
public:
    using BusMaker = std::function<std::unique_ptr<IbusBus>()>;
    static constexpr std::uint32_t kAnswerLimit = 10000;  // ms

    IbusImeDriver();  // over the desktop's bus
    explicit IbusImeDriver(BusMaker makeBus);
    ~IbusImeDriver() override;

    bool FilterKey(const KeyStroke& key) override;
    void Poll() override;
    void OnFocusGained() override;
    // Whether the open input goes through the bus.
    bool UsesBus() const { return mode == Mode::Bus; }

protected:
    void StartTextInput() override;
    void StopTextInput() override;
    void SetInputRect(WindowHandle top, const WindowRect& rect) override;
    void RequestOpenStatus(bool open) override;

private:
    enum class Mode { Off, Bus, Sdl };
    struct HeldKey {
        std::uint64_t id = 0;
        KeyStroke stroke;
        std::string text;
        std::uint32_t sentAt = 0;
        bool sent = false;
        bool answered = false;
        bool used = false;
    };

    void Handle(const IbusEvent& event);
    void Send(HeldKey& key);
    void ReleaseAnswered();
    void Deliver(const HeldKey& key);
    void ForwardKey(const IbusEvent& event);
    void UpdateProperties(const std::vector<IbusProperty>& properties, bool replace);
    void ApplyOpenStatus();
    bool IsModeOpen() const;
    void LoseBus(const std::string& why);
    void UseSdl();

    BusMaker makeBus;
    std::unique_ptr<IbusBus> bus;
    bool ready = false;
    std::uint32_t startedAt = 0;
    Mode mode = Mode::Off;
    std::uint64_t nextKey = 1;
    std::deque<HeldKey> held;
    std::string preedit;
    bool preeditShown = false;
    CandidateList table;
    bool tableShown = false;
    std::vector<IbusProperty> properties;
    std::string inputMode;  // the input-mode choice checked last
    int wantedOpenStatus = -1;  // -1 none, else the status asked for, applied once the mode is known
};

} // namespace taliven
