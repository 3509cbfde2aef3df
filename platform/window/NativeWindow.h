#pragma once
// The state a window driver keeps for each window (drivers only; the engine sees a handle).
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/window/Window.h"

namespace taliven {

struct NativeWindow {
  std::string className;
  std::string title;
  std::uint32_t style = 0;
  WindowRect rect;  // outer rectangle, screen pixels
  bool visible = false;
  bool topmost = false;
  bool maximized = false;
  bool minimized = false;
  WindowHandle parent = nullptr;
  WindowProcedure procedure = nullptr;
  std::map<std::string, void*> properties;
  void* native = nullptr;  // the driver's own object
  std::uint64_t serial = 0;  // creation order: later children lie on top
  int controlId = 0;
  // A child's picture (outer size, B, G, R, A) and whether it must be painted again.
  std::vector<unsigned char> picture;
  bool invalid = true;
  std::unique_ptr<WindowDriver::Extra> extra;
};

}  // namespace taliven
