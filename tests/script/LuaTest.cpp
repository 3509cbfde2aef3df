#include "app/CTimer.h"
#include "script/CLua.h"
#include "script/LuaBinding.h"

#include "FakeLuaHost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>

namespace taliven {
namespace {

class LuaTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Run("function grab(lua) L = lua end\n"
            "function pack(...) return {n = select('#', ...), ...} end");
        ASSERT_FALSE(lua.CallHandler("grab")) << lua.lastError;
    }

    void Run(const std::string& code) { ASSERT_FALSE(lua.DoString(code)) << code << ": " << lua.lastError; }

    // The global `name` as text after running `code`.
    std::string Eval(const std::string& code)
    {
        Run("R = tostring(" + code + ")");
        lua_State* state = lua.GetState();
        lua_getglobal(state, "R");
        std::string text = lua_tostring(state, -1);
        lua_pop(state, 1);
        return text;
    }

    FakeLuaHost host;
    CLua lua{host};
};

TEST(LuaNumberTest, RoundsToNearestWithHalvesToEven)
{
    const struct {
        double value;
        int32_t expected;
    } cases[] = {
        {0.0, 0}, {0.5, 0}, {1.5, 2}, {2.5, 2}, {-0.5, 0}, {-1.5, -2}, {-2.5, -2}, {12.6, 13}, {-12.6, -13},
        {0.49999999999999994, 0}, {2147483647.0, 2147483647}, {2147483646.5, 2147483646},
        {-2147483648.0, INT32_MIN}, {2147483647.5, INT32_MIN}, {1e10, INT32_MIN}, {-1e10, INT32_MIN},
        {std::numeric_limits<double>::infinity(), INT32_MIN}, {std::nan(""), INT32_MIN},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(lua::NumberToInt(c.value), c.expected) << c.value;
    }
}

TEST_F(LuaTest, OpensTheStandardLibrariesPlutoAndTheClass)
{
    Run("assert(string and table and math and io and os and debug and package and coroutine)");
    Run("assert(type(pluto.persist) == 'function' and type(pluto.unpersist) == 'function')");
    const char* methods[] = {"include", "debug", "now", "random", "tag", "enqueueTag", "var", "setTagFilter",
                             "getScriptStatus", "setScriptStatus", "getScriptStack", "setScriptStack",
                             "getScriptBlock", "setEventHandler", "isPush", "isDown", "isDownEdge", "isUpEdge",
                             "isDecide", "getMousePoint"};
    for (const char* method : methods) {
        EXPECT_EQ(Eval(std::string("type(L.") + method + ")"), "function") << method;
    }
    // Scripts cannot make an object of their own.
    EXPECT_TRUE(lua.DoString("local x = CLua()"));
    EXPECT_EQ(Eval("getmetatable(L)"), "false");
}

TEST_F(LuaTest, CallsThatDoNotFitTheSignatureRaiseLuaErrors)
{
    const char* calls[] = {"L:now(1)", "L:include()", "L:include('a', 'b')", "L:tag()", "L:setTagFilter()",
                           "L.debug(nil, 'x')", "L.debug({}, 'x')", "CLua.random(io.stdout)", "L:getMousePoint(1)"};
    for (const char* call : calls) {
        host.logs.clear();
        EXPECT_TRUE(lua.DoString(call)) << call;
        EXPECT_FALSE(lua.lastError.empty()) << call;
    }
    EXPECT_TRUE(host.logs.empty());
    // A nil passed explicitly fits the signature and is only a wrong argument.
    EXPECT_FALSE(lua.DoString("L:include(nil)"));
    EXPECT_EQ(lua.lastError, "includeの引数が不正です");
}

