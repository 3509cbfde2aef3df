#pragma once
// For platform/ime only: one input context of an IBus bus, as the IBus IME driver speaks to it.
//
// Contract:
// - `Start` begins connecting and making the input context (which asks for preedit text, a
//   client-drawn lookup table, focus and properties); it answers true at once, waiting for nothing,
//   when no bus is there to try. Otherwise `Ready` or `Lost` follows through `Poll`.
// - The requests (focus, reset, keys, properties, the cursor) are sent without waiting, in the
//   order made; before `Ready` they are dropped. A key's answer comes as `KeyDone` with its id.
// - `Poll` appends what the bus said since the last call, in the order it said it; it never
//   blocks. After `Lost` nothing more comes and requests are dropped.
// - Texts are the bytes the bus gave (a driver checks them); a lookup table carries at most the
//   candidates `KeptCandidates` keeps, its selection counted from the first of them.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/ime/Ime.h"

namespace taliven {

struct IbusProperty {
    std::string key;
    bool checked = false;
};

struct IbusEvent {
    enum class Kind {
        Ready,          // the input context exists
        Lost,           // the bus or the context went away; `text` says why
        KeyDone,        // `key` answered: `flag` true when the input method used it
        Commit,         // `text` committed
        Preedit,        // the preedit is `text`; `flag`: shown
        PreeditShown,
        PreeditHidden,
        Table,          // the lookup table is `table`; `flag`: shown
        TableShown,
        TableHidden,
        Properties,     // the input method's properties, sub-properties flattened after their parent
        Property,       // one property changed (with its sub-properties)
        ForwardKey,     // the input method hands a key back: `keyval`, `keycode`, `state`
    };
    explicit IbusEvent(Kind kind = Kind::Ready) : kind(kind) {}
    Kind kind;
    std::uint64_t key = 0;
    bool flag = false;
    std::string text;
    CandidateList table;
    std::vector<IbusProperty> properties;
    std::uint32_t keyval = 0, keycode = 0, state = 0;
};

class IbusBus {
public:
    static constexpr std::uint32_t kReleaseMask = 1u << 30;
    static constexpr std::uint32_t kControlMask = 1u << 2;
    static constexpr std::uint32_t kAltMask = 1u << 3;

    IbusBus() = default;
    virtual ~IbusBus() = default;
    IbusBus(const IbusBus&) = delete;
    IbusBus& operator=(const IbusBus&) = delete;

    [[nodiscard]] virtual bool Start() = 0;
    virtual void FocusIn() = 0;
    virtual void FocusOut() = 0;
    virtual void Reset() = 0;
    virtual void SetCursorLocation(const WindowRect& rect) = 0;
    // `state` carries kReleaseMask for a release.
    virtual void ProcessKey(std::uint64_t id, std::uint32_t keyval, std::uint32_t keycode, std::uint32_t state) = 0;
    virtual void ActivateProperty(const std::string& key) = 0;
    // The text a keysym types (UTF-8), "" for none.
    virtual std::string KeyText(std::uint32_t keyval) = 0;
    virtual void Poll(std::vector<IbusEvent>& out) = 0;
};

// The desktop's IBus bus through libibus, loaded (with GLib) by the first `Start`.
std::unique_ptr<IbusBus> MakeDesktopIbusBus();

} // namespace taliven
