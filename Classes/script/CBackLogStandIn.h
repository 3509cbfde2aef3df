#pragma once

#include "script/CScriptBlock.h"
#include "text/CFontProperty.h"

#include <deque>
#include <string>
#include <vector>

namespace taliven {

// STAND-IN for the message backlog until it lands: it keeps no pages, so it never opens.
class CBackLogStandIn {
public:
    // True when the backlog cannot be opened.
    bool Open() { return true; }
    // True when the reader scrolled past the newest page.
    bool Scroll(bool, bool) { return true; }
    void Close() {}
    // Keeps a page only when it holds a print tag, as the backlog does.
    void AddPage(const std::deque<CFontProperty>&, const std::vector<CScriptBlock>& tags, bool, const std::string&)
    {
        for (const CScriptBlock& tag : tags) {
            if (tag.name == "print") {
                pages.push_back(tags);
                return;
            }
        }
    }
    void ClearPages() { pages.clear(); }

    std::vector<std::vector<CScriptBlock>> pages;
};

} // namespace taliven