TEST_F(LuaTest, WrongKindsOfArgumentSetTheMethodsMessage)
{
    const struct {
        const char* call;
        const char* message;
        const char* results;  // count and type of the first result
    } cases[] = {
        {"L:include(5)", "includeの引数が不正です", "0 nil"},
        {"L:debug(1)", "debugの引数が不正です", "0 nil"},
        {"L:tag(5)", "tagの引数が不正です", "0 nil"},
        {"L:enqueueTag(5)", "tagの引数が不正です", "0 nil"},
        {"L:enqueueTag(true)", "tagの引数が不正です", "0 nil"},
        {"L:var(1)", "varの引数が不正です", "1 nil"},
        {"L:setScriptStatus('1')", "setScriptStatusの引数が不正です", "0 nil"},
        {"L:setScriptStack('x')", "setScriptStackの引数が不正です", "0 nil"},
        {"L:getScriptBlock(1)", "getScriptBlockの引数が不正です", "1 table"},
        {"L:getScriptBlock({file = 1})", "getScriptBlockの引数が不正です", "1 table"},
        {"L:getScriptBlock({index = '1'})", "getScriptBlockの引数が不正です", "1 table"},
        {"L:setEventHandler('onLoad')", "setEventHandlerの引数が不正です", "0 nil"},
        {"L:isPush('1')", "isPushの引数が不正です", "1 nil"},
        {"L:isDown({})", "isDownの引数が不正です", "1 nil"},
        {"L:isDownEdge(nil)", "isDownEdgeの引数が不正です", "1 nil"},
        {"L:isUpEdge('13')", "isUpEdgeの引数が不正です", "1 nil"},
        {"L:isDecide(false)", "isDecideの引数が不正です", "1 nil"},
    };
    for (const auto& c : cases) {
        lua.lastError.clear();
        EXPECT_EQ(Eval(std::string("(function() local r = pack(") + c.call + ") return r.n .. ' ' .. type(r[1]) end)()"),
                  c.results)
            << c.call;
        EXPECT_EQ(lua.lastError, c.message) << c.call;
    }
    EXPECT_EQ(Eval("next(L:getScriptBlock(1))"), "nil");
    EXPECT_TRUE(host.dispatched.empty());
    EXPECT_TRUE(host.queued.empty());
    EXPECT_TRUE(host.queries.empty());
    EXPECT_EQ(host.status, 0);
}

TEST_F(LuaTest, DebugNowAndRandom)
{
    Run("L:debug('hello')");
    EXPECT_EQ(host.logs, std::vector<std::string>{"0:Lua: hello"});

    const uint32_t before = GetTimer()->GetTime();
    Run("T = L:now()");
    const uint32_t after = GetTimer()->GetTime();
    lua_getglobal(lua.GetState(), "T");
    const auto now = static_cast<uint32_t>(lua_tonumber(lua.GetState(), -1));
    lua_pop(lua.GetState(), 1);
    EXPECT_LE(now - before, after - before);

    EXPECT_EQ(Eval("L:random() .. ',' .. L:random()"), "40000,40001");
}

TEST_F(LuaTest, TagDispatchesAtOnceAndEnqueueTagQueues)
{
    Run("L:tag('wait')");
    ASSERT_EQ(host.dispatched.size(), 1u);
    EXPECT_EQ(host.dispatched[0], CScriptBlock("wait", -1));

    Run("L:enqueueTag({'print', text = 'abc', size = 12.6, half = 2.5, [2] = 'x', [true] = 'y', flag = true, sub = {}})");
    ASSERT_EQ(host.queued.size(), 1u);
    CScriptBlock expected("print", -1);
    expected.attributes = {{"text", "abc"}, {"size", "13"}, {"half", "2"}};
    EXPECT_EQ(host.queued[0], expected);

    // A table without a name gives a nameless block, which the dispatcher ignores.
    Run("L:tag({text = 'x'})");
    ASSERT_EQ(host.dispatched.size(), 2u);
    EXPECT_EQ(host.dispatched[1].name, "");
}

TEST_F(LuaTest, ResetAndLoadFromLuaAreDeferredUntilTheCallReturns)
{
    bool runningInside = false;
    host.onDispatch = [&](const CScriptBlock&) { runningInside = lua.IsRunning(); };
    EXPECT_FALSE(lua.IsRunning());
    Run("L:tag('reset') L:tag({'load', file = 'save1.dat'}) L:tag('wait')");
    EXPECT_TRUE(runningInside);
    EXPECT_FALSE(lua.IsRunning());
    ASSERT_EQ(host.deferred.size(), 2u);
    EXPECT_EQ(host.deferred[0].name, "reset");
    EXPECT_EQ(host.deferred[1].attributes.at("file"), "save1.dat");
    ASSERT_EQ(host.dispatched.size(), 1u);
    EXPECT_EQ(host.dispatched[0].name, "wait");
}

TEST_F(LuaTest, DispatchMayReenterLua)
{
    // As the calllua tag does from inside a Lua call of tag.
    Run("function inner(lua, p) INNER = p.x end");
    host.onDispatch = [&](const CScriptBlock& block) {
        EXPECT_FALSE(lua.CallFunction("inner", {{"x", block.name}})) << lua.lastError;
    };
    Run("L:tag('calllua') AFTER = INNER");
    EXPECT_EQ(Eval("AFTER"), "calllua");
    EXPECT_EQ(lua_gettop(lua.GetState()), 0);
}

