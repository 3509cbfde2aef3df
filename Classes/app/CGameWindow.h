#pragma once
#include "app/CWindow.h"

namespace taliven {

// The game's window: made to fit the screen at the requested aspect ratio, switchable to full
// screen, and, when asked, keeping its client aspect ratio while the user drags its frame.
class CGameWindow : public CWindow {
 public:
  int GetX() const override { return fullScreen ? 0 : x; }
  int GetY() const override { return fullScreen ? 0 : y; }
  bool OnMessage(WindowHandle window, std::uint32_t message, WParam wParam, LParam lParam, LResult& result) override;

  // As `CWindow::Create`, but a request larger than the screen is retried once with the largest
  // client area of the same ratio, centred; true when that fails too.
  bool Create(int x, int y, int clientWidth, int clientHeight, int icon, const std::string& className,
              const std::string& title, std::uint32_t style, int showCommand, WindowHandle parent) override;
  // Full screen covers the screen size read at creation; leaving restores the stored windowed place.
  virtual void ToggleFullScreen();
  virtual bool IsFullScreen() const { return fullScreen; }
  virtual bool IsFixedAspectRatio() const { return fixedAspectRatio; }
  virtual void SetFixedAspectRatio(bool fixed) { fixedAspectRatio = fixed; }

 protected:
  bool fullScreen = false;
  bool fixedAspectRatio = false;
  bool lastEdgeToggle = false;  // false: the width drove the last WM_SIZING, true: the height
};

}  // namespace taliven
