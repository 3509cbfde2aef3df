/*
 * Lays out a row of blocks in two steps. Align gives each block its offset within the line and
 * settles an empty line's height; ApplyLayout then turns those offsets into anchors and lets the
 * blocks apply their own layout. AddBlock and PopBlock change width and height but no offsets, so
 * Align has to run after them.
 */
#include "text/COneLine.h"

#include <algorithm>
#include <cmath>

#include "GRAPHICS/ILayer.h"
#include "text/COneBlock.h"

namespace taliven {

CTextRenderer::COneLine::~COneLine()
{
    for (COneBlock* b : blocks) {
        delete b;
    }
}

IDisplayObject* CTextRenderer::COneLine::Clone(bool copyValues)
{
    auto* copy = new COneLine();
    if (!copyValues) {
        return copy;
    }
    copy->CopyProperties(*this);
    copy->width = width;
    copy->height = height;
    for (COneBlock* b : blocks) {
        copy->blocks.push_back(dynamic_cast<COneBlock*>(b->Clone(true)));
    }
    if (caret) {
        copy->caret = caret;
        caret = CloneLayer(copy->caret);
    }
    return copy;
}

void CTextRenderer::COneLine::AddBlock(COneBlock* block)
{
    blocks.push_back(block);
    MarkChanged();
    width += block->width;
    height = std::max(height, block->height);
}

CTextRenderer::COneBlock* CTextRenderer::COneLine::PopBlock()
{
    if (blocks.empty()) {
        return nullptr;
    }
    COneBlock* last = blocks.back();
    blocks.pop_back();
    MarkChanged();
    width -= last->width;
    // The removed block may have been the tallest, so the height is found again from the blocks
    // that stay.
    height = 0;
    for (COneBlock* b : blocks) {
        height = std::max(height, b->height);
    }
    return last;
}

void CTextRenderer::COneLine::Align(const CProperty& p)
{
    int mode = p.align;
    // The gap below is divided by the block count less one, which needs at least two blocks.
    if (mode == CProperty::ALIGN_EQUALIZE && blocks.size() < 2) {
        mode = CProperty::ALIGN_LEFT;
    }
    auto row = [this](int x) {
        for (COneBlock* b : blocks) {
            b->x = x;
            x += b->width;
        }
    };
    switch (mode) {
    case CProperty::ALIGN_LEFT:
        row(0);
        break;
    case CProperty::ALIGN_CENTER:
        row((p.width - width) / 2);
        break;
    case CProperty::ALIGN_RIGHT:
        row(p.width - width);
        break;
    case CProperty::ALIGN_EQUALIZE: {
        // With a text width of 640 and three blocks of 100, the gap is (640 - 300) / 2 = 170 and
        // the blocks start at 0, 270 and 540. The running position stays a float and only x is
        // floored, so rounding does not add up along the line.
        const float gap = static_cast<float>(p.width - width) / static_cast<float>(blocks.size() - 1);
        float position = 0.0f;
        for (COneBlock* b : blocks) {
            b->x = static_cast<int>(std::floor(position));
            position = static_cast<float>(b->width) + gap + position;
        }
        break;
    }
    default:
        break;
    }
    // With size 24, rubySize 8, no spacing and both shadow and outline, the height becomes 8 + 24
    // + 2 + 4 = 38.
    if (height == 0) {
        height = p.rubySize + p.spaceTop + p.spaceMiddle + p.size + p.spaceBottom;
        if (p.style & CProperty::STYLE_SHADOW) {
            height += 2;
        }
        if (p.style & CProperty::STYLE_OUTLINE) {
            height += 4;
        }
    }
    for (COneBlock* b : blocks) {
        b->y = height - b->height;
    }
    if (p.vertical) {
        SetRotate(90);
    }
}

void CTextRenderer::COneLine::ApplyLayout(const CProperty& p)
{
    SetAnchorX(p.left - GetLeft());
    SetAnchorY(p.top - GetTop());
    const int ax = p.entireAnchorX;
    const int ay = p.entireAnchorY - (GetTop() - p.top);
    for (COneBlock* b : blocks) {
        b->SetAnchorX(ax - b->x);
        b->SetAnchorY(ay - b->y);
        b->ApplyLayout();
    }
}

void CTextRenderer::COneLine::StartTweens(int first, const CTweenInfo& info, std::vector<int>& order,
                                          std::vector<float>& rubyOrder, IdSet& ids)
{
    for (COneBlock* b : blocks) {
        if (b->GetFirstCharIndex() >= first) {
            b->StartTweens(info, order, rubyOrder, ids);
        }
    }
}

void CTextRenderer::COneLine::SetCaretObject(std::shared_ptr<ILayer> object)
{
    if (object) {
        object->SetLeft(0);
        object->SetTop(0);
    }
    if (caret != object) {
        MarkChanged();
    }
    caret = std::move(object);
}

bool CTextRenderer::COneLine::TakeContentChanged()
{
    // Both results are taken before they are joined; a direct || would skip the caret's
    // TakeChanged whenever a block had changed.
    const bool blocksChanged = TakeChangedOfAll(blocks);
    const bool caretChanged = caret && caret->TakeChanged();
    return blocksChanged || caretChanged;
}

void CTextRenderer::COneLine::OnUpdate(const CMatrix2D& world, float alpha, int)
{
    for (COneBlock* b : blocks) {
        b->Update(world, alpha);
    }
    if (caret) {
        caret->Update(world, alpha);
    }
}

void CTextRenderer::COneLine::OnDraw(const CMatrix2D& world, float alpha, int)
{
    for (COneBlock* b : blocks) {
        b->Draw(world, alpha);
    }
    if (caret) {
        caret->Draw(world, alpha);
    }
}

} // namespace taliven
