#pragma once

#include "base/CPoint.h"
#include "script/CScriptBlock.h"

#include <cstdint>
#include <string>
#include <vector>

namespace taliven {

// One saved or current script position, as getScriptStack reports it.
struct LuaScriptPosition {
    std::string file;
    int32_t index = 0;
};

// The five Lua hooks the interpreter keeps by function name.
enum LUA_HOOK {
    LUA_HOOK_ENTER_FRAME,
    LUA_HOOK_CLICK_WAIT_IN,
    LUA_HOOK_CLICK_WAIT_OUT,
    LUA_HOOK_SAVE,
    LUA_HOOK_LOAD,
};

// What the Lua binding asks of the interpreter. Every call comes from inside a Lua call of CLua
// (CLua::IsRunning is true), on the start-up thread; none may raise a Lua error.
class ILuaHost {
public:
    virtual ~ILuaHost() = default;

    // Runs the block at once through the dispatcher, not restoring. Rule: while CLua::IsRunning,
    // a handler that deletes or rebuilds what a caller up the stack may still hold (reset, load,
    // also when reached through the tag tag) must not run at once but go through DeferDispatch.
    virtual void Dispatch(const CScriptBlock& block) = 0;
    // Runs the block through the dispatcher after the Lua call now running has returned to the
    // interpreter, before the next scenario block. CLua sends reset and load here itself.
    virtual void DeferDispatch(const CScriptBlock& block) = 0;
    // Appends the block to the caret's queue of blocks that run before the next scenario block.
    virtual void Enqueue(const CScriptBlock& block) = 0;
    // The expression's value as text over the interpreter's variables; "" when it fails.
    virtual std::string Compute(const std::string& expression) = 0;
    // One log line of the given level, in the game's character set.
    virtual void Log(int level, const std::string& text) = 0;

    virtual int32_t GetStatus() const = 0;
    // Moves the status pair on (the current one becomes the previous one) with no side effect;
    // any integer is stored.
    virtual void SetStatus(int32_t status) = 0;
    // The call stack from the outermost saved position to the innermost, then the current one.
    virtual std::vector<LuaScriptPosition> GetScriptStack() const = 0;
    // Move the current position; nothing is loaded or validated, so the next block fetch must
    // check the position itself.
    virtual void SetScriptFile(const std::string& file) = 0;
    virtual void SetScriptIndex(int32_t index) = 0;
    // The block at the index of a loaded file (keyed as stored), or null when there is none.
    virtual const CScriptBlock* GetScriptBlock(const std::string& file, int32_t index) const = 0;
    // Names the Lua function of a hook; an empty name clears it.
    virtual void SetHook(LUA_HOOK hook, const std::string& function) = 0;

    // The input state's queries with their own rules (a true answer on 136 or 137 consumes the
    // wheel notch); the mouse in virtual-screen pixels.
    virtual bool IsPush(int code) = 0;
    virtual bool IsDown(int code) = 0;
    virtual bool IsDownEdge(int code) = 0;
    virtual bool IsUpEdge(int code) = 0;
    virtual bool IsDecide(int code) = 0;
    virtual CPoint GetMousePoint() = 0;

    // The next number, 0 to 65535, of the interpreter's random generator.
    virtual int Random() = 0;
    // Reads a game file whole (loose file first, then the packs); true when none opens.
    virtual bool ReadFile(const std::string& name, std::string& text) = 0;
    // A built-in message, UTF-8 in the source, in the game's character set.
    virtual std::string Localize(const char* utf8) const = 0;
    // Whether the player asked the game to close; Lua code that runs on is then stopped.
    virtual bool IsCloseRequested() { return false; }
};

} // namespace taliven
