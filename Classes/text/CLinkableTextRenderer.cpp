/*
 * Adds clickable links to the text renderer. BeginLink opens a link, and while it is open
 * CreateChar yields characters with a highlight, which AddBlock then files under the newest link.
 * EndLink, Layout or Clear closes it. On each update the characters receive their pointer events
 * first, then the links read the resulting flags and may run their function. Links hold plain
 * pointers to characters that the blocks own, so Clone and Clear must keep both in step.
 */
#include "text/CLinkableTextRenderer.h"

#include <unordered_map>

#include "text/CLinkableOneChar.h"
#include "text/COneBlock.h"
#include "text/COneLine.h"
#include "text/COneLink.h"

namespace taliven {

CLinkableTextRenderer::CLinkableTextRenderer(std::shared_ptr<CFontRenderer> fontRenderer, ILayerFactory* layerFactory,
                                             ISurfaceFactory* highlightFactory)
    : CTextRenderer(std::move(fontRenderer), layerFactory), highlightFactory(highlightFactory)
{
}

CLinkableTextRenderer::~CLinkableTextRenderer() = default;

IDisplayObject* CLinkableTextRenderer::Clone(bool copyValues)
{
    auto* copy = new CLinkableTextRenderer();
    if (!copyValues) {
        return copy;
    }
    CopyInto(*copy);
    copy->highlightFactory = highlightFactory;
    copy->linkOpen = linkOpen;
    // The links are rebuilt over the cloned characters: the originals go with this renderer.
    std::unordered_map<const COneChar*, COneChar*> cloned;
    // Pairs old and new characters by position in line, block and row. The rows are indexed
    // without a check on the copy's length, because a block's Clone adds one entry per character
    // in the same order.
    auto pair = [&cloned](const std::vector<COneLine*>& from, const std::vector<COneLine*>& to) {
        for (size_t l = 0; l < from.size() && l < to.size(); ++l) {
            const auto& fb = from[l]->GetBlocks();
            const auto& tb = to[l]->GetBlocks();
            for (size_t b = 0; b < fb.size() && b < tb.size(); ++b) {
                for (size_t i = 0; i < fb[b]->GetBaseChars().size(); ++i) {
                    cloned[fb[b]->GetBaseChars()[i]] = tb[b]->GetBaseChars()[i];
                }
                for (size_t i = 0; i < fb[b]->GetRubyChars().size(); ++i) {
                    cloned[fb[b]->GetRubyChars()[i]] = tb[b]->GetRubyChars()[i];
                }
            }
        }
    };
    // Both sets of lines are needed, as a link may refer to characters in either.
    pair(lines, copy->lines);
    pair(previousLines, copy->previousLines);
    for (const auto& link : links) {
        auto rebuilt = std::make_shared<COneLink>(copy, link->onClick);
        // Hover is carried over with the link, just as the characters carry their own flags and
        // running tween.
        rebuilt->hover = link->hover;
        for (CLinkableOneChar* c : link->characters) {
            auto it = cloned.find(c);
            if (it != cloned.end()) {
                if (auto* linkChar = dynamic_cast<CLinkableOneChar*>(it->second)) {
                    rebuilt->AddChar(linkChar);
                }
            }
        }
        copy->links.push_back(std::move(rebuilt));
    }
    // The highlight layers have moved to the copy's characters, so links left here would have
    // nothing to act on.
    links.clear();
    linkOpen = false;
    return copy;
}

int CLinkableTextRenderer::AddBlock(COneBlock* block)
{
    const int result = CTextRenderer::AddBlock(block);
    // A result other than 0 leaves the link untouched. A block has to be both made and added while
    // the link is open: characters made before BeginLink have no highlight and are skipped.
    if (result == 0 && linkOpen && !links.empty()) {
        // Only characters made inside the link carry a highlight; a carried block keeps its own.
        for (COneChar* c : block->GetBaseChars()) {
            auto* linkChar = dynamic_cast<CLinkableOneChar*>(c);
            if (linkChar && linkChar->GetHighlightLayer()) {
                links.back()->AddChar(linkChar);
            }
        }
        for (COneChar* c : block->GetRubyChars()) {
            auto* linkChar = dynamic_cast<CLinkableOneChar*>(c);
            if (linkChar && linkChar->GetHighlightLayer()) {
                links.back()->AddChar(linkChar);
            }
        }
    }
    return result;
}

void CLinkableTextRenderer::Clear(const TweenList& outTweenList)
{
    CTextRenderer::Clear(outTweenList);
    // The base class has dealt with the lines by now, and the links must not keep pointers to
    // characters that may be gone.
    links.clear();
    linkOpen = false;
}

CTextRenderer::COneChar* CLinkableTextRenderer::CreateChar(int code, bool isRuby)
{
    // The character's constructor reads linkOpen from this renderer to decide whether it gets a
    // highlight.
    return new CLinkableOneChar(*this, code, isRuby);
}

void CLinkableTextRenderer::Layout()
{
    if (linkOpen) {
        EndLink();
    }
    CTextRenderer::Layout();
}

void CLinkableTextRenderer::BeginLink(ClickFunction onClick)
{
    if (linkOpen) {
        EndLink();
    }
    links.push_back(std::make_shared<COneLink>(this, std::move(onClick)));
    linkOpen = true;
}

void CLinkableTextRenderer::EndLink()
{
    // The link stays in the list and keeps reacting; it just takes no more characters.
    linkOpen = false;
}

void CLinkableTextRenderer::ResetLinks()
{
    // Puts the handlers back after RestoreLinks. The click and hover flags were cleared then and
    // are not touched here.
    for (const auto& link : links) {
        for (CLinkableOneChar* c : link->characters) {
            c->EnableLink();
        }
    }
}

void CLinkableTextRenderer::RestoreLinks()
{
    for (const auto& link : links) {
        for (CLinkableOneChar* c : link->characters) {
            c->DisableLink();
        }
    }
}

void CLinkableTextRenderer::OnUpdate(const CMatrix2D& world, float alpha, int dirty)
{
    // Must run first, because the character layers set the flags that the links read below.
    CTextRenderer::OnUpdate(world, alpha, dirty);
    // A link's function may clear the page, dropping the links: walk a copy.
    const auto current = links;
    for (const auto& link : current) {
        link->Update();
        // The local copy keeps the link objects alive, but not their characters, so the walk stops
        // as soon as the list differs.
        if (links != current) {
            break;
        }
    }
}

} // namespace taliven
