#pragma once
// Windows, messages, keyboard and mouse state, and message boxes, in the engine's own terms.
//
// Contract:
// - One window driver serves the process: `WindowSystem()` returns it, creating the SDL driver on
//   first use; `UseWindowDriver` installs another one (a test's `FakeWindowDriver`) and
//   `ShutdownWindowSystem` deletes the current driver. All calls come from the start-up thread.
// - A window belongs to a registered class, whose procedure receives every message of the window:
//   WM_CREATE synchronously inside `Create` (lParam points to a `CreateInfo`), WM_DESTROY inside
//   `Destroy`, everything else through the queue (`Post`, `Peek`, `Get`, `Dispatch`) or `Send`.
// - Codes follow the desktop convention the engine was written against: messages (WM_*), virtual
//   keys (VK_*, 1 left button, 2 right, 4 middle), window styles (WS_*), sizing edges (WMSZ_*),
//   WM_SIZE kinds (SIZE_*). Mouse messages carry client coordinates in lParam (x low, y high 16 bits);
//   WM_MOUSEWHEEL carries the signed delta in the high 16 bits of wParam, 120 per notch.
//   Key messages set `KEY_WAS_DOWN` in lParam for auto-repeat; a key pressed with Alt, and F10,
//   arrives as WM_SYSKEYDOWN.
// - `Peek` leaves the message queued and reads native events only when the queue is empty, so a
//   burst of posted messages is drained without native round trips. Consecutive native mouse moves
//   are merged into one message.
// - Key state is read in one go (`ReadKeyboard`); the engine does it once per frame.
// - Geometry: the outer rectangle is in screen pixels; `FrameSize` tells how much a style adds
//   around the client area (the SDL driver reports 0: the desktop decorates outside the client).
//   A popup window placed topmost over the whole screen is desktop full screen.
// - The desktop reports a drag of a window frame only when it is done: the SDL driver then sends
//   WM_SIZING (as a right, bottom or bottom-right drag) and applies the rectangle the procedure
//   leaves, before posting WM_SIZE.
// - With a headless SDL driver (offscreen, dummy) the first visible window counts as in front.
// - Texts given to the desktop (titles, message boxes) are UTF-8. A message box that cannot be
//   shown (no display, headless driver) is written to standard error as "caption: text".
// - Key messages are followed by WM_CHAR for the keys that make a control character (Backspace 8,
//   Tab 9, Enter 13, Esc 27, Ctrl+Backspace 0x7F, Ctrl+letter 1-26), unless Alt is held. Typed
//   text comes from the input method (platform/ime), not as WM_CHAR.
//
// Child windows (style WS_CHILD, made with a parent):
// - They have no desktop window of their own: a child lives in its parent's client area (its
//   rectangle is in the parent's client pixels), keeps its own picture and is shown over its
//   top-level window by the present (`ComposeChildren`, or `VisitChildren` for a present that
//   draws them itself), after everything the engine drew. So a child never leaves the game window.
//   WS_CAPTION adds a border and a caption bar showing the title, drawn by the driver; WS_BORDER
//   a one-pixel border.
// - A child is painted when it is invalid (it starts so; `Invalidate` marks it again): WM_ERASEBKGND
//   and then WM_PAINT are sent with wParam a `Canvas*` of its client area, which keeps its pixels
//   between paints. A window that answers WM_ERASEBKGND with 0 gets its client area filled with the
//   button-face colour.
// - Native input of a top-level window is routed: key, character and IME messages go to the focus
//   window when the focus lies inside it; mouse buttons and moves go to the deepest visible child
//   under the pointer (the latest made on top), in that child's client pixels, and a child that
//   got a button press keeps the mouse until a button goes up; the wheel stays with the top-level
//   window. Destroying a window destroys its children and drops the focus it held.
// - The built-in classes "EDIT" (a single-line editor; with ES_MULTILINE | ES_READONLY a read-only
//   text) and "BUTTON" (a push button that sends WM_COMMAND with BN_CLICKED and its id to its
//   parent) are registered in every driver; their texts are UTF-8 and their font comes with
//   WM_SETFONT (wParam a `TextFont*` the caller keeps alive). `SetProcedure` replaces a window's
//   procedure, so that a caller may see a control's messages first and pass the rest on.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "platform/gdi/Canvas.h"

