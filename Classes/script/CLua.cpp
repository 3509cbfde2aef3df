/*
 * Runs Lua code for the script interpreter and gives that code a set of methods through which it
 * calls back into the host. DoString, CallFunction and FilterTag pack their input into a CCall and
 * go through Protected, which runs a body under lua_cpcall and reports failure as true with the
 * text in lastError. In the other direction Lua calls a method, Self recovers the CLua object, and
 * the method forwards to ILuaHost. Both directions can nest, so depth counts the active entries. A
 * count hook stops running code once the host asks to close.
 */
#include "script/CLua.h"

#include "app/CTimer.h"
#include "script/LuaBinding.h"
#include "script/Pluto.h"

#include <new>
#include <stdexcept>

namespace taliven {

namespace {

const char* const kClass = "CLua";
const char* const kNotFound = "指定されたfunctionが見つかりません";
const char* const kInterrupted = "closing: the Lua code was stopped";
// Lua instructions between two looks for a close request: a few milliseconds of work.
constexpr int kCloseCheckInstructions = 1 << 20;
// The registry key under which the state finds its CLua.
const char kSelfKey = 0;

// The value must already be a string: lua_tolstring gives null for a table or nil, and it rewrites
// a number in place, which would upset a running lua_next. Callers therefore test the type first.
// The explicit length keeps embedded zero bytes.
std::string ToString(lua_State* state, int index)
{
    size_t length = 0;
    const char* text = lua_tolstring(state, index, &length);
    return std::string(text, length);
}

// Yields one plain function per Body, the form Lua's method table needs, with the body run through
// lua::Guard.
template <int (*Body)(lua_State*)>
int Guarded(lua_State* state)
{
    return lua::Guard(state, Body);
}

} // namespace

// Counts the entry points on the stack, so IsRunning holds exactly while Lua may run.
class CLua::CEntry {
public:
    explicit CEntry(int& depth) : depth(depth) { ++depth; }
    // Tied to the scope, so the count also falls when a C++ exception leaves it.
    ~CEntry() { --depth; }
    CEntry(const CEntry&) = delete;
    CEntry& operator=(const CEntry&) = delete;

private:
    int& depth;
};

// What a protected body works on.
struct CLua::CCall {
    // The pointers borrow from the function that called Protected and hold only for that call.
    // Each body reads just the fields its own caller has filled in.
    CLua* lua = nullptr;
    const std::string* text = nullptr;
    const std::map<std::string, std::string>* params = nullptr;
    const CScriptBlock* block = nullptr;
    // Separates a missing function from an error raised by Lua, as the body returns normally in
    // this case.
    bool notFound = false;
    // Set once a filter function has returned; without it result means nothing.
    bool hasResult = false;
    int result = 0;
};

// The host is only referenced, so it has to outlive this object.
CLua::CLua(ILuaHost& host) : interpreter(&host), tagFilter(LUA_NOREF), self(LUA_NOREF) { Open(); }

CLua::CLua(std::unique_ptr<ILuaHost> host)
    : ownedHost(std::move(host)), interpreter(ownedHost.get()), tagFilter(LUA_NOREF), self(LUA_NOREF)
{
    // interpreter was initialised from ownedHost, which therefore has to be declared before it in
    // the class.
    Open();
}

CLua::~CLua()
{
    // luaL_unref ignores LUA_NOREF, so this also holds when no filter was ever set.
    luaL_unref(state, LUA_REGISTRYINDEX, tagFilter);
    tagFilter = LUA_NOREF;
    luaL_unref(state, LUA_REGISTRYINDEX, self);
    self = LUA_NOREF;
    // Finalisers that run while the state closes find no interpreter to call.
    interpreter = nullptr;
    lua_close(state);
}

void CLua::Open()
{
    state = luaL_newstate();
    if (!state) {
        throw std::bad_alloc();
    }
    static const luaL_Reg methods[] = {
        {"include", Guarded<Include>},
        {"debug", Guarded<Debug>},
        {"now", Guarded<Now>},
        {"random", Guarded<Random>},
        {"tag", Guarded<Tag>},
        {"enqueueTag", Guarded<EnqueueTag>},
        {"var", Guarded<Var>},
        {"setTagFilter", Guarded<SetTagFilter>},
        {"getScriptStatus", Guarded<GetScriptStatus>},
        {"setScriptStatus", Guarded<SetScriptStatus>},
        {"getScriptStack", Guarded<GetScriptStack>},
        {"setScriptStack", Guarded<SetScriptStack>},
        {"getScriptBlock", Guarded<GetScriptBlock>},
        {"setEventHandler", Guarded<SetEventHandler>},
        {"isPush", Guarded<IsPush>},
        {"isDown", Guarded<IsDown>},
        {"isDownEdge", Guarded<IsDownEdge>},
        {"isUpEdge", Guarded<IsUpEdge>},
        {"isDecide", Guarded<IsDecide>},
        {"getMousePoint", Guarded<GetMousePoint>},
        {nullptr, nullptr},
    };
    // Setup runs under lua_cpcall because opening the libraries can raise an error, and outside a
    // protected call that would end the process. The lambda captures nothing, so it converts to a
    // C function, and methods is reachable because it is static.
    auto body = [](lua_State* L) -> int {
        auto* lua = static_cast<CLua*>(lua_touserdata(L, 1));
        luaL_openlibs(L);
        lua::RegisterClass(L, kClass, methods);
        lua::PushInstance(L, kClass, lua);
        // The registry reference keeps the instance from being collected and lets PushSelf find it
        // again.
        lua->self = luaL_ref(L, LUA_REGISTRYINDEX);
        // Only the address of kSelfKey matters: it is a key no other code can hit by chance, and
        // it lets CloseHook find the object from a bare lua_State.
        lua_pushlightuserdata(L, const_cast<char*>(&kSelfKey));
        lua_pushlightuserdata(L, lua);
        lua_rawset(L, LUA_REGISTRYINDEX);
        OpenPluto(L);
        return 0;
    };
    if (lua_cpcall(state, body, this) != 0) {
        // Open is called from the constructors, so after a throw the destructor does not run and
        // the state has to be closed here.
        lua_close(state);
        state = nullptr;
        throw std::bad_alloc();
    }
    // Coroutines made later take the hook over from this state.
    lua_sethook(state, CloseHook, LUA_MASKCOUNT, kCloseCheckInstructions);
}

// Runs inside whichever thread is executing, coroutines included, so the object is looked up in
// the registry, which all threads of the state share.
void CLua::CloseHook(lua_State* L, lua_Debug*)
{
    lua_pushlightuserdata(L, const_cast<char*>(&kSelfKey));
    lua_rawget(L, LUA_REGISTRYINDEX);
    auto* lua = static_cast<CLua*>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    // interpreter is null while the destructor closes the state; finalisers then run without this
    // check.
    if (!lua || !lua->interpreter || !lua->interpreter->IsCloseRequested()) {
        return;
    }
    // From now on every instruction raises, so a pcall inside a loop cannot keep the code going.
    lua_sethook(L, CloseHook, LUA_MASKCOUNT, 1);
    luaL_error(L, "%s", kInterrupted);
}

// Returns true on failure. lua_cpcall hands the body the address of call as its only argument and
// drops whatever the body returns, so results have to travel back in the CCall.
bool CLua::Protected(int (*body)(lua_State*), CCall& call)
{
    CEntry entry(depth);
    call.lua = this;
    const int failed = lua_cpcall(state, body, &call);
    // Only the outermost entry restores the long interval. A nested call that did so would loosen
    // the hook that CloseHook tightened while the outer Lua code is still being stopped.
    if (depth == 1) {
        lua_sethook(state, CloseHook, LUA_MASKCOUNT, kCloseCheckInstructions);
    }
    if (failed != 0) {
        lastError = lua::ErrorText(state, -1);
        // The error value stays on the stack until popped; left there, it would pile up with every
        // failing call.
        lua_pop(state, 1);
        return true;
    }
    return false;
}

// Pushes onto the main state, the thread that the protected bodies run on. A method called from a
// coroutine has another stack and cannot use this.
void CLua::PushSelf() { lua_rawgeti(state, LUA_REGISTRYINDEX, self); }

int CLua::DoStringBody(lua_State* L)
{
    auto* call = static_cast<CCall*>(lua_touserdata(L, 1));
    if (luaL_loadstring(L, call->text->c_str()) != 0) {
        // The compile error is already on top of the stack; raising it again brings it to
        // Protected like a runtime error.
        return lua_error(L);
    }
    lua_call(L, 0, 0);
    return 0;
}

bool CLua::DoString(const std::string& text)
{
    CCall call;
    call.text = &text;
    return Protected(DoStringBody, call);
}

// Resolves a dotted name step by step from the globals, then calls the function. For
// "ui.menu.open" it fetches "ui", then "menu" from that, then "open", keeping only the latest
// value on the stack.
int CLua::CallBody(lua_State* L)
{
    auto* call = static_cast<CCall*>(lua_touserdata(L, 1));
    const std::string& name = *call->text;
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    size_t start = 0;
    for (;;) {
        const size_t dot = name.find('.', start);
        const size_t end = dot == std::string::npos ? name.size() : dot;
        const int type = lua_type(L, -1);
        bool indexable = type == LUA_TTABLE;
        // Indexing a value that is neither a table nor has __index would raise an error, so this
        // is tested first and reported as not found. luaL_getmetafield pushes only on success,
        // hence the pop.
        if (!indexable && luaL_getmetafield(L, -1, "__index")) {
            lua_pop(L, 1);
            indexable = true;
        }
        if (!indexable) {
            call->notFound = true;
            return 0;
        }
        lua_pushlstring(L, name.data() + start, end - start);
        lua_gettable(L, -2);
        lua_remove(L, -2);
        // False counts as missing just like nil, at the last part of the name as well as in
        // between.
        if (lua_isnil(L, -1) || (lua_isboolean(L, -1) && !lua_toboolean(L, -1))) {
            call->notFound = true;
            return 0;
        }
        if (dot == std::string::npos) {
            break;
        }
        start = dot + 1;
    }
    // Only real functions pass; a table made callable by __call is reported as not found.
    if (lua_type(L, -1) != LUA_TFUNCTION) {
        call->notFound = true;
        return 0;
    }
    // The function receives the CLua instance first. The parameter table follows only when there
    // are parameters, so a handler without any sees nil there.
    call->lua->PushSelf();
    int arguments = 1;
    if (!call->params->empty()) {
        lua_createtable(L, 0, static_cast<int>(call->params->size()));
        for (const auto& [key, value] : *call->params) {
            lua_pushlstring(L, key.data(), key.size());
            lua_pushlstring(L, value.data(), value.size());
            lua_rawset(L, -3);
        }
        arguments = 2;
    }
    lua_call(L, arguments, 0);
    return 0;
}

bool CLua::CallFunction(const std::string& name, const std::map<std::string, std::string>& params)
{
    CCall call;
    call.text = &name;
    call.params = &params;
    if (Protected(CallBody, call)) {
        return true;
    }
    // Looked at only after Protected succeeded, because a missing function is not a Lua error and
    // has left lastError untouched.
    if (call.notFound) {
        lastError = interpreter->Localize(kNotFound);
        return true;
    }
    return false;
}

// The empty map is a temporary that lives until CallFunction returns, long enough for the pointer
// kept in CCall.
bool CLua::CallHandler(const std::string& name) { return CallFunction(name, {}); }

int CLua::FilterBody(lua_State* L)
{
    auto* call = static_cast<CCall*>(lua_touserdata(L, 1));
    // With no filter set, or with nil passed to setTagFilter, this reads nil and the body ends
    // without a result.
    lua_rawgeti(L, LUA_REGISTRYINDEX, call->lua->tagFilter);
    if (lua_type(L, -1) != LUA_TTABLE) {
        return 0;
    }
    const CScriptBlock& block = *call->block;
    lua_pushlstring(L, block.name.data(), block.name.size());
    lua_gettable(L, -2);
    if (lua_type(L, -1) != LUA_TFUNCTION) {
        return 0;
    }
    // The filter table is indexed by tag name, and the function found there is called with the
    // instance and a fresh table of the attributes, so changes it makes there do not reach the
    // block.
    call->lua->PushSelf();
    lua_createtable(L, 0, static_cast<int>(block.attributes.size()));
    for (const auto& [key, value] : block.attributes) {
        lua_pushlstring(L, key.data(), key.size());
        lua_pushlstring(L, value.data(), value.size());
        lua_rawset(L, -3);
    }
    lua_call(L, 2, 1);
    // A result that is no number counts as 0: the tag runs.
    call->result = lua::ToInt(L, -1);
    call->hasResult = true;
    return 0;
}

bool CLua::FilterTag(const CScriptBlock& block, int& result)
{
    CCall call;
    call.block = &block;
    if (Protected(FilterBody, call)) {
        return true;
    }
    // result is left alone when no filter function handled the tag, so the caller has to give it a
    // starting value. The return value is true only for an error.
    if (call.hasResult) {
        result = call.result;
    }
    return false;
}

bool CLua::ToScriptBlock(lua_State* thread, int index, CScriptBlock& block)
{
    // The pushes below would shift a relative index, so it is made absolute: with three values on
    // the stack, -1 becomes 3. Pseudo-indices such as the registry stay as they are.
    if (index < 0 && index > LUA_REGISTRYINDEX) {
        index = lua_gettop(thread) + index + 1;
    }
    // Built aside and moved at the end, so block is unchanged when the argument is refused.
    CScriptBlock made(std::string(), -1);
    switch (lua_type(thread, index)) {
    case LUA_TSTRING:
        made.name = ToString(thread, index);
        break;
    case LUA_TTABLE:
        lua_pushnil(thread);
        while (lua_next(thread, index) != 0) {
            const int keyType = lua_type(thread, -2);
            const int valueType = lua_type(thread, -1);
            // In {"print", data="x", size=3} the entry at 1 is the tag name, and the string keys
            // become attributes with "x" and "3" as text. Other pairs, such as boolean values, are
            // skipped. Without a string at 1 the name stays empty and the call still succeeds.
            if (keyType == LUA_TNUMBER && lua_tonumber(thread, -2) == 1 && valueType == LUA_TSTRING) {
                made.name = ToString(thread, -1);
            } else if (keyType == LUA_TSTRING && valueType == LUA_TSTRING) {
                made.attributes[ToString(thread, -2)] = ToString(thread, -1);
            } else if (keyType == LUA_TSTRING && valueType == LUA_TNUMBER) {
                made.attributes[ToString(thread, -2)] = std::to_string(lua::NumberToInt(lua_tonumber(thread, -1)));
            }
            // Drops the value but keeps the key, which lua_next needs to find the next pair.
            lua_pop(thread, 1);
        }
        break;
    default:
        return true;
    }
    block = std::move(made);
    return false;
}

void CLua::RunInclude(lua_State* thread, const std::string& name)
{
    std::string text;
    // ReadFile returns true when it fails.
    if (interpreter->ReadFile(name, text)) {
        lastError = interpreter->Localize("includeで対象のファイルが見つかりません");
        return;
    }
    // As a file loader does: a first line starting with '#' is skipped, its line end kept.
    if (!text.empty() && text[0] == '#') {
        // Keeping the line end leaves the line numbers in error messages matching the file.
        // Without a line end the whole text is that first line and nothing remains.
        text.erase(0, text.find('\n') == std::string::npos ? text.size() : text.find('\n'));
    }
    // The "@" tells Lua that the chunk name is a file name, which its messages then show as such.
    const std::string chunkName = "@" + name;
    if (luaL_loadbuffer(thread, text.data(), text.size(), chunkName.c_str()) != 0 ||
        lua_pcall(thread, 0, 0, 0) != 0) {
        // The file's own error is what the author needs, whether it failed to load or to run.
        lastError = lua::ErrorText(thread, -1);
        // Loading and running both leave exactly one error value when they fail. The error stops
        // here: the including code carries on, and only lastError tells of it. A close request is
        // caught too, but the tightened hook raises again in the caller.
        lua_pop(thread, 1);
    }
}

// ---- the methods ----------------------------------------------------------------------------

CLua& CLua::Self(lua_State* L, const char* method, int arguments)
{
    CLua& lua = *static_cast<CLua*>(lua::CheckCall(L, kClass, method, arguments));
    // Finalisers run while the state closes find no interpreter.
    if (!lua.interpreter) {
        // luaL_error does not return, so methods may use interpreter unchecked after Self.
        luaL_error(L, "%s:%s called while the state closes", kClass, method);
    }
    return lua;
}

int CLua::Include(lua_State* L)
{
    CLua& lua = Self(L, "include", 1);
    ILuaHost& host = *lua.interpreter;
    // A wrong argument is noted in lastError instead of being raised, so the calling script
    // continues; the other methods do the same. The type test is strict: a number is refused
    // although Lua could convert it.
    if (lua_type(L, 2) != LUA_TSTRING) {
        lua.lastError = host.Localize("includeの引数が不正です");
        return 0;
    }
    lua.RunInclude(L, ToString(L, 2));
    return 0;
}

int CLua::Debug(lua_State* L)
{
    CLua& lua = Self(L, "debug", 1);
    ILuaHost& host = *lua.interpreter;
    if (lua_type(L, 2) != LUA_TSTRING) {
        lua.lastError = host.Localize("debugの引数が不正です");
        return 0;
    }
    host.Log(0, "Lua: " + ToString(L, 2));
    return 0;
}

int CLua::Now(lua_State* L)
{
    // Called for its checks alone; the time does not come from the object.
    Self(L, "now", 0);
    lua_pushnumber(L, static_cast<lua_Number>(GetTimer()->GetTime()));
    return 1;
}

int CLua::Random(lua_State* L)
{
    CLua& lua = Self(L, "random", 0);
    ILuaHost& host = *lua.interpreter;
    lua_pushnumber(L, host.Random());
    return 1;
}

int CLua::Tag(lua_State* L)
{
    CLua& lua = Self(L, "tag", 1);
    ILuaHost& host = *lua.interpreter;
    CScriptBlock block;
    if (ToScriptBlock(L, 2, block)) {
        lua.lastError = host.Localize("tagの引数が不正です");
        return 0;
    }
    // These two rebuild the interpreter; they wait until the Lua call has returned.
    if (block.name == "reset" || block.name == "load") {
        host.DeferDispatch(block);
    } else {
        host.Dispatch(block);
    }
    return 0;
}

int CLua::EnqueueTag(lua_State* L)
{
    CLua& lua = Self(L, "enqueueTag", 1);
    ILuaHost& host = *lua.interpreter;
    CScriptBlock block;
    if (ToScriptBlock(L, 2, block)) {
        lua.lastError = host.Localize("tagの引数が不正です");
        return 0;
    }
    // Unlike tag, this makes no exception for "reset" and "load"; they are queued like the rest.
    host.Enqueue(block);
    return 0;
}

int CLua::Var(lua_State* L)
{
    CLua& lua = Self(L, "var", 1);
    ILuaHost& host = *lua.interpreter;
    if (lua_type(L, 2) != LUA_TSTRING) {
        lua.lastError = host.Localize("varの引数が不正です");
        lua_pushnil(L);
        return 1;
    }
    const std::string result = host.Compute(ToString(L, 2));
    // The result reaches Lua as a string, even for a number, so a "0" counts as true in a Lua
    // condition and has to be compared or converted.
    lua_pushlstring(L, result.data(), result.size());
    return 1;
}

int CLua::SetTagFilter(lua_State* L)
{
    CLua& lua = Self(L, "setTagFilter", 1);
    luaL_unref(L, LUA_REGISTRYINDEX, lua.tagFilter);
    // Cleared before luaL_ref, which can raise an error; otherwise the destructor would release
    // the old reference a second time.
    lua.tagFilter = LUA_NOREF;
    lua_pushvalue(L, 2);
    // luaL_ref pops the value, hence the copy above. The type is not checked here, as FilterBody
    // passes over anything that is not a table.
    lua.tagFilter = luaL_ref(L, LUA_REGISTRYINDEX);
    return 0;
}

int CLua::GetScriptStatus(lua_State* L)
{
    CLua& lua = Self(L, "getScriptStatus", 0);
    ILuaHost& host = *lua.interpreter;
    lua_pushnumber(L, host.GetStatus());
    return 1;
}

int CLua::SetScriptStatus(lua_State* L)
{
    CLua& lua = Self(L, "setScriptStatus", 1);
    ILuaHost& host = *lua.interpreter;
    if (lua_type(L, 2) != LUA_TNUMBER) {
        lua.lastError = host.Localize("setScriptStatusの引数が不正です");
        return 0;
    }
    host.SetStatus(lua::NumberToInt(lua_tonumber(L, 2)));
    return 0;
}

int CLua::GetScriptStack(lua_State* L)
{
    CLua& lua = Self(L, "getScriptStack", 0);
    ILuaHost& host = *lua.interpreter;
    const std::vector<LuaScriptPosition> stack = host.GetScriptStack();
    lua_createtable(L, static_cast<int>(stack.size()), 1);
    int slot = 0;
    for (const LuaScriptPosition& position : stack) {
        lua_createtable(L, 0, 2);
        lua_pushlstring(L, position.file.data(), position.file.size());
        lua_setfield(L, -2, "file");
        lua_pushnumber(L, position.index);
        lua_setfield(L, -2, "index");
        // Slots count from 0, so two positions land at [0] and [1], and ipairs, which starts at 1,
        // passes over the first.
        lua_rawseti(L, -2, slot++);
    }
    return 1;
}

int CLua::SetScriptStack(lua_State* L)
{
    CLua& lua = Self(L, "setScriptStack", 1);
    ILuaHost& host = *lua.interpreter;
    if (lua_type(L, 2) != LUA_TTABLE) {
        lua.lastError = host.Localize("setScriptStackの引数が不正です");
        return 0;
    }
    // Takes a single position, not the list that getScriptStack returns. Both fields are optional,
    // one of another type is skipped, and the file is set before the index.
    lua_getfield(L, 2, "file");
    if (lua_type(L, -1) == LUA_TSTRING) {
        host.SetScriptFile(ToString(L, -1));
    }
    lua_getfield(L, 2, "index");
    if (lua_type(L, -1) == LUA_TNUMBER) {
        host.SetScriptIndex(lua::NumberToInt(lua_tonumber(L, -1)));
    }
    return 0;
}

int CLua::GetScriptBlock(lua_State* L)
{
    CLua& lua = Self(L, "getScriptBlock", 1);
    ILuaHost& host = *lua.interpreter;
    const char* const badArgument = "getScriptBlockの引数が不正です";
    if (lua_type(L, 2) != LUA_TTABLE) {
        lua.lastError = host.Localize(badArgument);
        lua_newtable(L);
        return 1;
    }
    lua_getfield(L, 2, "file");
    lua_getfield(L, 2, "index");
    const int fileType = lua_type(L, -2);
    const int indexType = lua_type(L, -1);
    // Either field may be absent: file then becomes the empty string and index 0. Any other type
    // is refused.
    if ((fileType != LUA_TSTRING && fileType != LUA_TNIL) || (indexType != LUA_TNUMBER && indexType != LUA_TNIL)) {
        lua.lastError = host.Localize(badArgument);
        lua_newtable(L);
        return 1;
    }
    const std::string file = fileType == LUA_TSTRING ? ToString(L, -2) : std::string();
    const int32_t index = indexType == LUA_TNUMBER ? lua::NumberToInt(lua_tonumber(L, -1)) : 0;
    const CScriptBlock* block = host.GetScriptBlock(file, index);
    // Pushed before the block is tested, so the script gets a table on every path, an empty one on
    // failure, and can read fields without a nil check.
    lua_newtable(L);
    if (!block) {
        lua.lastError = host.Localize("getScriptBlockの引数が不正です。指定されたブロックは見つかりません");
        return 1;
    }
    lua_pushlstring(L, block->name.data(), block->name.size());
    lua_setfield(L, -2, "command");
    lua_pushnumber(L, block->line);
    lua_setfield(L, -2, "line");
    lua_createtable(L, 0, static_cast<int>(block->attributes.size()));
    for (const auto& [key, value] : block->attributes) {
        lua_pushlstring(L, key.data(), key.size());
        lua_pushlstring(L, value.data(), value.size());
        lua_rawset(L, -3);
    }
    lua_setfield(L, -2, "parameter");
    return 1;
}

int CLua::SetEventHandler(lua_State* L)
{
    CLua& lua = Self(L, "setEventHandler", 1);
    ILuaHost& host = *lua.interpreter;
    if (lua_type(L, 2) != LUA_TTABLE) {
        lua.lastError = host.Localize("setEventHandlerの引数が不正です");
        return 0;
    }
    // "onClickWait" and "onClickWaitIn" set the same hook. If a script gives both, the one visited
    // last wins, and lua_next promises no order.
    static const struct {
        const char* key;
        LUA_HOOK hook;
    } hooks[] = {
        {"onEnterFrame", LUA_HOOK_ENTER_FRAME}, {"onClickWait", LUA_HOOK_CLICK_WAIT_IN},
        {"onClickWaitIn", LUA_HOOK_CLICK_WAIT_IN}, {"onClickWaitOut", LUA_HOOK_CLICK_WAIT_OUT},
        {"onSave", LUA_HOOK_SAVE}, {"onLoad", LUA_HOOK_LOAD},
    };
    lua_pushnil(L);
    while (lua_next(L, 2) != 0) {
        // Values are strings, not functions. Unknown keys are ignored, and hooks the table does
        // not mention keep their setting.
        if (lua_type(L, -2) == LUA_TSTRING && lua_type(L, -1) == LUA_TSTRING) {
            const std::string key = ToString(L, -2);
            for (const auto& entry : hooks) {
                if (key == entry.key) {
                    host.SetHook(entry.hook, ToString(L, -1));
                }
            }
        }
        lua_pop(L, 1);
    }
    return 0;
}

// Shared body of the five input methods: query picks the host function, and method names the
// caller in error messages. A bad argument gives nil, which a Lua condition treats as false.
int CLua::InputQuery(lua_State* L, const char* method, bool (ILuaHost::*query)(int))
{
    CLua& lua = Self(L, method, 1);
    ILuaHost& host = *lua.interpreter;
    if (lua_type(L, 2) != LUA_TNUMBER) {
        lua.lastError = host.Localize((std::string(method) + "の引数が不正です").c_str());
        lua_pushnil(L);
        return 1;
    }
    lua_pushboolean(L, (host.*query)(lua::NumberToInt(lua_tonumber(L, 2))));
    return 1;
}

int CLua::IsPush(lua_State* L) { return InputQuery(L, "isPush", &ILuaHost::IsPush); }
int CLua::IsDown(lua_State* L) { return InputQuery(L, "isDown", &ILuaHost::IsDown); }
int CLua::IsDownEdge(lua_State* L) { return InputQuery(L, "isDownEdge", &ILuaHost::IsDownEdge); }
int CLua::IsUpEdge(lua_State* L) { return InputQuery(L, "isUpEdge", &ILuaHost::IsUpEdge); }
int CLua::IsDecide(lua_State* L) { return InputQuery(L, "isDecide", &ILuaHost::IsDecide); }

int CLua::GetMousePoint(lua_State* L)
{
    CLua& lua = Self(L, "getMousePoint", 0);
    ILuaHost& host = *lua.interpreter;
    const CPoint point = host.GetMousePoint();
    // Each call builds a new table, so a script may keep or change it freely.
    lua_createtable(L, 0, 2);
    lua_pushnumber(L, point.GetX());
    lua_setfield(L, -2, "x");
    lua_pushnumber(L, point.GetY());
    lua_setfield(L, -2, "y");
    return 1;
}

} // namespace taliven
