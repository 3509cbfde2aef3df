/*
 * Builds one glyph's layer from the renderer's font renderer and style record, and holds the
 * layout values apart from the display properties until ApplyLayout copies them over. The
 * constructor reads the record as it stands at that moment, so later style changes do not reach a
 * character already made. Drawing and change reports go to the glyph layer and do nothing without
 * one.
 */
#include "text/COneChar.h"

#include "GRAPHICS/ILayer.h"
#include "GRAPHICS/ILayerFactory.h"
#include "text/CFontRenderer.h"

namespace taliven {

CTextRenderer::COneChar::COneChar(CTextRenderer& renderer, int code, bool isRuby)
{
    const CProperty& p = renderer.property;
    index = renderer.charCount;
    charAlpha = p.alpha;
    charXScale = p.xScale;
    charYScale = p.yScale;
    charRotate = p.rotate;
    CFontRenderer::CClippedSurface glyph =
        renderer.fontRenderer->RenderGlyph(static_cast<uint16_t>(code), p.color, p.shadowColor, p.outlineColor);
    if (glyph.surface && renderer.layerFactory) {
        glyphLayer = renderer.layerFactory->Create();
        if (glyphLayer) {
            glyphLayer->SetSurface(glyph.surface);
            glyphLayer->SetClip(glyph.rect);
            anchorX = glyphLayer->GetWidth() / 2;
            anchorY = glyphLayer->GetHeight() / 2;
            glyphLayer->SetLayerMode(p.layerMode);
            advance = glyphLayer->GetWidth() + (isRuby ? p.rubyKerning : p.kerning);
        }
    }
    // Raised even when no glyph could be made, so an index is used up for every character created.
    ++renderer.charCount;
}

void CTextRenderer::COneChar::MoveInto(COneChar& copy)
{
    copy.CopyProperties(*this);
    copy.index = index;
    copy.x = x;
    copy.y = y;
    copy.advance = advance;
    copy.charAlpha = charAlpha;
    copy.charXScale = charXScale;
    copy.charYScale = charYScale;
    copy.charRotate = charRotate;
    if (glyphLayer) {
        copy.glyphLayer = glyphLayer;
        // The copy holds the original layer from here on, so whoever kept a pointer to that layer
        // now follows the copy and not this object.
        glyphLayer = CloneLayer(copy.glyphLayer);
    }
}

IDisplayObject* CTextRenderer::COneChar::Clone(bool copyValues)
{
    auto* copy = new COneChar();
    if (copyValues) {
        MoveInto(*copy);
    }
    return copy;
}

void CTextRenderer::COneChar::ApplyLayout()
{
    SetLeft(x);
    SetTop(y);
    SetAlpha(charAlpha);
    SetXScale(charXScale);
    SetYScale(charYScale);
    SetRotate(charRotate);
}

bool CTextRenderer::COneChar::TakeContentChanged()
{
    return glyphLayer && glyphLayer->TakeChanged();
}

void CTextRenderer::COneChar::OnDraw(const CMatrix2D& world, float alpha, int)
{
    if (glyphLayer) {
        glyphLayer->Draw(world, alpha);
    }
}

} // namespace taliven
