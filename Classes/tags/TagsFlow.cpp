/*
 * Moves the caret through the scenario and decides when it pauses. Jumps, calls and conditions
 * change the place to run next, while the wait tags first store in the caret what they wait for
 * and then change the status. Jump, Call and Return answer true on failure, which is logged or,
 * for a return, ends the run. A reset saves the system data, boots again and fades the screen in.
 */
#include "GRAPHICS/TweenRegistry.h"
#include "base/MbString.h"
#include "script/CTaliven.h"
#include "script/CTalivenParser.h"
#include "tags/TagAttributes.h"
#include "text/CLinkableTextRenderer.h"

#include <algorithm>

namespace taliven {

using tags::Attribute;
using tags::Has;
using tags::Number;

namespace {

const char* const kBadParameter = "%s(%d): パラメータが不正です。";

} // namespace

uint32_t CTaliven::WaitTimeAfter(uint32_t milliseconds) const
{
    // The sum wraps at 32 bits: 4294967000 + 296 comes to 0 and is answered as 1, so a deadline is
    // never zero.
    const uint32_t when = frameTime + milliseconds;
    return when == 0 ? 1 : when;
}

void CTaliven::StartReveal(bool)
{
    // The reveal list of the message layer, or none while skipping.
    MessageRenderer().StartTweens(IsSkipping() ? emptySceTweens : sceInTweens[messageLayer], true);
}

void CTaliven::TagGoto(CScriptBlock& block, bool)
{
    // Only the parser writes the target, but a tag built from text can forge one: a target
    // outside the file is refused.
    const int target = Number(block, CTalivenParser::kIndexName.c_str());
    auto file = scripts.find(caret.file);
    const size_t size = file == scripts.end() ? 0 : file->second.size();
    // A target equal to the size is allowed and stands just past the last block. For a file not in
    // scripts the size is 0, so only target 0 passes.
    if (target < 0 || static_cast<size_t>(target) > size) {
        Log(1, Localize(kBadParameter).c_str(), caret.file.c_str(), block.line);
        return;
    }
    caret.index = target;
}

void CTaliven::TagIf(CScriptBlock& block, bool restoring)
{
    // A false condition jumps to the block's target; a true one leaves the caret alone, so the
    // blocks that follow run.
    if (Number(block, "estimate") == 0) {
        TagGoto(block, restoring);
    }
}

void CTaliven::TagTag(CScriptBlock& block, bool restoring)
{
    std::vector<std::string> items;
    SplitEscaped(Attribute(block, "data").c_str(), items, ",", "\\", charset);
    // A name followed by key and value pairs makes an odd count: "wait,time,500" is the tag wait
    // with time 500, while "wait,time" is refused. An empty list is even too, so items[0] below
    // exists.
    if (items.size() % 2 == 0) {
        Log(1, Localize(kBadParameter).c_str(), caret.file.c_str(), block.line);
        return;
    }
    CScriptBlock built(items[0], 0);
    for (size_t i = 1; i + 1 < items.size(); i += 2) {
        built.attributes[items[i]] = items[i + 1];
    }
    Dispatch(std::move(built), restoring);
}

void CTaliven::TagJump(CScriptBlock& block, bool)
{
    const std::string& file = Attribute(block, "file");
    const std::string& label = Attribute(block, "label");
    if (Jump(file, label)) {
        Log(1, Localize(kPlaceNotFound).c_str(), caret.file.c_str(), block.line, block.name.c_str(), file.c_str(),
            label.c_str());
    }
}

void CTaliven::TagCall(CScriptBlock& block, bool)
{
    const std::string& file = Attribute(block, "file");
    const std::string& label = Attribute(block, "label");
    // Checked before Call, so a full stack leaves the caret where it is.
    if (IsCallStackFull(block)) {
        return;
    }
    if (Call(file, label)) {
        Log(1, Localize(kPlaceNotFound).c_str(), caret.file.c_str(), block.line, block.name.c_str(), file.c_str(),
            label.c_str());
    }
}

void CTaliven::TagReturn(CScriptBlock&, bool)
{
    // Return answers true when it could not go back to a caller, and the scenario then ends.
    if (Return()) {
        ChangeStatus(STATUS_EXIT);
    }
}

void CTaliven::TagExit(CScriptBlock&, bool) { ChangeStatus(STATUS_EXIT); }

void CTaliven::TagLua(CScriptBlock&, bool) {}

void CTaliven::TagClickWait(CScriptBlock&, bool)
{
    StartReveal(false);
    ChangeStatus(STATUS_CLICK_WAIT);
}

void CTaliven::TagStop(CScriptBlock&, bool)
{
    StartReveal(false);
    ChangeStatus(STATUS_STOP);
    if (stopByStop) {
        SetAutoMode(false, false);
    }
}

void CTaliven::TagWait(CScriptBlock& block, bool)
{
    const int inputMode = Number(block, "input");
    // Leaves before anything is stored or the status changes, so skipping runs straight past this
    // wait.
    if (inputMode == 2 && IsSkipping()) {
        return;
    }
    // The first attribute present decides: se, then video, then scenario. Without scenario its
    // number is 0, which is the timed wait.
    if (Has(block, "se")) {
        caret.waitSound = true;
        auto found = seIds.find(Attribute(block, "se"));
        // A name without a playing id is stored as 0; the wait is still entered.
        caret.waitSoundId = found == seIds.end() ? 0 : found->second;
    } else if (Has(block, "video")) {
        caret.waitVideo = true;
        caret.waitVideoName = Attribute(block, "video");
    } else {
        switch (Number(block, "scenario")) {
        case 1:
            caret.waitReveal = true;
            StartReveal(true);
            break;
        case 2:
            caret.waitClear = true;
            break;
        case 0:
            caret.waitUntil = WaitTimeAfter(static_cast<uint32_t>(Number(block, "time")));
            StartReveal(false);
            break;
        default:
            break;
        }
    }
    if (inputMode == 1) {
        // This wait also takes a click, but without the glyph that marks an ordinary click wait.
        caret.noGlyph = true;
        ChangeStatus(STATUS_CLICK_WAIT);
    } else {
        ChangeStatus(STATUS_WAIT);
    }
}

void CTaliven::TagReset(CScriptBlock&, bool)
{
    if (luaBinding->IsRunning()) {
        // Lua frames still use the objects a boot replaces: reset once the Lua call has returned.
        pendingCalls.push_back([this] {
            CScriptBlock again;
            TagReset(again, false);
        });
        return;
    }
    // Must come before Boot, which replaces the state being saved.
    saveData->SaveSystemData(true);
    Boot();
    stage->transitionMode = 1;
    // Taken after Boot, so the closure points at the stage now in use.
    CStage* screen = stage.get();
    auto* fade = new TTween<int>([screen](int alpha) { screen->SetScreenAlpha(alpha); }, 0, 255, 1000, 0);
    fade->SetCompletionHandler([this] { SkipTransition(); });
    transitionTween = RegisterTween(fade);
    // The screen starts dark at once, without waiting for the tween's first step from 0 to 255.
    stage->SetScreenAlpha(0);
    ChangeStatus(STATUS_SKIPPABLE_WAIT);
}

void CTaliven::TagMacroAdd(CScriptBlock& block, bool)
{
    const std::string& file = Attribute(block, "file");
    // A file already listed keeps its place, so TagMacroDel needs to erase only one entry.
    if (std::find(macroFiles.begin(), macroFiles.end(), file) == macroFiles.end()) {
        macroFiles.push_back(file);
    }
}

void CTaliven::TagMacroDel(CScriptBlock& block, bool)
{
    auto found = std::find(macroFiles.begin(), macroFiles.end(), Attribute(block, "file"));
    if (found != macroFiles.end()) {
        macroFiles.erase(found);
    }
}

} // namespace taliven