TEST_F(LuaTest, MethodsWorkFromCoroutines)
{
    host.files["co.lua"] = "CO = 'included'";
    Run("local co = coroutine.wrap(function(a)\n"
        "  L:tag({'wait', time = 5}) coroutine.yield(1) L:include('co.lua') L:enqueueTag('@') return 2 end)\n"
        "assert(co() == 1) assert(co() == 2)");
    ASSERT_EQ(host.dispatched.size(), 1u);
    EXPECT_EQ(host.dispatched[0].attributes.at("time"), "5");
    EXPECT_EQ(Eval("CO"), "included");
    ASSERT_EQ(host.queued.size(), 1u);
    EXPECT_EQ(host.queued[0].name, "@");
}

TEST_F(LuaTest, VarComputesThroughTheHost)
{
    host.values["1 + f.x"] = "8";
    EXPECT_EQ(Eval("L:var('1 + f.x')"), "8");
    EXPECT_EQ(Eval("L:var('broken +') == ''"), "true");
}

TEST_F(LuaTest, TagFilter)
{
    CScriptBlock block("l", 12);
    block.attributes = {{"0", "a"}, {"text", "t"}};
    int result = 7;
    // No filter at all, then a filter that is not a table.
    EXPECT_FALSE(lua.FilterTag(block, result));
    Run("L:setTagFilter(function() return 1 end)");
    EXPECT_FALSE(lua.FilterTag(block, result));
    EXPECT_EQ(result, 7);

    Run("L:setTagFilter({\n"
        "  l = function(lua, p) SEEN = (lua == L) and (p['0'] .. p.text) return 1 end,\n"
        "  s = function() return '2' end, h = function() return 1.5 end, n = function() end,\n"
        "  e = function() error('filter failed') end, t = function() error({}) end, x = 5 })");
    EXPECT_FALSE(lua.FilterTag(block, result));
    EXPECT_EQ(result, 1);
    EXPECT_EQ(Eval("SEEN"), "at");

    const struct {
        const char* name;
        int expected;
    } results[] = {{"s", 2}, {"h", 2}, {"n", 0}, {"x", 7}, {"other", 7}};
    for (const auto& c : results) {
        result = 7;
        EXPECT_FALSE(lua.FilterTag(CScriptBlock(c.name, 1), result)) << c.name;
        EXPECT_EQ(result, c.expected) << c.name;
    }
    result = 7;
    EXPECT_TRUE(lua.FilterTag(CScriptBlock("e", 1), result));
    EXPECT_NE(lua.lastError.find("filter failed"), std::string::npos) << lua.lastError;
    EXPECT_EQ(result, 7);
    EXPECT_TRUE(lua.FilterTag(CScriptBlock("t", 1), result));
    EXPECT_EQ(lua.lastError, "(error object is a table value)");
    EXPECT_EQ(lua_gettop(lua.GetState()), 0);
}

TEST_F(LuaTest, ScriptStatus)
{
    host.status = 3;
    EXPECT_EQ(Eval("L:getScriptStatus()"), "3");
    Run("L:setScriptStatus(99)");
    EXPECT_EQ(host.status, 99);
    EXPECT_EQ(host.previousStatus, 3);
    Run("L:setScriptStatus(2.5)");
    EXPECT_EQ(host.status, 2);
}

TEST_F(LuaTest, ScriptStack)
{
    host.stack = {{"a.iet", 4}, {"b.iet", 9}, {"c.iet", 1}};
    EXPECT_EQ(Eval("(function() local s = L:getScriptStack()\n"
                   "  return s[0].file .. s[0].index .. s[1].file .. s[1].index .. s[2].file .. s[2].index ..\n"
                   "    tostring(s[3]) end)()"),
              "a.iet4b.iet9c.iet1nil");

    Run("L:setScriptStack({file = 'd.iet'})");
    EXPECT_EQ(host.stack.back().file, "d.iet");
    EXPECT_EQ(host.stack.back().index, 1);
    Run("L:setScriptStack({index = 7.5, other = 1})");
    EXPECT_EQ(host.stack.back().file, "d.iet");
    EXPECT_EQ(host.stack.back().index, 8);
    Run("L:setScriptStack({file = 1, index = '3'})");
    EXPECT_EQ(host.stack.back().file, "d.iet");
    EXPECT_EQ(host.stack.back().index, 8);
}

