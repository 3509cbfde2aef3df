#pragma once
// The window driver over SDL2 video. Without a display it still answers: windows fail to open,
// the screen size is 0 and message boxes go to standard error.
#include <cstdint>
#include <unordered_map>

#include "platform/window/Window.h"

struct SDL_Window;
union SDL_Event;

namespace taliven {

class SdlWindowDriver : public WindowDriver {
 public:
  SdlWindowDriver();
  ~SdlWindowDriver() override;

  bool HasDisplay() const { return videoReady; }

  void GetScreenSize(int& width, int& height) override;
  void FrameSize(std::uint32_t style, int& width, int& height) const override;
  void ReadKeyboard(bool down[256]) override;
  bool GetCursorPos(int& x, int& y) override;
  void MoveCursor(int x, int y) override;
  void MoveCursorInClient(WindowHandle window, int x, int y) override;
  std::string GetClipboardText() override;
  bool HasDesktopKeys() const override;
  void SetDesktopKeys(bool on) override;
  WindowHandle GetForeground() override;
  bool AreButtonsSwapped() override;
  void ShowMessageBox(WindowHandle owner, const std::string& text, const std::string& caption,
                      std::uint32_t flags) override;

  // The SDL window behind a handle, for the other platform folders (present, GL, video); null for
  // an unknown handle.
  SDL_Window* GetSdlWindow(WindowHandle window) const;
  void SetOpenGLWindows(bool on) { openGLWindows = on; }

 protected:
  bool NativeCreate(NativeWindow& window) override;
  void NativeDestroy(NativeWindow& window) override;
  void NativeUpdate(NativeWindow& window, bool styleChanged) override;
  void NativeSetTitle(NativeWindow& window) override;
  void PumpEvents() override;
  void WaitEvents() override;

 private:
  void Handle(const SDL_Event& event);
  NativeWindow* ById(std::uint32_t id) const;
  NativeWindow* FirstTopLevel() const;
  void OnResized(NativeWindow& window, int width, int height);
  void KeyEvent(const SDL_Event& event);
  // An X key that SDL reported no key event for (one without a scancode) goes on its own.
  void FlushDesktopKey();

  bool videoReady = false;
  bool headless = false;  // offscreen or dummy video driver: no desktop to show boxes or compete for focus
  bool openGLWindows = false;
  std::unordered_map<std::uint32_t, NativeWindow*> windowsById;
  bool x11 = false;
  bool desktopKeys = false;
  // The X description of the key event SDL reports next (it sends the system event first).
  bool desktopKeyWaiting = false;
  KeyStroke desktopKey;
};

}  // namespace taliven
