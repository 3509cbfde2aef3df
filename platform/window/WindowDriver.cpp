/*
 * Keeps an in-process window system with Win32-style messages: named classes supply procedures,
 * windows are records owned by one map, and a handle is the record's address. Desktop input is
 * routed to a focused, capturing or hit child and queued; Peek or Get hands messages to the
 * caller, and Dispatch passes them to Send, which calls the procedure at once. Children have no
 * desktop surface here: each paints into its own picture, which VisitChildren clips and hands out
 * for composing. Procedures may destroy windows during any Send, so code that continues afterwards
 * looks the handle up again. One current driver is shared through WindowSystem().
 */
#include <algorithm>
#include <deque>
#include <unordered_map>
#include <vector>

#include "platform/gdi/TextFont.h"
#include "platform/ime/Ime.h"
#include "platform/os/OsServices.h"
#include "platform/window/Controls.h"
#include "platform/window/NativeWindow.h"
#include "platform/window/SdlWindowDriver.h"
#include "platform/window/Window.h"

namespace taliven {

namespace {

// A captioned child loses 4 pixels of width and 24 of height to its frame, so its client area
// starts at (2, 22) inside its rect.
constexpr int kChildBorder = 2;
constexpr int kCaptionHeight = 20;

bool IsKeyMessage(std::uint32_t message) {
  return (message >= WM_KEYDOWN && message <= 0x0109) ||
         (message >= WM_IME_STARTCOMPOSITION && message <= WM_IME_COMPOSITION);
}

// A range test that relies on the numeric order of the message constants; a message outside it is
// not hit-tested by PostInput and goes to the top window.
bool IsMouseMessage(std::uint32_t message) { return message >= WM_MOUSEMOVE && message <= WM_MBUTTONUP; }

bool IsButtonDown(std::uint32_t message) {
  return message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN || message == WM_MBUTTONDOWN;
}

bool IsButtonUp(std::uint32_t message) {
  return message == WM_LBUTTONUP || message == WM_RBUTTONUP || message == WM_MBUTTONUP;
}

}  // namespace

// Defined here so that the header needs just a declaration; the driver reaches all of it through
// one pointer.
struct WindowDriver::State {
  struct Class {
    WindowProcedure procedure = nullptr;
    int icon = 0;
  };
  // Both values are in the ticks of os::GetTickCount; last is when the timer was set or last
  // fired.
  struct Timer {
    std::uint32_t interval = 0;
    std::uint32_t last = 0;
  };
  std::unordered_map<std::string, Class> classes;
  // Owns the windows. Each key is the address of its own value, so iteration runs in address
  // order, and code that needs creation order must sort or compare by serial.
  std::map<NativeWindow*, std::unique_ptr<NativeWindow>> windows;
  std::deque<Message> queue;
  // Grows with each Create that gets as far as building a record, and so ranks siblings by age for
  // hit tests and painting.
  std::uint64_t nextSerial = 1;
  WindowHandle focus = nullptr;
  // The child that receives mouse messages wherever the pointer is, from a button press until a
  // button release.
  WindowHandle capture = nullptr;
  std::map<std::pair<WindowHandle, std::uintptr_t>, Timer> timers;
  std::unique_ptr<TextFont> captionFont;
  // Set on the first attempt, so a font that could not be made is not tried again at each paint.
  bool captionFontTried = false;
  std::unique_ptr<TextFont> defaultFont;
  bool defaultFontTried = false;
};

// The built-in control classes go through the same registration as others, so a later attempt to
// register one of these names is refused.
WindowDriver::WindowDriver() : state(std::make_unique<State>()) {
  RegisterClass("EDIT", &EditProcedure, 0);
  RegisterClass("BUTTON", &ButtonProcedure, 0);
  RegisterClass(kCandidateClass, &CandidateProcedure, 0);
}
// Must be defined where State is complete, because the owning pointer deletes it. Windows still in
// the map are freed with it, without a WM_DESTROY from here.
WindowDriver::~WindowDriver() = default;

// Returns true on failure: an empty name, a null procedure or a name already taken. The first
// registration stays as it was.
bool WindowDriver::RegisterClass(const std::string& name, WindowProcedure procedure, int icon) {
  if (name.empty() || !procedure || state->classes.count(name)) return true;
  state->classes[name] = State::Class{procedure, icon};
  return false;
}

// Also true on failure, when no such class existed. Live windows keep working, since Create copied
// the procedure into each of them.
bool WindowDriver::UnregisterClass(const std::string& name) { return state->classes.erase(name) == 0; }

// Returns null for an unknown class, a negative size, a WS_CHILD style without a live parent, a
// failed native creation, or a procedure that answers WM_CREATE with -1. Zero width or height is
// accepted.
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
  window->serial = state->nextSerial++;
  window->visible = (style & WS_VISIBLE) != 0;
  if ((style & WS_CHILD) && !Find(parent)) return nullptr;
  NativeWindow* handle = window.get();
  // NativeCreate reports failure with true. The record is not in the map yet, so returning here
  // simply frees it.
  if (NativeCreate(*handle)) return nullptr;
  // Must come before WM_CREATE, because Send finds the procedure through the map and would
  // otherwise return 0 without calling it.
  state->windows.emplace(handle, std::move(window));
  MarkRepaint(handle);
  // Lives on this stack frame, so a procedure must take what it needs from it while handling
  // WM_CREATE and not keep the pointer.
  CreateInfo info{createParam};
  if (Send(handle, WM_CREATE, 0, reinterpret_cast<LParam>(&info)) == -1) {
    NativeDestroy(*handle);
    state->windows.erase(handle);
    return nullptr;
  }
  return handle;
}

