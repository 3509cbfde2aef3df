#pragma once
// The built-in control classes every window driver registers (drivers only): "EDIT", "BUTTON"
// and "ImeCandidates", the candidate list a control shows by its caret.
#include "platform/window/Window.h"

namespace taliven {

inline constexpr const char* kCandidateClass = "ImeCandidates";

LResult EditProcedure(WindowHandle window, std::uint32_t message, WParam wParam, LParam lParam);
LResult ButtonProcedure(WindowHandle window, std::uint32_t message, WParam wParam, LParam lParam);
LResult CandidateProcedure(WindowHandle window, std::uint32_t message, WParam wParam, LParam lParam);

struct CandidateList;
class TextFont;
// Shows the page of `list` that holds its choice in a candidate window (a child of a top-level
// window), below `caret` (that window's client pixels) or above it where the window ends first.
void PlaceCandidates(WindowHandle window, const CandidateList& list, TextFont* font, const WindowRect& caret);

}  // namespace taliven