namespace taliven {

struct NativeWindow;
class TextFont;
using WindowHandle = NativeWindow*;
using WParam = std::uintptr_t;
using LParam = std::intptr_t;
using LResult = std::intptr_t;
using WindowProcedure = LResult (*)(WindowHandle window, std::uint32_t message, WParam wParam, LParam lParam);

// Messages.
constexpr std::uint32_t WM_CREATE = 0x0001;
constexpr std::uint32_t WM_DESTROY = 0x0002;
constexpr std::uint32_t WM_SIZE = 0x0005;
constexpr std::uint32_t WM_SETFOCUS = 0x0007;
constexpr std::uint32_t WM_KILLFOCUS = 0x0008;
constexpr std::uint32_t WM_SETTEXT = 0x000C;  // lParam: const std::string* (UTF-8)
constexpr std::uint32_t WM_GETTEXT = 0x000D;  // lParam: std::string* to fill
constexpr std::uint32_t WM_PAINT = 0x000F;    // wParam: Canvas* of the client area
constexpr std::uint32_t WM_CLOSE = 0x0010;
constexpr std::uint32_t WM_QUIT = 0x0012;
constexpr std::uint32_t WM_ERASEBKGND = 0x0014;  // wParam: Canvas* of the client area; non-zero: erased
constexpr std::uint32_t WM_SETFONT = 0x0030;     // wParam: TextFont*; lParam non-zero: repaint
constexpr std::uint32_t WM_KEYDOWN = 0x0100;
constexpr std::uint32_t WM_KEYUP = 0x0101;
constexpr std::uint32_t WM_CHAR = 0x0102;
constexpr std::uint32_t WM_SYSKEYDOWN = 0x0104;
constexpr std::uint32_t WM_SYSKEYUP = 0x0105;
constexpr std::uint32_t WM_IME_STARTCOMPOSITION = 0x010D;
constexpr std::uint32_t WM_IME_ENDCOMPOSITION = 0x010E;
constexpr std::uint32_t WM_IME_COMPOSITION = 0x010F;  // wParam: the event (platform/ime); lParam: GCS_*
constexpr std::uint32_t WM_COMMAND = 0x0111;          // wParam: id | notification << 16; lParam: the control
constexpr std::uint32_t WM_TIMER = 0x0113;            // wParam: the timer's id
constexpr std::uint32_t WM_CTLCOLORSTATIC = 0x0138;   // wParam: ControlColours*; lParam: the control
constexpr std::uint32_t WM_MOUSEMOVE = 0x0200;
constexpr std::uint32_t WM_LBUTTONDOWN = 0x0201;
constexpr std::uint32_t WM_LBUTTONUP = 0x0202;
constexpr std::uint32_t WM_RBUTTONDOWN = 0x0204;
constexpr std::uint32_t WM_RBUTTONUP = 0x0205;
constexpr std::uint32_t WM_MBUTTONDOWN = 0x0207;
constexpr std::uint32_t WM_MBUTTONUP = 0x0208;
constexpr std::uint32_t WM_MOUSEWHEEL = 0x020A;
constexpr std::uint32_t WM_SIZING = 0x0214;
constexpr std::uint32_t WM_IME_SETCONTEXT = 0x0281;
constexpr std::uint32_t WM_IME_NOTIFY = 0x0282;

// WM_IME_COMPOSITION parts.
constexpr LParam GCS_COMPSTR = 0x0008;
constexpr LParam GCS_RESULTSTR = 0x0800;
// WM_IME_NOTIFY codes.
constexpr WParam IMN_CLOSECANDIDATE = 4;
constexpr WParam IMN_OPENCANDIDATE = 5;
constexpr WParam IMN_CHANGECANDIDATE = 3;
constexpr WParam IMN_SETOPENSTATUS = 8;

// WM_COMMAND notifications.
constexpr std::uint16_t BN_CLICKED = 0;

// WM_SIZE kinds.
constexpr WParam SIZE_RESTORED = 0;
constexpr WParam SIZE_MINIMIZED = 1;
constexpr WParam SIZE_MAXIMIZED = 2;

// WM_SIZING edges.
constexpr WParam WMSZ_LEFT = 1;
constexpr WParam WMSZ_RIGHT = 2;
constexpr WParam WMSZ_TOP = 3;
constexpr WParam WMSZ_TOPLEFT = 4;
constexpr WParam WMSZ_TOPRIGHT = 5;
constexpr WParam WMSZ_BOTTOM = 6;
constexpr WParam WMSZ_BOTTOMLEFT = 7;
constexpr WParam WMSZ_BOTTOMRIGHT = 8;

// Window styles.
constexpr std::uint32_t WS_OVERLAPPED = 0x00000000u;
constexpr std::uint32_t WS_POPUP = 0x80000000u;
constexpr std::uint32_t WS_CHILD = 0x40000000u;
constexpr std::uint32_t WS_VISIBLE = 0x10000000u;
constexpr std::uint32_t WS_CLIPCHILDREN = 0x02000000u;
constexpr std::uint32_t WS_CAPTION = 0x00C00000u;
constexpr std::uint32_t WS_BORDER = 0x00800000u;
constexpr std::uint32_t WS_VSCROLL = 0x00200000u;
constexpr std::uint32_t WS_HSCROLL = 0x00100000u;
constexpr std::uint32_t WS_SYSMENU = 0x00080000u;
constexpr std::uint32_t WS_THICKFRAME = 0x00040000u;
constexpr std::uint32_t WS_MINIMIZEBOX = 0x00020000u;
constexpr std::uint32_t WS_MAXIMIZEBOX = 0x00010000u;
constexpr std::uint32_t WS_OVERLAPPEDWINDOW =
    WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;

// Control styles.
constexpr std::uint32_t ES_MULTILINE = 0x0004u;
constexpr std::uint32_t ES_AUTOHSCROLL = 0x0080u;
constexpr std::uint32_t ES_READONLY = 0x0800u;
constexpr std::uint32_t BS_PUSHBUTTON = 0x0000u;

// System colours (`SystemColour`).
constexpr int COLOR_WINDOW = 5;
constexpr int COLOR_WINDOWTEXT = 8;
constexpr int COLOR_BTNFACE = 15;
constexpr int COLOR_BTNSHADOW = 16;
constexpr int COLOR_HIGHLIGHT = 13;
constexpr int COLOR_ACTIVECAPTION = 2;
constexpr int COLOR_CAPTIONTEXT = 9;
// 0xRRGGBB of a system colour; black for an unknown index.
std::uint32_t SystemColour(int index);

// What WM_CTLCOLORSTATIC lets the parent choose for a read-only control's text.
struct ControlColours {
  std::uint32_t text = 0;
  std::uint32_t background = 0;
  bool transparent = false;  // draw the text over the erased background
};

// Show commands.
constexpr int SW_HIDE = 0;
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_SHOWMINIMIZED = 2;
constexpr int SW_SHOWMAXIMIZED = 3;
constexpr int SW_SHOW = 5;

// Message box flags.
constexpr std::uint32_t MB_OK = 0x00000000u;
constexpr std::uint32_t MB_ICONERROR = 0x00000010u;

// Set in the lParam of a key message when the key was already down (auto-repeat).
constexpr LParam KEY_WAS_DOWN = LParam(1) << 30;

// Virtual keys.
constexpr int VK_LBUTTON = 0x01;
constexpr int VK_RBUTTON = 0x02;
constexpr int VK_MBUTTON = 0x04;
constexpr int VK_XBUTTON1 = 0x05;
constexpr int VK_XBUTTON2 = 0x06;
constexpr int VK_BACK = 0x08;
constexpr int VK_TAB = 0x09;
constexpr int VK_RETURN = 0x0D;
constexpr int VK_SHIFT = 0x10;
constexpr int VK_CONTROL = 0x11;
constexpr int VK_MENU = 0x12;  // Alt
constexpr int VK_PAUSE = 0x13;
constexpr int VK_CAPITAL = 0x14;
constexpr int VK_ESCAPE = 0x1B;
constexpr int VK_SPACE = 0x20;
constexpr int VK_PRIOR = 0x21;
constexpr int VK_NEXT = 0x22;
constexpr int VK_END = 0x23;
constexpr int VK_HOME = 0x24;
constexpr int VK_LEFT = 0x25;
constexpr int VK_UP = 0x26;
constexpr int VK_RIGHT = 0x27;
constexpr int VK_DOWN = 0x28;
constexpr int VK_SNAPSHOT = 0x2C;
constexpr int VK_INSERT = 0x2D;
constexpr int VK_DELETE = 0x2E;
constexpr int VK_LWIN = 0x5B;
constexpr int VK_RWIN = 0x5C;
constexpr int VK_APPS = 0x5D;
constexpr int VK_NUMPAD0 = 0x60;
constexpr int VK_MULTIPLY = 0x6A;
constexpr int VK_ADD = 0x6B;
constexpr int VK_SUBTRACT = 0x6D;
constexpr int VK_DECIMAL = 0x6E;
constexpr int VK_DIVIDE = 0x6F;
constexpr int VK_F1 = 0x70;
constexpr int VK_F4 = 0x73;
constexpr int VK_F5 = 0x74;
constexpr int VK_F10 = 0x79;
constexpr int VK_NUMLOCK = 0x90;
constexpr int VK_SCROLL = 0x91;
constexpr int VK_LSHIFT = 0xA0;
constexpr int VK_RSHIFT = 0xA1;
constexpr int VK_LCONTROL = 0xA2;
constexpr int VK_RCONTROL = 0xA3;
constexpr int VK_LMENU = 0xA4;
constexpr int VK_RMENU = 0xA5;
constexpr int VK_OEM_1 = 0xBA;       // ;
constexpr int VK_OEM_PLUS = 0xBB;    // =
constexpr int VK_OEM_COMMA = 0xBC;
constexpr int VK_OEM_MINUS = 0xBD;
constexpr int VK_OEM_PERIOD = 0xBE;
constexpr int VK_OEM_2 = 0xBF;       // /
constexpr int VK_OEM_3 = 0xC0;       // `
constexpr int VK_OEM_4 = 0xDB;       // [
constexpr int VK_OEM_5 = 0xDC;       // backslash
constexpr int VK_OEM_6 = 0xDD;       // ]
constexpr int VK_OEM_7 = 0xDE;       // '

inline LParam MakeLParam(int low, int high) {
  return LParam((std::uint32_t(std::uint16_t(low)) | (std::uint32_t(std::uint16_t(high)) << 16)));
}
inline std::uint16_t LowWord(std::uintptr_t value) { return std::uint16_t(value & 0xFFFF); }
inline std::uint16_t HighWord(std::uintptr_t value) { return std::uint16_t((value >> 16) & 0xFFFF); }

struct WindowRect {
  int left = 0, top = 0, right = 0, bottom = 0;
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  bool operator==(const WindowRect&) const = default;
};

struct Message {
  WindowHandle window = nullptr;
  std::uint32_t message = 0;
  WParam wParam = 0;
  LParam lParam = 0;
};

inline WParam MakeWParam(int low, int high) {
  return WParam(std::uint32_t(std::uint16_t(low)) | (std::uint32_t(std::uint16_t(high)) << 16));
}

// A key as the desktop reported it. An input method may hold it back and hand it on later
// (`DeliverKey`); `keyval`, `keycode` and `state` are the desktop's own description, which an
// input method reads (X11: the keysym, the keycode less 8 and the modifier mask), 0 where the
// driver has none.
struct KeyStroke {
  WindowHandle top = nullptr;
  int virtualKey = 0;  // 0: a key with no code here, which only types its text
  bool down = true;
  bool repeat = false;
  bool alt = false;
  bool ctrl = false;
  int scanCode = 0;
  std::uint32_t keyval = 0;
  std::uint32_t keycode = 0;
  std::uint32_t state = 0;
};

// What WM_CREATE's lParam points to.
struct CreateInfo {
  void* param = nullptr;
};

// Where `Place` puts the window in the stacking order.
enum class ZOrder { Keep, Topmost, NotTopmost };

class WindowDriver {
 public:
  WindowDriver();
  virtual ~WindowDriver();
  WindowDriver(const WindowDriver&) = delete;
  WindowDriver& operator=(const WindowDriver&) = delete;

