#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "platform/window/Window.h"

namespace taliven {

// A handler of window messages: returns false when it handled the message (the procedure then
// answers `result`), true to pass it on.
using MessageHandler = std::function<bool(WindowHandle window, std::uint32_t message, WParam wParam, LParam lParam,
                                          LResult& result)>;

// One native window with a class of its own. Messages go to `OnMessage` first, then to the
// registered handlers in ascending key order, then to the default procedure.
class CWindow {
 public:
  static constexpr int CENTRED = 2147483647;  // x or y asking for centring on the screen
  // The window property through which the shared procedure finds the owning object.
  static constexpr const char* kOwnerProperty = "core";

  CWindow();
  virtual ~CWindow();
  CWindow(const CWindow&) = delete;
  CWindow& operator=(const CWindow&) = delete;

  // True on failure: the window would not fit on the screen, or the class or window could not be
  // made. A client size of 0 asks for the whole screen. Creating again destroys the earlier window.
  virtual bool Create(int x, int y, int clientWidth, int clientHeight, int icon, const std::string& className,
                      const std::string& title, std::uint32_t style, int showCommand, WindowHandle parent);
  // Restyles, moves and sizes the existing window; the stored creation values stay.
  virtual void SetWindowRect(int x, int y, int clientWidth, int clientHeight, std::uint32_t style);
  // Closes the window and unregisters its class; messages sent meanwhile reach no handler.
  virtual void Destroy();

  virtual int GetX() const { return x; }
  virtual int GetY() const { return y; }
  virtual int GetWidth() const { return clientWidth; }
  virtual int GetHeight() const { return clientHeight; }
  virtual float GetAspectRatio() const { return aspectRatio; }
  virtual const std::string& GetClassName() const { return className; }
  virtual std::uint32_t GetStyle() const { return style; }
  virtual int GetShowCommand() const { return showCommand; }
  virtual WindowHandle GetParent() const { return parent; }
  virtual int GetScreenWidth() const { return screenWidth; }
  virtual int GetScreenHeight() const { return screenHeight; }
  virtual WindowHandle GetHandle() const { return handle; }
  int GetFrameWidth() const { return frameWidth; }
  int GetFrameHeight() const { return frameHeight; }

  // A later handler under the same key replaces the earlier one.
  virtual void AddMessageHandler(std::uintptr_t key, MessageHandler handler);
  virtual void RemoveMessageHandler(std::uintptr_t key);
  // False when handled; the window's own answer is always true.
  virtual bool OnMessage(WindowHandle window, std::uint32_t message, WParam wParam, LParam lParam, LResult& result);

  static LResult WindowProc(WindowHandle window, std::uint32_t message, WParam wParam, LParam lParam);

 protected:
  int x = 0, y = 0;
  int clientWidth = 0, clientHeight = 0;
  float aspectRatio = 1.0f;
  std::string className;
  std::uint32_t style = 0;
  int showCommand = 0;
  WindowHandle parent = nullptr;
  int screenWidth = 0, screenHeight = 0;
  int frameWidth = 0, frameHeight = 0;
  WindowHandle handle = nullptr;
  std::map<std::uintptr_t, MessageHandler> messageHandlers;
};

}  // namespace taliven