// Tears down from the top: the window hears WM_DESTROY while its children still exist, then they
// go, then its own record. Each stage may run procedures that destroy more, hence the repeated
// lookups. Unknown handles are ignored, which makes a second call harmless.
void WindowDriver::Destroy(WindowHandle window) {
  if (!Find(window)) return;
  // The focus leaves a window that goes, with the usual message, before it hears of its end.
  for (WindowHandle at = state->focus; at; at = GetParent(at))
    if (at == window) {
      SetFocus(nullptr);
      break;
    }
  if (state->capture == window) state->capture = nullptr;
  // Done while the window is still in the map, since finding its top-level window starts from its
  // own record.
  MarkRepaint(window);
  Send(window, WM_DESTROY, 0, 0);
  if (!Find(window)) return;  // the procedure destroyed it already
  // The handles are gathered first because each nested Destroy erases from the map being walked.
  // The test is on parent alone, so windows without WS_CHILD that name this one as parent go too.
  std::vector<WindowHandle> children;
  for (auto& [handle, native] : state->windows)
    if (native->parent == window) children.push_back(handle);
  for (WindowHandle child : children) Destroy(child);
  NativeWindow* native = Find(window);
  if (!native) return;
  NativeDestroy(*native);
  // Messages and timers are keyed by the handle, so they must go before the record is freed or
  // they would outlive what they refer to.
  std::erase_if(state->queue, [window](const Message& m) { return m.window == window; });
  std::erase_if(state->timers, [window](const auto& entry) { return entry.first.first == window; });
  if (state->focus == window) state->focus = nullptr;
  if (state->capture == window) state->capture = nullptr;
  // Frees the record with its picture, properties and extra data; native and window dangle from
  // here on.
  state->windows.erase(native);
}

bool WindowDriver::IsWindow(WindowHandle window) const { return Find(window) != nullptr; }

// Stores the bare pointer under the name, replacing an earlier value; the window does not delete
// what it points to.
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

// Queues without checking the handle; if the window is gone by the time of Dispatch, Send returns
// 0.
void WindowDriver::Post(WindowHandle window, std::uint32_t message, WParam wParam, LParam lParam) {
  state->queue.push_back(Message{window, message, wParam, lParam});
}

// Merges a mouse move into the last queued message when that is a move for the same window. Moves
// to (10, 10) and (12, 11) leave just the second, but move, press, move stays three messages, so
// the place of a click in the sequence is kept.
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

// Goes to the back of the queue, so messages posted earlier are still handed out before the quit.
void WindowDriver::PostQuit(int exitCode) { Post(nullptr, WM_QUIT, WParam(exitCode), 0); }

