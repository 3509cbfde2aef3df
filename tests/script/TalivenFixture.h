#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "GRAPHICS/TweenRegistry.h"
#include "app/CGameWindow.h"
#include "app/CInput.h"
#include "base/CDynamicVariables.h"
#include "base/CFileName.h"
#include "platform/audio/Audio.h"
#include "platform/os/OsServices.h"
#include "platform/window/FakeWindowDriver.h"
#include "script/CTaliven.h"
#include "sound/Win32/CDxSoundFactory.h"

#include <cstdarg>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>

namespace taliven::testing {

// A booted interpreter over the fake window driver, reading its scripts from `files`. Frames are
// driven with the keys a test holds; the log is collected in debug mode 2 (no channel).
class TalivenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fake = &InstallFakeWindowDriver();
    ASSERT_FALSE(window.Create(0, 0, 320, 240, 0, "Taliven", "", WS_POPUP, SW_SHOW, nullptr));
    InitInput(window.GetHandle());
    settings.SetString("ini.Boot", "main.iet");
    saveFolder = std::filesystem::temp_directory_path() / ("taliven-save-" + std::to_string(std::random_device()()));
    std::filesystem::create_directories(saveFolder);
    settings.SetString("SaveDataPath", os::EnginePathOf(saveFolder.string()));
  }
  void TearDown() override {
    taliven.reset();
    if (!soundFolder.empty()) std::filesystem::remove_all(soundFolder);
    std::filesystem::remove_all(saveFolder);
    DeleteAllTweens();
    DeleteInput();
    window.Destroy();
    CDynamicVariables::DestroyInstance();
    ShutdownWindowSystem();
    // A UTF-8 game's boot made file names UTF-8; the next test starts as the engine does.
    CFileName::SetNameCharsetKind(CharsetKind_ShiftJis);
  }

  // Builds and boots; true when the boot failed.
  bool Boot() {
    taliven = std::make_unique<CTaliven>(window);
    taliven->SetScriptReader([this](const std::string& name, std::string& text) {
      ++reads[name];
      auto found = files.find(name);
      if (found == files.end()) return true;
      text = found->second;
      return false;
    });
    const bool failed = taliven->Boot();
    Quiet();
    return failed;
  }
  // Logs into debuggerLog from now on, at the given level.
  void Quiet(int level = 3) {
    taliven->debugMode = 2;
    taliven->debugLevel = level;
  }
  std::string TakeLog() {
    std::string log;
    log.swap(taliven->debuggerLog);
    return log;
  }

  // One frame at `now` with the given keys held (only during this frame's input sample).
  void Frame(std::uint32_t now, std::initializer_list<int> held = {}) {
    for (int code : held) fake->keys[code] = true;
    GetInput()->Update(now);
    const std::string log = taliven->debuggerLog;
    taliven->Update(now);
    // The update clears the frame's text without a channel; keep it for the test.
    taliven->debuggerLog = log + taliven->debuggerLog;
    for (int code : held) fake->keys[code] = false;
  }
  // A frame with no key, so that a held key is seen released.
  void Idle(std::uint32_t now) { Frame(now); }

  // Sounds play on a device that moves only when the test steps it.
  void UseFakeSoundDevice() {
    device = std::make_shared<audio::FakeDevice>(8000);
    taliven->musicManager.reset();
    taliven->seManager.reset();
    taliven->soundPlayerFactory = std::make_unique<CDxSoundFactory>(nullptr, device);
    taliven->musicManager = std::make_unique<CSoundManager>(taliven->soundPlayerFactory.get(), taliven->soundLoaders.get());
    taliven->seManager = std::make_unique<CSoundManager>(taliven->soundPlayerFactory.get(), taliven->soundLoaders.get());
  }
  // A quarter second of 8-bit mono silence at 8 kHz; the answer is its engine path.
  std::string WriteSound(const std::string& name) {
    if (soundFolder.empty()) {
      soundFolder = std::filesystem::temp_directory_path() / ("taliven-sound-" + std::to_string(std::random_device()()));
      std::filesystem::create_directories(soundFolder);
    }
    auto u32 = [](uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
    auto u16 = [](uint16_t v) { return std::string{char(v), char(v >> 8)}; };
    const std::string data(2000, '\x80');
    const std::string format = u16(1) + u16(1) + u32(8000) + u32(8000) + u16(1) + u16(8);
    const std::string chunks = "fmt " + u32(16) + format + "data" + u32(uint32_t(data.size())) + data;
    std::ofstream(soundFolder / name, std::ios::binary) << "RIFF" + u32(uint32_t(chunks.size() + 4)) + "WAVE" + chunks;
    return os::EnginePathOf((soundFolder / name).string());
  }

  // A built-in message formatted as the log writes it.
  std::string Message(const char* utf8, ...) {
    char text[1024];
    va_list arguments;
    va_start(arguments, utf8);
    std::vsnprintf(text, sizeof text, taliven->Localize(utf8).c_str(), arguments);
    va_end(arguments);
    return std::string(text) + "\n";
  }

  // A tag as if it stood on `line` of the boot script.
  static CScriptBlock TagBlock(const std::string& name, std::map<std::string, std::string> attributes, int line) {
    CScriptBlock block(name, line);
    block.attributes = std::move(attributes);
    return block;
  }
  // Runs that tag (restoring: as a load replays it).
  void RunTag(const std::string& name, std::map<std::string, std::string> attributes, int line, bool restoring = false) {
    taliven->Dispatch(TagBlock(name, std::move(attributes), line), restoring);
  }

  CTaliven& T() { return *taliven; }
  CTaliven::STATUS Status() { return taliven->GetStatus(); }
  std::string Var(const std::string& name) { return taliven->variables->GetString(name); }

  FakeWindowDriver* fake = nullptr;
  CGameWindow window;
  CDynamicVariables& settings = *CDynamicVariables::GetInstance();
  std::map<std::string, std::string> files;
  std::map<std::string, int> reads;
  std::unique_ptr<CTaliven> taliven;
  std::shared_ptr<audio::FakeDevice> device;
  std::filesystem::path soundFolder;
  // Save files of this test only.
  std::filesystem::path saveFolder;
};

}  // namespace taliven::testing
