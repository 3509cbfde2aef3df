#include "script/CTaliven.h"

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
    switch (caret.GetStatus()) {
    case STATUS_RUN:
    case STATUS_CLICK_WAIT:
    case STATUS_STOP:
    case STATUS_WAIT:
        RunHandler(block);
        break;
    default:
        deferredEvents.push_back(block);
        break;
    }
}

} // namespace taliven
