#pragma once

#include <memory>

#include "text/COneChar.h"
#include "text/CLinkableTextRenderer.h"

namespace taliven {

// A character that, made inside a link, carries a white highlight layer drawn in add mode over its
// row; the layer's pointer events only set flags, which the link reads in the same update.
class CLinkableTextRenderer::CLinkableOneChar : public CTextRenderer::COneChar {
public:
    CLinkableOneChar(CLinkableTextRenderer& renderer, int code, bool isRuby);
    ~CLinkableOneChar() override;

    // With values: the copy takes over the highlight layer and its tween, bound to the copy.
    IDisplayObject* Clone(bool copyValues) override;

    virtual void EnableLink();
    virtual void DisableLink();
    virtual void StartHighlight();
    virtual void EndHighlight();
    virtual void OnClick() { clicked = true; }
    virtual void OnRollOver() { hover = true; }
    virtual void OnRollOut() { hover = false; }

    bool IsClicked() const { return clicked; }
    bool IsHover() const { return hover; }
    const std::shared_ptr<ILayer>& GetHighlightLayer() const { return highlightLayer; }
    unsigned GetHighlightTween() const { return highlightTween; }

protected:
    CLinkableOneChar() = default;
    void OnUpdate(const CMatrix2D& world, float alpha, int dirty) override;
    void OnDraw(const CMatrix2D& world, float alpha, int dirty) override;
    bool TakeContentChanged() override;

private:
    friend class CLinkableTextRenderer;
    friend class CLinkableTextRenderer::COneLink;
    // Which way the highlight runs, seen by the tween's setter.
    struct Direction {
        bool rising = true;
    };
    bool clicked = false;
    bool hover = false;
    std::shared_ptr<ILayer> highlightLayer;
    unsigned highlightTween = 0;
    std::shared_ptr<Direction> direction = std::make_shared<Direction>();
};

} // namespace taliven
