#pragma once

#include <vector>

#include "text/CLinkableTextRenderer.h"

namespace taliven {

// One link of a page: its characters (not owned) and the function a click runs.
class CLinkableTextRenderer::COneLink {
public:
    COneLink(CLinkableTextRenderer* renderer, ClickFunction onClick);
    virtual ~COneLink() = default;

    // Once a frame: a click disables every link of the page, then runs the function; otherwise the
    // highlight starts when the pointer comes over the link and ends when it leaves.
    virtual void Update();

    void AddChar(CLinkableOneChar* c);
    const std::vector<CLinkableOneChar*>& GetChars() const { return characters; }
    bool IsHover() const { return hover; }

private:
    friend class CLinkableTextRenderer;
    std::vector<CLinkableOneChar*> characters;
    CLinkableTextRenderer* renderer;
    ClickFunction onClick;
    bool hover = false;
};

} // namespace taliven
