// Frame pacing of the main loop against the real clock, and a burst of queued messages.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>

#include "app/CGameApplication.h"
#include "app/CTimer.h"
#include "app/CWindow.h"
#include "platform/window/FakeWindowDriver.h"

namespace {

using namespace taliven;

double ProcessCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

class FrameCounter : public CGameApplication {
 public:
  explicit FrameCounter(int frames) : CGameApplication(60), frames(frames) {}
  void Update() override {
    if (count == 0) first = std::chrono::steady_clock::now();
    if (++count == frames + 1) {
      last = std::chrono::steady_clock::now();
      WindowSystem().PostQuit(0);
    }
  }
  void Render() override { ++renders; }
  int frames, count = 0, renders = 0;
  std::chrono::steady_clock::time_point first, last;
};

// 600 paced frames of an idle game: the mean period and the share of one core the waiting takes.
void BM_FramePacing600(benchmark::State& state) {
  InstallFakeWindowDriver();
  for (auto _ : state) {
    FrameCounter app(600);
    double cpuBefore = ProcessCpuSeconds();
    app.Run();
    double wall = std::chrono::duration<double>(app.last - app.first).count();
    double cpu = ProcessCpuSeconds() - cpuBefore;
    state.counters["mean_period_ms"] = wall * 1000.0 / 600.0;
    state.counters["cpu_percent_of_core"] = 100.0 * cpu / wall;
    state.counters["late_frames"] = double(app.count - app.renders);
  }
  ShutdownWindowSystem();
  DeleteTimer();
}
BENCHMARK(BM_FramePacing600)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

class MoveSink : public CWindow {
 public:
  int moves = 0;
  bool OnMessage(WindowHandle, std::uint32_t message, WParam, LParam, LResult&) override {
    if (message == WM_MOUSEMOVE) ++moves;
    return message != WM_MOUSEMOVE;
  }
};

// 10,000 queued mouse moves, one a pass, then the next frame: how long frames wait for the burst.
void BM_MouseMoveBurst10000(benchmark::State& state) {
  FakeWindowDriver& fake = InstallFakeWindowDriver();
  MoveSink sink;
  sink.Create(0, 0, 100, 100, 0, "sink", "", WS_POPUP, SW_SHOW, nullptr);
  double worstMs = 0;
  for (auto _ : state) {
    FrameCounter app(1);
    for (int i = 0; i < 10000; ++i) fake.Post(sink.GetHandle(), WM_MOUSEMOVE, 0, MakeLParam(i & 1023, i >> 10));
    auto start = std::chrono::steady_clock::now();
    app.Run();
    double ms = std::chrono::duration<double, std::milli>(app.first - start).count();
    if (ms > worstMs) worstMs = ms;
  }
  state.counters["ms_until_next_frame_worst"] = worstMs;
  state.counters["moves_handled"] = double(sink.moves);
  sink.Destroy();
  ShutdownWindowSystem();
  DeleteTimer();
}
BENCHMARK(BM_MouseMoveBurst10000)->Unit(benchmark::kMillisecond);

}  // namespace