TEST_F(LuaTest, GetScriptBlock)
{
    CScriptBlock block("lyc", 5);
    block.attributes = {{"0", "bg"}, {"file", "bg.png"}};
    host.scripts["first.iet"] = {CScriptBlock("print", 1), block};
    host.scripts[""] = {CScriptBlock("wait", 2)};
    EXPECT_EQ(Eval("(function() local b = L:getScriptBlock({file = 'first.iet', index = 1})\n"
                   "  return b.command .. b.line .. b.parameter['0'] .. b.parameter.file end)()"),
              "lyc5bgbg.png");
    // Missing keys count as the empty file name and index 0.
    EXPECT_EQ(Eval("L:getScriptBlock({}).command"), "wait");

    for (const char* arguments : {"{file = 'first.iet', index = -1}", "{file = 'first.iet', index = 2}",
                                  "{file = 'none.iet'}"}) {
        lua.lastError.clear();
        EXPECT_EQ(Eval(std::string("next(L:getScriptBlock(") + arguments + "))"), "nil") << arguments;
        EXPECT_EQ(lua.lastError, "getScriptBlockの引数が不正です。指定されたブロックは見つかりません") << arguments;
    }
}

TEST_F(LuaTest, SetEventHandler)
{
    Run("L:setEventHandler({onEnterFrame = 'frame', onClickWait = 'wait.in', onClickWaitOut = 'out',\n"
        "  onSave = 'save', onLoad = 'load', onclickwait = 'wrong', onClickWaitIn = 42, other = 'x'})");
    EXPECT_EQ(host.hooks[LUA_HOOK_ENTER_FRAME], "frame");
    EXPECT_EQ(host.hooks[LUA_HOOK_CLICK_WAIT_IN], "wait.in");
    EXPECT_EQ(host.hooks[LUA_HOOK_CLICK_WAIT_OUT], "out");
    EXPECT_EQ(host.hooks[LUA_HOOK_SAVE], "save");
    EXPECT_EQ(host.hooks[LUA_HOOK_LOAD], "load");
    EXPECT_EQ(host.hooks.size(), 5u);

    Run("L:setEventHandler({onClickWaitIn = 'other', onSave = '', onLoad = function() end})");
    EXPECT_EQ(host.hooks[LUA_HOOK_CLICK_WAIT_IN], "other");
    EXPECT_EQ(host.hooks[LUA_HOOK_SAVE], "");
    EXPECT_EQ(host.hooks[LUA_HOOK_LOAD], "load");
}

TEST_F(LuaTest, InputQueries)
{
    host.keysDown = {1, 137};
    host.mouse = CPoint(320, -4);
    EXPECT_EQ(Eval("tostring(L:isPush(1)) .. tostring(L:isDown(2)) .. tostring(L:isDownEdge(137.4)) ..\n"
                   "  tostring(L:isUpEdge(0.5)) .. tostring(L:isDecide(1))"),
              "truefalsetruefalsetrue");
    EXPECT_EQ(host.queries, (std::vector<std::string>{"isPush:1", "isDown:2", "isDownEdge:137", "isUpEdge:0",
                                                      "isDecide:1"}));
    EXPECT_EQ(Eval("L:getMousePoint().x .. ',' .. L:getMousePoint().y"), "320,-4");
}

TEST_F(LuaTest, IncludeRunsAFileAndReportsItsOwnError)
{
    host.files["lib\\util.lua"] = "#!first line skipped\nUTIL = 1 + 1";
    host.files["bad.lua"] = "x = = 1";
    host.files["fails.lua"] = "PART = 1\nerror('stopped here')\nPART = 2";
    host.files["table.lua"] = "error({})";

    Run("L:include('lib\\\\util.lua')");
    EXPECT_EQ(Eval("UTIL"), "2");

    lua.lastError.clear();
    Run("L:include('missing.lua')");
    EXPECT_EQ(lua.lastError, "includeで対象のファイルが見つかりません");

    Run("L:include('bad.lua')");
    EXPECT_EQ(lua.lastError.rfind("bad.lua:1:", 0), 0u) << lua.lastError;

    Run("L:include('fails.lua') AFTER = PART");
    EXPECT_NE(lua.lastError.find("fails.lua:2: stopped here"), std::string::npos) << lua.lastError;
    // The failing file ran once, up to its error.
    EXPECT_EQ(Eval("AFTER"), "1");

    Run("L:include('table.lua')");
    EXPECT_EQ(lua.lastError, "(error object is a table value)");
    EXPECT_EQ(lua_gettop(lua.GetState()), 0);
}

