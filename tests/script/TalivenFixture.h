#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "GRAPHICS/TweenRegistry.h"
#include "app/CGameWindow.h"
#include "app/CInput.h"
#include "base/CDynamicVariables.h"
#include "platform/os/OsServices.h"
#include "platform/window/FakeWindowDriver.h"
#include "script/CTaliven.h"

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
  }
  void TearDown() override {
    taliven.reset();
    DeleteAllTweens();
    DeleteInput();
    window.Destroy();
    CDynamicVariables::DestroyInstance();
    ShutdownWindowSystem();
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

  CTaliven& T() { return *taliven; }
  CTaliven::STATUS Status() { return taliven->GetStatus(); }
  std::string Var(const std::string& name) { return taliven->variables->GetString(name); }

  FakeWindowDriver* fake = nullptr;
  CGameWindow window;
  CDynamicVariables& settings = *CDynamicVariables::GetInstance();
  std::map<std::string, std::string> files;
  std::map<std::string, int> reads;
  std::unique_ptr<CTaliven> taliven;
};

}  // namespace taliven::testing
