#pragma once
#include <cstdint>

#include "base/CPoint.h"
#include "platform/window/Window.h"

namespace taliven {

// Keyboard and mouse state of the game window, sampled once per frame. Codes are virtual keys
// 0-255; 136 and 137 carry one wheel notch up or down until a query consumes it. Every query
// answers false while the game window is not in front.
class CInput {
 public:
  enum KEY_STATE {
    KEY_STATE_NONE = 0,
    KEY_STATE_PRESSED = 1,
    KEY_STATE_HELD = 2,
    KEY_STATE_REPEAT = 3,
    KEY_STATE_RELEASED = 4,
  };
  static constexpr int KEY_WHEEL_UP = 136;
  static constexpr int KEY_WHEEL_DOWN = 137;

  explicit CInput(WindowHandle window);
  virtual ~CInput() = default;

  // Samples every key with the frame time `now` (ms, wrapping) and forgets the cached mouse point.
  void Update(std::uint32_t now);
  // Marks one notch pending on 136 (up) or 137 and returns that code.
  int OnWheel(bool up);

  bool IsForeground() const;
  // Reads the pointer once per frame; later calls in the frame keep the first reading.
  void UpdateMousePoint();
  CPoint GetClientMousePoint();
  CPoint GetMousePoint();  // virtual-screen pixels
  // Moves the system pointer to a virtual-screen position; seen from the next frame on.
  void SetMousePoint(int x, int y);
  // Presses become holds and releases end, and pending wheel notches go: for a stretch in which
  // the state is not sampled (the modal dialog), so that no edge is seen again every frame.
  void ClearEdges();
  bool IsMouseInClient();

  // Codes 1 and 2 also need the pointer in the client area and follow swapped buttons. A true
  // answer on 136 or 137 consumes the notch.
  bool IsDownEdge(int code);
  bool IsDecide(int code);
  bool IsDown(int code);
  bool IsPush(int code);
  bool IsUpEdge(int code);

  void SetScale(float value) { scale = value; }
  void SetOffset(float x, float y) {
    offsetX = x;
    offsetY = y;
  }
  KEY_STATE GetKeyState(int code) const { return code >= 0 && code < 256 ? keyState[code] : KEY_STATE_NONE; }

 private:
  template <typename Test>
  bool Query(int code, Test test);

  std::uint32_t repeatDelay = 500;
  KEY_STATE keyState[256];
  std::uint32_t pressTime[256];
  bool pointCached = false;
  CPoint virtualPoint;
  CPoint clientPoint;
  float scale = 1.0f;
  float offsetX = 0.0f;
  float offsetY = 0.0f;
  WindowHandle window;
};

// The input singleton: made for the first window given (later ones are ignored), null until then.
CInput* InitInput(WindowHandle window);
CInput* GetInput();
void DeleteInput();

}  // namespace taliven
