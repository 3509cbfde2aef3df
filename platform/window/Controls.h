#pragma once
// The built-in control classes every window driver registers (drivers only): "EDIT" and "BUTTON".
#include "platform/window/Window.h"

namespace taliven {

LResult EditProcedure(WindowHandle window, std::uint32_t message, WParam wParam, LParam lParam);
LResult ButtonProcedure(WindowHandle window, std::uint32_t message, WParam wParam, LParam lParam);

}  // namespace taliven
