#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/window/Window.h"

namespace taliven {

class CTextRenderer;

// Text entry drawn by the engine into a message layer. Every change of the text is reported to
// the change callback, Enter to the decide callback; an empty callback is never called.
class IIme {
public:
    using ChangeCallback = std::function<void(const std::string& text)>;
    using DecideCallback = std::function<void()>;

    virtual ~IIme() = default;
    // Starts the input into target with the text given; a and b are not used. True on failure.
    virtual bool Open(CTextRenderer* target, int a, int b, const std::string& text) = 0;
    virtual std::string GetText() const = 0;
    virtual void SetOnChange(ChangeCallback callback) = 0;
    virtual void SetOnDecide(DecideCallback callback) = 0;
    // The game window's messages while the input is open; false when handled.
    virtual bool OnMessage(WindowHandle window, std::uint32_t message, WParam wParam, LParam lParam,
                           LResult& result) = 0;
    virtual void Draw() = 0;
    virtual void Close() = 0;
};

} // namespace taliven
