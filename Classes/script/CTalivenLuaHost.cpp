/*
 * Gives Lua its access to the interpreter by forwarding each request to the CTaliven it refers to.
 * Tags run at once, through the list of pending calls or through the caret's queue, while the
 * position, hook and status calls work on the interpreter's members directly. It keeps no copy of
 * that state, so a change made here shows in the interpreter immediately.
 */
#include "script/CTalivenLuaHost.h"

#include "app/CInput.h"
#include "base/CTalivenPackFile.h"
#include "platform/window/Window.h"
#include "script/CTaliven.h"

namespace taliven {

void CTalivenLuaHost::Dispatch(const CScriptBlock& block) { interpreter.Dispatch(block, false); }

void CTalivenLuaHost::DeferDispatch(const CScriptBlock& block)
{
    // The block is captured by value because the caller's reference may be gone when the call
    // runs; the interpreter is held by plain pointer and must still exist then.
    CTaliven* target = &interpreter;
    interpreter.pendingCalls.push_back([target, block] { target->Dispatch(block, false); });
}

void CTalivenLuaHost::Enqueue(const CScriptBlock& block) { interpreter.caret.queue.push_back(block); }

std::string CTalivenLuaHost::Compute(const std::string& expression)
{
    return interpreter.variables->Compute(expression);
}

// The text is passed as an argument, not as the format, so a percent sign in it is printed as it
// stands.
void CTalivenLuaHost::Log(int level, const std::string& text) { interpreter.Log(level, "%s", text.c_str()); }

int32_t CTalivenLuaHost::GetStatus() const { return interpreter.caret.GetStatus(); }

void CTalivenLuaHost::SetStatus(int32_t status)
{
    // This moves only the caret's status pair; the saves, hooks and event blocks of ChangeStatus
    // do not run.
    interpreter.caret.SetStatus(static_cast<CTaliven::STATUS>(status));
}

std::vector<LuaScriptPosition> CTalivenLuaHost::GetScriptStack() const
{
    std::vector<LuaScriptPosition> stack;
    for (const CTaliven::CCaret& saved : interpreter.callStack) {
        stack.push_back({saved.file, saved.index});
    }
    // The running position goes last, after the saved callers, so the list has at least one entry.
    stack.push_back({interpreter.caret.file, interpreter.caret.index});
    return stack;
}

void CTalivenLuaHost::SetScriptFile(const std::string& file) { interpreter.caret.file = file; }

void CTalivenLuaHost::SetScriptIndex(int32_t index) { interpreter.caret.index = index; }

const CScriptBlock* CTalivenLuaHost::GetScriptBlock(const std::string& file, int32_t index) const
{
    // With 10 blocks loaded, indexes 0 to 9 answer; 10, -1 or an unloaded file gives null. The
    // block stays owned by the script table.
    auto found = interpreter.scripts.find(file);
    if (found == interpreter.scripts.end() || index < 0 || static_cast<size_t>(index) >= found->second.size()) {
        return nullptr;
    }
    return found->second[static_cast<size_t>(index)].get();
}

void CTalivenLuaHost::SetHook(LUA_HOOK hook, const std::string& function)
{
    switch (hook) {
    case LUA_HOOK_ENTER_FRAME:
        interpreter.onEnterFrameHook = function;
        break;
    case LUA_HOOK_CLICK_WAIT_IN:
        interpreter.onClickWaitInHook = function;
        break;
    case LUA_HOOK_CLICK_WAIT_OUT:
        interpreter.onClickWaitOutHook = function;
        break;
    case LUA_HOOK_SAVE:
        interpreter.onSaveHook = function;
        break;
    case LUA_HOOK_LOAD:
        interpreter.onLoadHook = function;
        break;
    }
}

bool CTalivenLuaHost::IsPush(int code) { return interpreter.input && interpreter.input->IsPush(code); }
bool CTalivenLuaHost::IsDown(int code) { return interpreter.input && interpreter.input->IsDown(code); }
bool CTalivenLuaHost::IsDownEdge(int code) { return interpreter.input && interpreter.input->IsDownEdge(code); }
bool CTalivenLuaHost::IsUpEdge(int code) { return interpreter.input && interpreter.input->IsUpEdge(code); }
bool CTalivenLuaHost::IsDecide(int code) { return interpreter.input && interpreter.input->IsDecide(code); }

CPoint CTalivenLuaHost::GetMousePoint()
{
    return interpreter.input ? interpreter.input->GetMousePoint() : CPoint();
}

int CTalivenLuaHost::Random() { return interpreter.randomDistribution(interpreter.randomEngine); }

bool CTalivenLuaHost::ReadFile(const std::string& name, std::string& text)
{
    CTalivenPackFile file;
    // True means the file could not be opened, and text is then left untouched.
    if (file.Open(name)) {
        return true;
    }
    const int size = file.GetSize();
    text.assign(size > 0 ? static_cast<size_t>(size) : 0, '\0');
    const int read = text.empty() ? 0 : file.Read(text.data(), static_cast<uint32_t>(text.size()));
    // Cuts the buffer to what was read: 60 bytes out of 100 leave 60 characters, and a failed read
    // leaves an empty text.
    text.resize(read > 0 ? static_cast<size_t>(read) : 0);
    return false;
}

std::string CTalivenLuaHost::Localize(const char* utf8) const { return interpreter.Localize(utf8); }

bool CTalivenLuaHost::IsCloseRequested() { return WindowSystem().IsCloseRequested(); }

} // namespace taliven
