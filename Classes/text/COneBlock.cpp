/*
 * Builds and runs the smallest unit of layout: a piece of base text with optional ruby above it.
 * The constructor takes the style from the renderer, makes a character for each code, and works
 * out positions and the block's size without moving any display object. ApplyLayout later hands
 * those positions to the display objects, and StartTweens can then animate the block or its
 * characters. The block owns its characters and passes updates, drawing and change flags on to
 * them and to the caret.
 */
#include "text/COneBlock.h"

#include <cmath>

#include "GRAPHICS/ILayer.h"
#include "base/MbString.h"
#include "text/COneChar.h"
#include "text/CFontRenderer.h"

namespace taliven {

namespace {

// Byte length of the character at text: a lead byte takes only the trail bytes that are there,
// so the walk never steps over the terminating zero.
size_t CharLength(const char* text, int charset)
{
    int trail = 0;
    if (!IsLeadByte(static_cast<unsigned char>(text[0]), &trail, charset)) {
        return 1;
    }
    // Counts the lead byte itself. A lead byte directly before the terminating zero gives 1, so
    // the caller's walk still moves on and then ends.
    size_t n = 1;
    while (trail-- > 0 && text[n] != '\0' && IsTrailByte(static_cast<unsigned char>(text[n]), charset)) {
        ++n;
    }
    return n;
}

} // namespace

CTextRenderer::COneBlock::COneBlock(CTextRenderer& renderer, const std::string& unit, const std::string& ruby)
{
    const CProperty& p = renderer.property;
    entireAlpha = p.entireAlpha;
    entireXScale = p.entireXScale;
    entireYScale = p.entireYScale;
    entireRotate = p.entireRotate;
    style = p.style;

    // Line-breaking and indent rules apply to a unit of exactly one character; a unit such as "ab"
    // gets no flags.
    if (!unit.empty() && CharLength(unit.c_str(), renderer.charset) == unit.size()) {
        // The first block after a new line is exempt from both rules. The flag is cleared below
        // even for an empty unit.
        if (!renderer.afterNewLine) {
            if (renderer.headForbidden.count(unit)) {
                flags |= FLAG_HEAD_FORBIDDEN;
            }
            if (renderer.footForbidden.count(unit)) {
                flags |= FLAG_FOOT_FORBIDDEN;
            }
        }
        // A unit that is both opener and closer counts as an opener. A closer must match the
        // innermost open pair, the last one on the stack.
        if (renderer.indentPairs.count(unit)) {
            flags |= FLAG_INDENT_OPENER;
        } else if (!renderer.openClosers.empty() && renderer.openClosers.back() == unit) {
            flags |= FLAG_INDENT_CLOSER;
        }
    }
    renderer.afterNewLine = false;

    CFontRenderer& font = *renderer.fontRenderer;
    const bool bold = style & CProperty::STYLE_BOLD;
    const bool italic = style & CProperty::STYLE_ITALIC;
    const bool underline = style & CProperty::STYLE_UNDERLINE;
    const bool strikeout = style & CProperty::STYLE_STRIKEOUT;
    // Selection is costly: only a change of face, size or one of the four bits selects again.
    auto select = [&](const std::string& face, uint8_t size) {
        if (font.GetFace() != face || font.GetSize() != size || font.IsBold() != bold || font.IsItalic() != italic ||
            font.IsUnderline() != underline || font.IsStrikeout() != strikeout) {
            font.SelectFont(face.c_str(), 128, size, bold, italic, underline, strikeout, false);
        }
        // Shadow and outline are not part of the comparison above, so they are set on each call,
        // whether or not a font was selected.
        font.SetShadow(style & CProperty::STYLE_SHADOW);
        font.SetOutline(style & CProperty::STYLE_OUTLINE);
    };
    // Creates the characters of one row and returns the sum of their advances, with the kerning
    // behind the last one included. The font must have been selected before, since both rows use
    // the same font renderer.
    auto makeRow = [&](const std::string& text, bool isRuby, std::vector<COneChar*>& row) {
        int sum = 0;
        const char* s = text.c_str();
        while (*s != '\0') {
            const int code = font.GetCharCode(s);
            COneChar* c = renderer.CreateChar(code, isRuby);
            sum += c->GetAdvance();
            row.push_back(c);
            // Steps by bytes, not by characters, with the same length rule that tested the unit
            // above.
            s += CharLength(s, renderer.charset);
        }
        return sum;
    };

    int baseSum = 0;
    int rubySum = 0;
    // A size of 0 or an empty text leaves the row empty and its sum 0.
    if (p.size != 0 && !unit.empty()) {
        select(p.face, p.size);
        baseSum = makeRow(unit, false, baseChars);
    }
    if (p.rubySize != 0 && !ruby.empty()) {
        select(p.rubyFace, p.rubySize);
        rubySum = makeRow(ruby, true, rubyChars);
    }
    // Each advance contains the kerning, but behind the last character it is no visible width:
    // three advances of 26 with kerning 2 sum to 78 and show 76.
    const int baseWidth = baseChars.empty() ? baseSum : baseSum - p.kerning;
    const int rubyWidth = rubyChars.empty() ? rubySum : rubySum - p.rubyKerning;

    auto sideBySide = [](std::vector<COneChar*>& row) {
        int pos = 0;
        for (COneChar* c : row) {
            c->x = pos;
            pos += c->GetAdvance();
        }
    };
    // Shares the spare width equally before, between and behind the characters. Two characters of
    // advance 10 under a ruby row of 50 leave 30, so the gap is 10 and they start at 10 and 30.
    // The +1 also keeps an empty row from dividing by zero.
    auto spread = [](std::vector<COneChar*>& row, int difference) {
        const float gap = static_cast<float>(difference) / static_cast<float>(row.size() + 1);
        float position = gap;
        for (COneChar* c : row) {
            c->x = static_cast<int>(std::floor(position));
            position = static_cast<float>(c->GetAdvance()) + gap + position;
        }
    };
    // The rows are compared by visible width, but the block takes the wider row's full sum, so its
    // trailing kerning separates it from the next block. Without ruby the second branch applies
    // and spread has nothing to move.
    if (baseWidth < rubyWidth) {
        width = rubySum;
        sideBySide(rubyChars);
        spread(baseChars, rubyWidth - baseWidth);
    } else if (rubyWidth < baseWidth) {
        width = baseSum;
        sideBySide(baseChars);
        spread(rubyChars, baseWidth - rubyWidth);
    } else {
        width = baseSum;
        sideBySide(baseChars);
        sideBySide(rubyChars);
    }

    // Ruby space is reserved even when there is no ruby, which keeps base lines level between
    // blocks of the same style. Ruby 10, top 3, middle 2, size 24 and bottom 4 give height 43 and
    // base row 15.
    height = p.rubySize + p.spaceTop + p.spaceMiddle + p.size + p.spaceBottom;
    int baseY = p.rubySize + p.spaceTop + p.spaceMiddle;
    if (style & CProperty::STYLE_SHADOW) {
        height += 2;
        baseY += 1;
    }
    // Adds to the shadow's share: with both styles the height grows by 6 and the base row moves
    // down by 3. The ruby row stays at the top space.
    if (style & CProperty::STYLE_OUTLINE) {
        height += 4;
        baseY += 2;
    }
    for (COneChar* c : baseChars) {
        c->y = baseY;
    }
    for (COneChar* c : rubyChars) {
        c->y = p.spaceTop;
    }
}

// The rows hold plain pointers, so they are freed here; the caret is shared and may live on
// elsewhere.
CTextRenderer::COneBlock::~COneBlock()
{
    for (COneChar* c : baseChars) {
        delete c;
    }
    for (COneChar* c : rubyChars) {
        delete c;
    }
}

IDisplayObject* CTextRenderer::COneBlock::Clone(bool copyValues)
{
    auto* copy = new COneBlock();
    if (!copyValues) {
        return copy;
    }
    copy->CopyProperties(*this);
    copy->width = width;
    copy->height = height;
    copy->x = x;
    copy->y = y;
    copy->flags = flags;
    copy->entireAlpha = entireAlpha;
    copy->entireXScale = entireXScale;
    copy->entireYScale = entireYScale;
    copy->entireRotate = entireRotate;
    copy->style = style;
    // One entry is added per character, in order, because the linkable renderer's Clone pairs old
    // and new characters by index. Cloning can move layers out of the source characters.
    for (COneChar* c : baseChars) {
        copy->baseChars.push_back(dynamic_cast<COneChar*>(c->Clone(true)));
    }
    for (COneChar* c : rubyChars) {
        copy->rubyChars.push_back(dynamic_cast<COneChar*>(c->Clone(true)));
    }
    if (caret) {
        // The copy takes the caret object itself and this block keeps a clone, so whoever else
        // holds the caret now acts on the copy.
        copy->caret = caret;
        caret = CloneLayer(copy->caret);
    }
    return copy;
}

void CTextRenderer::COneBlock::ApplyLayout()
{
    // The stored x and y reach the display object here, so changing them later has no effect until
    // the next call.
    SetLeft(x);
    SetTop(y);
    SetAlpha(entireAlpha);
    SetXScale(entireXScale);
    SetYScale(entireYScale);
    SetRotate(entireRotate);
    for (COneChar* c : baseChars) {
        c->ApplyLayout();
    }
    for (COneChar* c : rubyChars) {
        c->ApplyLayout();
    }
}

void CTextRenderer::COneBlock::StartTweens(const CTweenInfo& info, std::vector<int>& order,
                                           std::vector<float>& rubyOrder, IdSet& ids)
{
    // Removes the value from the caller's list, so successive blocks continue where the last one
    // stopped. An empty list gives 0, meaning no delay.
    auto takeFront = [](auto& list) {
        auto value = list.empty() ? 0 : list.front();
        if (!list.empty()) {
            list.erase(list.begin());
        }
        return value;
    };
    // The block moves as one: it uses a single place in the order and leaves the ruby order alone.
    if (info.entire) {
        const int delay = info.delay * takeFront(order);
        ids.insert(MakeCharTween(this, info.param, info.ease, info.diff, info.time, delay, info.yoyo, info.out));
        return;
    }
    for (COneChar* c : baseChars) {
        // Taken before the layer is checked, so a character without a glyph still uses up its
        // place. With delay 50 and order 0, 1, 2, a blank in the middle leaves the third at 100.
        const int position = takeFront(order);
        if (c->GetGlyphLayer()) {
            ids.insert(MakeCharTween(c, info.param, info.ease, info.diff, info.time, info.delay * position, info.yoyo,
                                     info.out));
        }
    }
    for (COneChar* c : rubyChars) {
        const float position = takeFront(rubyOrder);
        if (c->GetGlyphLayer()) {
            // Ruby places may be fractions, so a ruby character can start between two base ones:
            // 1.5 times 50 gives 75.
            const int delay = static_cast<int>(position * static_cast<float>(info.delay));
            ids.insert(MakeCharTween(c, info.param, info.ease, info.diff, info.time, delay, info.yoyo, info.out));
        }
    }
}

void CTextRenderer::COneBlock::SetCaretObject(std::shared_ptr<ILayer> object, bool below)
{
    if (object) {
        // The position is relative to the block: at the left edge under it, or at its right edge
        // level with the top. A null object just removes the caret.
        object->SetLeft(below ? 0 : width);
        object->SetTop(below ? height : 0);
    }
    if (caret != object) {
        MarkChanged();
    }
    caret = std::move(object);
}

int CTextRenderer::COneBlock::GetFirstCharIndex() const
{
    return baseChars.empty() ? 0 : baseChars.front()->GetIndex();
}

int CTextRenderer::COneBlock::GetLastCharIndex() const
{
    // Ruby characters are created after the base row, so the last ruby one is the last made. A
    // block without characters gives 0.
    if (!rubyChars.empty()) {
        return rubyChars.back()->GetIndex();
    }
    return baseChars.empty() ? 0 : baseChars.back()->GetIndex();
}

bool CTextRenderer::COneBlock::TakeContentChanged()
{
    // Each part is asked on its own line so that no pending change is skipped by short-circuiting.
    const bool ruby = TakeChangedOfAll(rubyChars);
    const bool base = TakeChangedOfAll(baseChars);
    const bool caretChanged = caret && caret->TakeChanged();
    return ruby || base || caretChanged;
}

void CTextRenderer::COneBlock::OnUpdate(const CMatrix2D& world, float alpha, int)
{
    for (COneChar* c : rubyChars) {
        c->Update(world, alpha);
    }
    for (COneChar* c : baseChars) {
        c->Update(world, alpha);
    }
    if (caret) {
        caret->Update(world, alpha);
    }
}

void CTextRenderer::COneBlock::OnDraw(const CMatrix2D& world, float alpha, int)
{
    for (COneChar* c : rubyChars) {
        c->Draw(world, alpha);
    }
    for (COneChar* c : baseChars) {
        c->Draw(world, alpha);
    }
    // Drawn last, so the caret lies over both rows.
    if (caret) {
        caret->Draw(world, alpha);
    }
}

} // namespace taliven