TEST_F(LuaTest, DoStringReportsLoadAndRunErrors)
{
    EXPECT_TRUE(lua.DoString("x = = 1"));
    EXPECT_NE(lua.lastError.find("'='"), std::string::npos) << lua.lastError;
    EXPECT_TRUE(lua.DoString("error('plain')"));
    EXPECT_NE(lua.lastError.find("plain"), std::string::npos);
    EXPECT_TRUE(lua.DoString("error(setmetatable({}, {__tostring = function() return 'x' end}))"));
    EXPECT_EQ(lua.lastError, "(error object is a table value)");
    EXPECT_TRUE(lua.DoString("error(nil)"));
    EXPECT_EQ(lua.lastError, "(error object is a nil value)");
    EXPECT_TRUE(lua.DoString("error(12, 0)"));
    EXPECT_EQ(lua.lastError, "12");
    EXPECT_EQ(lua_gettop(lua.GetState()), 0);
}

TEST_F(LuaTest, CallFunctionByDottedName)
{
    Run("a = {b = {c = function(...) ARGS = select('#', ...) FIRST = (select(1, ...) == L) end}}\n"
        "function withParams(lua, p) GOT = p.file .. p.mode end\n"
        "notfn = {x = 5, f = false, called = setmetatable({}, {__call = function() end})}\n"
        "trap = setmetatable({}, {__index = function() error('no such field') end})\n"
        "function fails() error('inside') end");
    EXPECT_FALSE(lua.CallFunction("a.b.c", {}));
    EXPECT_EQ(Eval("ARGS .. tostring(FIRST)"), "1true");
    EXPECT_FALSE(lua.CallFunction("withParams", {{"file", "s1.dat"}, {"mode", "w"}}));
    EXPECT_EQ(Eval("GOT"), "s1.datw");

    for (const char* name : {"a.x.c", "a.b.c.d", "a.b", "missing", "", "a..b", "notfn.x", "notfn.x.y", "notfn.f",
                             "notfn.called", "a.b.c."}) {
        lua.lastError.clear();
        EXPECT_TRUE(lua.CallHandler(name)) << name;
        EXPECT_EQ(lua.lastError, "指定されたfunctionが見つかりません") << name;
    }
    EXPECT_TRUE(lua.CallHandler("trap.f"));
    EXPECT_NE(lua.lastError.find("no such field"), std::string::npos);
    EXPECT_TRUE(lua.CallHandler("fails"));
    EXPECT_NE(lua.lastError.find("inside"), std::string::npos);
    EXPECT_EQ(lua_gettop(lua.GetState()), 0);
}

TEST_F(LuaTest, HostExceptionsBecomeLuaErrors)
{
    struct ThrowingHost : FakeLuaHost {
        std::string Compute(const std::string&) override { throw std::runtime_error("host broke"); }
    } throwing;
    CLua other(throwing);
    ASSERT_FALSE(other.DoString("function f(lua) lua:var('1') end\n"
                                "function g(lua) local ok, e = pcall(lua.var, lua, '1') CAUGHT = e end"));
    EXPECT_TRUE(other.CallHandler("f"));
    EXPECT_NE(other.lastError.find("host broke"), std::string::npos) << other.lastError;
    EXPECT_FALSE(other.CallHandler("g"));
    EXPECT_FALSE(other.DoString("assert(CAUGHT:find('host broke'))")) << other.lastError;
}

TEST(LuaLifetimeTest, FinalisersDuringCloseDoNotReachTheHost)
{
    FakeLuaHost host;
    {
        CLua lua(std::make_unique<FakeLuaHost>());
        EXPECT_FALSE(lua.DoString("function f(l) L = l end"));
    }
    {
        CLua lua(host);
        ASSERT_FALSE(lua.DoString("function grab(l) P = newproxy(true) getmetatable(P).__gc = function()\n"
                                  "  l:debug('closing') end end"));
        ASSERT_FALSE(lua.CallHandler("grab"));
    }
    EXPECT_TRUE(host.logs.empty());
}

} // namespace
} // namespace taliven