  // Classes. Both answer true on failure (empty or taken name, null procedure; unknown name).
  bool RegisterClass(const std::string& name, WindowProcedure procedure, int icon);
  bool UnregisterClass(const std::string& name);

  // Makes a window of a registered class with the given outer rectangle; null on failure. WM_CREATE
  // is sent before it returns and a result of -1 from it fails the creation. The window is hidden
  // until `Show`, unless its style holds WS_VISIBLE. A child needs a parent.
  WindowHandle Create(const std::string& className, const std::string& title, std::uint32_t style, int x, int y,
                      int width, int height, WindowHandle parent, void* createParam);
  // Sends WM_DESTROY, drops the window's queued messages and frees it; null or unknown does nothing.
  void Destroy(WindowHandle window);
  bool IsWindow(WindowHandle window) const;

  // Named pointer properties of a window; absent names read as null.
  void SetProperty(WindowHandle window, const std::string& name, void* value);
  void* GetProperty(WindowHandle window, const std::string& name) const;
  void RemoveProperty(WindowHandle window, const std::string& name);

  // Queue. `Post` to a window that is gone is dropped when it would be dispatched.
  void Post(WindowHandle window, std::uint32_t message, WParam wParam, LParam lParam);
  void PostQuit(int exitCode);
  bool Peek(Message& out);  // true and a copy of the first waiting message; nothing removed
  bool Get(Message& out);   // waits, removes the first message; false for WM_QUIT
  LResult Dispatch(const Message& message);
  LResult Send(WindowHandle window, std::uint32_t message, WParam wParam, LParam lParam);
  // Answers 0, except WM_SETTEXT and WM_GETTEXT, which set and read the title.
  static LResult DefaultProcedure(WindowHandle window, std::uint32_t message, WParam wParam, LParam lParam);
  std::size_t QueuedCount() const;
  // Reads waiting native events into the queue and answers whether a close request (WM_CLOSE,
  // WM_DESTROY or WM_QUIT) is queued; for work that may run long inside one frame.
  bool IsCloseRequested();

