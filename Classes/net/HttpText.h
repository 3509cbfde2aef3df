#pragma once
#include <string_view>

namespace taliven::http {

// The optional white space of HTTP header lines: spaces and tabs.
inline bool IsSpace(char c) { return c == ' ' || c == '\t'; }

inline std::string_view TrimSpace(std::string_view text)
{
    while (!text.empty() && IsSpace(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && IsSpace(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

inline bool IsControl(unsigned char c) { return c < 0x20 || c == 0x7F; }

// Whether a text holds a control byte (a tab counts only without allowTab), which no line of a
// request or response may carry.
inline bool HasControl(std::string_view text, bool allowTab)
{
    for (unsigned char c : text) {
        if (IsControl(c) && !(allowTab && c == '\t')) {
            return true;
        }
    }
    return false;
}

} // namespace taliven::http
