/*
 * Fits the game window to the screen, switches it to full screen and back, and holds its shape
 * during a drag. The stored windowed place, client size and style are left alone by full screen,
 * and the way back is computed from them. Sizes are converted between client area and outer frame
 * throughout, since the aspect ratio concerns the client area only.
 */
#include "app/CGameWindow.h"

#include <cmath>

namespace taliven {

bool CGameWindow::Create(int x, int y, int clientWidth, int clientHeight, int icon, const std::string& className,
                         const std::string& title, std::uint32_t style, int showCommand, WindowHandle parent) {
  if (!CWindow::Create(x, y, clientWidth, clientHeight, icon, className, title, style, showCommand, parent))
    return false;
  // The failed attempt left the screen size and the frame extras behind.
  int availableWidth = screenWidth - frameWidth;
  int availableHeight = screenHeight - frameHeight;
  // Also keeps the two divisions below from dividing by zero.
  if (clientWidth <= 0 || clientHeight <= 0 || availableWidth <= 0 || availableHeight <= 0) return true;
  float requested = float(clientWidth) / float(clientHeight);
  float screen = float(availableWidth) / float(availableHeight);
  int width, height;
  // The tighter dimension fills the screen and the other follows. With 1018 by 740 available, a
  // request for 1280 by 960 is narrower (1.333 against 1.376), so the height is 740 and the width
  // 987; on a screen 1024 wide, x becomes 18.
  if (requested < screen) {
    width = int(std::floor(float(availableHeight) * requested + 0.5f));
    height = availableHeight;
    x = (screenWidth - width) / 2;
    y = 0;
  } else {
    width = availableWidth;
    height = int(std::floor(float(availableWidth) / requested + 0.5f));
    x = 0;
    y = (screenHeight - height) / 2;
  }
  return CWindow::Create(x, y, width, height, icon, className, title, style, showCommand, parent);
}

void CGameWindow::ToggleFullScreen() {
  if (!handle) return;
  WindowDriver& system = WindowSystem();
  if (!fullScreen) {
    fullScreen = true;
    system.SetStyle(handle, WS_POPUP | WS_CLIPCHILDREN);
    system.Place(handle, ZOrder::Topmost, 0, 0, screenWidth, screenHeight, true);
  } else {
    fullScreen = false;
    // Hidden while style and place change.
    system.Show(handle, SW_HIDE);
    system.SetStyle(handle, style);
    int extraWidth = 0, extraHeight = 0;
    system.FrameSize(style, extraWidth, extraHeight);
    system.Place(handle, ZOrder::NotTopmost, x, y, clientWidth + extraWidth, clientHeight + extraHeight, true);
  }
}

bool CGameWindow::OnMessage(WindowHandle window, std::uint32_t message, WParam wParam, LParam lParam, LResult&) {
  if (message != WM_SIZING || !fixedAspectRatio || !lParam) return true;
  auto& r = *reinterpret_cast<WindowRect*>(lParam);
  WindowDriver& system = WindowSystem();
  int fw = 0, fh = 0;
  system.FrameSize(style, fw, fh);
  WindowRect current = system.GetWindowRect(window);

  // If a corner drag moves both dimensions, the one that drove last time keeps driving, so the
  // frame does not flip between the two.
  bool widthDrives = !lastEdgeToggle ? (r.left != current.left || r.right != current.right)
                                     : (r.top == current.top && r.bottom == current.bottom);
  if (widthDrives) {
    // The frame is taken off before the ratio applies and added again after: with a ratio of 1.25
    // and a frame of 16 by 39, a width of 816 gives a client height of 640 and an outer height of
    // 679.
    int h = int(double(r.right - r.left - fw) / double(aspectRatio));
    // The edge that moves is on the dragged side, so the opposite corner stays where it is.
    switch (wParam) {
      case WMSZ_LEFT: case WMSZ_RIGHT: case WMSZ_BOTTOMLEFT: case WMSZ_BOTTOMRIGHT: r.bottom = r.top + h + fh; break;
      case WMSZ_TOPLEFT: case WMSZ_TOPRIGHT: r.top = r.bottom - h - fh; break;
      default: break;
    }
    lastEdgeToggle = false;
  } else {
    int w = int(double(r.bottom - r.top - fh) * double(aspectRatio));
    switch (wParam) {
      case WMSZ_TOP: case WMSZ_TOPRIGHT: case WMSZ_BOTTOM: case WMSZ_BOTTOMRIGHT: r.right = r.left + w + fw; break;
      case WMSZ_TOPLEFT: case WMSZ_BOTTOMLEFT: r.left = r.right - w - fw; break;
      default: break;
    }
    lastEdgeToggle = true;
  }
  return true;
}

}  // namespace taliven
