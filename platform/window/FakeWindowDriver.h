#pragma once
// A window driver that tests drive: no display, no waiting. The screen, the frame a style adds,
// the keys, the pointer and the foreground are set by the test; message boxes are recorded; a
// user's drag of a window edge is played with `Drag`.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/window/Window.h"

namespace taliven {

class FakeWindowDriver : public WindowDriver {
 public:
  struct Box {
    WindowHandle owner;
    std::string text;
    std::string caption;
    std::uint32_t flags;
  };

  int screenWidth = 1024;
  int screenHeight = 768;
  int frameWidth = 6;   // what a style with a caption adds; a style without one adds nothing
  int frameHeight = 25;
  bool failCreate = false;
  bool buttonsSwapped = false;
  bool keys[256] = {};
  int cursorX = 0, cursorY = 0;
  bool cursorReadable = true;
  WindowHandle foreground = nullptr;  // null: the first window made is in front
  bool anyForeground = true;          // false: another program is in front
  std::string clipboard;
  std::vector<Box> boxes;

  void GetScreenSize(int& width, int& height) override;
  void FrameSize(std::uint32_t style, int& width, int& height) const override;
  void ReadKeyboard(bool down[256]) override;
  bool GetCursorPos(int& x, int& y) override;
  void MoveCursor(int x, int y) override;
  WindowHandle GetForeground() override;
  bool AreButtonsSwapped() override;
  void ShowMessageBox(WindowHandle owner, const std::string& text, const std::string& caption,
                      std::uint32_t flags) override;
  std::string GetClipboardText() override { return clipboard; }

  // Native input of a top-level window, routed as the desktop's would be: a key press or release
  // (with the WM_CHAR it makes), and a mouse message at client pixels of `top`.
  // The key comes with a desktop description (`KeysymOf`), so an input method may take it.
  void Key(WindowHandle top, int virtualKey, bool down, bool alt = false, bool ctrl = false);
  // A key as the desktop describes it (keysym, modifier mask), with the virtual key it has here
  // (0 for one that only types).
  void DesktopKey(WindowHandle top, std::uint32_t keyval, int virtualKey, bool down, std::uint32_t state = 0);
  bool HasDesktopKeys() const override { return true; }
  void SetDesktopKeys(bool on) override { desktopKeys = on; }
  bool desktopKeys = false;
  void Mouse(WindowHandle top, std::uint32_t message, int x, int y) { PostInput(top, message, 0, MakeLParam(x, y)); }
  // The desktop lost the window's pixels, as an expose of the SDL driver.
  void Expose(WindowHandle window) { MarkRepaint(window); }
  // Runs every queued message (and the timers that fall due).
  void Drain();

  // Plays a drag of `edge` that proposes `proposed` (outer, screen pixels): WM_SIZING is sent, the
  // window takes the rectangle the procedure leaves and WM_SIZE is posted. Returns that rectangle.
  WindowRect Drag(WindowHandle window, WParam edge, WindowRect proposed);

  int ReadKeyboardCalls() const { return readKeyboardCalls; }
  int PumpCalls() const { return pumpCalls; }

 protected:
  bool NativeCreate(NativeWindow& window) override;
  void NativeDestroy(NativeWindow&) override {}
  void NativeUpdate(NativeWindow&, bool) override {}
  void PumpEvents() override { ++pumpCalls; }
  void WaitEvents() override {}

 private:
  WindowHandle firstMade = nullptr;
  int readKeyboardCalls = 0;
  int pumpCalls = 0;
};

// The X keysym of a virtual key as the fake reports it (letters lower case); 0 for none.
std::uint32_t KeysymOf(int virtualKey);

// Installs a new fake as the process's window driver and returns it (owned by the window system).
FakeWindowDriver& InstallFakeWindowDriver();

}  // namespace taliven
