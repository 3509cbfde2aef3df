#include "app/CDialog.h"
#include "app/CGameWindow.h"
#include "app/CIme.h"
#include "app/CInput.h"
#include "app/CTextField.h"
#include "base/MbString.h"
#include "script/CTaliven.h"
#include "tags/TagAttributes.h"

#include <memory>
#include <vector>

namespace taliven {

using tags::Attribute;
using tags::Has;
using tags::Number;

namespace {

const char* const kRoleMissing = "roleパラメータが必要です。";
const char* const kDialogFailed = "%s(%d): [%s] ダイアログを開けませんでした。";
const char* const kInputFailed = "%s(%d): [%s] 入力欄を開けませんでした。";

} // namespace

void CTaliven::TagMouse(CScriptBlock& block, bool)
{
    if (!Has(block, "left") || !Has(block, "top") || !input) {
        return;
    }
    input->SetMousePoint(Number(block, "left"), Number(block, "top"));
}

void CTaliven::TagKeyConfig(CScriptBlock& block, bool)
{
    if (!Has(block, "role")) {
        // The block's own text may hold "%": written as it is, never as a format.
        Log(1, "%s", block.ToDebugString(caret.file, Localize(kRoleMissing)).c_str());
        return;
    }
    const int role = Number(block, "role");
    keyConfig->Clear(role);
    if (!Has(block, "keys")) {
        return;
    }
    std::vector<std::string> keys;
    Split(Attribute(block, "keys").c_str(), keys, ",");
    for (const std::string& key : keys) {
        keyConfig->Bind(role, Number(key));
    }
}

void CTaliven::CloseTextInputs()
{
    imeInput.reset();
    textField.reset();
    if (dialog) {
        dialog->Destroy();
    }
}

void CTaliven::TagIme(CScriptBlock& block, bool)
{
    const std::string varName = Attribute(block, "varname");
    const std::string initial = Attribute(block, "default");
    // A new input replaces whichever is open.
    imeInput.reset();
    textField.reset();
    ++textInputsOpened;
    auto decided = std::make_shared<bool>(false);
    const auto onChange = [this, varName](const std::string& text) { SetVariableText(varName, text); };
    // Enter writes the text even when nothing changed, so the default reaches the variable; a field
    // that decides again before it is released ends nothing more.
    const auto onDecide = [this, varName, decided](const std::string& text) {
        if (*decided) {
            return;
        }
        *decided = true;
        SetVariableText(varName, text);
        OnTextInputClosed();
    };
    bool failed = false;
    if (Attribute(block, "type") == "field") {
        textFieldRect = CRect(Number(block, "left"), Number(block, "top"), Number(block, "width"),
                              Number(block, "height"), true);
        auto field = std::make_unique<CTextField>();
        field->SetCharset(charset);
        CTextField* opened = field.get();
        textField = std::move(field);
        const float scale = stage->scale;
        failed = opened->Open(static_cast<int>(static_cast<float>(textFieldRect.GetLeft()) * scale + stage->offsetX),
                              static_cast<int>(static_cast<float>(textFieldRect.GetTop()) * scale + stage->offsetY),
                              static_cast<int>(static_cast<float>(textFieldRect.GetWidth()) * scale),
                              static_cast<int>(static_cast<float>(textFieldRect.GetHeight()) * scale), initial);
        opened->SetOnChange(onChange);
        opened->SetOnDecide([opened, onDecide] { onDecide(opened->GetText()); });
    } else {
        auto ime = std::make_unique<CIme>();
        CIme* opened = ime.get();
        imeInput = std::move(ime);
        failed = opened->Open(&stage->GetMessageRenderer(), 0, 0, initial);
        opened->SetOnChange(onChange);
        opened->SetOnDecide([opened, onDecide] { onDecide(opened->GetText()); });
    }
    if (failed) {
        // Nothing to wait for: the tag completes at once and the variable stays as it was.
        Log(1, Localize(kInputFailed).c_str(), caret.file.c_str(), block.line, block.name.c_str());
        imeInput.reset();
        textField.reset();
        return;
    }
    // An input that replaces one still open keeps its wait: entered twice, the wait would resume
    // into itself and never end.
    if (caret.GetStatus() != STATUS_WAIT) {
        ChangeStatus(STATUS_WAIT);
    }
}

void CTaliven::TagDialog(CScriptBlock& block, bool)
{
    const bool withCancel = Has(block, "varname");
    const bool inputMode = Has(block, "textfield");
    dialogVarName = withCancel ? Attribute(block, "varname") : std::string();
    dialogTextFieldVar = inputMode ? Attribute(block, "textfield") : std::string();
    dialogTextFieldSize = inputMode ? Number(block, "textfieldsize") : 0;
    dialog->SetCharset(charset);
    if (dialog->Open(window.GetHandle(), Attribute(block, "title"), Attribute(block, "message"), withCancel, inputMode,
                     [this](bool accepted, const std::string& text) { OnDialogResult(accepted ? 1 : 0, text); })) {
        // A box that cannot be shown answers Cancel at once instead of leaving the game waiting.
        Log(1, Localize(kDialogFailed).c_str(), caret.file.c_str(), block.line, block.name.c_str());
        StoreDialogResult(0, std::string());
        return;
    }
    if (caret.GetStatus() != STATUS_DIALOG) {
        ChangeStatus(STATUS_DIALOG);
    }
    // The keys are not sampled while the box is open: an edge seen now would be seen every frame.
    if (input) {
        input->ClearEdges();
    }
}

} // namespace taliven
