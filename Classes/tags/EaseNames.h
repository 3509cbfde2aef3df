#pragma once

#include <string>

namespace taliven::tags {

// The easing type (1-30, as TTween numbers them) that an ease word of the tags names, compared
// exactly: "easein_quad" 1, "easeout_quad" 2, "easeinout_quad" 3, then cubic, quart, quint, expo,
// circ, sine, back, elastic and bounce in the same order. 0 for any other text.
int EaseTypeOfName(const std::string& name);

} // namespace taliven::tags
