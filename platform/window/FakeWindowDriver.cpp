/*
 * Plays the desktop's part of a window driver from plain fields, so size, pointer, keyboard and
 * foreground queries answer with what was last set. Key and DesktopKey each build a KeyStroke and
 * pass it to KeyFromDesktop, while Drag changes a window's rectangle and posts its new size.
 * Posted messages wait in the queue until something such as Drain dispatches them. GetCursorPos
 * and NativeCreate return true for failure.
 */
#include "platform/window/FakeWindowDriver.h"

#include <cstring>

#include "platform/window/NativeWindow.h"

namespace taliven {

void FakeWindowDriver::GetScreenSize(int& width, int& height) {
  width = screenWidth;
  height = screenHeight;
}

void FakeWindowDriver::FrameSize(std::uint32_t style, int& width, int& height) const {
  if (style & WS_CHILD) {
    ChildFrameSize(style, width, height);
    return;
  }
  // A style of 0 is framed because it is not a popup; WS_POPUP alone is not, but WS_POPUP with
  // WS_THICKFRAME is.
  bool framed = (style & WS_CAPTION) || (style & WS_THICKFRAME) || !(style & WS_POPUP);
  width = framed ? frameWidth : 0;
  height = framed ? frameHeight : 0;
}

void FakeWindowDriver::ReadKeyboard(bool down[256]) {
  ++readKeyboardCalls;
  std::memcpy(down, keys, sizeof keys);
}

bool FakeWindowDriver::GetCursorPos(int& x, int& y) {
  // On failure x and y keep the caller's values.
  if (!cursorReadable) return true;
  x = cursorX;
  y = cursorY;
  return false;
}

void FakeWindowDriver::MoveCursor(int x, int y) {
  cursorX = x;
  cursorY = y;
}

WindowHandle FakeWindowDriver::GetForeground() {
  if (!anyForeground) return nullptr;
  if (foreground) return foreground;
  // The first window may have been destroyed since, so its handle is checked before it is given
  // out.
  return IsWindow(firstMade) ? firstMade : nullptr;
}

bool FakeWindowDriver::AreButtonsSwapped() { return buttonsSwapped; }

void FakeWindowDriver::ShowMessageBox(WindowHandle owner, const std::string& text, const std::string& caption,
                                      std::uint32_t flags) {
  boxes.push_back(Box{owner, text, caption, flags});
}

WindowRect FakeWindowDriver::Drag(WindowHandle window, WParam edge, WindowRect proposed) {
  NativeWindow* native = Find(window);
  if (!native) return proposed;
  Send(window, WM_SIZING, edge, reinterpret_cast<LParam>(&proposed));
  // The procedure may have destroyed the window during WM_SIZING, so it is looked up again before
  // the rectangle is stored.
  if (!(native = Find(window))) return proposed;
  native->rect = proposed;
  int width = 0, height = 0;
  GetClientSize(window, width, height);
  Post(window, WM_SIZE, SIZE_RESTORED, MakeLParam(width, height));
  return proposed;
}

bool FakeWindowDriver::NativeCreate(NativeWindow& window) {
  if (failCreate) return true;
  // Children do not count, and a new top-level window takes over once the remembered one is gone.
  if ((!firstMade || !IsWindow(firstMade)) && !(window.style & WS_CHILD)) firstMade = &window;
  return false;
}

std::uint32_t KeysymOf(int virtualKey) {
  if (virtualKey >= 'A' && virtualKey <= 'Z') return std::uint32_t(virtualKey - 'A' + 'a');
  if ((virtualKey >= '0' && virtualKey <= '9') || virtualKey == VK_SPACE) return std::uint32_t(virtualKey);
  switch (virtualKey) {
    case VK_BACK: return 0xFF08;
    case VK_TAB: return 0xFF09;
    case VK_RETURN: return 0xFF0D;
    case VK_ESCAPE: return 0xFF1B;
    case VK_LEFT: return 0xFF51;
    case VK_UP: return 0xFF52;
    case VK_RIGHT: return 0xFF53;
    case VK_DOWN: return 0xFF54;
    case VK_HOME: return 0xFF50;
    case VK_END: return 0xFF57;
    case VK_DELETE: return 0xFFFF;
    default: return 0;
  }
}

void FakeWindowDriver::Key(WindowHandle top, int virtualKey, bool down, bool alt, bool ctrl) {
  KeyStroke key;
  key.top = top;
  key.virtualKey = virtualKey;
  key.down = down;
  key.alt = alt;
  key.ctrl = ctrl;
  key.keyval = KeysymOf(virtualKey);
  // The same mask bits that DesktopKey reads back: 4 for Ctrl and 8 for Alt, so both together give
  // 12.
  key.state = (ctrl ? 4u : 0u) | (alt ? 8u : 0u);
  KeyFromDesktop(key);
}

void FakeWindowDriver::DesktopKey(WindowHandle top, std::uint32_t keyval, int virtualKey, bool down,
                                  std::uint32_t state) {
  KeyStroke key;
  key.top = top;
  key.virtualKey = virtualKey;
  key.down = down;
  key.ctrl = state & 4u;
  key.alt = state & 8u;
  key.keyval = keyval;
  key.state = state;
  KeyFromDesktop(key);
}

void FakeWindowDriver::Drain() {
  Message m;
  // Messages posted by a handler are run too, so this ends only when the queue stays empty.
  while (Peek(m)) {
    Get(m);
    Dispatch(m);
  }
}

FakeWindowDriver& InstallFakeWindowDriver() {
  auto driver = std::make_unique<FakeWindowDriver>();
  // The reference is taken before the move, which leaves the pointer empty.
  FakeWindowDriver& fake = *driver;
  UseWindowDriver(std::move(driver));
  return fake;
}

}  // namespace taliven
