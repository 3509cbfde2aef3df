// The interpreter's block rate without waits, and the boot of the demo game to its first frame.
#include <benchmark/benchmark.h>

#include <chrono>
#include <fstream>
#include <sstream>

#include "app/CGameWindow.h"
#include "app/CInput.h"
#include "base/CDynamicVariables.h"
#include "platform/window/FakeWindowDriver.h"
#include "script/CTaliven.h"

namespace {

using namespace taliven;

constexpr int kBlocks = 1000000;

// A game window, the input and settings for one interpreter; torn down in reverse.
struct Host {
  Host() {
    InstallFakeWindowDriver();
    window.Create(0, 0, 320, 240, 0, "Taliven", "", WS_POPUP, SW_SHOW, nullptr);
    InitInput(window.GetHandle());
  }
  ~Host() {
    DeleteInput();
    window.Destroy();
    CDynamicVariables::DestroyInstance();
    ShutdownWindowSystem();
  }
  CGameWindow window;
};

void RunBlocks(benchmark::State& state, const std::string& line) {
  Host host;
  std::string script;
  script.reserve(line.size() * kBlocks);
  for (int i = 0; i < kBlocks; ++i) script += line;
  CDynamicVariables::GetInstance()->SetString("ini.Boot", "main.iet");
  CTaliven taliven(host.window);
  taliven.SetScriptReader([&](const std::string& name, std::string& text) {
    if (name != "main.iet") return true;
    text = script;
    return false;
  });
  std::uint32_t now = 1000;
  for (auto _ : state) {
    state.PauseTiming();
    taliven.Boot();  // parses the file the first time only
    taliven.variables->SetInt("x", 0);
    state.ResumeTiming();
    taliven.Update(now += 16);
    if (taliven.GetStatus() != CTaliven::STATUS_EXIT) state.SkipWithError("the script did not run to its end");
  }
  state.counters["blocks/s"] = benchmark::Counter(double(kBlocks) * double(state.iterations()), benchmark::Counter::kIsRate);
}

// Target: at least 500,000 blocks a second.
void BM_PlainVarBlocks(benchmark::State& state) { RunBlocks(state, "[var name=x data=1]\n"); }
BENCHMARK(BM_PlainVarBlocks)->Unit(benchmark::kMillisecond)->Iterations(3);

// Target: at least 250,000 blocks a second.
void BM_ExpandedVarBlocks(benchmark::State& state) { RunBlocks(state, "[var name=x data=\"$x + 1\"]\n"); }
BENCHMARK(BM_ExpandedVarBlocks)->Unit(benchmark::kMillisecond)->Iterations(3);

std::string ReadDemoFile(const std::string& name) {
  std::ifstream file(std::string(TALIVEN_SOURCE_DIR "/games/demo/") + name, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// Target: under 100 ms from construction to the end of the first frame.
void BM_DemoBootToFirstFrame(benchmark::State& state) {
  Host host;
  CDynamicVariables& settings = *CDynamicVariables::GetInstance();
  settings.SetString("ini.Boot", "main.iet");
  settings.SetString("ini.Charset", "utf-8");
  for (auto _ : state) {
    CTaliven taliven(host.window);
    taliven.SetScriptReader([](const std::string& name, std::string& text) {
      text = ReadDemoFile(name);
      return text.empty();
    });
    if (taliven.Boot()) state.SkipWithError("the demo's boot script is missing");
    taliven.Update(1000);
  }
}
BENCHMARK(BM_DemoBootToFirstFrame)->Unit(benchmark::kMillisecond);

}  // namespace