// Copies the front message but leaves it queued; Get removes it. New input is pumped just when the
// queue is empty, and timers are looked at only if it stays empty, so WM_TIMER gives way to input.
bool WindowDriver::Peek(Message& out) {
  if (state->queue.empty()) {
    PumpEvents();
    // What the input method answered (keys it held back among it), without waiting.
    ImeSystem().Poll();
  }
  if (state->queue.empty() && !state->timers.empty()) {
    const std::uint32_t now = os::GetTickCount();
    // Unsigned subtraction survives the tick counter wrapping: last 0xFFFFFFF0 and now 0x10 give
    // 32 elapsed. Setting last to now folds missed periods into one message: a 10-tick timer
    // looked at after 35 ticks fires once.
    for (auto& [key, timer] : state->timers)
      if (now - timer.last >= timer.interval) {
        timer.last = now;
        Post(key.first, WM_TIMER, key.second, 0);
      }
  }
  if (state->queue.empty()) return false;
  out = state->queue.front();
  return true;
}

// Blocks until a message arrives, and pumps before waiting so that input already pending is not
// slept on. For WM_QUIT it returns false but still fills out, leaving the exit code in wParam.
bool WindowDriver::Get(Message& out) {
  while (state->queue.empty()) {
    PumpEvents();
    if (state->queue.empty()) WaitEvents();
  }
  out = state->queue.front();
  state->queue.pop_front();
  return out.message != WM_QUIT;
}

// Messages without a window, such as the one from PostQuit, have no procedure to go to and are
// dropped.
LResult WindowDriver::Dispatch(const Message& message) {
  if (!message.window) return 0;
  return Send(message.window, message.message, message.wParam, message.lParam);
}

// Runs the procedure before returning, outside the queue. The window may no longer exist
// afterwards, so callers must not reuse a NativeWindow pointer without another Find.
LResult WindowDriver::Send(WindowHandle window, std::uint32_t message, WParam wParam, LParam lParam) {
  NativeWindow* native = Find(window);
  if (!native) return 0;
  return native->procedure(window, message, wParam, lParam);
}

// Text messages carry the address of a std::string in lParam. The 0 for everything else matters to
// callers: it lets Create succeed and tells Paint that the background was not drawn.
LResult WindowDriver::DefaultProcedure(WindowHandle window, std::uint32_t message, WParam, LParam lParam) {
  if (message == WM_SETTEXT && lParam) {
    // Uses SetTitle and not SetText, which would send WM_SETTEXT again and recurse.
    WindowSystem().SetTitle(window, *reinterpret_cast<const std::string*>(lParam));
    WindowSystem().Invalidate(window);
    return 1;
  }
  if (message == WM_GETTEXT && lParam) {
    *reinterpret_cast<std::string*>(lParam) = WindowSystem().GetTitle(window);
    return 1;
  }
  return 0;
}

std::size_t WindowDriver::QueuedCount() const { return state->queue.size(); }

// Looks through the queue without taking anything out, so the message found is still delivered by
// the normal loop. It pumps first to see a close that has just been made.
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

// Gives 0 by 0 for an unknown window, and clamps at zero when the frame is larger than the window.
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

// Changes the stored and the native title without a message; SetText is the way that lets the
// window's procedure take part.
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

// Does not derive the visible flag from the new style; that happens in Create, and later changes
// go through Show or Place.
void WindowDriver::SetStyle(WindowHandle window, std::uint32_t style) {
  NativeWindow* native = Find(window);
  if (!native) return;
  native->style = style;
  MarkRepaint(window);
  NativeUpdate(*native, true);
}

// Takes the outer size, frame included. Passing show as false leaves visibility alone instead of
// hiding, and order values other than Topmost and NotTopmost keep the topmost flag.
void WindowDriver::Place(WindowHandle window, ZOrder order, int x, int y, int width, int height, bool show) {
  NativeWindow* native = Find(window);
  if (!native) return;
  // Compared before the rect is overwritten. A mere move keeps the painted picture, and a new size
  // asks for a new one.
  if (native->rect.Width() != width || native->rect.Height() != height) native->invalid = true;
  native->rect = WindowRect{x, y, x + width, y + height};
  if (order == ZOrder::Topmost) native->topmost = true;
  if (order == ZOrder::NotTopmost) native->topmost = false;
  if (show) native->visible = true;
  native->maximized = native->minimized = false;
  MarkRepaint(window);
  NativeUpdate(*native, false);
}

// Each command except SW_HIDE counts as visible, the minimised state included, and the maximised
// and minimised flags are set afresh every time.
void WindowDriver::Show(WindowHandle window, int showCommand) {
  NativeWindow* native = Find(window);
  if (!native) return;
  native->visible = showCommand != SW_HIDE;
  native->maximized = showCommand == SW_SHOWMAXIMIZED;
  native->minimized = showCommand == SW_SHOWMINIMIZED;
  MarkRepaint(window);
  NativeUpdate(*native, false);
}

