#pragma once

#include "script/CScriptBlock.h"
#include "script/ILuaHost.h"

#include <map>
#include <memory>
#include <string>

struct lua_State;
struct lua_Debug;

namespace taliven {

// The interpreter's Lua state: the standard libraries, the persistence library `pluto` and the
// class `CLua`, whose twenty methods are the whole engine API seen from Lua. Every entry point
// answers true on failure and leaves the message in lastError; none lets a Lua error escape.
//
// Rule for the host: while IsRunning, Lua frames and the objects the entry was given are on the
// stack, so a reset or load reached from Lua must go through ILuaHost::DeferDispatch.
class CLua {
public:
    // The host must outlive this object unless it is handed over.
    explicit CLua(ILuaHost& host);
    explicit CLua(std::unique_ptr<ILuaHost> host);
    virtual ~CLua();
    CLua(const CLua&) = delete;
    CLua& operator=(const CLua&) = delete;

    // Runs the text as a chunk with no arguments and no results.
    bool DoString(const std::string& text);
    // Calls the function reached from the globals by the dotted name with the CLua object, and a
    // table of the parameters when there are any. The Lua stack is left as it was.
    bool CallFunction(const std::string& name, const std::map<std::string, std::string>& params);
    bool CallHandler(const std::string& name);
    // Asks tagFilter[block.name] about the block; a non-zero result means drop the tag. Without
    // a filter function for the name, `result` is left alone and the answer is false.
    bool FilterTag(const CScriptBlock& block, int& result);
    // The block made from the Lua value at `index` of the state (line -1); true when it is
    // neither a string nor a table.
    bool ToScriptBlock(int index, CScriptBlock& block) { return ToScriptBlock(state, index, block); }

    // True while Lua code of this state is on the stack.
    bool IsRunning() const { return depth > 0; }
    lua_State* GetState() const { return state; }

    std::string lastError;

private:
    class CEntry;
    struct CCall;

    void Open();
    // The count hook: raises a Lua error once the host reports a close request.
    static void CloseHook(lua_State* state, lua_Debug* debug);
    // Runs body(state) protected with `call` as its light userdata; a Lua error becomes
    // lastError and the answer true.
    bool Protected(int (*body)(lua_State*), CCall& call);

    static int CallBody(lua_State* state);
    static int FilterBody(lua_State* state);
    static int DoStringBody(lua_State* state);
    void PushSelf();
    // The CLua behind the call's first argument, after the argument count check.
    static CLua& Self(lua_State* state, const char* method, int arguments);
    // Both work on the thread that called the method, which may be a coroutine.
    static bool ToScriptBlock(lua_State* thread, int index, CScriptBlock& block);
    void RunInclude(lua_State* thread, const std::string& name);

    // The twenty methods, in the order they are registered.
    static int Include(lua_State* state);
    static int Debug(lua_State* state);
    static int Now(lua_State* state);
    static int Random(lua_State* state);
    static int Tag(lua_State* state);
    static int EnqueueTag(lua_State* state);
    static int Var(lua_State* state);
    static int SetTagFilter(lua_State* state);
    static int GetScriptStatus(lua_State* state);
    static int SetScriptStatus(lua_State* state);
    static int GetScriptStack(lua_State* state);
    static int SetScriptStack(lua_State* state);
    static int GetScriptBlock(lua_State* state);
    static int SetEventHandler(lua_State* state);
    static int IsPush(lua_State* state);
    static int IsDown(lua_State* state);
    static int IsDownEdge(lua_State* state);
    static int IsUpEdge(lua_State* state);
    static int IsDecide(lua_State* state);
    static int GetMousePoint(lua_State* state);
    static int InputQuery(lua_State* state, const char* method, bool (ILuaHost::*query)(int));

    std::unique_ptr<ILuaHost> ownedHost;
    lua_State* state = nullptr;
    ILuaHost* interpreter = nullptr;
    // Registry references; LUA_NOREF when unset.
    int tagFilter;
    int self;
    int depth = 0;
};

} // namespace taliven
