#pragma once

#include <memory>
#include <string>
#include <vector>

#include "text/COneLine.h"

namespace taliven {

// The unit that is never broken across lines: the glyph characters of a base text and of its ruby
// reading, built under the renderer's style record at the time it is made. Owns its characters.
class CTextRenderer::COneBlock : public CDisplayObject {
public:
    using COneChar = ::taliven::CTextRenderer::COneChar;

    enum FLAG {
        FLAG_HEAD_FORBIDDEN = 1,
        FLAG_FOOT_FORBIDDEN = 2,
        FLAG_INDENT_OPENER = 4,
        FLAG_INDENT_CLOSER = 8,
    };

    // Makes the characters through the renderer's CreateChar, raising its charCount.
    COneBlock(CTextRenderer& renderer, const std::string& unit, const std::string& ruby);
    ~COneBlock() override;
    COneBlock(const COneBlock&) = delete;
    COneBlock& operator=(const COneBlock&) = delete;

    IDisplayObject* Clone(bool copyValues) override;

    virtual void ApplyLayout();
    virtual void StartTweens(const CTweenInfo& info, std::vector<int>& order, std::vector<float>& rubyOrder,
                             IdSet& ids);
    // Placed behind the block, or under its start with below.
    virtual void SetCaretObject(std::shared_ptr<ILayer> object, bool below);
    virtual int GetFirstCharIndex() const;
    virtual int GetLastCharIndex() const;

    int GetWidth() const override { return width; }
    int GetHeight() const override { return height; }
    void SetWidth(int value) { width = value; }
    int GetFlags() const { return flags; }
    int GetBlockX() const { return x; }
    int GetBlockY() const { return y; }
    const std::vector<COneChar*>& GetBaseChars() const { return baseChars; }
    const std::vector<COneChar*>& GetRubyChars() const { return rubyChars; }

protected:
    COneBlock() = default;
    void OnUpdate(const CMatrix2D& world, float alpha, int dirty) override;
    void OnDraw(const CMatrix2D& world, float alpha, int dirty) override;
    bool TakeContentChanged() override;

private:
    friend class CTextRenderer;
    friend class CTextRenderer::COneLine;
    int width = 0;
    int height = 0;
    int x = 0;
    int y = 0;
    int flags = 0;
    std::vector<COneChar*> baseChars;
    std::vector<COneChar*> rubyChars;
    int entireAlpha = 255;
    int entireXScale = 0x10000;
    int entireYScale = 0x10000;
    int entireRotate = 0;
    int style = 0;
    std::shared_ptr<ILayer> caret;
};

} // namespace taliven