// Reports the window's own flag; a child of a hidden parent can still answer true.
bool WindowDriver::IsVisible(WindowHandle window) const {
  NativeWindow* native = Find(window);
  return native && native->visible;
}

// With a frame of 16 by 39, each side takes 8 and the top 39 - 8 = 31, so for a window at (100,
// 50) the screen point (108, 81) becomes (0, 0). An unknown window leaves the point unchanged.
void WindowDriver::ScreenToClient(WindowHandle window, int& x, int& y) const {
  NativeWindow* native = Find(window);
  if (!native) return;
  int frameWidth = 0, frameHeight = 0;
  FrameSize(native->style, frameWidth, frameHeight);
  // The side borders share the width; the rest of the height is the caption and top border.
  x -= native->rect.left + frameWidth / 2;
  y -= native->rect.top + (frameHeight - frameWidth / 2);
}

// The exact inverse of ScreenToClient; the two must split the frame in the same way or points
// drift on a round trip.
void WindowDriver::ClientToScreen(WindowHandle window, int& x, int& y) const {
  NativeWindow* native = Find(window);
  if (!native) return;
  int frameWidth = 0, frameHeight = 0;
  FrameSize(native->style, frameWidth, frameHeight);
  x += native->rect.left + frameWidth / 2;
  y += native->rect.top + (frameHeight - frameWidth / 2);
}

void WindowDriver::MoveCursorInClient(WindowHandle window, int x, int y) {
  ClientToScreen(window, x, y);
  MoveCursor(x, y);
}

// Returns the previous focus even when an unknown window is refused. Focusing the current holder
// again sends nothing, and null clears the focus.
WindowHandle WindowDriver::SetFocus(WindowHandle window) {
  WindowHandle previous = state->focus;
  if (window && !Find(window)) return previous;
  if (window == previous) return previous;
  // Changed before either message goes out, so a procedure that calls GetFocus while losing the
  // focus already sees the new holder.
  state->focus = window;
  if (previous && Find(previous)) Send(previous, WM_KILLFOCUS, WParam(window), 0);
  // The old window may have moved the focus again while it heard of the change.
  if (window && state->focus == window && Find(window)) Send(window, WM_SETFOCUS, WParam(previous), 0);
  return previous;
}

WindowHandle WindowDriver::GetFocus() const { return state->focus; }

WindowHandle WindowDriver::GetParent(WindowHandle window) const {
  NativeWindow* native = Find(window);
  return native ? native->parent : nullptr;
}

// Climbs while the window has WS_CHILD and a live parent. A window without WS_CHILD is its own top
// even if it names a parent; an unknown handle gives null.
WindowHandle WindowDriver::GetTopLevel(WindowHandle window) const {
  NativeWindow* native = Find(window);
  while (native && (native->style & WS_CHILD) && Find(native->parent)) native = Find(native->parent);
  return native;
}

// Sums the client origins up the chain, in the top window's client coordinates; the top itself
// adds nothing. A captioned child at (10, 20) gives (10 + 2, 20 + 24 - 2) = (12, 42), and a
// frameless child at (5, 5) inside it gives (17, 47).
void WindowDriver::ChildOriginInTop(WindowHandle window, int& x, int& y) const {
  x = y = 0;
  for (NativeWindow* native = Find(window); native && (native->style & WS_CHILD); native = Find(native->parent)) {
    int frameWidth = 0, frameHeight = 0;
    ChildFrameSize(native->style, frameWidth, frameHeight);
    x += native->rect.left + frameWidth / 2;
    y += native->rect.top + frameHeight - frameWidth / 2;
  }
}

void WindowDriver::ChildFrameSize(std::uint32_t style, int& width, int& height) {
  width = height = 0;
  // WS_CAPTION includes the WS_BORDER bit, so the whole mask is compared; testing for any bit
  // would give a plain border a caption. A plain border takes one pixel on each side.
  if ((style & WS_CAPTION) == WS_CAPTION) {
    width = 2 * kChildBorder;
    height = 2 * kChildBorder + kCaptionHeight;
  } else if (style & WS_BORDER) {
    width = height = 2;
  }
}

