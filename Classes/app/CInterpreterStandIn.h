#pragma once
#include <cstdint>
#include <string>

namespace taliven {

class CGameWindow;

// STAND-IN for the interpreter CTaliven until the scripting core exists: it offers the calls the
// main window makes. Boot fails when the boot script named by ini.Boot cannot be opened; otherwise
// the script is not run and the interpreter waits (the window stays open until it is closed).
class CInterpreterStandIn {
 public:
  enum STATUS {
    STATUS_RUN = 0,
    STATUS_CLICK_WAIT,
    STATUS_SKIPPABLE_WAIT,
    STATUS_STOP,
    STATUS_WAIT,
    STATUS_HIDE,
    STATUS_BACKLOG,
    STATUS_VIDEO,
    STATUS_HTTP,
    STATUS_DIALOG,
    STATUS_RESERVED,
    STATUS_RESTORE,
    STATUS_EXIT,
  };

  explicit CInterpreterStandIn(CGameWindow& window);
  virtual ~CInterpreterStandIn() = default;

  // True on failure: the boot script does not open.
  bool Boot();
  void Update(std::uint32_t now);
  void Render();
  STATUS GetStatus() const { return status; }
  bool IsSkipping() const { return skipping; }
  void SaveOnExit() { ++saveOnExitCount; }
  // Alt+Enter and a maximised window: the full-screen switch, except in software mode.
  void OnWindowResized();
  void LayoutTextField() { ++layoutCount; }
  // The software renderer is chosen by the switch "fsr" or ini.ForceSoftwareRender.
  bool IsSoftware() const { return software; }

  // What the shell's tests set and observe.
  void SetStatus(STATUS value) { status = value; }
  void SetSkipping(bool value) { skipping = value; }
  int saveOnExitCount = 0;
  int layoutCount = 0;
  int updateCount = 0;
  int renderCount = 0;
  std::uint32_t lastUpdateTime = 0;

 private:
  CGameWindow& window;
  STATUS status = STATUS_RUN;
  bool skipping = false;
  bool software = false;
};

}  // namespace taliven
