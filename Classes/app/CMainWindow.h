#pragma once
#include <cstdint>
#include <memory>

#include "app/CGameApplication.h"
#include "app/CGameWindow.h"
#include "base/CPoint.h"
#include "script/CTaliven.h"

namespace taliven {

class CInput;

// The one game object: the main loop and the game window, owning the interpreter. It turns window
// messages into engine events: closing (saving once on the way out), resizing, Alt+Enter, the
// wheel, and the exit of screen-saver mode on input.
class CMainWindow : public CGameApplication, public CGameWindow {
 public:
  using Interpreter = CTaliven;

  CMainWindow();
  ~CMainWindow() override;

  // The game window's creation plus the engine's start-up; true when the window cannot be made,
  // the software renderer would need another client size, or the boot fails.
  bool Create(int x, int y, int clientWidth, int clientHeight, int icon, const std::string& className,
              const std::string& title, std::uint32_t style, int showCommand, WindowHandle parent) override;
  void Update() override;
  void Render() override;
  bool OnMessage(WindowHandle window, std::uint32_t message, WParam wParam, LParam lParam, LResult& result) override;

  Interpreter* GetInterpreter() const { return interpreter.get(); }
  CFps& GetFps() { return *fps; }

 private:
  void PostDestroy();

  CInput* input = nullptr;
  std::unique_ptr<Interpreter> interpreter;
  bool screenSaver = false;
  CPoint firstMousePosition;
  bool booted = false;
  bool savedOnExit = false;
};

}  // namespace taliven
