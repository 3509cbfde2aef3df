#include "script/CTaliven.h"

#include "text/CLinkableTextRenderer.h"

#include <algorithm>

namespace taliven {

bool CTaliven::Jump(std::string file, std::string label)
{
    if (file.empty()) {
        file = caret.file;
    }
    if (LoadScript(file)) {
        return true;
    }
    int index = 0;
    if (!label.empty()) {
        auto fileLabels = labels.find(file);
        if (fileLabels == labels.end()) {
            return true;
        }
        auto found = fileLabels->second.find(label);
        if (found == fileLabels->second.end()) {
            return true;
        }
        index = found->second;
    }
    caret = CCaret(file, index);
    HideClickGlyph();
    return false;
}

bool CTaliven::Call(std::string file, std::string label)
{
    if (callStack.size() >= kMaxCallDepth) {
        return true;
    }
    callStack.push_back(caret);
    if (Jump(std::move(file), std::move(label))) {
        callStack.pop_back();
        return true;
    }
    if (inRclick) {
        ++rclickCallDepth;
    }
    variables->PushScope();
    return false;
}

bool CTaliven::Return()
{
    if (callStack.empty()) {
        return true;
    }
    caret = callStack.back();
    callStack.pop_back();
    if (inRclick) {
        if (rclickCallDepth != 0) {
            --rclickCallDepth;
        } else {
            inRclick = false;
        }
        if (!inRclick) {
            saveData->SaveSystemData(false);
        }
    }
    variables->PopScope();
    return false;
}

bool CTaliven::RunHandler(const CScriptBlock& block)
{
    if (block.name.empty()) {
        return true;
    }
    const auto& attributes = block.attributes;
    auto attribute = [&](const char* key) {
        auto found = attributes.find(key);
        return found == attributes.end() ? std::string() : found->second;
    };
    const bool hasFile = attributes.count("file") != 0;
    const bool hasLabel = attributes.count("label") != 0;
    const bool hasHandler = attributes.count("handler") != 0;
    if (!hasFile && !hasLabel) {
        if (hasHandler) {
            if (callStack.size() >= kMaxCallDepth) {
                return true;
            }
            // A handler-only run is a call of an empty caret: it gets a scope of its own and counts
            // as a level of the right-click scenario, so its return pops exactly what it pushed.
            callStack.push_back(caret);
            caret = CCaret();
            if (inRclick) {
                ++rclickCallDepth;
            }
            variables->PushScope();
        }
    } else if (attributes.count("call") && attribute("call") != "0") {
        if (Call(attribute("file"), attribute("label"))) {
            return true;
        }
    } else if (Jump(attribute("file"), attribute("label"))) {
        return true;
    }
    if (hasHandler) {
        CScriptBlock handler(attribute("handler"), 0);
        handler.attributes = attributes;
        caret.queue.push_back(std::move(handler));
    }
    return false;
}

bool CTaliven::IsCallStackFull(const CScriptBlock& block)
{
    if (callStack.size() < kMaxCallDepth) {
        return false;
    }
    Log(1, Localize("%s(%d): [%s] 呼び出しが深すぎるため実行できません（%d段まで）。").c_str(), caret.file.c_str(),
        block.line, block.name.c_str(), static_cast<int>(kMaxCallDepth));
    return true;
}

void CTaliven::OnLayerEvent(int type, bool penetration, const CScriptBlock& block)
{
    if (!penetration) {
        if (type == 0) {
            if (clickEventThisFrame) {
                return;
            }
            clickEventThisFrame = true;
        } else if (type == 1) {
            if (rolloverEventThisFrame) {
                return;
            }
            rolloverEventThisFrame = true;
        }
    }
    DeferEvent(CDeferredEvent{type, block, false, {}});
}

void CTaliven::OnLinkClick(const std::string& layer, const CScriptBlock& block)
{
    // A link takes no part in the frame's one click: as before, it and a layer under it both run.
    DeferEvent(CDeferredEvent{0, block, true, layer});
}

void CTaliven::DeferEvent(CDeferredEvent event)
{
    switch (caret.GetStatus()) {
    case STATUS_RUN:
    case STATUS_CLICK_WAIT:
    case STATUS_STOP:
    case STATUS_WAIT:
        RunDeferredEvent(event);
        return;
    default:
        break;
    }
    if (deferredEvents.size() >= kMaxDeferredEvents) {
        // Pointer motion is repeated by the next sweep; clicks and drag ends are not.
        auto motion = std::find_if(deferredEvents.begin(), deferredEvents.end(), [](const CDeferredEvent& held) {
            return held.type == 1 || held.type == 2 || held.type == 4;
        });
        deferredEvents.erase(motion != deferredEvents.end() ? motion : deferredEvents.begin());
    }
    deferredEvents.push_back(std::move(event));
}

void CTaliven::RunDeferredEvent(const CDeferredEvent& event)
{
    if (!RunEventAction(event.block) || !event.link) {
        return;
    }
    // The click disabled every link of the page; a page without a way on must stay usable.
    if (CLinkableTextRenderer* renderer = stage->GetMessageLayers().Find(event.messageLayer)) {
        renderer->ResetLinks();
    }
}

bool CTaliven::RunEventAction(const CScriptBlock& block)
{
    if (!RunHandler(block)) {
        return false;
    }
    if (!block.name.empty() && !IsCallStackFull(block)) {
        auto attribute = [&block](const char* key) {
            auto found = block.attributes.find(key);
            return found == block.attributes.end() ? std::string() : found->second;
        };
        Log(1, Localize(kPlaceNotFound).c_str(), caret.file.c_str(), block.line, block.name.c_str(),
            attribute("file").c_str(), attribute("label").c_str());
    }
    return true;
}

bool CTaliven::IsRefusedRestoredTag(const std::string& name)
{
    // What a saved game names runs when a button is clicked, and a save may come from a server.
    // `tag` goes with the rest, as it builds any tag from its data.
    static const std::set<std::string> kRefused = {"exec", "callnative", "openbrowser", "file", "unison", "tag"};
    return kRefused.count(name) != 0;
}

bool CTaliven::RefuseRestoredHandler(const CScriptBlock& block, bool restoring)
{
    if (!restoring) {
        return false;
    }
    auto handler = block.attributes.find("handler");
    if (handler == block.attributes.end() || !IsRefusedRestoredTag(handler->second)) {
        return false;
    }
    Log(1, "%s(%d): [%s handler=\"%s\"] refused: a loaded game may not run this tag from an event",
        caret.file.c_str(), block.line, block.name.c_str(), handler->second.c_str());
    return true;
}

} // namespace taliven