// Returns the replaced procedure so that the new one can pass messages on through CallProcedure.
// Null is refused because Send calls the stored procedure without a check.
WindowProcedure WindowDriver::SetProcedure(WindowHandle window, WindowProcedure procedure) {
  NativeWindow* native = Find(window);
  if (!native || !procedure) return nullptr;
  WindowProcedure previous = native->procedure;
  native->procedure = procedure;
  return previous;
}

// A null procedure falls back to the default one, so the null that SetProcedure returns on failure
// can be passed here.
LResult WindowDriver::CallProcedure(WindowProcedure procedure, WindowHandle window, std::uint32_t message,
                                    WParam wParam, LParam lParam) {
  return procedure ? procedure(window, message, wParam, lParam) : DefaultProcedure(window, message, wParam, lParam);
}

void WindowDriver::SetControlId(WindowHandle window, int id) {
  if (NativeWindow* native = Find(window)) native->controlId = id;
}

int WindowDriver::GetControlId(WindowHandle window) const {
  NativeWindow* native = Find(window);
  return native ? native->controlId : 0;
}

// Sends the address of the caller's string, which works because Send finishes before this returns;
// the same message must not be posted.
void WindowDriver::SetText(WindowHandle window, const std::string& text) {
  Send(window, WM_SETTEXT, 0, reinterpret_cast<LParam>(&text));
}

std::string WindowDriver::GetText(WindowHandle window) {
  std::string text;
  Send(window, WM_GETTEXT, 0, reinterpret_cast<LParam>(&text));
  return text;
}

// The window keeps ownership; the pointer holds until SetExtra replaces it or the window is
// destroyed.
WindowDriver::Extra* WindowDriver::GetExtra(WindowHandle window) const {
  NativeWindow* native = Find(window);
  return native ? native->extra.get() : nullptr;
}

void WindowDriver::SetExtra(WindowHandle window, std::unique_ptr<Extra> extra) {
  if (NativeWindow* native = Find(window)) native->extra = std::move(extra);
}

// Made on first use and kept by the driver. Null means that creation failed, and later calls
// return null without another try.
TextFont* WindowDriver::GetDefaultFont() {
  if (!state->defaultFontTried) {
    state->defaultFontTried = true;
    state->defaultFont = TextFont::Create("", 16);
  }
  return state->defaultFont.get();
}

// Sets two flags: invalid makes the window's own picture be painted again, while the repaint mark
// on its top-level window asks for the whole to be composed again.
void WindowDriver::Invalidate(WindowHandle window) {
  if (NativeWindow* native = Find(window)) native->invalid = true;
  MarkRepaint(window);
}

void WindowDriver::MarkRepaint(WindowHandle window) {
  if (NativeWindow* top = Find(GetTopLevel(window))) top->repaint = true;
}

// Reads and clears the mark in one step, so a change made after this call is reported by the next
// one.
bool WindowDriver::TakeRepaint(WindowHandle top) {
  NativeWindow* native = Find(top);
  if (!native) return false;
  const bool repaint = native->repaint;
  native->repaint = false;
  return repaint;
}

// Setting the same window and id again replaces the interval and restarts the count. Zero is
// raised to 1, because a zero interval would be due at every check and Peek would never find the
// queue empty.
void WindowDriver::SetTimer(WindowHandle window, std::uintptr_t id, std::uint32_t interval) {
  if (!Find(window)) return;
  state->timers[{window, id}] = State::Timer{std::max<std::uint32_t>(interval, 1), os::GetTickCount()};
}

// Stops further firing; a WM_TIMER already in the queue stays there.
void WindowDriver::KillTimer(WindowHandle window, std::uintptr_t id) { state->timers.erase({window, id}); }

