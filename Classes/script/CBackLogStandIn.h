#pragma once

namespace taliven {

// STAND-IN for the message backlog until it lands: it keeps no pages, so it never opens.
class CBackLogStandIn {
public:
    // True when the backlog cannot be opened.
    bool Open() { return true; }
    // True when the reader scrolled past the newest page.
    bool Scroll(bool, bool) { return true; }
    void Close() {}
};

} // namespace taliven
