#pragma once

#include "script/ILuaHost.h"

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace taliven {

// A host that records what the Lua binding asks of it.
class FakeLuaHost : public ILuaHost {
public:
    void Dispatch(const CScriptBlock& block) override
    {
        dispatched.push_back(block);
        if (onDispatch) {
            onDispatch(block);
        }
    }
    void DeferDispatch(const CScriptBlock& block) override { deferred.push_back(block); }
    void Enqueue(const CScriptBlock& block) override { queued.push_back(block); }
    std::string Compute(const std::string& expression) override
    {
        auto found = values.find(expression);
        return found == values.end() ? "" : found->second;
    }
    void Log(int level, const std::string& text) override { logs.push_back(std::to_string(level) + ":" + text); }
    int32_t GetStatus() const override { return status; }
    void SetStatus(int32_t value) override
    {
        previousStatus = status;
        status = value;
    }
    std::vector<LuaScriptPosition> GetScriptStack() const override { return stack; }
    void SetScriptFile(const std::string& file) override { stack.back().file = file; }
    void SetScriptIndex(int32_t index) override { stack.back().index = index; }
    const CScriptBlock* GetScriptBlock(const std::string& file, int32_t index) const override
    {
        auto found = scripts.find(file);
        if (found == scripts.end() || index < 0 || static_cast<size_t>(index) >= found->second.size()) {
            return nullptr;
        }
        return &found->second[static_cast<size_t>(index)];
    }
    void SetHook(LUA_HOOK hook, const std::string& function) override { hooks[hook] = function; }
    bool IsPush(int code) override { return Query("isPush", code); }
    bool IsDown(int code) override { return Query("isDown", code); }
    bool IsDownEdge(int code) override { return Query("isDownEdge", code); }
    bool IsUpEdge(int code) override { return Query("isUpEdge", code); }
    bool IsDecide(int code) override { return Query("isDecide", code); }
    CPoint GetMousePoint() override { return mouse; }
    int Random() override { return nextRandom++; }
    bool ReadFile(const std::string& name, std::string& text) override
    {
        auto found = files.find(name);
        if (found == files.end()) {
            return true;
        }
        text = found->second;
        return false;
    }
    std::string Localize(const char* utf8) const override { return utf8; }

    bool Query(const std::string& what, int code)
    {
        queries.push_back(what + ":" + std::to_string(code));
        return keysDown.count(code) != 0;
    }

    std::vector<CScriptBlock> dispatched;
    std::vector<CScriptBlock> deferred;
    std::vector<CScriptBlock> queued;
    std::map<std::string, std::string> values;
    std::vector<std::string> logs;
    int32_t status = 0;
    int32_t previousStatus = 0;
    std::vector<LuaScriptPosition> stack{{"first.iet", 0}};
    std::map<std::string, std::vector<CScriptBlock>> scripts;
    std::map<LUA_HOOK, std::string> hooks;
    std::set<int> keysDown;
    std::vector<std::string> queries;
    CPoint mouse;
    int nextRandom = 40000;
    std::map<std::string, std::string> files;
    std::function<void(const CScriptBlock&)> onDispatch;
};

} // namespace taliven