void WindowDriver::PostKey(WindowHandle top, int virtualKey, bool down, bool repeat, bool alt, bool ctrl,
                           int scanCode) {
  // Packs a repeat count of 1, the scan code in bits 16 to 23 and Alt in bit 29. Scan code 0x1E
  // without Alt gives 0x001E0001; the mask keeps larger codes out of the flag bits.
  LParam lParam = 1 | (LParam(scanCode & 0xFF) << 16) | (alt ? LParam(1) << 29 : 0);
  if (down && repeat) lParam |= KEY_WAS_DOWN;
  if (!down) lParam |= KEY_WAS_DOWN | (LParam(1) << 31);
  // F10 counts as a system key even without Alt, so its press and release use the WM_SYSKEY
  // messages.
  const bool system = alt || virtualKey == VK_F10;
  const std::uint32_t message = down ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP);
  PostInput(top, message, WParam(virtualKey), lParam);
  // Releases and Alt combinations make no character, so nothing more is posted for them.
  if (!down || alt) return;
  // The control characters a key makes; printable text comes from the input method.
  WParam character = 0;
  // Ctrl with a letter gives its position in the alphabet: Ctrl+C is 'C' - 'A' + 1 = 3. Zero
  // stands for no character, and the WM_CHAR follows its key-down in the queue.
  if (virtualKey == VK_BACK) character = ctrl ? 0x7F : 8;
  else if (virtualKey == VK_TAB || virtualKey == VK_RETURN || virtualKey == VK_ESCAPE) character = WParam(virtualKey);
  else if (ctrl && virtualKey >= 'A' && virtualKey <= 'Z') character = WParam(virtualKey - 'A' + 1);
  if (character) PostInput(top, WM_CHAR, character, lParam);
}

// The input method sees each key first; a true answer means that it took the key and nothing is
// posted from here.
void WindowDriver::KeyFromDesktop(const KeyStroke& key) {
  if (!ImeSystem().FilterKey(key)) DeliverKey(key);
}

void WindowDriver::DeliverKey(const KeyStroke& key) {
  // The top window is looked up again because a key held back by the input method can arrive after
  // that window has gone.
  if (key.virtualKey == 0 || !Find(key.top)) return;
  PostKey(key.top, key.virtualKey, key.down, key.repeat, key.alt, key.ctrl, key.scanCode);
}

// Expects mouse positions in the client coordinates of top, and queues the message for the window
// chosen, in that window's own client coordinates.
void WindowDriver::PostInput(WindowHandle top, std::uint32_t message, WParam wParam, LParam lParam) {
  WindowHandle target = top;
  if (IsKeyMessage(message)) {
    // The focus counts only when it lies under the same top-level window; otherwise the key stays
    // with top.
    if (state->focus && GetTopLevel(state->focus) == top) target = state->focus;
  } else if (IsMouseMessage(message)) {
    const auto bits = std::uintptr_t(lParam);
    // Read as signed 16-bit values, so a drag beyond the left or top edge stays negative: 0xFFFB
    // is -5, not 65531.
    const int x = std::int16_t(LowWord(bits)), y = std::int16_t(HighWord(bits));
    if (state->capture && Find(state->capture) && GetTopLevel(state->capture) == top) {
      target = state->capture;
    } else {
      // The deepest visible child under the point, the latest made on top.
      WindowHandle parent = top;
      // Each round looks among the visible children of the last hit and goes one level down,
      // ending when none contains the point. Right and bottom edges are exclusive, and the higher
      // serial wins where siblings overlap.
      for (bool deeper = true; deeper;) {
        deeper = false;
        NativeWindow* best = nullptr;
        for (auto& [handle, native] : state->windows) {
          if (native->parent != parent || !(native->style & WS_CHILD) || !native->visible) continue;
          int ox = 0, oy = 0;
          ChildOriginInTop(parent, ox, oy);
          const WindowRect& r = native->rect;
          if (x >= ox + r.left && x < ox + r.right && y >= oy + r.top && y < oy + r.bottom &&
              (!best || native->serial > best->serial))
            best = native.get();
        }
        if (best) {
          target = parent = best;
          deeper = true;
        }
      }
    }
    if (target != top) {
      // The offset is the target's client origin, frame included. With an origin of (12, 42), the
      // point (50, 60) becomes (38, 18), and a point on the caption gets a negative y.
      int ox = 0, oy = 0;
      ChildOriginInTop(target, ox, oy);
      lParam = MakeLParam(x - ox, y - oy);
    }
    // A press on a child holds later mouse messages for it, so it also hears the release outside
    // its bounds. A press on top itself clears the capture, and a release of any of the three
    // buttons ends it.
    if (IsButtonDown(message)) state->capture = target != top ? target : nullptr;
    if (IsButtonUp(message)) state->capture = nullptr;
  }
  PostNative(target, message, wParam, lParam);
}

