// One frame's tween pass and one frame's debugger-channel traffic, against the 16.67 ms frame.
#include "GRAPHICS/TTween.h"
#include "GRAPHICS/TweenRegistry.h"
#include "app/CProcessCommunication.h"

#include <benchmark/benchmark.h>

#include <string>
#include <unistd.h>

using namespace taliven;

namespace {

// Tweens that never end (endless yoyo), so every pass walks them all.
void BM_UpdateAllTweens(benchmark::State& state)
{
    int sink = 0;
    for (int i = 0; i < state.range(0); ++i) {
        auto* tween = new TTween<int>([&sink](int v) { sink += v; }, 0, 1000, 1000, 0);
        tween->SetEaseType(i % 31);
        tween->SetYoyoCount(-1);
        RegisterTween(tween);
    }
    unsigned now = 1;
    for (auto _ : state) {
        UpdateAllTweens(now += 16);
    }
    benchmark::DoNotOptimize(sink);
    state.SetItemsProcessed(state.iterations() * state.range(0));
    DeleteAllTweens();
}
BENCHMARK(BM_UpdateAllTweens)->Arg(100)->Arg(1000)->Arg(10000);

// One frame of debug mode 2: the log text goes out and the debugger's echo comes back.
void BM_DebuggerChannelFrame(benchmark::State& state)
{
    const std::string name = "TweenBench_" + std::to_string(getpid());
    CProcessCommunication debugger(name, 1 << 20);
    CProcessCommunication engine(name, 0);
    const std::string log(static_cast<size_t>(state.range(0)), 'x');
    for (auto _ : state) {
        engine.Send(log.data(), static_cast<uint32_t>(log.size()));
        debugger.Poll();
        engine.Poll();
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_DebuggerChannelFrame)->Arg(1024)->Arg(10240);

} // namespace
