/*
 * Switches the reading modes and the visible things that go with them: the auto mode indicator,
 * the click glyph and fading layers. A mode setter changes its flag, mirrors it in an "s.status"
 * variable and runs the matching event, in that order, and does nothing when the mode already has
 * the wanted value. The glyph is either a plain layer or one moved into a carrier that follows the
 * text, and hiding must undo whichever was done. Dialog and text input callbacks store their
 * results and resume the interrupted status. GetLayer returns true when the layer is missing.
 */
#include "script/CTaliven.h"

#include "GRAPHICS/TweenRegistry.h"
#include "app/IIme.h"
#include "app/ITextField.h"
#include "base/MbString.h"
#include "text/CLinkableTextRenderer.h"

namespace taliven {

// Withdrawing the permission also ends a running auto mode, together with its out event.
void CTaliven::SetAutoModeAllowed(bool allowed)
{
    if (!allowed) {
        SetAutoMode(false, false);
    }
    autoModeAllowed = allowed;
}

// The force flag only overrides a missing permission. Switching off needs no permission at all.
void CTaliven::SetAutoMode(bool on, bool force)
{
    if (on && !force && !autoModeAllowed) {
        return;
    }
    if (on == autoMode) {
        return;
    }
    autoMode = on;
    const CIconInfo& icon = autoModeIcons[messageLayer];
    std::shared_ptr<CTalivenLayer> indicator;
    // Switching off hides the indicator whether or not the icon is still enabled.
    if ((icon.enabled || !on) && !icon.layer.empty() && !stage->rootLayer->GetLayer(icon.layer, indicator)) {
        indicator->SetVisible(on);
    }
    if (on) {
        variables->SetInt("s.status.automode", 1);
        RunEventAction(automodeInEvent);
    } else {
        variables->SetInt("s.status.automode", 0);
        // Cancels the timed advance that RunWaitChecks may have armed; it would otherwise still
        // end this click wait after auto mode is off.
        if (caret.GetStatus() == STATUS_CLICK_WAIT) {
            caret.waitUntil = 0;
        }
        RunEventAction(automodeOutEvent);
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
    RunEventAction(on ? commandSkipInEvent : commandSkipOutEvent);
}

void CTaliven::SetControlSkip(bool on, bool force)
{
    if ((on && !force && !skipAllowed) || on == controlSkip) {
        return;
    }
    controlSkip = on;
    variables->SetInt("s.status.controlskip", on ? 1 : 0);
    RunEventAction(on ? controlSkipInEvent : controlSkipOutEvent);
}

void CTaliven::ShowClickGlyph()
{
    // RunWaitChecks calls this in each frame of a revealed click wait, so a glyph already shown
    // must end the call here.
    if (caret.noGlyph || !shownGlyph.empty()) {
        return;
    }
    const CGlyphInfo& info = glyphInfos[messageLayer];
    bool beforePage = false;
    // The status loop moves the index on before it dispatches, so the caret points at the block
    // after the wait. If block 4 waits, block 5 is examined, and an "rp" there selects the page
    // variant of the glyph.
    auto file = scripts.find(caret.file);
    if (file != scripts.end() && caret.index >= 0 && static_cast<size_t>(caret.index) < file->second.size()) {
        beforePage = file->second[caret.index]->name == "rp";
    }
    const bool enabled = beforePage ? info.rpEnabled : info.enabled;
    const std::string& layer = beforePage ? info.rpLayer : info.layer;
    const CPoint& position = beforePage ? info.rpPosition : info.position;
    if (!enabled || layer.empty()) {
        return;
    }
    // Recorded before the lookup, so a missing layer is not searched for again until
    // HideClickGlyph clears the name.
    shownGlyph = layer;
    std::shared_ptr<CTalivenLayer> glyph;
    if (stage->rootLayer->GetLayer(layer, glyph)) {
        return;
    }
    if (!info.homing) {
        glyph->SetVisible(true);
        return;
    }
    // A homing glyph moves into the carrier, which the text places after its last character.
    glyph->SetLeft(position.GetX());
    glyph->SetTop(position.GetY());
    glyph->SetVisible(true);
    glyphHolder->SetLayer("", glyph);
    glyphHolder->CommitPage();
    MessageRenderer().SetCaretObject(glyphHolder);
    // The carrier holds the layer now, so its place in the root layer is emptied. HideClickGlyph
    // puts it back under the same name.
    stage->rootLayer->SetLayer(layer, nullptr);
    stage->rootLayer->CommitPage();
}

void CTaliven::HideClickGlyph()
{
    // Cleared even when no glyph is shown, so the suppression ends with the current wait.
    caret.noGlyph = false;
    if (shownGlyph.empty()) {
        return;
    }
    // The carrier tells whether the glyph went with the text: the homing switch may have
    // changed since it was shown.
    std::shared_ptr<CTalivenLayer> glyph;
    if (!glyphHolder->GetLayer("", glyph)) {
        glyph->SetVisible(false);
        glyphHolder->SetLayer("", nullptr);
        glyphHolder->CommitPage();
        MessageRenderer().SetCaretObject(nullptr);
        stage->rootLayer->SetLayer(shownGlyph, glyph);
        stage->rootLayer->CommitPage();
    } else if (!stage->rootLayer->GetLayer(shownGlyph, glyph)) {
        glyph->SetVisible(false);
    }
    shownGlyph.clear();
}

void CTaliven::ShowLayer(const std::string& name)
{
    std::shared_ptr<CTalivenLayer> layer;
    if (stage->rootLayer->GetLayer(name, layer)) {
        return;
    }
    layer->FinishTweens();
    layer->SetAlpha(0);
    layer->SetVisible(true);
    FadeLayer(layer, 0, layer->GetShownAlpha());
}

void CTaliven::HideLayer(const std::string& name)
{
    std::shared_ptr<CTalivenLayer> layer;
    if (stage->rootLayer->GetLayer(name, layer)) {
        return;
    }
    // The fade starts from the present alpha and changes nothing but the alpha; the visible flag
    // stays as it was.
    layer->FinishTweens();
    FadeLayer(layer, layer->GetAlpha(), 0);
}

void CTaliven::FadeLayer(const std::shared_ptr<CTalivenLayer>& layer, int from, int to)
{
    constexpr unsigned kFadeTime = 1000;
    // The tween is handed to the layer itself, so its callback holds the layer weakly and does not
    // keep its own owner alive.
    std::weak_ptr<CTalivenLayer> target = layer;
    auto* fade = new TTween<int>(
        [target](int alpha) {
            if (auto shown = target.lock()) {
                shown->SetAlpha(alpha);
            }
        },
        from, to, kFadeTime, 0);
    layer->AddTween(RegisterTween(fade));
}

void CTaliven::SkipTransition()
{
    caret.waitTransition = 0;
    stage->EndTransition();
    ResumeStatus();
}

void CTaliven::StopSoundEffect(const std::string& id)
{
    auto found = seIds.find(id);
    if (found == seIds.end()) {
        return;
    }
    // The id is forgotten along with the sound, so auto mode no longer finds it when it looks for
    // sounds to wait for.
    seManager->Remove(static_cast<uint32_t>(found->second));
    seIds.erase(found);
}

void CTaliven::StoreDialogResult(int button, const std::string& text)
{
    if (!dialogVarName.empty()) {
        variables->SetInt(dialogVarName, button);
    }
    // A field size of 0 means no limit. With a size of 8, a text of 12 characters is stored as its
    // first 8.
    if (!dialogTextFieldVar.empty()) {
        // Characters are counted in the game's own character set: a UTF-8 character is not split.
        variables->SetString(dialogTextFieldVar,
                             dialogTextFieldSize != 0 ? SubstrChars(text, 0, dialogTextFieldSize, charset) : text);
    }
}

void CTaliven::OnDialogResult(int button, const std::string& text)
{
    // Stored before resuming, because held events run by ResumeStatus may already read these
    // variables.
    StoreDialogResult(button, text);
    ResumeStatus();
}

void CTaliven::SetVariableText(const std::string& name, const std::string& text) { variables->SetString(name, text); }

void CTaliven::OnTextInputClosed()
{
    // Never destroyed inside their own callback: released at the start of the next frame, unless
    // a new input has been opened by then.
    pendingCalls.push_back([this, opened = textInputsOpened] {
        // The count was captured when the input closed. If it was 3 then and a new input has made
        // it 4, the objects belong to that new input and are kept.
        if (textInputsOpened == opened) {
            imeInput.reset();
            textField.reset();
        }
    });
    ResumeStatus();
}

} // namespace taliven
