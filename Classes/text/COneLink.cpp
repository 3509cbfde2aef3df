/*
 * Gathers the clicked and hover flags of a link's characters into one state for the whole link, so
 * that its highlight starts and ends on all of them together. A click takes precedence over a
 * hover change found in the same Update.
 */
#include "text/COneLink.h"

#include <algorithm>

#include "text/CLinkableOneChar.h"

namespace taliven {

CLinkableTextRenderer::COneLink::COneLink(CLinkableTextRenderer* renderer, ClickFunction onClick)
    : renderer(renderer), onClick(std::move(onClick))
{
}

void CLinkableTextRenderer::COneLink::AddChar(CLinkableOneChar* c)
{
    if (std::find(characters.begin(), characters.end(), c) == characters.end()) {
        characters.push_back(c);
    }
}

void CLinkableTextRenderer::COneLink::Update()
{
    bool anyClicked = false;
    bool anyHover = false;
    for (CLinkableOneChar* c : characters) {
        anyClicked = anyClicked || c->clicked;
        anyHover = anyHover || c->hover;
        // Cleared as it is read, so one click runs the function once.
        c->clicked = false;
    }
    if (anyClicked) {
        renderer->RestoreLinks();
        hover = false;
        // Run a copy: the function may clear the page and so this link.
        ClickFunction run = onClick;
        if (run) {
            run();
        }
        // No member may be touched after the function has run, as this link may be gone.
        return;
    }
    if (!hover && anyHover) {
        for (CLinkableOneChar* c : characters) {
            c->StartHighlight();
        }
        hover = true;
    } else if (hover && !anyHover) {
        for (CLinkableOneChar* c : characters) {
            c->EndHighlight();
        }
        hover = false;
    }
}

} // namespace taliven
