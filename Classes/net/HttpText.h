#pragma once
#include <string>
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

// Scheme, host and header names compare without regard to ASCII case; other bytes as they are.
inline char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

inline std::string AsciiLower(std::string_view text)
{
    std::string out(text);
    for (char& c : out) {
        c = AsciiLower(c);
    }
    return out;
}

inline bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        if (AsciiLower(a[i]) != AsciiLower(b[i])) {
            return false;
        }
    }
    return true;
}

} // namespace taliven::http
