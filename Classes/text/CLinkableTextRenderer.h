#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "text/CTextRenderer.h"

namespace taliven {

class ISurfaceFactory;

// The text renderer of every message layer: characters made while a link is open belong to it,
// light up together while the pointer is over any of them, and run the link's function when one
// is clicked, after every link of the page stopped reacting.
class CLinkableTextRenderer : public CTextRenderer {
public:
    class COneLink;
    class CLinkableOneChar;
    using ClickFunction = std::function<void()>;

    // The surface factory (not owned) makes the highlight surfaces.
    CLinkableTextRenderer(std::shared_ptr<CFontRenderer> fontRenderer, ILayerFactory* layerFactory,
                          ISurfaceFactory* highlightFactory);
    ~CLinkableTextRenderer() override;

    // The copy's links act on the copy's characters; the source is left without links.
    IDisplayObject* Clone(bool copyValues) override;
    int AddBlock(COneBlock* block) override;
    void Clear(const TweenList& outTweenList) override;
    COneChar* CreateChar(int code, bool isRuby) override;
    // Closes an open link first, so a link never reaches past the layout after its text.
    void Layout() override;

    // Closes an open link and opens a new one.
    virtual void BeginLink(ClickFunction onClick);
    virtual void EndLink();
    // Every link reacts to the pointer again.
    virtual void ResetLinks();
    // Every link stops reacting; highlight and click state are cleared.
    virtual void RestoreLinks();

    const std::vector<std::shared_ptr<COneLink>>& GetLinks() const { return links; }
    bool IsLinkOpen() const { return linkOpen; }
    ISurfaceFactory* GetHighlightFactory() const { return highlightFactory; }

protected:
    CLinkableTextRenderer() = default;
    void OnUpdate(const CMatrix2D& world, float alpha, int dirty) override;

private:
    ISurfaceFactory* highlightFactory = nullptr;
    std::vector<std::shared_ptr<COneLink>> links;
    bool linkOpen = false;
};

} // namespace taliven
