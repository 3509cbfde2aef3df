#include <algorithm>
#include <deque>
#include <unordered_map>

#include "platform/window/NativeWindow.h"
#include "platform/window/SdlWindowDriver.h"
#include "platform/window/Window.h"

namespace taliven {

struct WindowDriver::State {
  struct Class {
    WindowProcedure procedure = nullptr;
    int icon = 0;
  };
  std::unordered_map<std::string, Class> classes;
  std::map<NativeWindow*, std::unique_ptr<NativeWindow>> windows;
  std::deque<Message> queue;
};

WindowDriver::WindowDriver() : state(std::make_unique<State>()) {}
WindowDriver::~WindowDriver() = default;

bool WindowDriver::RegisterClass(const std::string& name, WindowProcedure procedure, int icon) {
  if (name.empty() || !procedure || state->classes.count(name)) return true;
  state->classes[name] = State::Class{procedure, icon};
  return false;
}

bool WindowDriver::UnregisterClass(const std::string& name) { return state->classes.erase(name) == 0; }

WindowHandle WindowDriver::Create(const std::string& className, const std::string& title, std::uint32_t style, int x,
                                  int y, int width, int height, WindowHandle parent, void* createParam) {
  auto found = state->classes.find(className);
  if (found == state->classes.end()) return nullptr;
  if (width < 0 || height < 0) return nullptr;
  auto window = std::make_unique<NativeWindow>();
  window->className = className;
  window->title = title;
  window->style = style;
  window->rect = WindowRect{x, y, x + width, y + height};
  window->parent = parent;
  window->procedure = found->second.procedure;
  NativeWindow* handle = window.get();
  if (NativeCreate(*handle)) return nullptr;
  state->windows.emplace(handle, std::move(window));
  CreateInfo info{createParam};
  if (Send(handle, WM_CREATE, 0, reinterpret_cast<LParam>(&info)) == -1) {
    NativeDestroy(*handle);
    state->windows.erase(handle);
    return nullptr;
  }
  return handle;
}

void WindowDriver::Destroy(WindowHandle window) {
  if (!Find(window)) return;
  Send(window, WM_DESTROY, 0, 0);
  NativeWindow* native = Find(window);  // the procedure may have destroyed it already
  if (!native) return;
  NativeDestroy(*native);
  std::erase_if(state->queue, [window](const Message& m) { return m.window == window; });
  state->windows.erase(native);
}

bool WindowDriver::IsWindow(WindowHandle window) const { return Find(window) != nullptr; }

void WindowDriver::SetProperty(WindowHandle window, const std::string& name, void* value) {
  if (NativeWindow* native = Find(window)) native->properties[name] = value;
}

void* WindowDriver::GetProperty(WindowHandle window, const std::string& name) const {
  NativeWindow* native = Find(window);
  if (!native) return nullptr;
  auto found = native->properties.find(name);
  return found == native->properties.end() ? nullptr : found->second;
}

void WindowDriver::RemoveProperty(WindowHandle window, const std::string& name) {
  if (NativeWindow* native = Find(window)) native->properties.erase(name);
}

void WindowDriver::Post(WindowHandle window, std::uint32_t message, WParam wParam, LParam lParam) {
  state->queue.push_back(Message{window, message, wParam, lParam});
}

void WindowDriver::PostNative(WindowHandle window, std::uint32_t message, WParam wParam, LParam lParam) {
  if (message == WM_MOUSEMOVE && !state->queue.empty()) {
    Message& last = state->queue.back();
    if (last.message == WM_MOUSEMOVE && last.window == window) {
      last.wParam = wParam;
      last.lParam = lParam;
      return;
    }
  }
  Post(window, message, wParam, lParam);
}

void WindowDriver::PostQuit(int exitCode) { Post(nullptr, WM_QUIT, WParam(exitCode), 0); }

bool WindowDriver::Peek(Message& out) {
  if (state->queue.empty()) PumpEvents();
  if (state->queue.empty()) return false;
  out = state->queue.front();
  return true;
}

bool WindowDriver::Get(Message& out) {
  while (state->queue.empty()) {
    PumpEvents();
    if (state->queue.empty()) WaitEvents();
  }
  out = state->queue.front();
  state->queue.pop_front();
  return out.message != WM_QUIT;
}

LResult WindowDriver::Dispatch(const Message& message) {
  if (!message.window) return 0;
  return Send(message.window, message.message, message.wParam, message.lParam);
}

LResult WindowDriver::Send(WindowHandle window, std::uint32_t message, WParam wParam, LParam lParam) {
  NativeWindow* native = Find(window);
  if (!native) return 0;
  return native->procedure(window, message, wParam, lParam);
}

LResult WindowDriver::DefaultProcedure(WindowHandle, std::uint32_t, WParam, LParam) { return 0; }

std::size_t WindowDriver::QueuedCount() const { return state->queue.size(); }

bool WindowDriver::IsCloseRequested() {
  PumpEvents();
  for (const Message& queued : state->queue) {
    if (queued.message == WM_CLOSE || queued.message == WM_DESTROY || queued.message == WM_QUIT) return true;
  }
  return false;
}

WindowRect WindowDriver::GetWindowRect(WindowHandle window) const {
  NativeWindow* native = Find(window);
  return native ? native->rect : WindowRect{};
}

void WindowDriver::GetClientSize(WindowHandle window, int& width, int& height) const {
  width = height = 0;
  NativeWindow* native = Find(window);
  if (!native) return;
  int frameWidth = 0, frameHeight = 0;
  FrameSize(native->style, frameWidth, frameHeight);
  width = std::max(0, native->rect.Width() - frameWidth);
  height = std::max(0, native->rect.Height() - frameHeight);
}

std::uint32_t WindowDriver::GetStyle(WindowHandle window) const {
  NativeWindow* native = Find(window);
  return native ? native->style : 0;
}

void WindowDriver::SetTitle(WindowHandle window, const std::string& title) {
  NativeWindow* native = Find(window);
  if (!native) return;
  native->title = title;
  NativeSetTitle(*native);
}

std::string WindowDriver::GetTitle(WindowHandle window) const {
  const NativeWindow* native = Find(window);
  return native ? native->title : std::string();
}

void WindowDriver::SetStyle(WindowHandle window, std::uint32_t style) {
  NativeWindow* native = Find(window);
  if (!native) return;
  native->style = style;
  NativeUpdate(*native, true);
}

void WindowDriver::Place(WindowHandle window, ZOrder order, int x, int y, int width, int height, bool show) {
  NativeWindow* native = Find(window);
  if (!native) return;
  native->rect = WindowRect{x, y, x + width, y + height};
  if (order == ZOrder::Topmost) native->topmost = true;
  if (order == ZOrder::NotTopmost) native->topmost = false;
  if (show) native->visible = true;
  native->maximized = native->minimized = false;
  NativeUpdate(*native, false);
}

void WindowDriver::Show(WindowHandle window, int showCommand) {
  NativeWindow* native = Find(window);
  if (!native) return;
  native->visible = showCommand != SW_HIDE;
  native->maximized = showCommand == SW_SHOWMAXIMIZED;
  native->minimized = showCommand == SW_SHOWMINIMIZED;
  NativeUpdate(*native, false);
}

bool WindowDriver::IsVisible(WindowHandle window) const {
  NativeWindow* native = Find(window);
  return native && native->visible;
}

void WindowDriver::ScreenToClient(WindowHandle window, int& x, int& y) const {
  NativeWindow* native = Find(window);
  if (!native) return;
  int frameWidth = 0, frameHeight = 0;
  FrameSize(native->style, frameWidth, frameHeight);
  // The side borders share the width; the rest of the height is the caption and top border.
  x -= native->rect.left + frameWidth / 2;
  y -= native->rect.top + (frameHeight - frameWidth / 2);
}

void WindowDriver::ClientToScreen(WindowHandle window, int& x, int& y) const {
  NativeWindow* native = Find(window);
  if (!native) return;
  int frameWidth = 0, frameHeight = 0;
  FrameSize(native->style, frameWidth, frameHeight);
  x += native->rect.left + frameWidth / 2;
  y += native->rect.top + (frameHeight - frameWidth / 2);
}

NativeWindow* WindowDriver::Find(WindowHandle window) const {
  auto found = state->windows.find(window);
  return found == state->windows.end() ? nullptr : found->second.get();
}

const std::map<NativeWindow*, std::unique_ptr<NativeWindow>>& WindowDriver::Windows() const { return state->windows; }

namespace {
std::unique_ptr<WindowDriver>& CurrentDriver() {
  static std::unique_ptr<WindowDriver> driver;
  return driver;
}
}  // namespace

WindowDriver& WindowSystem() {
  auto& driver = CurrentDriver();
  if (!driver) driver = std::make_unique<SdlWindowDriver>();
  return *driver;
}

void UseWindowDriver(std::unique_ptr<WindowDriver> driver) {
  CurrentDriver().reset();
  CurrentDriver() = std::move(driver);
}

void ShutdownWindowSystem() { CurrentDriver().reset(); }

}  // namespace taliven
