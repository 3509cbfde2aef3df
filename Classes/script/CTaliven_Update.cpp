/*
 * Advances the scenario by one frame. Update first runs the calls put off until now, then lets
 * stage, sound and debugger work, handles the keys that stop auto mode and skipping, and enters
 * the status loop. That loop dispatches blocks while the caret runs and leaves once it has to wait
 * for input, time, sound or a tween. The caret is shared by nearly all of this, and a handler may
 * replace it through a jump, call or return, so its status is read again after a dispatch.
 * ChangeStatus enters or ends a wait; ResumeStatus goes back from a suspended status and releases
 * the events held meanwhile.
 */
#include "script/CTaliven.h"
#include "text/CLinkableTextRenderer.h"

#include "GRAPHICS/TweenRegistry.h"
#include "app/CGameWindow.h"
#include "app/CInput.h"
#include "app/CProcessCommunication.h"
#include "net/CServerSocket.h"
#include "net/CTalivenHttp.h"
#include "platform/window/Window.h"

namespace taliven {

namespace {

// The values are passed to keyConfig as plain numbers, so changing their order changes which keys
// each check reads.
enum KeyRole {
    ROLE_ADVANCE = 0,
    ROLE_CANCEL,
    ROLE_LEAVE_RCLICK,
    ROLE_HIDE,
    ROLE_SHOW,
    ROLE_BACKLOG_OPEN,
    ROLE_BACKLOG_CLOSE,
    ROLE_BACKLOG_OLDER,
    ROLE_BACKLOG_NEWER,
    ROLE_AUTO_TOGGLE,
    ROLE_AUTO_STOP,
    ROLE_AUTO_STOP_NOCLICK,
    ROLE_SKIP_TOGGLE,
    ROLE_SKIP_STOP,
    ROLE_CONTROL_SKIP,
};

constexpr int kReloadKey = 116;  // F5
// Blocks run in one frame between two looks for a close request, so a scenario that never waits
// still lets the window close.
constexpr int kCloseCheckBlocks = 4096;

const char* const kReloadText = "読み込み済みのスクリプトを全て破棄し、\n現在のスクリプトを再読み込みしました。\n"
                                "スクリプトを編集した場合は、\n実行位置がずれることによって、\n"
                                "異常な動作になることがあります。";
const char* const kReloadCaption = "デバッグ";

// Whether the wrapping millisecond time `when` lies strictly before `now`.
bool IsBefore(uint32_t when, uint32_t now) { return static_cast<int32_t>(now - when) > 0; }

} // namespace

void CTaliven::Update(uint32_t now)
{
    frameTime = now;
    std::vector<std::function<void()>> calls;
    // The swap lets a call queue further calls safely: they land in the emptied list and run in
    // the next frame.
    calls.swap(pendingCalls);
    for (auto& call : calls) {
        call();
    }
    stage->Update();
    musicManager->Update();
    seManager->Update();
    if (debugMode == 2) {
        if (debuggerChannel) {
            SendDebuggerLog();
            debuggerChannel->Poll();
        } else {
            // Without a channel the text is dropped each frame, so it does not pile up.
            debuggerLog.clear();
        }
    }
    if (debugServer) {
        debugServer->Poll();
        if (debugServerUnsettled) {
            SettleDebugServer();
        }
    }
    // OnLayerEvent accepts one click and one rollover without penetration between two resets here.
    clickEventThisFrame = false;
    rolloverEventThisFrame = false;
    ApplyVolumes();
    if (!onEnterFrameHook.empty()) {
        CallHook(onEnterFrameHook, "onEnterFrame");
    }
    // The return keeps the same key press from also being read as an advance by the status loop.
    // Which role stops auto mode depends on whether a click is meant to do so.
    if (autoMode && keyConfig->IsDownEdge(stopByClick ? ROLE_AUTO_STOP : ROLE_AUTO_STOP_NOCLICK)) {
        SetAutoMode(false, false);
        return;
    }
    if (commandSkip && keyConfig->IsDownEdge(ROLE_SKIP_STOP)) {
        SetCommandSkip(false, false);
        return;
    }
    // Control skip follows the key: it lasts only while the key is held, and when skipping is not
    // allowed SetControlSkip leaves it off and the attempt repeats in the next frame.
    const bool controlHeld = keyConfig->IsDown(ROLE_CONTROL_SKIP);
    if (!controlSkip && controlHeld) {
        SetControlSkip(true, false);
    } else if (controlSkip && !controlHeld) {
        SetControlSkip(false, false);
    }
    RunStatusLoop(now);
}

void CTaliven::SendDebuggerLog()
{
    // One frame's text goes in as few messages as the section takes, each ending in a zero and
    // cut after a line end where one falls inside the message.
    size_t chunk = debuggerLog.size();
    size_t offset = 0;
    while (offset < debuggerLog.size()) {
        size_t length = std::min(chunk, debuggerLog.size() - offset);
        // Only a message that does not reach the end of the text is shortened. With a chunk of 10
        // and "abc\ndefghijkl", the last line end within the first 10 characters is at 3, so 4
        // characters are sent.
        if (offset + length < debuggerLog.size()) {
            const size_t lineEnd = debuggerLog.rfind('\n', offset + length - 1);
            if (lineEnd != std::string::npos && lineEnd >= offset) {
                length = lineEnd + 1 - offset;
            }
        }
        const std::string message = debuggerLog.substr(offset, length);
        // Send returns true when it refuses the message. The extra byte in the size is the closing
        // zero.
        if (!debuggerChannel->Send(message.c_str(), static_cast<uint32_t>(message.size() + 1))) {
            offset += length;
        } else if (chunk > 1) {
            // Halving starts from what was really refused: with a chunk of 64 and a refused
            // message of 40, the next limit is 20. The smaller limit holds for the rest of this
            // frame's text.
            chunk = std::max<size_t>(1, std::min(chunk, length) / 2);
        } else {
            break;  // the channel takes nothing now; the rest of the frame's text is dropped
        }
    }
    debuggerLog.clear();
}

void CTaliven::CallHook(std::string& hook, const char* what)
{
    if (luaBinding->CallHandler(hook)) {
        Log(1, "[Lua] %s %s: %s", what, hook.c_str(), luaBinding->lastError.c_str());
        // A hook that fails is dropped after one log line, otherwise onEnterFrame would report the
        // same error in every frame.
        hook.clear();
    }
}

void CTaliven::RunStatusLoop(uint32_t now)
{
    bool done = false;
    int blocksRun = 0;
    while (!done) {
        switch (caret.GetStatus()) {
        case STATUS_RUN: {
            // Returning here leaves the caret untouched, so a later Update goes on with the same
            // block.
            if (++blocksRun % kCloseCheckBlocks == 0 && WindowSystem().IsCloseRequested()) {
                return;
            }
            // Queued handlers come before the next block of the file. The block is moved out and
            // removed first, because Dispatch may replace the caret and its queue.
            if (!caret.queue.empty()) {
                CScriptBlock block = std::move(caret.queue.front());
                caret.queue.pop_front();
                Dispatch(std::move(block), false);
            } else {
                // Running past the end of a file acts as a return, and with an empty call stack it
                // ends the scenario. A handler-only caret has no file, so it returns as soon as
                // its queue is empty.
                auto file = caret.file.empty() ? scripts.end() : scripts.find(caret.file);
                if (file == scripts.end() || caret.index < 0 ||
                    static_cast<size_t>(caret.index) >= file->second.size()) {
                    if (Return()) {
                        ChangeStatus(STATUS_EXIT);
                        return;
                    }
                    continue;
                }
                // A copy, because Dispatch overwrites attribute values with their expanded
                // results; the stored block must keep its dollar expressions for the next time it
                // runs.
                CScriptBlock block = *file->second[caret.index];
                bool unread = false;
                // Blocks are remembered by file and index. The variable is written only when the
                // state flips, and an "alreadyread" block neither changes the state nor is
                // recorded.
                if (readTracking && block.name != "alreadyread") {
                    auto& read = readBlocks[caret.file];
                    if (read.count(caret.index)) {
                        if (!currentBlockRead) {
                            variables->SetInt("s.status.alreadyread", 1);
                            currentBlockRead = true;
                        }
                    } else {
                        unread = true;
                        read.insert(caret.index);
                        if (currentBlockRead) {
                            variables->SetInt("s.status.alreadyread", 0);
                            currentBlockRead = false;
                        }
                    }
                }
                // The block is taken before skipping stops: the out-of-skip event may call or
                // jump, and its caret must not be the one that moves past the block.
                ++caret.index;
                // Only command skip stops at an unread block; control skip goes on as long as its
                // key is held.
                if (unread && !skipUnread) {
                    SetCommandSkip(false, false);
                }
                Dispatch(std::move(block), false);
            }
            const STATUS status = caret.GetStatus();
            if (status == STATUS_EXIT) {
                return;
            }
            // A wait begun by this block is first examined in the next frame, while a caret that
            // still runs takes its next block at once.
            if (status != STATUS_RUN) {
                done = true;
            }
            break;
        }
        case STATUS_CLICK_WAIT:
        case STATUS_STOP: {
            bool nextPass = false;
            if (RunInteractiveChecks(done, nextPass)) {
                return;
            }
            // A next pass means the caret may have moved, so the loop goes round again in this
            // frame instead of testing waits on old assumptions.
            if (done || nextPass) {
                break;
            }
            // When the wait is over, done stays false and the following block runs in the same
            // frame.
            RunWaitChecks(now, done);
            break;
        }
        case STATUS_WAIT:
            RunWaitChecks(now, done);
            break;
        case STATUS_SKIPPABLE_WAIT:
            if (keyConfig->IsDownEdge(ROLE_ADVANCE) || IsSkipping()) {
                // The tween's end resumes the caret that waits for it; a wait whose transition
                // is gone ends here.
                FinishTween(transitionTween);
                if (caret.GetStatus() == STATUS_SKIPPABLE_WAIT) {
                    SkipTransition();
                }
                variables->SetInt("s.clickskip", 1);
            }
            done = true;
            break;
        case STATUS_HIDE:
            if (keyConfig->IsDownEdge(ROLE_SHOW)) {
                ResumeStatus();
                LeaveHiddenWindows(hideLayers);
            }
            done = true;
            break;
        case STATUS_BACKLOG: {
            bool close = keyConfig->IsDownEdge(ROLE_BACKLOG_CLOSE);
            if (!close) {
                const bool older = keyConfig->IsDownEdge(ROLE_BACKLOG_OLDER);
                const bool newer = keyConfig->IsDownEdge(ROLE_BACKLOG_NEWER);
                // Scroll can ask for the backlog to be closed as well, just like the close key.
                close = backLog->Scroll(older, newer);
            }
            if (close) {
                ResumeStatus();
                LeaveHiddenWindows(backlogHideLayers);
                const CIconInfo& icon = backlogLayerIcons[messageLayer];
                if (icon.enabled && !icon.layer.empty()) {
                    HideLayer(icon.layer);
                }
                backLog->Close();
            }
            done = true;
            break;
        }
        case STATUS_VIDEO: {
            // Mode 1 lets the advance key or skipping end the video, mode 2 only the cancel key;
            // with other values it plays to its end.
            const bool ended = !stage->video->IsOpen();
            const bool skipped = (videoSkipMode == 1 && (keyConfig->IsDownEdge(ROLE_ADVANCE) || IsSkipping())) ||
                                 (videoSkipMode == 2 && keyConfig->IsDownEdge(ROLE_CANCEL));
            if (skipped) {
                stage->video->Close();
                variables->SetInt("s.clickskip", 1);
            }
            // Once, though the video may end in the frame its skip key is pressed.
            if (ended || skipped) {
                ResumeStatus();
            }
            done = true;
            break;
        }
        case STATUS_HTTP:
            if (http->Poll()) {
                ResumeStatus();
            }
            done = true;
            break;
        case STATUS_EXIT:
            return;
        default:
            done = true;
            break;
        }
    }
}

// Tests the player's requests in order of priority, so the first one that acts hides those after
// it for this pass. A result of true ends the frame at once, done ends the loop after this pass,
// and nextPass asks for the caret to be examined again.
bool CTaliven::RunInteractiveChecks(bool& done, bool& nextPass)
{
    // A handler may bind or remove keys while it starts (the Lua of a file its jump loads), so the
    // walk goes over the codes as they were and runs a copy of each block still bound.
    std::vector<int> codes;
    codes.reserve(keyEvents.size());
    for (const auto& entry : keyEvents) {
        codes.push_back(entry.first);
    }
    for (int code : codes) {
        auto found = keyEvents.find(code);
        if (found == keyEvents.end() || !input || !input->IsDecide(code)) {
            continue;
        }
        const CScriptBlock block = found->second;
        // RunEventAction returns false when the action started. A binding whose target is missing
        // is logged there, and the remaining keys and checks still get their turn.
        if (!RunEventAction(block)) {
            done = true;
            return true;
        }
    }
    if (screenDirection != previousScreenDirection) {
        variables->SetInt("s.status.screendirection", screenDirection);
        variables->SetInt("s.status.screendirectionprevious", previousScreenDirection);
        // Updated before the event runs, so one turn of the screen is reported once even if the
        // event fails.
        previousScreenDirection = screenDirection;
        if (!RunEventAction(dirChangeEvent)) {
            nextPass = true;
            return false;
        }
    }
    if (!inRclick) {
        // A request from the scenario works without the permission that the key needs.
        if ((rclickAllowed && keyConfig->IsDownEdge(ROLE_CANCEL)) || rclickRequested) {
            rclickRequested = false;
            if (caret.file != rclickFile) {
                if (Call(rclickFile, "")) {
                    // A missing scenario ends the check for this frame instead of being retried
                    // for ever by the same key press.
                    Log(1, Localize(kPlaceNotFound).c_str(), caret.file.c_str(), 0, "rclick", rclickFile.c_str(), "");
                    done = true;
                    return false;
                }
                inRclick = true;
                // The call above was made before inRclick was set, so it is not counted. The depth
                // covers only calls made inside the scenario, and a return at depth 0 is the one
                // that leaves it.
                rclickCallDepth = 0;
                nextPass = true;
                return false;
            }
        }
    } else if (keyConfig->IsDownEdge(ROLE_LEAVE_RCLICK) || rclickRequested) {
        rclickRequested = false;
        // Unwinds to the scenario's own level: from depth 2 it returns twice and stops. The entry
        // for the interrupted caret stays on the stack, so the return at the end of "leave" leads
        // back there.
        while (rclickCallDepth > 0 && !Return()) {
        }
        if (Jump(rclickFile, "leave")) {
            Log(1, Localize(kPlaceNotFound).c_str(), caret.file.c_str(), 0, "rclick", rclickFile.c_str(), "leave");
            done = true;
            return false;
        }
        nextPass = true;
        return false;
    }
    if (!inRclick && ((hideAllowed && keyConfig->IsDownEdge(ROLE_HIDE)) || hideRequested)) {
        hideRequested = false;
        ChangeStatus(STATUS_HIDE);
        EnterHiddenWindows(hideLayers);
        done = true;
        return false;
    }
    const bool backlogKey = keyConfig->IsDownEdge(ROLE_BACKLOG_OPEN);
    if (!inRclick && ((backlogAllowed && backlogKey) || backlogRequested)) {
        backlogRequested = false;
        // Open returns true when it fails; the status then stays as it is, but the frame's checks
        // still end.
        if (!backLog->Open(stage->GetMessageLayers().Find(backlogLayer))) {
            ChangeStatus(STATUS_BACKLOG);
            EnterHiddenWindows(backlogHideLayers);
            const CIconInfo& icon = backlogLayerIcons[messageLayer];
            if (icon.enabled && !icon.layer.empty()) {
                ShowLayer(icon.layer);
            }
        }
        done = true;
        return false;
    }
    // This role only switches on. Switching off is done in Update, by the stop roles.
    if (keyConfig->IsDownEdge(ROLE_AUTO_TOGGLE)) {
        SetAutoMode(true, false);
        done = true;
        return false;
    }
    if (keyConfig->IsDownEdge(ROLE_SKIP_TOGGLE)) {
        SetCommandSkip(true, false);
        done = true;
        return false;
    }
    if (debugMode != 0 && input && input->IsDecide(kReloadKey)) {
        DebugReload();
    }
    return false;
}

// Returns true when the wait has ended and the caret runs again; otherwise it sets done, so the
// loop leaves until the next frame.
bool CTaliven::RunWaitChecks(uint32_t now, bool& done)
{
    CLinkableTextRenderer& text = MessageRenderer();
    auto revealDone = [&] { return text.IsRevealDone(); };
    if (caret.GetStatus() == STATUS_CLICK_WAIT) {
        if (keyConfig->IsDownEdge(ROLE_ADVANCE) || IsSkipping()) {
            // The first press completes text that is still appearing, and a press on finished text
            // ends the wait.
            if (revealDone()) {
                ChangeStatus(STATUS_RUN);
                return true;
            }
            text.StopTweens();
            variables->SetInt("s.clickskip", 1);
        }
        if (revealDone()) {
            ShowClickGlyph();
            // Zero means that no time is set, so the deadline is fixed once, when the text is
            // complete. At time 10000 with a wait of 2000 it becomes 12000 and passes at 12001.
            if (caret.waitUntil == 0 && autoMode) {
                caret.waitUntil = now + static_cast<uint32_t>(variables->GetInt("s.automodewait"));
            }
        }
    }
    // The comparison survives the wrap of the clock: with a deadline of 4294967290 and a time of
    // 5, the difference is 11, so the deadline has passed.
    if (caret.waitUntil != 0 && IsBefore(caret.waitUntil, now)) {
        bool held = false;
        // In auto mode the advance is held while a listed sound still plays; names without a known
        // id hold nothing.
        if (autoMode) {
            for (const std::string& name : syncSe) {
                auto found = seIds.find(name);
                if (found != seIds.end() && seManager->IsPlaying(static_cast<uint32_t>(found->second)) == 1) {
                    held = true;
                    break;
                }
            }
        }
        if (!held) {
            ChangeStatus(STATUS_RUN);
            return true;
        }
    }
    bool finished = false;
    // Only the first flag that is set gets tested. With none set, the wait ends by click, time or
    // an event.
    if (caret.waitReveal) {
        finished = revealDone();
    } else if (caret.waitClear) {
        finished = text.IsClearDone();
    } else if (caret.waitSound) {
        finished = seManager->IsPlaying(static_cast<uint32_t>(caret.waitSoundId)) == 0;
    } else if (caret.waitVideo) {
        // A layer that is gone or plays nothing (any more) ends the wait.
        std::shared_ptr<CTalivenLayer> layer;
        finished = stage->rootLayer->GetLayer(caret.waitVideoName, layer) || !layer->IsContentPlaying();
    } else if (caret.waitTween) {
        // The caret merely observes the tween, so the wait ends once the tween no longer exists.
        finished = caret.waitTweenLife.expired();
    }
    if (finished) {
        ChangeStatus(STATUS_RUN);
        return true;
    }
    done = true;
    return false;
}

// Must be paired with LeaveHiddenWindows using the same set of layers, or dragging stays suspended
// and the layers stay faded out.
void CTaliven::EnterHiddenWindows(const std::set<std::string>& layers)
{
    // Nothing of the scene can be dragged while the windows are hidden or the backlog is read.
    stage->rootLayer->SuspendDrag(true);
    for (const std::string& name : layers) {
        HideLayer(name);
    }
    CLinkableTextRenderer& text = MessageRenderer();
    text.RestoreLinks();
    text.FinishTweens();
    text.StartTweens(sceHideTweens[messageLayer], false);
    HideClickGlyph();
}

void CTaliven::LeaveHiddenWindows(const std::set<std::string>& layers)
{
    stage->rootLayer->SuspendDrag(false);
    for (const std::string& name : layers) {
        ShowLayer(name);
    }
    CLinkableTextRenderer& text = MessageRenderer();
    text.ResetLinks();
    // Running text tweens are finished first, so the show tweens do not compete with leftovers of
    // the hide tweens.
    text.FinishTweens();
    text.StartTweens(sceShowTweens[messageLayer], false);
}

void CTaliven::DebugReload()
{
    scripts.clear();
    labels.clear();
    // Files that a caret on the stack refers to are loaded at once, which also runs their Lua
    // again; others are loaded when a jump needs them. Caret indexes are kept, so edited files may
    // continue at a different block.
    for (CCaret& entry : callStack) {
        LoadScript(entry.file);
    }
    LoadScript(caret.file);
    WindowSystem().ShowMessageBox(window.GetHandle(), kReloadText, kReloadCaption, MB_OK);
}

void CTaliven::ChangeStatus(STATUS status)
{
    // While a game is being restored, requests to change the status are ignored, and no save or
    // event is triggered.
    if (caret.GetStatus() == STATUS_RESTORE) {
        return;
    }
    const STATUS old = caret.GetStatus();
    caret.SetStatus(status);
    if (status == STATUS_RUN) {
        // Every wait condition is cleared together, so nothing left from this wait can end the
        // next one early.
        caret.waitUntil = 0;
        caret.waitReveal = caret.waitClear = caret.waitSound = caret.waitVideo = caret.waitTween = false;
        caret.waitTweenLife.reset();
        caret.waitTransition = 0;
        HideClickGlyph();
    } else if (status == STATUS_CLICK_WAIT || status == STATUS_STOP) {
        // Skipping passes many waits in quick succession, so nothing is saved at them.
        if (!IsSkipping()) {
            saveData->SaveSystemData(false);
            if (autosaveMode == 2) {
                saveData->Save("autosave.dat", false);
            }
        }
    } else if (status == STATUS_EXIT) {
        saveData->SaveSystemData(true);
    }
    // Events and hooks come last, when the caret already has its new status, because a handler may
    // jump or call away from it.
    if (status == STATUS_HIDE) {
        RunEventAction(hideInEvent);
    } else if (status == STATUS_BACKLOG) {
        RunEventAction(backlogInEvent);
    } else if (status == STATUS_CLICK_WAIT) {
        if (!onClickWaitInHook.empty()) {
            CallHook(onClickWaitInHook, "onClickWaitIn");
        }
    } else if (old == STATUS_CLICK_WAIT && status == STATUS_RUN) {
        if (!onClickWaitOutHook.empty()) {
            CallHook(onClickWaitOutHook, "onClickWaitOut");
        }
    }
}

void CTaliven::ResumeStatus()
{
    // Read before the status is restored, as it decides which out event runs at the end.
    const STATUS left = caret.GetStatus();
    caret.RestoreStatus();
    std::deque<CDeferredEvent> events;
    // Emptied before the events run: one of them may suspend the caret again, and events held from
    // then on must wait for the next resume.
    events.swap(deferredEvents);
    for (const CDeferredEvent& event : events) {
        RunDeferredEvent(event);
    }
    if (left == STATUS_HIDE) {
        RunEventAction(hideOutEvent);
    } else if (left == STATUS_BACKLOG) {
        RunEventAction(backlogOutEvent);
    }
}

} // namespace taliven