  // Geometry.
  virtual void GetScreenSize(int& width, int& height) = 0;
  virtual void FrameSize(std::uint32_t style, int& width, int& height) const = 0;
  WindowRect GetWindowRect(WindowHandle window) const;  // outer, screen pixels
  void GetClientSize(WindowHandle window, int& width, int& height) const;
  std::uint32_t GetStyle(WindowHandle window) const;
  void SetStyle(WindowHandle window, std::uint32_t style);
  // Moves and sizes the outer rectangle; `show` also shows a hidden window.
  void Place(WindowHandle window, ZOrder order, int x, int y, int width, int height, bool show);
  void Show(WindowHandle window, int showCommand);
  // The title the desktop shows, in UTF-8; unknown windows are ignored (and read as "").
  void SetTitle(WindowHandle window, const std::string& title);
  std::string GetTitle(WindowHandle window) const;
  bool IsVisible(WindowHandle window) const;
  void ScreenToClient(WindowHandle window, int& x, int& y) const;
  void ClientToScreen(WindowHandle window, int& x, int& y) const;

  // Input.
  virtual void ReadKeyboard(bool down[256]) = 0;
  virtual bool GetCursorPos(int& x, int& y) = 0;  // screen pixels; true on failure
  virtual void MoveCursor(int x, int y) = 0;      // screen pixels
  // Moves the pointer to client pixels of a top-level window.
  virtual void MoveCursorInClient(WindowHandle window, int x, int y);
  virtual WindowHandle GetForeground() = 0;
  virtual bool AreButtonsSwapped() = 0;
  // The desktop's clipboard text (UTF-8), "" when it holds none.
  virtual std::string GetClipboardText() = 0;
  // Whether keys come with the desktop's own description (KeyStroke::keyval...), which an input
  // method needs; `SetDesktopKeys` asks for it while on (the SDL driver reads it only meanwhile).
  virtual bool HasDesktopKeys() const { return false; }
  virtual void SetDesktopKeys(bool) {}
  // A key from the desktop: offered to the input method (platform/ime), else delivered.
  void KeyFromDesktop(const KeyStroke& key);
  // Posts a key's messages (and the WM_CHAR it makes) as its arrival would have; nothing for a
  // key without a virtual key.
  void DeliverKey(const KeyStroke& key);