// Looks at direct children only, which is enough because a hidden child hides its descendants from
// the walk in VisitChildren.
bool WindowDriver::HasVisibleChildren(WindowHandle top) const {
  for (auto& [handle, native] : state->windows)
    if (native->parent == top && (native->style & WS_CHILD) && native->visible) return true;
  return false;
}

// Copies in the order of the visits, so parents are covered by their children and older siblings
// by newer ones.
void WindowDriver::ComposeChildren(WindowHandle top, const Canvas& target) {
  VisitChildren(top, [&target](int x, int y, const Canvas& picture) { CopyCanvas(target, x, y, picture); });
}

// Calls visit with a position in the top window's client area and the visible part of each child's
// picture. The canvas points into the child's own buffer, so visit must use it during the call and
// must not destroy the child, which is read again afterwards.
void WindowDriver::VisitChildren(WindowHandle top, const std::function<void(int, int, const Canvas&)>& visit) {
  if (!HasVisibleChildren(top)) return;
  int topWidth = 0, topHeight = 0;
  GetClientSize(top, topWidth, topHeight);
  // Edges in the top window's client coordinates, with right and bottom exclusive.
  struct Clip {
    int left, top, right, bottom;
  };
  // Parents before children, siblings in creation order; each child cut to its parent's client area.
  std::function<void(WindowHandle, Clip)> walk = [&](WindowHandle parent, Clip clip) {
    // A snapshot, because Paint runs procedures that may create or destroy windows and so change
    // the map during the loop.
    std::vector<NativeWindow*> children;
    for (auto& [handle, native] : state->windows)
      if (native->parent == parent && (native->style & WS_CHILD) && native->visible) children.push_back(native.get());
    // The map is ordered by address, so without this sort overlapping siblings would stack
    // arbitrarily and disagree with the hit test.
    std::sort(children.begin(), children.end(), [](NativeWindow* a, NativeWindow* b) { return a->serial < b->serial; });
    for (NativeWindow* child : children) {
      if (!Find(child)) continue;  // a paint destroyed it
      Paint(*child);
      if (!Find(child)) continue;
      int ox = 0, oy = 0;
      ChildOriginInTop(parent, ox, oy);
      const WindowRect& r = child->rect;
      const int left = ox + r.left, topY = oy + r.top;
      // The rect is cut to the clip, then Part takes the matching piece. A child 40 wide at left
      // -15 in a clip starting at 0 keeps 0 to 25, read from column 15 of its picture.
      const Clip cut{std::max(clip.left, left), std::max(clip.top, topY), std::min(clip.right, left + r.Width()),
                     std::min(clip.bottom, topY + r.Height())};
      if (cut.right > cut.left && cut.bottom > cut.top) {
        Canvas whole{child->picture.data(), r.Width(), r.Height(), r.Width() * 4};
        visit(cut.left, cut.top, whole.Part(cut.left - left, cut.top - topY, cut.right - cut.left, cut.bottom - cut.top));
      }
      int frameWidth = 0, frameHeight = 0;
      ChildFrameSize(child->style, frameWidth, frameHeight);
      const int clientLeft = left + frameWidth / 2, clientTop = topY + frameHeight - frameWidth / 2;
      // Grandchildren are held inside the client area, so they cannot draw over this child's
      // border or caption.
      const Clip inner{std::max(cut.left, clientLeft), std::max(cut.top, clientTop),
                       std::min(cut.right, left + r.Width() - frameWidth / 2),
                       std::min(cut.bottom, topY + r.Height() - frameWidth / 2)};
      if (inner.right > inner.left && inner.bottom > inner.top) walk(child, inner);
    }
  };
  walk(top, Clip{0, 0, topWidth, topHeight});
}

