#pragma once
// An IME driver that tests drive: text input is a flag, the caret rectangle is recorded, and a test
// plays an input method with `Compose` and `Commit`.
#include "platform/ime/Ime.h"

namespace taliven {

class FakeImeDriver : public ImeDriver {
public:
    bool textInputOn = false;
    int starts = 0;
    int stops = 0;
    WindowHandle rectWindow = nullptr;
    WindowRect rect;

    // The composition becomes `text` ("" ends it).
    void Compose(const std::string& text) { OnComposition(text); }
    // Commits `text`, ending a composition first as an input method does.
    void Commit(const std::string& text);

protected:
    void StartTextInput() override;
    void StopTextInput() override;
    void SetInputRect(WindowHandle top, const WindowRect& area) override;
};

// Installs a new fake as the process's IME driver and returns it (owned by the IME system).
FakeImeDriver& InstallFakeImeDriver();

} // namespace taliven