  // Focus. `SetFocus` sends WM_KILLFOCUS to the window losing it (wParam the new one), then
  // WM_SETFOCUS to the new one (wParam the old one); null clears it. Answers the previous focus.
  WindowHandle SetFocus(WindowHandle window);
  WindowHandle GetFocus() const;
  WindowHandle GetParent(WindowHandle window) const;
  // The top-level window a window lies in (itself for a top-level one); null for an unknown one.
  WindowHandle GetTopLevel(WindowHandle window) const;
  // A child's client origin in its top-level window's client pixels.
  void ChildOriginInTop(WindowHandle window, int& x, int& y) const;

  // Procedures and control ids. `SetProcedure` answers the replaced procedure (null for an
  // unknown window); `CallProcedure` runs a procedure that was kept.
  WindowProcedure SetProcedure(WindowHandle window, WindowProcedure procedure);
  static LResult CallProcedure(WindowProcedure procedure, WindowHandle window, std::uint32_t message, WParam wParam,
                               LParam lParam);
  void SetControlId(WindowHandle window, int id);
  int GetControlId(WindowHandle window) const;
  // WM_SETTEXT and WM_GETTEXT: a control's text, or the title of any other window (UTF-8).
  void SetText(WindowHandle window, const std::string& text);
  std::string GetText(WindowHandle window);

