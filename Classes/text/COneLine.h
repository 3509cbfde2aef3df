#pragma once

#include <memory>
#include <vector>

#include "text/CTextRenderer.h"

namespace taliven {

// A row of blocks, left to right. Owns its blocks; width is the sum of their widths and height
// the greatest of their heights (or, for an empty line, the style record's height when aligned).
class CTextRenderer::COneLine : public CDisplayObject {
public:
    using COneBlock = ::taliven::CTextRenderer::COneBlock;

    COneLine() = default;
    ~COneLine() override;
    COneLine(const COneLine&) = delete;
    COneLine& operator=(const COneLine&) = delete;

    // With values: the copy gets clones of the blocks and the attached object.
    IDisplayObject* Clone(bool copyValues) override;

    virtual void ApplyLayout(const CProperty& property);
    virtual void StartTweens(int first, const CTweenInfo& info, std::vector<int>& order,
                             std::vector<float>& rubyOrder, IdSet& ids);
    virtual void AddBlock(COneBlock* block);
    // The last block, removed (owned by the caller), or null when there is none.
    virtual COneBlock* PopBlock();
    virtual void Align(const CProperty& property);
    virtual void SetCaretObject(std::shared_ptr<ILayer> object);

    int GetWidth() const override { return width; }
    int GetHeight() const override { return height; }
    const std::vector<COneBlock*>& GetBlocks() const { return blocks; }

protected:
    void OnUpdate(const CMatrix2D& world, float alpha, int dirty) override;
    void OnDraw(const CMatrix2D& world, float alpha, int dirty) override;
    bool TakeContentChanged() override;

private:
    friend class CTextRenderer;
    int width = 0;
    int height = 0;
    std::vector<COneBlock*> blocks;
    std::shared_ptr<ILayer> caret;
};

} // namespace taliven
