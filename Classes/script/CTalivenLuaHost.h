#pragma once

#include "script/ILuaHost.h"

namespace taliven {

class CTaliven;

// The interpreter as the Lua binding's host: each call maps onto the interpreter's members.
// Deferred blocks go to the interpreter's pending calls, which its next update runs first.
class CTalivenLuaHost : public ILuaHost {
public:
    explicit CTalivenLuaHost(CTaliven& interpreter) : interpreter(interpreter) {}

    void Dispatch(const CScriptBlock& block) override;
    void DeferDispatch(const CScriptBlock& block) override;
    void Enqueue(const CScriptBlock& block) override;
    std::string Compute(const std::string& expression) override;
    void Log(int level, const std::string& text) override;
    int32_t GetStatus() const override;
    void SetStatus(int32_t status) override;
    std::vector<LuaScriptPosition> GetScriptStack() const override;
    void SetScriptFile(const std::string& file) override;
    void SetScriptIndex(int32_t index) override;
    const CScriptBlock* GetScriptBlock(const std::string& file, int32_t index) const override;
    void SetHook(LUA_HOOK hook, const std::string& function) override;
    bool IsPush(int code) override;
    bool IsDown(int code) override;
    bool IsDownEdge(int code) override;
    bool IsUpEdge(int code) override;
    bool IsDecide(int code) override;
    CPoint GetMousePoint() override;
    int Random() override;
    bool ReadFile(const std::string& name, std::string& text) override;
    std::string Localize(const char* utf8) const override;
    bool IsCloseRequested() override;

private:
    CTaliven& interpreter;
};

} // namespace taliven
