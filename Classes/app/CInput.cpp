/*
 * Turns one keyboard snapshot per frame into a state per key code and answers queries from that
 * table. Update advances the states and drops the cached pointer position, while OnWheel sets the
 * two wheel codes, which Update leaves alone. The query methods differ only in the state test they
 * hand to Query, which applies the foreground, client-area and button-swap rules. Pointer
 * positions are read on first use and kept until the next Update. One shared instance lives behind
 * InitInput, GetInput and DeleteInput.
 */
#include "app/CInput.h"

#include <cmath>

namespace taliven {

CInput::CInput(WindowHandle window) : window(window) {
  for (int i = 0; i < 256; ++i) {
    keyState[i] = KEY_STATE_NONE;
    pressTime[i] = 0;
  }
}

void CInput::Update(std::uint32_t now) {
  bool down[256];
  WindowSystem().ReadKeyboard(down);
  for (int code = 0; code < 256; ++code) {
    // A notch stays pressed across frames until a query or ClearEdges takes it; a snapshot that
    // shows the code as up would turn it into a release.
    if (code == KEY_WHEEL_UP || code == KEY_WHEEL_DOWN) continue;
    KEY_STATE& state = keyState[code];
    if (down[code]) {
      if (state == KEY_STATE_NONE || state == KEY_STATE_RELEASED) {
        state = KEY_STATE_PRESSED;
        pressTime[code] = now;
      } else {
        // Unsigned difference: the repeat survives the clock's wrap.
        state = now - pressTime[code] > repeatDelay ? KEY_STATE_REPEAT : KEY_STATE_HELD;
      }
    } else {
      // A release lasts for one update: if the key is still up at the next, the state falls back
      // to none.
      state = (state == KEY_STATE_NONE || state == KEY_STATE_RELEASED) ? KEY_STATE_NONE : KEY_STATE_RELEASED;
    }
  }
  pointCached = false;
}

int CInput::OnWheel(bool up) {
  int code = up ? KEY_WHEEL_UP : KEY_WHEEL_DOWN;
  keyState[code] = KEY_STATE_PRESSED;
  return code;
}

bool CInput::IsForeground() const { return window && WindowSystem().GetForeground() == window; }

void CInput::UpdateMousePoint() {
  if (pointCached) return;
  WindowDriver& system = WindowSystem();
  int x = 0, y = 0;
  // False means the position was read. Otherwise both points keep their last values, and
  // pointCached still blocks another attempt until the next Update.
  if (!system.GetCursorPos(x, y)) {
    system.ScreenToClient(window, x, y);
    clientPoint = CPoint(x, y);
    // With scale 0.5 and offset 100, client x 300 gives 200 * 0.5 + 0.5 = 100.5, floored to 100.
    // Floor rounds the same way left of the offset, where a plain cast would round towards zero.
    float vx = (float(x) - offsetX) * scale + 0.5f;
    float vy = (float(y) - offsetY) * scale + 0.5f;
    virtualPoint = CPoint(int(std::floor(vx)), int(std::floor(vy)));
  }
  pointCached = true;
}

CPoint CInput::GetClientMousePoint() {
  UpdateMousePoint();
  return clientPoint;
}

CPoint CInput::GetMousePoint() {
  UpdateMousePoint();
  return virtualPoint;
}

void CInput::SetMousePoint(int x, int y) {
  // The inverse mapping: with scale 0.5 and offset 100, virtual x 100 becomes 200 + 100 = 300.
  int cx = int(std::floor(float(x) / scale + offsetX));
  int cy = int(std::floor(float(y) / scale + offsetY));
  WindowSystem().MoveCursorInClient(window, cx, cy);
}

void CInput::ClearEdges() {
  for (KEY_STATE& state : keyState) {
    if (state == KEY_STATE_PRESSED) state = KEY_STATE_HELD;
    if (state == KEY_STATE_RELEASED) state = KEY_STATE_NONE;
  }
  keyState[KEY_WHEEL_UP] = keyState[KEY_WHEEL_DOWN] = KEY_STATE_NONE;
}

bool CInput::IsMouseInClient() {
  UpdateMousePoint();
  int width = 0, height = 0;
  WindowSystem().GetClientSize(window, width, height);
  int x = clientPoint.GetX(), y = clientPoint.GetY();
  return x >= 0 && x <= width && y >= 0 && y <= height;
}

template <typename Test>
bool CInput::Query(int code, Test test) {
  if (code < 0 || code > 255) return false;
  if (!IsForeground()) return false;
  if ((code == VK_LBUTTON || code == VK_RBUTTON) && !IsMouseInClient()) return false;
  // From here on the code names the entry to read: with swapped buttons, a query for 1 looks at
  // entry 2.
  if ((code == VK_LBUTTON || code == VK_RBUTTON) && WindowSystem().AreButtonsSwapped())
    code = code == VK_LBUTTON ? VK_RBUTTON : VK_LBUTTON;
  if (!test(keyState[code])) return false;
  // Reached only when the test passed, so IsUpEdge on a pending notch answers false and leaves it
  // in place.
  if (code == KEY_WHEEL_UP || code == KEY_WHEEL_DOWN) keyState[code] = KEY_STATE_NONE;
  return true;
}

bool CInput::IsDownEdge(int code) {
  return Query(code, [](KEY_STATE s) { return s == KEY_STATE_PRESSED; });
}

bool CInput::IsDecide(int code) { return IsDownEdge(code); }

bool CInput::IsDown(int code) {
  return Query(code, [](KEY_STATE s) {
    return s == KEY_STATE_PRESSED || s == KEY_STATE_HELD || s == KEY_STATE_REPEAT;
  });
}

bool CInput::IsPush(int code) {
  return Query(code, [](KEY_STATE s) { return s == KEY_STATE_PRESSED || s == KEY_STATE_REPEAT; });
}

bool CInput::IsUpEdge(int code) {
  return Query(code, [](KEY_STATE s) { return s == KEY_STATE_RELEASED; });
}

namespace {
CInput*& Instance() {
  static CInput* instance = nullptr;
  return instance;
}
}  // namespace

CInput* InitInput(WindowHandle window) {
  if (!Instance()) Instance() = new CInput(window);
  return Instance();
}

CInput* GetInput() { return Instance(); }

void DeleteInput() {
  // Pointers handed out earlier, such as the one CKeyConfig stores, are invalid after this, so
  // their holders must no longer use them.
  delete Instance();
  Instance() = nullptr;
}

}  // namespace taliven
