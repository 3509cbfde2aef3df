/*
 * Creates a native window with its own class and routes its messages to the owning object. Create
 * registers the class, makes the window and then stores `this` as a window property; WindowProc
 * reads that property to find the owner. Destroy takes the property away first, which cuts the
 * routing before the native window goes. A non-empty class name left after Create means that this
 * object registered the class and must unregister it.
 */
#include "app/CWindow.h"

#include "app/WindowList.h"

namespace taliven {

CWindow::CWindow() = default;

CWindow::~CWindow() {
  Destroy();
  WindowList::Remove(this);
}

bool CWindow::Create(int x, int y, int clientWidth, int clientHeight, int icon, const std::string& className,
                     const std::string& title, std::uint32_t style, int showCommand, WindowHandle parent) {
  Destroy();
  WindowDriver& system = WindowSystem();
  this->className = className;
  this->style = style | WS_CLIPCHILDREN;
  this->showCommand = showCommand;
  this->parent = parent;
  system.GetScreenSize(screenWidth, screenHeight);

  // If either client dimension is 0, the outer size stays that of the screen and no frame is
  // added.
  int outerWidth = screenWidth, outerHeight = screenHeight;
  if (clientWidth != 0 && clientHeight != 0) {
    system.FrameSize(this->style, frameWidth, frameHeight);
    outerWidth = clientWidth + frameWidth;
    outerHeight = clientHeight + frameHeight;
  }
  // An outer size equal to the screen still passes. The check precedes registration, so there is
  // nothing to undo here except the stored name.
  if (outerWidth > screenWidth || outerHeight > screenHeight) {
    this->className.clear();  // nothing was registered
    return true;
  }
  // With an 800x600 client, a 16x39 frame and a 1920x1080 screen, the outer size is 816x639 and
  // the centred corner is (552, 220).
  if (x == CENTRED) x = (screenWidth - outerWidth) / 2;
  if (y == CENTRED) y = (screenHeight - outerHeight) / 2;
  this->x = x;
  this->y = y;
  this->clientWidth = clientWidth;
  this->clientHeight = clientHeight;
  aspectRatio = float(unsigned(clientWidth)) / float(unsigned(clientHeight));

  if (system.RegisterClass(className, &CWindow::WindowProc, icon)) {
    this->className.clear();  // the class is someone else's, or the name is empty
    return true;
  }
  // Passing `this` as the creation parameter lets WindowProc find the owner during WM_CREATE, when
  // the property is not yet set.
  handle = system.Create(className, title, this->style, x, y, outerWidth, outerHeight, parent, this);
  if (!handle) {
    system.UnregisterClass(className);
    // The class is already unregistered, so the name must go too, or Destroy would unregister it a
    // second time.
    this->className.clear();
    return true;
  }
  // Set before Show, so that the messages caused by showing the window already reach OnMessage.
  system.SetProperty(handle, kOwnerProperty, this);
  system.Show(handle, showCommand);
  if (clientWidth == 0 || clientHeight == 0) frameWidth = frameHeight = 0;  // the window is the screen
  if (!parent) WindowList::Append(this);
  return false;
}

void CWindow::SetWindowRect(int x, int y, int clientWidth, int clientHeight, std::uint32_t style) {
  if (!handle) return;
  WindowDriver& system = WindowSystem();
  system.FrameSize(style, frameWidth, frameHeight);
  int outerWidth = clientWidth + frameWidth, outerHeight = clientHeight + frameHeight;
  if (x == CENTRED) x = (screenWidth - outerWidth) / 2;
  if (y == CENTRED) y = (screenHeight - outerHeight) / 2;
  system.SetStyle(handle, style);
  system.Place(handle, ZOrder::Keep, x, y, outerWidth, outerHeight, true);
}

void CWindow::Destroy() {
  if (!handle && className.empty()) return;
  WindowDriver& system = WindowSystem();
  if (handle) {
    // Without the owner property the destruction messages go to the default procedure only.
    system.RemoveProperty(handle, kOwnerProperty);
    WindowHandle closing = handle;
    handle = nullptr;
    system.Destroy(closing);
  }
  // The class goes after its window, because the system refuses to unregister a class that still
  // has windows.
  if (!className.empty()) {
    system.UnregisterClass(className);
    className.clear();
  }
}

void CWindow::AddMessageHandler(std::uintptr_t key, MessageHandler handler) { messageHandlers[key] = std::move(handler); }

void CWindow::RemoveMessageHandler(std::uintptr_t key) { messageHandlers.erase(key); }

bool CWindow::OnMessage(WindowHandle, std::uint32_t, WParam, LParam, LResult&) { return true; }

LResult CWindow::WindowProc(WindowHandle window, std::uint32_t message, WParam wParam, LParam lParam) {
  if (!window) return 0;
  WindowDriver& system = WindowSystem();
  CWindow* owner = nullptr;
  if (message == WM_CREATE)
    owner = lParam ? static_cast<CWindow*>(reinterpret_cast<CreateInfo*>(lParam)->param) : nullptr;
  else
    owner = static_cast<CWindow*>(system.GetProperty(window, kOwnerProperty));
  if (!owner) return WindowDriver::DefaultProcedure(window, message, wParam, lParam);

  LResult result = 0;
  if (!owner->OnMessage(window, message, wParam, lParam, result)) return result;
  // Walk by key so that a handler may add or remove handlers while it runs.
  auto& handlers = owner->messageHandlers;
  for (auto it = handlers.begin(); it != handlers.end();) {
    std::uintptr_t key = it->first;
    // The copy keeps the running function alive if the handler removes or replaces itself.
    MessageHandler handler = it->second;
    if (!handler(window, message, wParam, lParam, result)) return result;
    // The search starts from the key, not the old iterator, which may have been erased. If handler
    // 5 removes itself and adds 3 and 7, then 7 runs next and 3 waits for the next message.
    it = handlers.upper_bound(key);
  }
  return WindowDriver::DefaultProcedure(window, message, wParam, lParam);
}

}  // namespace taliven
