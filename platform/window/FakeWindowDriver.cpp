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
  bool framed = (style & WS_CAPTION) || (style & WS_THICKFRAME) || !(style & WS_POPUP);
  width = framed ? frameWidth : 0;
  height = framed ? frameHeight : 0;
}

void FakeWindowDriver::ReadKeyboard(bool down[256]) {
  ++readKeyboardCalls;
  std::memcpy(down, keys, sizeof keys);
}

bool FakeWindowDriver::GetCursorPos(int& x, int& y) {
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
  if (!(native = Find(window))) return proposed;
  native->rect = proposed;
  int width = 0, height = 0;
  GetClientSize(window, width, height);
  Post(window, WM_SIZE, SIZE_RESTORED, MakeLParam(width, height));
  return proposed;
}

bool FakeWindowDriver::NativeCreate(NativeWindow& window) {
  if (failCreate) return true;
  if ((!firstMade || !IsWindow(firstMade)) && !(window.style & WS_CHILD)) firstMade = &window;
  return false;
}

void FakeWindowDriver::Drain() {
  Message m;
  while (Peek(m)) {
    Get(m);
    Dispatch(m);
  }
}

FakeWindowDriver& InstallFakeWindowDriver() {
  auto driver = std::make_unique<FakeWindowDriver>();
  FakeWindowDriver& fake = *driver;
  UseWindowDriver(std::move(driver));
  return fake;
}

}  // namespace taliven
