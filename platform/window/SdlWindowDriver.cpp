/*
 * Runs the engine's windows, input and message boxes over SDL2. The base class keeps the state in
 * NativeWindow and calls the Native* methods to make the SDL window match it; PumpEvents goes the
 * other way, turning polled SDL events into state changes and WM_* messages. Both directions meet
 * in windowsById, filled by NativeCreate, cleared by NativeDestroy and used to find the window an
 * event belongs to. On X11 a key can come first as a system event and then as SDL's key event;
 * desktopKey holds the first until the second, or a flush, takes it.
 */
#include "platform/window/SdlWindowDriver.h"

#include <SDL.h>

#include <cstdio>
#include <cstring>

#include "platform/ime/Ime.h"
#include "platform/window/NativeWindow.h"
#include "platform/window/SdlDesktopKeys.h"
#include "platform/window/SdlWindow.h"

namespace taliven {

namespace {

// Virtual key of an SDL scancode; 0 for keys the engine has no code for.
int VirtualKeyOf(SDL_Scancode code) {
  // Scancodes name key positions, so the result does not follow the keyboard layout. Letters run
  // in order on both sides: SDL_SCANCODE_C is A + 2 and gives 'C'.
  if (code >= SDL_SCANCODE_A && code <= SDL_SCANCODE_Z) return 'A' + (code - SDL_SCANCODE_A);
  // SDL numbers 0 after 9 while the character codes put it before 1, so 0 cannot be part of this
  // range; the same holds for keypad 0 in the switch below.
  if (code >= SDL_SCANCODE_1 && code <= SDL_SCANCODE_9) return '1' + (code - SDL_SCANCODE_1);
  if (code == SDL_SCANCODE_0) return '0';
  if (code >= SDL_SCANCODE_F1 && code <= SDL_SCANCODE_F12) return VK_F1 + (code - SDL_SCANCODE_F1);
  // SDL numbers F13 to F24 apart from F1 to F12, but the virtual keys run on: F13 gives 0x70 + 12
  // = 0x7C.
  if (code >= SDL_SCANCODE_F13 && code <= SDL_SCANCODE_F24) return VK_F1 + 12 + (code - SDL_SCANCODE_F13);
  if (code >= SDL_SCANCODE_KP_1 && code <= SDL_SCANCODE_KP_9) return VK_NUMPAD0 + 1 + (code - SDL_SCANCODE_KP_1);
  switch (code) {
    // Both Enter keys share one code; only the scancode still tells them apart.
    case SDL_SCANCODE_RETURN: case SDL_SCANCODE_KP_ENTER: return VK_RETURN;
    case SDL_SCANCODE_ESCAPE: return VK_ESCAPE;
    case SDL_SCANCODE_BACKSPACE: return VK_BACK;
    case SDL_SCANCODE_TAB: return VK_TAB;
    case SDL_SCANCODE_SPACE: return VK_SPACE;
    case SDL_SCANCODE_LSHIFT: return VK_LSHIFT;
    case SDL_SCANCODE_RSHIFT: return VK_RSHIFT;
    case SDL_SCANCODE_LCTRL: return VK_LCONTROL;
    case SDL_SCANCODE_RCTRL: return VK_RCONTROL;
    case SDL_SCANCODE_LALT: return VK_LMENU;
    case SDL_SCANCODE_RALT: return VK_RMENU;
    case SDL_SCANCODE_LGUI: return VK_LWIN;
    case SDL_SCANCODE_RGUI: return VK_RWIN;
    case SDL_SCANCODE_APPLICATION: return VK_APPS;
    case SDL_SCANCODE_PAUSE: return VK_PAUSE;
    case SDL_SCANCODE_CAPSLOCK: return VK_CAPITAL;
    case SDL_SCANCODE_PAGEUP: return VK_PRIOR;
    case SDL_SCANCODE_PAGEDOWN: return VK_NEXT;
    case SDL_SCANCODE_END: return VK_END;
    case SDL_SCANCODE_HOME: return VK_HOME;
    case SDL_SCANCODE_LEFT: return VK_LEFT;
    case SDL_SCANCODE_UP: return VK_UP;
    case SDL_SCANCODE_RIGHT: return VK_RIGHT;
    case SDL_SCANCODE_DOWN: return VK_DOWN;
    case SDL_SCANCODE_PRINTSCREEN: return VK_SNAPSHOT;
    case SDL_SCANCODE_INSERT: return VK_INSERT;
    case SDL_SCANCODE_DELETE: return VK_DELETE;
    case SDL_SCANCODE_KP_0: return VK_NUMPAD0;
    case SDL_SCANCODE_KP_MULTIPLY: return VK_MULTIPLY;
    case SDL_SCANCODE_KP_PLUS: return VK_ADD;
    case SDL_SCANCODE_KP_MINUS: return VK_SUBTRACT;
    case SDL_SCANCODE_KP_PERIOD: return VK_DECIMAL;
    case SDL_SCANCODE_KP_DIVIDE: return VK_DIVIDE;
    case SDL_SCANCODE_NUMLOCKCLEAR: return VK_NUMLOCK;
    case SDL_SCANCODE_SCROLLLOCK: return VK_SCROLL;
    case SDL_SCANCODE_SEMICOLON: return VK_OEM_1;
    case SDL_SCANCODE_EQUALS: return VK_OEM_PLUS;
    case SDL_SCANCODE_COMMA: return VK_OEM_COMMA;
    case SDL_SCANCODE_MINUS: return VK_OEM_MINUS;
    case SDL_SCANCODE_PERIOD: return VK_OEM_PERIOD;
    case SDL_SCANCODE_SLASH: return VK_OEM_2;
    case SDL_SCANCODE_GRAVE: return VK_OEM_3;
    case SDL_SCANCODE_LEFTBRACKET: return VK_OEM_4;
    case SDL_SCANCODE_BACKSLASH: return VK_OEM_5;
    case SDL_SCANCODE_RIGHTBRACKET: return VK_OEM_6;
    case SDL_SCANCODE_APOSTROPHE: return VK_OEM_7;
    default: return 0;
  }
}

// The side-neutral code that key messages carry for a modifier.
int MessageKeyOf(int virtualKey) {
  switch (virtualKey) {
    case VK_LSHIFT: case VK_RSHIFT: return VK_SHIFT;
    case VK_LCONTROL: case VK_RCONTROL: return VK_CONTROL;
    case VK_LMENU: case VK_RMENU: return VK_MENU;
    default: return virtualKey;
  }
}

// Without WS_POPUP a window is always bordered. WS_CAPTION is two bits and either one counts, so a
// popup with WS_BORDER alone is bordered too.
bool IsBordered(std::uint32_t style) { return !(style & WS_POPUP) || (style & WS_CAPTION); }

void WriteBoxToStderr(const std::string& text, const std::string& caption) {
  if (caption.empty())
    std::fprintf(stderr, "%s\n", text.c_str());
  else
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
  std::fflush(stderr);
}

}  // namespace

SdlWindowDriver::SdlWindowDriver() {
  // SDL would otherwise follow the close of the last window with SDL_QUIT, which Handle also turns
  // into WM_CLOSE, so the window would be asked twice.
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  // The click that gives a window the focus is also delivered to it as a button press.
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  // The software present writes SDL's plain framebuffer: a texture behind the window surface would
  // start a GL driver (on llvmpipe a rasteriser thread per core, some 90 MiB) and make SDL recreate
  // the desktop window (as a GL one) at the first present.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  // Long compositions arrive whole (SDL_TEXTEDITING_EXT) instead of cut to 32 bytes.
  SDL_SetHint(SDL_HINT_IME_SUPPORT_EXTENDED_TEXT, "1");
  // A failure is not reported here: videoReady stays false, and the methods that need SDL's video
  // test it and give an empty or failing answer.
  videoReady = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
  if (videoReady) {
    // SDL turns text input on with the video; it stays off until an input opens it (platform/ime),
    // so an input method neither swallows keys nor is asked about every key during play.
    SDL_StopTextInput();
    const char* name = SDL_GetCurrentVideoDriver();
    // These two SDL drivers have no desktop, which changes how the pointer, the foreground window
    // and message boxes are answered.
    headless = name && (std::strcmp(name, "offscreen") == 0 || std::strcmp(name, "dummy") == 0);
    x11 = name && std::strcmp(name, "x11") == 0;
  }
}

SdlWindowDriver::~SdlWindowDriver() {
  // Must run here, while SDL's video is still up and this class's NativeDestroy can still be
  // reached; in the base destructor the override is already gone. The loop walks the base's map
  // and NativeDestroy erases only from windowsById, so the iteration is not disturbed.
  for (auto& [handle, window] : Windows()) NativeDestroy(*window);
  if (videoReady) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  SDL_Quit();
}

void SdlWindowDriver::GetScreenSize(int& width, int& height) {
  width = height = 0;
  SDL_DisplayMode mode;
  // Reads the desktop mode of display 0; both sizes stay 0 when that fails. NativeUpdate compares
  // window rectangles with this size to detect full screen.
  if (videoReady && SDL_GetDesktopDisplayMode(0, &mode) == 0) {
    width = mode.w;
    height = mode.h;
  }
}

void SdlWindowDriver::FrameSize(std::uint32_t style, int& width, int& height) const {
  width = height = 0;
  if (style & WS_CHILD) ChildFrameSize(style, width, height);  // the desktop frames only its own windows
}

// Reads the state SDL keeps as events are pumped, not a history: a key pressed and released
// between two pumps does not show.
void SdlWindowDriver::ReadKeyboard(bool down[256]) {
  std::memset(down, 0, 256 * sizeof(bool));
  if (!videoReady) return;
  int count = 0;
  const Uint8* keys = SDL_GetKeyboardState(&count);
  for (int code = 0; code < count; ++code) {
    if (!keys[code]) continue;
    int vk = VirtualKeyOf(SDL_Scancode(code));
    if (vk == 0) continue;
    // A modifier marks two entries: left Ctrl sets 0xA2 and 0x11. Entries are only ever set in
    // this loop, so the neutral one stays down while either side is held.
    down[vk] = true;
    down[MessageKeyOf(vk)] = true;
  }
  Uint32 buttons = SDL_GetMouseState(nullptr, nullptr);
  // The masked value converts to bool, so any non-zero bit reads as pressed.
  down[VK_LBUTTON] = buttons & SDL_BUTTON_LMASK;
  down[VK_RBUTTON] = buttons & SDL_BUTTON_RMASK;
  down[VK_MBUTTON] = buttons & SDL_BUTTON_MMASK;
  down[VK_XBUTTON1] = buttons & SDL_BUTTON_X1MASK;
  down[VK_XBUTTON2] = buttons & SDL_BUTTON_X2MASK;
}

bool SdlWindowDriver::GetCursorPos(int& x, int& y) {
  if (!videoReady) return true;
  // Over one of our windows the pointer is read from SDL's own events, which also follow a warp;
  // SDL's global reading is a cache that a warp (the mouse tag, synthetic input) leaves stale.
  // Without a desktop the pointer lives in the first window. Screen positions are those of the
  // window rectangles this driver keeps, as ScreenToClient reads them.
  SDL_Window* focus = SDL_GetMouseFocus();
  NativeWindow* over = focus ? ById(SDL_GetWindowID(focus)) : nullptr;
  // Without a desktop SDL may report no mouse focus at all, so the first window stands in for it.
  if (headless && !over) over = FirstTopLevel();
  if (over) {
    SDL_GetMouseState(&x, &y);
    // SDL's position is relative to the window: x 20 in a window whose rect.left is 100 gives 120.
    // No frame has to be added, as FrameSize is 0 for top-level windows.
    x += over->rect.left;
    y += over->rect.top;
    return false;
  }
  SDL_GetGlobalMouseState(&x, &y);
  return false;
}

void SdlWindowDriver::MoveCursor(int x, int y) {
  if (!videoReady) return;
  // A non-zero result means the video driver cannot warp on the screen; the pointer is then warped
  // inside the first window. For x 500 and a window at 100, that is client x 400.
  if (SDL_WarpMouseGlobal(x, y) == 0) return;
  if (NativeWindow* window = FirstTopLevel()) {
    auto* sdl = static_cast<SDL_Window*>(window->native);
    int wx = 0, wy = 0;
    SDL_GetWindowPosition(sdl, &wx, &wy);
    SDL_WarpMouseInWindow(sdl, x - wx, y - wy);
  }
}

void SdlWindowDriver::MoveCursorInClient(WindowHandle window, int x, int y) {
  if (SDL_Window* sdl = GetSdlWindow(window)) SDL_WarpMouseInWindow(sdl, x, y);
}

std::string SdlWindowDriver::GetClipboardText() {
  if (!videoReady || !SDL_HasClipboardText()) return std::string();
  char* text = SDL_GetClipboardText();
  // SDL hands over memory that the caller must release with SDL_free, so the text is copied first;
  // null reads as empty.
  std::string copy = text ? text : "";
  SDL_free(text);
  return copy;
}

WindowHandle SdlWindowDriver::GetForeground() {
  if (!videoReady) return nullptr;
  if (headless) {
    // Nothing else competes for input without a desktop.
    NativeWindow* first = FirstTopLevel();
    return first && first->visible ? first : nullptr;
  }
  SDL_Window* focus = SDL_GetKeyboardFocus();
  // Null when no window has the keyboard focus, for instance while another application is in
  // front.
  return focus ? ById(SDL_GetWindowID(focus)) : nullptr;
}

bool SdlWindowDriver::AreButtonsSwapped() { return false; }  // the X server swaps them before SDL sees them

void SdlWindowDriver::ShowMessageBox(WindowHandle owner, const std::string& text, const std::string& caption,
                                     std::uint32_t flags) {
  if (!videoReady || headless) {
    WriteBoxToStderr(text, caption);
    return;
  }
  NativeWindow* native = Find(owner);
  SDL_Window* parent = native ? static_cast<SDL_Window*>(native->native) : nullptr;
  Uint32 kind = (flags & MB_ICONERROR) ? SDL_MESSAGEBOX_ERROR : SDL_MESSAGEBOX_INFORMATION;
  // The call returns once the box is closed. If SDL cannot show it, the text still reaches
  // standard error. A null parent gives a box that belongs to no window.
  if (SDL_ShowSimpleMessageBox(kind, caption.c_str(), text.c_str(), parent) != 0) WriteBoxToStderr(text, caption);
}

SDL_Window* SdlWindowDriver::GetSdlWindow(WindowHandle window) const {
  NativeWindow* native = Find(window);
  return native ? static_cast<SDL_Window*>(native->native) : nullptr;
}

bool SdlWindowDriver::NativeCreate(NativeWindow& window) {
  // For the base, true means failure. A child therefore reports success though it gets no SDL
  // window, and the other native methods test for a null native pointer.
  if (window.style & WS_CHILD) return false;  // drawn by the engine inside its top-level window
  if (!videoReady) return true;
  // Created hidden so that nothing shows before NativeUpdate finds the window marked visible.
  Uint32 flags = SDL_WINDOW_HIDDEN;
  if (!IsBordered(window.style)) flags |= SDL_WINDOW_BORDERLESS;
  if (window.style & WS_THICKFRAME) flags |= SDL_WINDOW_RESIZABLE;
  const WindowRect& r = window.rect;
  SDL_Window* sdl = nullptr;
  if (openGLWindows)
    sdl = SDL_CreateWindow(window.title.c_str(), r.left, r.top, r.Width(), r.Height(), flags | SDL_WINDOW_OPENGL);
  // Reached when OpenGL was not asked for or when the OpenGL window could not be made; a plain
  // window is then good enough.
  if (!sdl) sdl = SDL_CreateWindow(window.title.c_str(), r.left, r.top, r.Width(), r.Height(), flags);
  if (!sdl) return true;
  window.native = sdl;
  // The map holds a plain pointer into the window the base owns, so the entry must go before that
  // window is freed; NativeDestroy sees to it.
  windowsById[SDL_GetWindowID(sdl)] = &window;
  return false;
}

void SdlWindowDriver::NativeDestroy(NativeWindow& window) {
  auto* sdl = static_cast<SDL_Window*>(window.native);
  if (!sdl) return;
  // The id has to be read while the SDL window still exists. Once the entry is gone, ById answers
  // null for events of this window that are still queued.
  windowsById.erase(SDL_GetWindowID(sdl));
  SDL_DestroyWindow(sdl);
  window.native = nullptr;
}

void SdlWindowDriver::NativeSetTitle(NativeWindow& window) {
  if (auto* sdl = static_cast<SDL_Window*>(window.native)) SDL_SetWindowTitle(sdl, window.title.c_str());
}

// Makes the SDL window match the base's state, changing only what differs. Full screen is settled
// first, because style and geometry are applied only to a window that is not to be full screen.
void SdlWindowDriver::NativeUpdate(NativeWindow& window, bool styleChanged) {
  auto* sdl = static_cast<SDL_Window*>(window.native);
  if (!sdl) return;
  int screenWidth = 0, screenHeight = 0;
  GetScreenSize(screenWidth, screenHeight);
  const WindowRect& r = window.rect;
  // Full screen has no flag of its own: on a 1920 x 1080 desktop, a topmost popup covering 0, 0 to
  // 1920, 1080 or more asks for it.
  bool wantFull = window.topmost && (window.style & WS_POPUP) && r.left <= 0 && r.top <= 0 &&
                  r.right >= screenWidth && r.bottom >= screenHeight;
  bool isFull = SDL_GetWindowFlags(sdl) & SDL_WINDOW_FULLSCREEN_DESKTOP;
  if (wantFull != isFull) SDL_SetWindowFullscreen(sdl, wantFull ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  if (styleChanged && !wantFull) {
    SDL_SetWindowBordered(sdl, IsBordered(window.style) ? SDL_TRUE : SDL_FALSE);
    SDL_SetWindowResizable(sdl, (window.style & WS_THICKFRAME) ? SDL_TRUE : SDL_FALSE);
  }
  // Full-screen, maximized and minimized windows have a size set by the desktop, so the stored
  // rectangle is not forced on them.
  if (!wantFull && !window.maximized && !window.minimized) {
    int x = 0, y = 0, w = 0, h = 0;
    SDL_GetWindowPosition(sdl, &x, &y);
    SDL_GetWindowSize(sdl, &w, &h);
    if (w != r.Width() || h != r.Height()) SDL_SetWindowSize(sdl, r.Width(), r.Height());
    if (x != r.left || y != r.top) SDL_SetWindowPosition(sdl, r.left, r.top);
  }
  // Read again, because the calls above may have changed the flags. A hidden window is not
  // maximized or minimized until it is made visible.
  Uint32 state = SDL_GetWindowFlags(sdl);
  if (!window.visible) {
    if (state & SDL_WINDOW_SHOWN) SDL_HideWindow(sdl);
  } else {
    if (!(state & SDL_WINDOW_SHOWN)) SDL_ShowWindow(sdl);
    if (window.maximized && !(state & SDL_WINDOW_MAXIMIZED)) SDL_MaximizeWindow(sdl);
    if (window.minimized && !(state & SDL_WINDOW_MINIMIZED)) SDL_MinimizeWindow(sdl);
  }
}

void SdlWindowDriver::PumpEvents() {
  if (!videoReady) return;
  SDL_Event event;
  while (SDL_PollEvent(&event)) {
    // A waiting X key may pair only with the key event that comes straight after it. Anything
    // else, a second system event included, first sends the waiting key on its own, which keeps
    // the order and stops it being overwritten.
    if (event.type != SDL_KEYDOWN && event.type != SDL_KEYUP) FlushDesktopKey();
    Handle(event);
  }
  // The queue is empty, so no key event is coming for a key still waiting.
  FlushDesktopKey();
}

bool SdlWindowDriver::HasDesktopKeys() const { return videoReady && x11; }

void SdlWindowDriver::SetDesktopKeys(bool on) {
  if (!HasDesktopKeys() || on == desktopKeys) return;
  desktopKeys = on;
  // Drops a key read under the old setting, so that it cannot be paired with a later key event.
  desktopKeyWaiting = false;
  SDL_EventState(SDL_SYSWMEVENT, on ? SDL_ENABLE : SDL_IGNORE);
}

void SdlWindowDriver::FlushDesktopKey() {
  if (!desktopKeyWaiting) return;
  // Cleared before the key is handed on, so it cannot go out twice if that call leads back here.
  desktopKeyWaiting = false;
  // This key has virtualKey 0, so only an input method can make use of it; DeliverKey posts
  // nothing for it.
  KeyFromDesktop(desktopKey);
}

void SdlWindowDriver::KeyEvent(const SDL_Event& event) {
  NativeWindow* window = ById(event.key.windowID);
  // An event that names none of our windows still goes to the first one.
  if (!window) window = FirstTopLevel();
  const bool down = event.type == SDL_KEYDOWN;
  int vk = VirtualKeyOf(event.key.keysym.scancode);
  KeyStroke key;
  // Pairs only when both are presses or both are releases. The copy brings keyval, keycode and
  // state; the other fields are filled in below.
  if (desktopKeyWaiting && desktopKey.down == down) key = desktopKey;  // the X key behind this one
  // Cleared even without a match, so one X key never describes two key events.
  desktopKeyWaiting = false;
  // A key without a virtual key is still worth passing on when X gave it a keysym, since an input
  // method may make text of it.
  if (!window || (vk == 0 && key.keyval == 0)) return;
  const Uint16 mod = event.key.keysym.mod;
  key.top = window;
  // Left and right modifiers become one code here; scanCode keeps the side.
  key.virtualKey = MessageKeyOf(vk);
  key.down = down;
  key.repeat = event.key.repeat != 0;
  key.alt = (mod & KMOD_ALT) != 0;
  key.ctrl = (mod & KMOD_CTRL) != 0;
  key.scanCode = event.key.keysym.scancode;
  KeyFromDesktop(key);
}

void SdlWindowDriver::WaitEvents() {
  if (!videoReady) return;
  // The null argument leaves the event queued for PumpEvents to read. The 100 ms limit gives
  // control back to the caller even when nothing happens.
  SDL_WaitEventTimeout(nullptr, 100);
}

NativeWindow* SdlWindowDriver::ById(std::uint32_t id) const {
  auto found = windowsById.find(id);
  return found == windowsById.end() ? nullptr : found->second;
}

// The base's map is ordered by address, so with several top-level windows the first is the one at
// the lowest address, not the oldest.
NativeWindow* SdlWindowDriver::FirstTopLevel() const {
  NativeWindow* first = nullptr;
  for (auto& [handle, window] : Windows())
    if (!window->parent && window->native) {
      first = window.get();
      break;
    }
  return first;
}

void SdlWindowDriver::OnResized(NativeWindow& window, int width, int height) {
  auto* sdl = static_cast<SDL_Window*>(window.native);
  Uint32 state = SDL_GetWindowFlags(sdl);
  // Sizes this driver applied itself come back as events too; only a size it did not ask for is
  // the user's.
  bool widthChanged = width != window.rect.Width(), heightChanged = height != window.rect.Height();
  bool userDrag = (widthChanged || heightChanged) && (window.style & WS_THICKFRAME) &&
                  !(state & (SDL_WINDOW_MAXIMIZED | SDL_WINDOW_FULLSCREEN_DESKTOP));
  // The top-left corner stays: a window of 800 x 600 at 100, 50 reported as 900 x 600 gives 100,
  // 50 to 1000, 650, and the edge is WMSZ_RIGHT.
  WindowRect proposed{window.rect.left, window.rect.top, window.rect.left + width, window.rect.top + height};
  if (userDrag) {
    // The desktop reports a drag only once it is done: offer the new rectangle as a bottom/right drag
    // and apply whatever the window makes of it.
    WParam edge = widthChanged && heightChanged ? WMSZ_BOTTOMRIGHT : widthChanged ? WMSZ_RIGHT : WMSZ_BOTTOM;
    Send(&window, WM_SIZING, edge, reinterpret_cast<LParam>(&proposed));
    // Send runs the window's procedure at once, and that may destroy the window; nothing of it may
    // be touched before this check.
    if (!Find(&window)) return;
    if (proposed.Width() != width || proposed.Height() != height)
      SDL_SetWindowSize(sdl, proposed.Width(), proposed.Height());
  }
  // Stored before the next events are handled, so the size event that SDL_SetWindowSize causes
  // matches the rectangle and is not taken for another drag.
  window.rect.right = window.rect.left + proposed.Width();
  window.rect.bottom = window.rect.top + proposed.Height();
  // A maximized window gets its WM_SIZE from the maximized event in Handle instead.
  if (!(state & SDL_WINDOW_MAXIMIZED))
    PostNative(&window, WM_SIZE, SIZE_RESTORED, MakeLParam(proposed.Width(), proposed.Height()));
}

void SdlWindowDriver::Handle(const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT:
      // A quit request names no window, so it becomes a close request to the first one, whose
      // procedure decides what to do.
      if (NativeWindow* first = FirstTopLevel()) PostNative(first, WM_CLOSE, 0, 0);
      break;
    case SDL_WINDOWEVENT: {
      NativeWindow* window = ById(event.window.windowID);
      if (!window) break;
      switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE: PostNative(window, WM_CLOSE, 0, 0); break;
        case SDL_WINDOWEVENT_SIZE_CHANGED: OnResized(*window, event.window.data1, event.window.data2); break;
        case SDL_WINDOWEVENT_MOVED: {
          int w = window->rect.Width(), h = window->rect.Height();
          // The event carries only the new corner, so the size is kept. No message is posted for a
          // move.
          window->rect = WindowRect{event.window.data1, event.window.data2, event.window.data1 + w, event.window.data2 + h};
          break;
        }
        case SDL_WINDOWEVENT_MINIMIZED:
          window->minimized = true;
          PostNative(window, WM_SIZE, SIZE_MINIMIZED, 0);
          break;
        case SDL_WINDOWEVENT_MAXIMIZED: {
          window->maximized = true;
          int w = 0, h = 0;
          // The event carries no size, so it is asked from SDL.
          SDL_GetWindowSize(static_cast<SDL_Window*>(window->native), &w, &h);
          PostNative(window, WM_SIZE, SIZE_MAXIMIZED, MakeLParam(w, h));
          break;
        }
        case SDL_WINDOWEVENT_RESTORED:
          window->maximized = window->minimized = false;
          PostNative(window, WM_SIZE, SIZE_RESTORED, MakeLParam(window->rect.Width(), window->rect.Height()));
          break;
        case SDL_WINDOWEVENT_EXPOSED: MarkRepaint(window); break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
          // The input method learns of the focus at once, before the window gets its queued
          // WM_SETFOCUS.
          ImeSystem().OnFocusGained();
          PostNative(window, WM_SETFOCUS, 0, 0);
          break;
        case SDL_WINDOWEVENT_FOCUS_LOST: PostNative(window, WM_KILLFOCUS, 0, 0); break;
        default: break;
      }
      break;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP: KeyEvent(event); break;
    case SDL_SYSWMEVENT: {
      DesktopKey read;
      // The flag is tested as well, because system events queued before SetDesktopKeys turned them
      // off can still arrive.
      if (!desktopKeys || !ReadDesktopKey(event, read)) break;
      SDL_Window* focus = SDL_GetKeyboardFocus();
      NativeWindow* window = focus ? ById(SDL_GetWindowID(focus)) : nullptr;
      // Starts from an empty stroke so that nothing of the previous key remains; virtualKey stays
      // 0 until KeyEvent supplies one.
      desktopKey = KeyStroke{};
      desktopKey.top = window ? window : FirstTopLevel();
      desktopKey.down = read.down;
      desktopKey.keyval = read.keyval;
      desktopKey.keycode = read.keycode;
      desktopKey.state = read.state;
      desktopKeyWaiting = desktopKey.top != nullptr;
      break;
    }
    // Text events come in order with the keys; the input method turns them into its messages.
    case SDL_TEXTEDITING: ImeSystem().OnComposition(event.edit.text); break;
    case SDL_TEXTEDITING_EXT:
      ImeSystem().OnComposition(event.editExt.text ? event.editExt.text : "");
      // SDL allocates the text of this event and leaves it to the receiver to free; the plain
      // editing event carries its text inside itself.
      SDL_free(event.editExt.text);
      break;
    case SDL_TEXTINPUT: ImeSystem().OnCommit(event.text.text); break;
    case SDL_MOUSEMOTION: {
      NativeWindow* window = ById(event.motion.windowID);
      if (window) PostInput(window, WM_MOUSEMOVE, 0, MakeLParam(event.motion.x, event.motion.y));
      break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      NativeWindow* window = ById(event.button.windowID);
      if (!window) break;
      bool down = event.type == SDL_MOUSEBUTTONDOWN;
      std::uint32_t message = 0;
      switch (event.button.button) {
        case SDL_BUTTON_LEFT: message = down ? WM_LBUTTONDOWN : WM_LBUTTONUP; break;
        case SDL_BUTTON_RIGHT: message = down ? WM_RBUTTONDOWN : WM_RBUTTONUP; break;
        case SDL_BUTTON_MIDDLE: message = down ? WM_MBUTTONDOWN : WM_MBUTTONUP; break;
        // Other buttons leave message at 0 and post nothing; ReadKeyboard still reports the two
        // extra ones.
        default: break;
      }
      if (message) PostInput(window, message, 0, MakeLParam(event.button.x, event.button.y));
      break;
    }
    case SDL_MOUSEWHEEL: {
      NativeWindow* window = ById(event.wheel.windowID);
      if (!window) break;
      // A flipped wheel reports the opposite sign, so it is turned back to keep one meaning for up
      // and down.
      int notches = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -event.wheel.y : event.wheel.y;
      int x = 0, y = 0;
      // Wheel messages carry the pointer's screen position, while moves and buttons carry
      // positions inside the window.
      GetCursorPos(x, y);
      // The signed step goes into the high 16 bits: -120 is 0xFF88 and gives 0xFF880000.
      WParam delta = WParam(std::uint16_t(notches > 0 ? 120 : -120)) << 16;
      // One message per notch: a wheel value of -3 posts three messages of -120, and 0, as from a
      // purely sideways turn, posts none.
      for (int i = 0; i < (notches < 0 ? -notches : notches); ++i) PostNative(window, WM_MOUSEWHEEL, delta, MakeLParam(x, y));
      break;
    }
    default: break;
  }
}

SDL_Window* GetSdlWindow(WindowHandle window) {
  // WindowSystem creates the SDL driver on first use, so this call may start SDL's video. The cast
  // gives null for any driver of another kind.
  auto* driver = dynamic_cast<SdlWindowDriver*>(&WindowSystem());
  return driver ? driver->GetSdlWindow(window) : nullptr;
}

void RequestOpenGLWindows(bool on) {
  // Only sets a flag that NativeCreate reads, so windows already open stay as they are.
  if (auto* driver = dynamic_cast<SdlWindowDriver*>(&WindowSystem())) driver->SetOpenGLWindows(on);
}

}  // namespace taliven
