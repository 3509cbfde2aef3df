#pragma once

#include <string>
#include <vector>

#include "app/IIme.h"

namespace taliven {

// The engine-drawn input: it takes over a message layer's text renderer and hooks the game
// window's messages, and shows the typed text, then the input method's composition underlined and
// a cursor mark, or on a line below the page of candidates that holds the chosen one, in brackets.
// Text input is on from Open to Close, and both switch the input method's conversion off. Committed
// text (UTF-8 from the input method) is appended in the renderer's character set (what that lacks
// becomes "?", with a line on standard error); bytes 0 and 0x7F are never appended.
class CIme : public IIme {
public:
    CIme() = default;
    ~CIme() override;
    CIme(const CIme&) = delete;
    CIme& operator=(const CIme&) = delete;

    // True when there is no target or no game window to hook.
    bool Open(CTextRenderer* target, int a, int b, const std::string& text) override;
    std::string GetText() const override { return text; }
    void SetOnChange(ChangeCallback callback) override { onChange = std::move(callback); }
    void SetOnDecide(DecideCallback callback) override { onDecide = std::move(callback); }
    bool OnMessage(WindowHandle window, std::uint32_t message, WParam wParam, LParam lParam, LResult& result) override;
    void Draw() override;
    void Close() override;

    const std::string& GetComposition() const { return composition; }
    const std::vector<std::string>& GetCandidates() const { return candidates; }
    bool IsDecided() const { return decided; }
    bool IsImeOpen() const { return imeOpen; }

private:
    // A commit or composition from the input method, in the renderer's character set.
    std::string FromInputMethod(const std::string& utf8) const;
    std::string CommittedText(const std::string& utf8) const;
    void ShowCandidates();
    void RemoveLastCharacter();
    void PlaceCandidateWindow();

    CTextRenderer* target = nullptr;
    std::string text;
    ChangeCallback onChange;
    DecideCallback onDecide;
    WindowHandle inputContext = nullptr;  // the window text input was opened for
    bool decided = false;
    bool imeOpen = false;
    std::string composition;
    std::vector<std::string> candidates;
    size_t candidatePage = 0;      // the first candidate of the page shown
    size_t candidatePageSize = 0;
};

} // namespace taliven
