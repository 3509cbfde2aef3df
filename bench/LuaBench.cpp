/*
 * Times calls across the Lua binding in both directions, script into host and host into script,
 * and a pluto round trip inside Lua. Every benchmark puts a CLua on top of a QuietHost, loads a
 * chunk that defines a global function, and then repeats a handler call, a tag filter or a
 * function call in the timed loop. Compiling the chunk and registering filters happen before that
 * loop, so they are not in the figures. The host is declared ahead of the CLua that refers to it,
 * and so outlives it.
 */
#include <benchmark/benchmark.h>

#include "script/CLua.h"

namespace {

using namespace taliven;

// A host that answers at once, so the figures are the binding's own cost.
class QuietHost : public ILuaHost {
public:
    void Dispatch(const CScriptBlock&) override {}
    void DeferDispatch(const CScriptBlock&) override {}
    void Enqueue(const CScriptBlock&) override {}
    std::string Compute(const std::string&) override { return "1"; }
    void Log(int, const std::string&) override {}
    int32_t GetStatus() const override { return 0; }
    void SetStatus(int32_t) override {}
    std::vector<LuaScriptPosition> GetScriptStack() const override { return {{"a.iet", 1}}; }
    void SetScriptFile(const std::string&) override {}
    void SetScriptIndex(int32_t) override {}
    const CScriptBlock* GetScriptBlock(const std::string&, int32_t) const override { return nullptr; }
    void SetHook(LUA_HOOK, const std::string&) override {}
    bool IsPush(int) override { return false; }
    // Code 1 is the one the isDown case asks for, so that case measures a call that answers true.
    bool IsDown(int code) override { return code == 1; }
    bool IsDownEdge(int) override { return false; }
    bool IsUpEdge(int) override { return false; }
    bool IsDecide(int) override { return false; }
    CPoint GetMousePoint() override { return {}; }
    int Random() override { return 7; }
    bool ReadFile(const std::string&, std::string&) override { return true; }
    std::string Localize(const char* utf8) const override { return utf8; }
};

// One Lua loop of 1000 method calls per iteration; the rate is per call.
void BM_LuaMethodCall(benchmark::State& state, const char* call)
{
    QuietHost host;
    CLua lua(host);
    // `call` is pasted in as a whole Lua statement and may use the parameter `lua`. Looping inside
    // Lua spreads the cost of entering through CallHandler over 1000 calls.
    lua.DoString(std::string("function loop(lua) for i = 1, 1000 do ") + call + " end end");
    for (auto _ : state) {
        lua.CallHandler("loop");
    }
    // The factor must match the loop bound in the chunk: 50 iterations count as 50,000 calls.
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 1000);
}
BENCHMARK_CAPTURE(BM_LuaMethodCall, isDown, "lua:isDown(1)");
BENCHMARK_CAPTURE(BM_LuaMethodCall, random, "lua:random()");
BENCHMARK_CAPTURE(BM_LuaMethodCall, tag, "lua:tag('wait')");
// The table constructor stands inside the loop, so this figure includes building a new table for
// each call.
BENCHMARK_CAPTURE(BM_LuaMethodCall, enqueueTagTable, "lua:enqueueTag({'print', text = 'abc', size = 12})");
BENCHMARK_CAPTURE(BM_LuaMethodCall, var, "lua:var('f.x')");

// One dispatched tag through a filter that has a function for it.
void BM_TagFilter(benchmark::State& state)
{
    QuietHost host;
    CLua lua(host);
    lua.DoString("function setup(lua) lua:setTagFilter({print = function(lua, p)\n"
                 "  if p.text == 'skip' then return 1 end return 0 end}) end");
    lua.CallHandler("setup");
    CScriptBlock block("print", 3);
    // The text is not 'skip', so the filter function runs its comparison and returns 0.
    block.attributes = {{"text", "hello"}, {"0", "a"}, {"size", "12"}};
    int result = 0;
    for (auto _ : state) {
        lua.FilterTag(block, result);
        benchmark::DoNotOptimize(result);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TagFilter);

// A tag with no filter function for its name.
void BM_TagFilterMiss(benchmark::State& state)
{
    QuietHost host;
    CLua lua(host);
    // The only entry is `l`, so a "print" block finds no function and the figure is that of the
    // failed lookup.
    lua.DoString("function setup(lua) lua:setTagFilter({l = function() return 1 end}) end");
    lua.CallHandler("setup");
    CScriptBlock block("print", 3);
    int result = 0;
    for (auto _ : state) {
        lua.FilterTag(block, result);
        benchmark::DoNotOptimize(result);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TagFilterMiss);

// Persist and unpersist of a table of 100 entries with a nested closure.
void BM_PlutoRoundTrip(benchmark::State& state)
{
    QuietHost host;
    CLua lua(host);
    // `t` is a local kept alive as an upvalue of trip, and `n` is an upvalue of t.f, so persisting
    // has to follow the closure as well as the 100 small tables. The unpersisted copy is dropped
    // at once, which leaves garbage for Lua to collect during the run.
    lua.DoString("local t = {} for i = 1, 100 do t[i] = {i, tostring(i)} end\n"
                 "local n = 0 t.f = function() n = n + 1 return n end\n"
                 "function trip() pluto.unpersist({}, pluto.persist({}, t)) end");
    for (auto _ : state) {
        lua.CallFunction("trip", {});
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PlutoRoundTrip);

} // namespace
