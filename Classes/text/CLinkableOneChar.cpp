/*
 * Gives a character made inside an open link a white layer that catches the pointer and pulses
 * while highlighted. The constructor builds the layer invisible and attaches handlers, which
 * merely set the clicked and hover flags. StartHighlight runs a tween on the layer's alpha and
 * EndHighlight lets it run out, while DisableLink stops it at once. Clone hands layer and tween to
 * the copy, so one character at a time owns them.
 */
#include "text/CLinkableOneChar.h"

#include <algorithm>

#include "GRAPHICS/ILayer.h"
#include "GRAPHICS/ILayerFactory.h"
#include "GRAPHICS/ISurfaceFactory.h"
#include "GRAPHICS/TweenRegistry.h"

namespace taliven {

CLinkableTextRenderer::CLinkableOneChar::CLinkableOneChar(CLinkableTextRenderer& renderer, int code, bool isRuby)
    : COneChar(renderer, code, isRuby)
{
    // Leaving early here or below keeps the layer null: the character still draws its glyph, and
    // the renderer's AddBlock does not add it to a link.
    if (!renderer.linkOpen || !renderer.highlightFactory || !renderer.layerFactory) {
        return;
    }
    const CProperty& p = renderer.property;
    // A negative kerning can make the advance negative; the highlight is then empty.
    const int w = std::max(GetAdvance(), 0);
    // The two kinds of row meet without a gap. With size 24, middle space 2 and bottom space 4, a
    // base highlight is 30 high and starts 2 above the glyph; a ruby one with size 10 and top
    // space 3 is 13 high and starts 3 above.
    const int h = std::max(isRuby ? p.rubySize + p.spaceTop : p.size + p.spaceMiddle + p.spaceBottom, 0);
    std::shared_ptr<ISurface> surface = renderer.highlightFactory->Create();
    if (!surface || surface->Init(w, h, ISurface::PIXEL_BITS_32, 0)) {
        return;
    }
    surface->Lock();
    surface->Fill(static_cast<int>(0xFFFFFFFFu));
    surface->OnPixelsWritten();
    surface->Unlock();
    highlightLayer = renderer.layerFactory->Create();
    if (!highlightLayer) {
        return;
    }
    highlightLayer->SetSurface(surface);
    highlightLayer->SetTop(isRuby ? -p.spaceTop : -p.spaceMiddle);
    highlightLayer->SetLeft(0);
    highlightLayer->SetAlpha(0);
    highlightLayer->SetLayerMode(IDisplayObject::LAYERMODE_ADD);
    EnableLink();
}

CLinkableTextRenderer::CLinkableOneChar::~CLinkableOneChar()
{
    if (highlightTween != 0) {
        StopTween(highlightTween);
    }
}

IDisplayObject* CLinkableTextRenderer::CLinkableOneChar::Clone(bool copyValues)
{
    auto* copy = new CLinkableOneChar();
    if (!copyValues) {
        return copy;
    }
    MoveInto(*copy);
    copy->clicked = clicked;
    copy->hover = hover;
    copy->highlightLayer = std::move(highlightLayer);
    copy->highlightTween = highlightTween;
    // The running tween's setter holds this same Direction object, so the copy's EndHighlight
    // still sees which way it runs.
    copy->direction = direction;
    highlightLayer.reset();
    // With the id cleared, this destructor does not stop the tween that the copy now owns.
    highlightTween = 0;
    // The handlers of the layer must call the copy, which outlives this character.
    if (copy->highlightLayer && copy->highlightLayer->GetEventHandler(ILayer::EVENT_CLICK)) {
        copy->EnableLink();
    }
    return copy;
}

void CLinkableTextRenderer::CLinkableOneChar::EnableLink()
{
    if (!highlightLayer) {
        return;
    }
    highlightLayer->SetEventHandler(ILayer::EVENT_CLICK, [this] { OnClick(); });
    highlightLayer->SetEventHandler(ILayer::EVENT_ROLLOVER, [this] { OnRollOver(); });
    highlightLayer->SetEventHandler(ILayer::EVENT_ROLLOUT, [this] { OnRollOut(); });
}

// Also drops a click that the link has not read yet. The empty handlers matter to Clone, which
// takes a missing click handler as a sign that the link is off.
void CLinkableTextRenderer::CLinkableOneChar::DisableLink()
{
    clicked = false;
    hover = false;
    if (highlightTween != 0) {
        StopTween(highlightTween);
    }
    if (highlightLayer) {
        highlightLayer->SetAlpha(0);
        highlightLayer->SetEventHandler(ILayer::EVENT_CLICK, ILayer::Handler());
        highlightLayer->SetEventHandler(ILayer::EVENT_ROLLOVER, ILayer::Handler());
        highlightLayer->SetEventHandler(ILayer::EVENT_ROLLOUT, ILayer::Handler());
    }
}

void CLinkableTextRenderer::CLinkableOneChar::StartHighlight()
{
    if (highlightTween != 0) {
        StopTween(highlightTween);
    }
    if (!highlightLayer) {
        return;
    }
    // The last run may have ended on its way down, while the new one starts at 0 and climbs.
    direction->rising = true;
    // The setter captures the layer and the direction, not this character, so it stays valid after
    // Clone has moved both to a copy.
    auto setter = [layer = highlightLayer, state = direction](int value) {
        // At either end the tween turns round before the next value.
        if (value >= 128) {
            state->rising = false;
        } else if (value <= 0) {
            state->rising = true;
        }
        layer->SetAlpha(value);
    };
    auto* tween = new TTween<int>(setter, 0, 128, 500, 0);
    tween->SetYoyoCount(-1);
    highlightTween = RegisterTween(tween);
}

void CLinkableTextRenderer::CLinkableOneChar::EndHighlight()
{
    if (TTween<int>* tween = FindIntTween(highlightTween)) {
        // A rising highlight needs one more turn to come back down to 0; a falling one is already
        // heading there. If the tween is gone, nothing is done.
        tween->SetYoyoCount(direction->rising ? 1 : 0);
    }
}

void CLinkableTextRenderer::CLinkableOneChar::OnUpdate(const CMatrix2D& world, float alpha, int dirty)
{
    COneChar::OnUpdate(world, alpha, dirty);
    if (highlightLayer) {
        highlightLayer->Update(world, alpha);
    }
}

void CLinkableTextRenderer::CLinkableOneChar::OnDraw(const CMatrix2D& world, float alpha, int dirty)
{
    COneChar::OnDraw(world, alpha, dirty);
    // Drawn after the glyph so that the add mode brightens it too.
    if (highlightLayer) {
        highlightLayer->Draw(world, alpha);
    }
}

bool CLinkableTextRenderer::CLinkableOneChar::TakeContentChanged()
{
    // Both are asked before they are combined; a direct || would skip the highlight and leave its
    // change pending for a later pass.
    const bool glyph = COneChar::TakeContentChanged();
    const bool highlight = highlightLayer && highlightLayer->TakeChanged();
    return glyph || highlight;
}

} // namespace taliven
