#pragma once

#include <memory>

#include "text/COneBlock.h"

namespace taliven {

// One glyph of a block. Its index is the renderer's charCount when it was made; a glyph the font
// renderer cannot make leaves it without layer and with advance 0.
class CTextRenderer::COneChar : public CDisplayObject {
public:
    COneChar(CTextRenderer& renderer, int code, bool isRuby);
    ~COneChar() override = default;
    COneChar(const COneChar&) = delete;
    COneChar& operator=(const COneChar&) = delete;

    // With values: the copy gets the glyph layer, the source keeps a clone of it.
    IDisplayObject* Clone(bool copyValues) override;

    virtual void ApplyLayout();
    virtual int GetAdvance() const { return advance; }

    int GetIndex() const { return index; }
    int GetCharX() const { return x; }
    int GetCharY() const { return y; }
    const std::shared_ptr<ILayer>& GetGlyphLayer() const { return glyphLayer; }

protected:
    COneChar() = default;
    void OnDraw(const CMatrix2D& world, float alpha, int dirty) override;
    bool TakeContentChanged() override;
    // Copies the values and hands the glyph layer over to copy.
    void MoveInto(COneChar& copy);

private:
    friend class CTextRenderer;
    friend class CTextRenderer::COneBlock;
    int index = 0;
    int x = 0;
    int y = 0;
    std::shared_ptr<ILayer> glyphLayer;
    int advance = 0;
    int charAlpha = 255;
    int charXScale = 0x10000;
    int charYScale = 0x10000;
    int charRotate = 0;
};

} // namespace taliven