  // Children's pictures. `ComposeChildren` paints the invalid children of `top` and copies every
  // visible one over `target` (top's client area) in order, parents before their children, each
  // cut to its parent's client area. `VisitChildren` does the same walk and hands each picture
  // (already cut) with its place in top's client pixels to `visit` instead.
  void Invalidate(WindowHandle window);
  void ComposeChildren(WindowHandle top, const Canvas& target);
  void VisitChildren(WindowHandle top, const std::function<void(int x, int y, const Canvas& picture)>& visit);
  bool HasVisibleChildren(WindowHandle top) const;
  // Whether top must be presented again though the engine drew nothing new: the desktop lost its
  // pixels (an expose), or a child changed (made, destroyed, moved, shown, hidden, restyled or
  // invalidated, also while it was painted). The answer clears it; a new window starts with it.
  bool TakeRepaint(WindowHandle top);

  // Timers: WM_TIMER is posted to the window every `interval` ms (platform/os clock) while the
  // queue is otherwise empty; setting an id again restarts it. Destroying the window kills them.
  void SetTimer(WindowHandle window, std::uintptr_t id, std::uint32_t interval);
  void KillTimer(WindowHandle window, std::uintptr_t id);

  // State a built-in control keeps with its window, freed with the window.
  struct Extra {
    virtual ~Extra() = default;
  };
  Extra* GetExtra(WindowHandle window) const;
  void SetExtra(WindowHandle window, std::unique_ptr<Extra> extra);
  // The font of a control that was given none; null when the system has no font.
  TextFont* GetDefaultFont();

  // Shows a modal box; returns when it is closed.
  virtual void ShowMessageBox(WindowHandle owner, const std::string& text, const std::string& caption,
                              std::uint32_t flags) = 0;

 protected:
  // The frame a child's style adds (both drivers answer the same for children).
  static void ChildFrameSize(std::uint32_t style, int& width, int& height);
  // Native input of a top-level window, routed to the focus or to the child under the pointer.
  // A key message also posts the WM_CHAR it makes. Mouse lParams are top's client pixels.
  void PostKey(WindowHandle top, int virtualKey, bool down, bool repeat, bool alt, bool ctrl, int scanCode);
  void PostInput(WindowHandle top, std::uint32_t message, WParam wParam, LParam lParam);
  // Native side of the driver; the state in `NativeWindow` is kept by this base.
  virtual bool NativeCreate(NativeWindow& window) = 0;  // true on failure
  virtual void NativeDestroy(NativeWindow& window) = 0;
  virtual void NativeUpdate(NativeWindow& window, bool styleChanged) = 0;  // apply rect/visibility/style
  virtual void NativeSetTitle(NativeWindow&) {}
  virtual void PumpEvents() = 0;                                           // native events into the queue
  virtual void WaitEvents() = 0;                                           // block until a native event may be there
  void PostNative(WindowHandle window, std::uint32_t message, WParam wParam, LParam lParam);  // merges mouse moves
  NativeWindow* Find(WindowHandle window) const;
  const std::map<NativeWindow*, std::unique_ptr<NativeWindow>>& Windows() const;
  // Marks the top-level window of window (itself when it is one) for TakeRepaint.
  void MarkRepaint(WindowHandle window);

 private:
  void Paint(NativeWindow& window);
  void PaintFrame(NativeWindow& window, const Canvas& whole);

 private:
  struct State;
  std::unique_ptr<State> state;
};

WindowDriver& WindowSystem();
// Replaces the process's driver; the previous one is deleted. Null goes back to the SDL driver on
// next use.
void UseWindowDriver(std::unique_ptr<WindowDriver> driver);
void ShutdownWindowSystem();

}  // namespace taliven
