#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/window/Window.h"

namespace taliven {

// A one-line edit field over the game window. Every typed change is reported to the change
// callback, Enter to the decide callback. Destroying the object ends the input and removes the field.
class ITextField {
public:
    using ChangeCallback = std::function<void(const std::string& text)>;
    using DecideCallback = std::function<void()>;

    virtual ~ITextField() = default;
    // Creates the field at (x, y) of the game window's client area, or moves an existing one; a
    // text that is not empty replaces the field's. True when the field could not be made.
    virtual bool Open(int x, int y, int width, int height, const std::string& text) = 0;
    virtual int GetX() const = 0;
    virtual int GetY() const = 0;
    virtual int GetWidth() const = 0;
    virtual int GetHeight() const = 0;
    // The field's text, at most 1023 bytes, cut at a character boundary.
    virtual std::string GetText() const = 0;
    virtual void SetOnChange(ChangeCallback callback) = 0;
    virtual void SetOnDecide(DecideCallback callback) = 0;
    // The host window's messages; false when handled.
    virtual bool OnMessage(WindowHandle window, std::uint32_t message, WParam wParam, LParam lParam,
                           LResult& result) = 0;
};

} // namespace taliven
