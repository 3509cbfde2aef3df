/*
 * Starts the engine on top of the window's creation, drives it frame by frame and maps window
 * messages to engine actions. Create sets up the input and then the interpreter, and boots last;
 * each failure ends it with true. Update samples the input before the interpreter runs, so a
 * script step sees this frame's keys. Each way of closing goes through a posted WM_DESTROY, whose
 * handler saves if needed and asks for the quit.
 */
#include "app/CMainWindow.h"

#include "GRAPHICS/TweenRegistry.h"
#include "app/CInput.h"
#include "base/CDynamicVariables.h"

namespace taliven {

namespace {
const char* const kResolutionTooSmall = "デスクトップ解像度が不足しているため起動できません。";
}

CMainWindow::CMainWindow() : CGameApplication(60) {}

// reset clears the pointer before it deletes the interpreter, so a message handled during that
// deletion finds null and leaves it alone.
CMainWindow::~CMainWindow() { interpreter.reset(); }

bool CMainWindow::Create(int x, int y, int clientWidth, int clientHeight, int icon, const std::string& className,
                         const std::string& title, std::uint32_t style, int showCommand, WindowHandle parent) {
  // Messages that arrive during this call find input and interpreter still null, which is why
  // OnMessage tests both.
  if (CGameWindow::Create(x, y, clientWidth, clientHeight, icon, className, title, style, showCommand, parent))
    return true;
  CDynamicVariables& settings = *CDynamicVariables::GetInstance();
  SetFixedAspectRatio(settings.GetBool("ini.FixedAspectRatio"));
  screenSaver = settings.GetBool("ini.ScreenSaver");
  input = InitInput(GetHandle());
  interpreter = std::make_unique<Interpreter>(*this);
  if (interpreter->IsSoftware()) {
    // Software mode needs exactly the requested client size; a window that came out smaller or
    // larger ends the start-up.
    if (GetWidth() != clientWidth || GetHeight() != clientHeight) {
      WindowSystem().ShowMessageBox(GetHandle(), kResolutionTooSmall, "", MB_OK);
      return true;
    }
    // A software-drawn window can be neither resized nor maximised.
    SetWindowRect(x, y, clientWidth, clientHeight, GetStyle() & ~(WS_MAXIMIZEBOX | WS_THICKFRAME));
  }
  if (interpreter->Boot()) return true;
  booted = true;
  // A screen saver covers the screen.
  if (screenSaver && !interpreter->IsSoftware() && !IsFullScreen()) ToggleFullScreen();
  return false;
}

void CMainWindow::Update() {
  std::uint32_t now = fps->GetTime();
  UpdateAllTweens(now);
  if (!interpreter) return;
  // In the dialog state sampling stops and the key states stay as they were.
  if (interpreter->GetStatus() != Interpreter::STATUS_DIALOG && input) input->Update(now);
  interpreter->Update(now);
  // An exit by the script skips the save, because the WM_DESTROY handler leaves out this status.
  if (interpreter->GetStatus() == Interpreter::STATUS_EXIT) PostDestroy();
  fps->SetNoWait(interpreter->IsSkipping());
}

void CMainWindow::Render() {
  if (interpreter) interpreter->Render();
}

// Posted rather than called directly, so the caller finishes its own work before the shutdown is
// handled.
void CMainWindow::PostDestroy() { WindowSystem().Post(GetHandle(), WM_DESTROY, 0, 0); }

bool CMainWindow::OnMessage(WindowHandle window, std::uint32_t message, WParam wParam, LParam lParam, LResult& result) {
  // The base class sees each message first, but its answer is dropped: the switch alone decides
  // the return value.
  CGameWindow::OnMessage(window, message, wParam, lParam, result);
  switch (message) {
    case WM_DESTROY:
      // Several close requests may be queued before the quit arrives: save once, and only a game
      // that booted.
      if (interpreter && booted && !savedOnExit && interpreter->GetStatus() != Interpreter::STATUS_EXIT) {
        savedOnExit = true;
        interpreter->SaveOnExit();
      }
      WindowSystem().PostQuit(0);
      return false;
    case WM_SIZE:
      if (interpreter) {
        // A new size, a restore or a full-screen switch leaves the window without the picture.
        interpreter->stage->Invalidate();
        if (wParam == SIZE_RESTORED) interpreter->LayoutTextField();
        if (wParam == SIZE_MAXIMIZED) interpreter->OnWindowResized();
      }
      return false;
    case WM_CLOSE:
      PostDestroy();
      return false;
    case WM_KEYDOWN:
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
      if (screenSaver) PostDestroy();
      return false;
    case WM_SYSKEYDOWN:
      if (screenSaver) PostDestroy();
      // A held Alt+Enter repeats; only the press switches the screen.
      if (wParam == WParam(VK_RETURN) && !(lParam & KEY_WAS_DOWN) && interpreter) interpreter->OnWindowResized();
      if (wParam == WParam(VK_F4)) PostDestroy();
      return false;
    case WM_MOUSEMOVE:
      if (screenSaver) {
        const auto bits = std::uintptr_t(lParam);
        // The halves of lParam are signed: 0xFFF6 means -10, not 65526, as happens on a screen
        // left of or above the main one.
        CPoint position{std::int16_t(LowWord(bits)), std::int16_t(HighWord(bits))};
        // (0, 0) stands for no position yet. The first report only sets the reference, so a move
        // message without real movement does not end the screen saver.
        if (firstMousePosition.GetX() == 0 && firstMousePosition.GetY() == 0)
          firstMousePosition = position;
        else if (position.GetX() != firstMousePosition.GetX() || position.GetY() != firstMousePosition.GetY())
          PostDestroy();
      }
      return false;
    case WM_MOUSEWHEEL:
      if (screenSaver) PostDestroy();
      if (input) {
        // One notch is 120 up or -120 down, and -120 in 16 unsigned bits is 0xFF88. Other amounts
        // set no wheel code.
        std::uint16_t delta = HighWord(wParam);
        if (delta == 120) input->OnWheel(true);
        if (delta == 0xFF88) input->OnWheel(false);
      }
      return false;
    default:
      return true;
  }
}

}  // namespace taliven