// Brings the window's cached picture up to date, and returns early when neither its size nor its
// content has changed.
void WindowDriver::Paint(NativeWindow& window) {
  const int width = std::max(0, window.rect.Width()), height = std::max(0, window.rect.Height());
  // Widened before multiplying so that the product is not computed in int; each pixel takes four
  // bytes.
  const size_t bytes = size_t(width) * size_t(height) * 4;
  // Compares bytes and not shape: going from 10 by 20 to 20 by 10 keeps the buffer, and the
  // repaint then relies on Place having set invalid.
  if (window.picture.size() != bytes) {
    window.picture.assign(bytes, 0);
    window.invalid = true;
  }
  if (!window.invalid) return;
  window.invalid = false;  // a change made while painting paints again next time
  Canvas whole{window.picture.data(), width, height, width * 4};
  int frameWidth = 0, frameHeight = 0;
  ChildFrameSize(window.style, frameWidth, frameHeight);
  if (frameWidth > 0) PaintFrame(window, whole);
  const int border = frameWidth / 2;
  const Canvas client = whole.Part(border, frameHeight - border, width - frameWidth, height - frameHeight);
  if (!client.pixels) return;
  WindowHandle handle = &window;
  // A non-zero answer means that the procedure drew the background itself. The lookup comes before
  // the fill because client points into the picture, which is freed if the procedure destroyed the
  // window. The canvas address in wParam holds just for the call.
  if (Send(handle, WM_ERASEBKGND, reinterpret_cast<WParam>(&client), 0) == 0 && Find(handle))
    FillRect(client, 0, 0, client.width, client.height, SystemColour(COLOR_BTNFACE));
  if (Find(handle)) Send(handle, WM_PAINT, reinterpret_cast<WParam>(&client), 0);
}

// Fills the whole picture, client area included, and counts on the client being painted over it;
// for a plain border just the outer pixel then stays in the shadow colour.
void WindowDriver::PaintFrame(NativeWindow& window, const Canvas& whole) {
  const bool caption = (window.style & WS_CAPTION) == WS_CAPTION;
  FillRect(whole, 0, 0, whole.width, whole.height, caption ? SystemColour(COLOR_ACTIVECAPTION) : SystemColour(COLOR_BTNSHADOW));
  if (!caption) return;
  FrameRect(whole, 0, 0, whole.width, whole.height, SystemColour(COLOR_BTNSHADOW));
  if (!state->captionFontTried) {
    state->captionFontTried = true;
    state->captionFont = TextFont::Create("Tahoma", kCaptionHeight - 6, true);
  }
  if (state->captionFont) {
    // The text area starts 6 pixels in and is 12 narrower than the window. A font 16 high is drawn
    // at (20 - 16) / 2 = 2 to centre it in the caption.
    const Canvas bar = whole.Part(kChildBorder + 4, kChildBorder, whole.width - 2 * kChildBorder - 8, kCaptionHeight);
    state->captionFont->Draw(bar, 0, (kCaptionHeight - state->captionFont->GetHeight()) / 2, window.title,
                             SystemColour(COLOR_CAPTIONTEXT));
  }
}

// An index without its own case gets black.
std::uint32_t SystemColour(int index) {
  switch (index) {
    case COLOR_WINDOW: return 0xFFFFFF;
    case COLOR_WINDOWTEXT: return 0x000000;
    case COLOR_BTNFACE: return 0xF0F0F0;
    case COLOR_BTNSHADOW: return 0xA0A0A0;
    case COLOR_HIGHLIGHT: return 0x3399FF;
    case COLOR_ACTIVECAPTION: return 0x3C6EA5;
    case COLOR_CAPTIONTEXT: return 0xFFFFFF;
    default: return 0x000000;
  }
}

// The liveness test behind nearly every method here. It compares the pointer value without
// following it, so it can be asked about a handle whose record has been freed.
NativeWindow* WindowDriver::Find(WindowHandle window) const {
  auto found = state->windows.find(window);
  return found == state->windows.end() ? nullptr : found->second.get();
}

const std::map<NativeWindow*, std::unique_ptr<NativeWindow>>& WindowDriver::Windows() const { return state->windows; }

namespace {
// The static inside the function is made on first use, and returning a reference lets the
// functions below replace or clear the driver.
std::unique_ptr<WindowDriver>& CurrentDriver() {
  static std::unique_ptr<WindowDriver> driver;
  return driver;
}
}  // namespace

// Creates the SDL driver when none is set, so a call after ShutdownWindowSystem starts a new one.
// The reference lasts until the driver is replaced or shut down.
WindowDriver& WindowSystem() {
  auto& driver = CurrentDriver();
  if (!driver) driver = std::make_unique<SdlWindowDriver>();
  return *driver;
}

// Destroys the old driver before the new one is installed. Passing null leaves none, and the next
// WindowSystem() call then makes the default.
void UseWindowDriver(std::unique_ptr<WindowDriver> driver) {
  CurrentDriver().reset();
  CurrentDriver() = std::move(driver);
}

void ShutdownWindowSystem() { CurrentDriver().reset(); }

}  // namespace taliven
