// Saving and loading a game whose record holds 10,000 blocks, and saveg.dat with 100,000 read marks.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>

#include "app/CGameWindow.h"
#include "app/CInput.h"
#include "base/CDynamicVariables.h"
#include "platform/os/OsServices.h"
#include "platform/window/FakeWindowDriver.h"
#include "script/CTaliven.h"

namespace {

using namespace taliven;

// One booted interpreter saving into a folder of its own; torn down in reverse.
struct SaveHost {
  // The random suffix keeps two runs at the same time in different folders, so neither destructor
  // removes the other's files.
  SaveHost() : folder(std::filesystem::temp_directory_path() / ("taliven-save-bench-" + std::to_string(std::random_device()()))) {
    // The fake driver has to be in place before Create, and the window before InitInput, which
    // takes its handle.
    InstallFakeWindowDriver();
    window.Create(0, 0, 320, 240, 0, "Taliven", "", WS_POPUP, SW_SHOW, nullptr);
    InitInput(window.GetHandle());
    std::filesystem::create_directories(folder);
    CDynamicVariables& settings = *CDynamicVariables::GetInstance();
    // Both settings are stored before the interpreter is built and booted; ini.Boot names the one
    // script the reader below supplies.
    settings.SetString("ini.Boot", "main.iet");
    settings.SetString("SaveDataPath", os::EnginePathOf(folder.string()));
    taliven = std::make_unique<CTaliven>(window);
    // The reader returns true for failure: main.iet yields a script of just [stop], and every
    // other name is refused.
    taliven->SetScriptReader([](const std::string& name, std::string& text) {
      if (name != "main.iet") return true;
      text = "[stop]";
      return false;
    });
    taliven->Boot();
  }
  ~SaveHost() {
    // The interpreter was built on window and saves into folder, so it goes before either is taken
    // away.
    taliven.reset();
    std::filesystem::remove_all(folder);
    DeleteInput();
    window.Destroy();
    CDynamicVariables::DestroyInstance();
    ShutdownWindowSystem();
  }
  // 1,000 layers of ten records each: the creation and nine property changes.
  void FillRecords() {
    // Each layer gets one lyc and nine lyprop blocks, so 1,000 x 10 makes the 10,000. A second
    // call on the same host would append as many again to the same lists.
    for (int layer = 0; layer < 1000; ++layer) {
      const std::string id = "layer" + std::to_string(layer);
      auto& list = taliven->saveData->layerRecords[id];
      CScriptBlock create("lyc", "id", id);
      create.attributes["file"] = "image" + std::to_string(layer) + ".png";
      list.push_back(create);
      for (int change = 0; change < 9; ++change) {
        CScriptBlock property("lyprop", "id", id);
        property.attributes["left"] = std::to_string(change * 10);
        property.attributes["top"] = std::to_string(layer);
        property.attributes["alpha"] = "255";
        list.push_back(property);
      }
    }
  }
  std::filesystem::path folder;
  CGameWindow window;
  std::unique_ptr<CTaliven> taliven;
};

// Target: under 50 ms.
void BM_SaveGameOf10000Blocks(benchmark::State& state) {
  SaveHost host;
  host.FillRecords();
  for (auto _ : state) {
    // A true result means failure. Booting and filling happen before the loop, so their cost stays
    // out of the time.
    if (host.taliven->saveData->Save("slot.dat", true)) state.SkipWithError("the save failed");
  }
}
BENCHMARK(BM_SaveGameOf10000Blocks)->Unit(benchmark::kMillisecond);

// Target: under 50 ms, the replay of every record included.
void BM_LoadGameOf10000Blocks(benchmark::State& state) {
  SaveHost host;
  host.FillRecords();
  // Written once, untimed, so that each pass below has a file to read.
  host.taliven->saveData->Save("slot.dat", true);
  for (auto _ : state) {
    if (host.taliven->saveData->Load("slot.dat") != 0) state.SkipWithError("the load failed");
  }
  // The map has one entry per layer id, so the expected size is 1,000, not the 10,000 blocks.
  if (host.taliven->saveData->layerRecords.size() != 1000) state.SkipWithError("the records did not come back");
}
BENCHMARK(BM_LoadGameOf10000Blocks)->Unit(benchmark::kMillisecond);

// Target: under 30 ms.
void BM_SaveReadMarks100000(benchmark::State& state) {
  SaveHost host;
  auto& marks = host.taliven->readBlocks["main.iet"];
  // The numbers 0 to 99,999 are all different, so no mark repeats another.
  for (int i = 0; i < 100000; ++i) marks.insert(i);
  for (auto _ : state) {
    if (host.taliven->saveData->SaveSystemData(true)) state.SkipWithError("the save failed");
  }
}
BENCHMARK(BM_SaveReadMarks100000)->Unit(benchmark::kMillisecond);

}  // namespace
