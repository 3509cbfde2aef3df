#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "app/ITextField.h"

namespace taliven {

class CWindow;
class TextFont;

// The one-line edit field over the game window: a child host window holding an "EDIT" control
// with a fixed-pitch font as tall as the field. Enter decides only once 1000 ms have passed since
// the field was first opened; each typed character first reports the text as it was before it.
class CTextField : public ITextField {
public:
    static constexpr std::uint32_t kEnterGuard = 1000;
    static constexpr size_t kMaxText = 1023;

    CTextField();
    ~CTextField() override;
    CTextField(const CTextField&) = delete;
    CTextField& operator=(const CTextField&) = delete;

    bool Open(int x, int y, int width, int height, const std::string& text) override;
    int GetX() const override { return x; }
    int GetY() const override { return y; }
    int GetWidth() const override { return width; }
    int GetHeight() const override { return height; }
    std::string GetText() const override;
    void SetOnChange(ChangeCallback callback) override { onChange = std::move(callback); }
    void SetOnDecide(DecideCallback callback) override { onDecide = std::move(callback); }
    bool OnMessage(WindowHandle window, std::uint32_t message, WParam wParam, LParam lParam, LResult& result) override;

    // The character set of the texts given and returned (CharsetKind; Shift_JIS at first).
    void SetCharset(int kind) { charset = kind; }
    WindowHandle GetEdit() const { return edit; }
    WindowHandle GetHost() const;

    static LResult EditProc(WindowHandle window, std::uint32_t message, WParam wParam, LParam lParam);

private:
    void MakeFont();

    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    ChangeCallback onChange;
    DecideCallback onDecide;
    std::uint32_t openTime = 0;
    std::unique_ptr<CWindow> host;
    WindowHandle edit = nullptr;
    WindowProcedure editProc = nullptr;
    std::unique_ptr<TextFont> font;
    int charset = 0;
};

} // namespace taliven
