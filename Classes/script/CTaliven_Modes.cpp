#include "script/CTaliven.h"

#include "app/IIme.h"
#include "app/ITextField.h"
#include "base/MbString.h"

namespace taliven {

void CTaliven::SetAutoModeAllowed(bool allowed)
{
    if (!allowed) {
        SetAutoMode(false, false);
    }
    autoModeAllowed = allowed;
}

void CTaliven::SetAutoMode(bool on, bool force)
{
    if (on && !force && !autoModeAllowed) {
        return;
    }
    if (on == autoMode) {
        return;
    }
    autoMode = on;
    // The indicator layer is shown and hidden once the scene layers exist.
    autoModeIcons[messageLayer];
    if (on) {
        variables->SetInt("s.status.automode", 1);
        RunHandler(automodeInEvent);
    } else {
        variables->SetInt("s.status.automode", 0);
        if (caret.GetStatus() == STATUS_CLICK_WAIT) {
            caret.waitUntil = 0;
        }
        RunHandler(automodeOutEvent);
    }
}

void CTaliven::SetSkipAllowed(bool allowed)
{
    if (!allowed) {
        SetCommandSkip(false, false);
        SetControlSkip(false, false);
    }
    skipAllowed = allowed;
}

void CTaliven::SetCommandSkip(bool on, bool force)
{
    if ((on && !force && !skipAllowed) || on == commandSkip) {
        return;
    }
    commandSkip = on;
    variables->SetInt("s.status.commandskip", on ? 1 : 0);
    RunHandler(on ? commandSkipInEvent : commandSkipOutEvent);
}

void CTaliven::SetControlSkip(bool on, bool force)
{
    if ((on && !force && !skipAllowed) || on == controlSkip) {
        return;
    }
    controlSkip = on;
    variables->SetInt("s.status.controlskip", on ? 1 : 0);
    RunHandler(on ? controlSkipInEvent : controlSkipOutEvent);
}

void CTaliven::ShowClickGlyph()
{
    if (caret.noGlyph || !shownGlyph.empty()) {
        return;
    }
    const CGlyphInfo& info = glyphInfos[messageLayer];
    bool beforePage = false;
    auto file = scripts.find(caret.file);
    if (file != scripts.end() && caret.index >= 0 && static_cast<size_t>(caret.index) < file->second.size()) {
        beforePage = file->second[caret.index]->name == "rp";
    }
    const bool enabled = beforePage ? info.rpEnabled : info.enabled;
    const std::string& layer = beforePage ? info.rpLayer : info.layer;
    if (!enabled || layer.empty()) {
        return;
    }
    shownGlyph = layer;
    // The glyph layer is made visible (or carried by the text) once the scene layers exist.
}

void CTaliven::HideClickGlyph()
{
    caret.noGlyph = false;
    if (shownGlyph.empty()) {
        return;
    }
    shownGlyph.clear();
}

void CTaliven::ShowLayer(const std::string& name)
{
    // Fades in a scene layer; there are none until the graphics subsystem lands.
    if (!stage->HasLayer(name)) {
        return;
    }
}

void CTaliven::HideLayer(const std::string& name)
{
    if (!stage->HasLayer(name)) {
        return;
    }
}

void CTaliven::SkipTransition()
{
    stage->EndTransition();
    ResumeStatus();
}

void CTaliven::StopSoundEffect(const std::string& id)
{
    auto found = seIds.find(id);
    if (found == seIds.end()) {
        return;
    }
    seManager->Remove(static_cast<uint32_t>(found->second));
    seIds.erase(found);
}

void CTaliven::StoreDialogResult(int button, const std::string& text)
{
    if (!dialogVarName.empty()) {
        variables->SetInt(dialogVarName, button);
    }
    if (!dialogTextFieldVar.empty()) {
        // Characters are counted in the game's own character set: a UTF-8 character is not split.
        variables->SetString(dialogTextFieldVar,
                             dialogTextFieldSize != 0 ? SubstrChars(text, 0, dialogTextFieldSize, charset) : text);
    }
}

void CTaliven::OnDialogResult(int button, const std::string& text)
{
    StoreDialogResult(button, text);
    ResumeStatus();
}

void CTaliven::SetVariableText(const std::string& name, const std::string& text) { variables->SetString(name, text); }

void CTaliven::OnTextInputClosed()
{
    // Never destroyed inside their own callback: released at the start of the next frame, unless
    // a new input has been opened by then.
    pendingCalls.push_back([this, opened = textInputsOpened] {
        if (textInputsOpened == opened) {
            imeInput.reset();
            textField.reset();
        }
    });
    ResumeStatus();
}

} // namespace taliven
