/*
 * Cuts text into units, places them as blocks on lines within a fixed area, and runs the tweens
 * that reveal or hide them. PrintText does the cutting, AddUnit builds each block and keeps the
 * indent stacks, and AddBlock picks the line, wrapping where the line-break sets allow. Placement
 * clears laidOut, and Layout later positions the lines before tweens start from those positions.
 * lines, lineIndex and closedHeight advance together, with lines.back() as the open line that
 * takes new text. Clear can park the page in previousLines while hide tweens run; tweens are
 * finished before their lines are deleted.
 */
#include "text/CTextRenderer.h"

#include <algorithm>
#include <random>

#include "GRAPHICS/ILayer.h"
#include "GRAPHICS/TweenRegistry.h"
#include "babel/babel.h"
#include "base/MbString.h"
#include "text/COneBlock.h"
#include "text/COneChar.h"
#include "text/COneLine.h"
#include "text/CFontRenderer.h"

namespace taliven {

namespace {

// Bounds a run of letters: PrintText stops at 1023 and starts another unit with the rest of the
// word.
constexpr size_t kUnitBuffer = 1024;

// Marks that may not start a line. Each entry is one whole character, and the wide ones are
// written in UTF-8, which Fill converts when the charset is Shift_JIS.
const char* const kHeadAscii[] = {"!", "?", "%", ")", "]", "}", ",", ".", ":", ";"};
const char* const kHeadWide[] = {"、", "。", "，", "．", "・", "：", "；", "！", "？", "」", "』", "）", "｝", "〕", "］", "】"};
// Openers that may not end a line; AddBlock takes them along to the next line when it wraps.
const char* const kFootAscii[] = {"(", "[", "{"};
const char* const kFootWide[] = {"「", "『", "（", "｛", "〔", "［", "【"};

template <size_t N> void Fill(CTextRenderer::StringSet& set, const char* const (&items)[N], int charset, bool wide)
{
    for (const char* item : items) {
        set.insert(wide && charset == CharsetKind_ShiftJis ? babel::utf8_to_sjis(item) : std::string(item));
    }
}

bool IsAsciiLetter(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

std::mt19937& Random()
{
    // Seeded once, on the first call; later shuffles continue the same sequence.
    static std::mt19937 engine(std::random_device{}());
    return engine;
}

} // namespace

CTextRenderer::CTextRenderer() = default;

CTextRenderer::CTextRenderer(std::shared_ptr<CFontRenderer> fontRenderer, ILayerFactory* layerFactory)
    : fontRenderer(std::move(fontRenderer)), layerFactory(layerFactory)
{
    // AddBlock, NewLine and the size getters take lines.back() without a check, so a page needs at
    // least one line from the start.
    lines.push_back(CreateLine());
    ResetKinsoku();
}

CTextRenderer::~CTextRenderer()
{
    // MakeCharTween's setters hold raw object pointers, so both tween sets are finished while the
    // lines still exist, and only then are the lines deleted.
    StopTweens();
    for (unsigned id : outTweens) {
        FinishTween(id);
    }
    DeleteLines(previousLines);
    DeleteLines(lines);
}

void CTextRenderer::DeleteLines(std::vector<COneLine*>& which)
{
    for (COneLine* line : which) {
        delete line;
    }
    which.clear();
}

std::shared_ptr<ILayer> CTextRenderer::CloneLayer(const std::shared_ptr<ILayer>& layer)
{
    if (!layer) {
        return nullptr;
    }
    IDisplayObject* copy = layer->Clone(true);
    auto* asLayer = dynamic_cast<ILayer*>(copy);
    if (!asLayer) {
        // A clone of another type is owned by nobody yet, so it is deleted here. A null clone
        // takes the same path, as deleting null does nothing.
        delete copy;
        return nullptr;
    }
    return std::shared_ptr<ILayer>(asLayer);
}

// Expects a fresh object: cloned lines are appended to whatever copy already has. The font
// renderer is shared, the layer factory is the same raw pointer, and both line lists are cloned
// deeply.
void CTextRenderer::CopyInto(CTextRenderer& copy) const
{
    copy.CopyProperties(*this);
    copy.fontRenderer = fontRenderer;
    copy.layerFactory = layerFactory;
    copy.property = property;
    copy.headForbidden = headForbidden;
    copy.footForbidden = footForbidden;
    copy.indentPairs = indentPairs;
    copy.indentNest = indentNest;
    copy.charset = charset;
    // The copy runs no tween: a fresh layout gives its characters their final values.
    copy.laidOut = false;
    copy.afterNewLine = afterNewLine;
    copy.pullBack = pullBack;
    copy.openClosers = openClosers;
    copy.indentWidths = indentWidths;
    copy.lineIndex = lineIndex;
    copy.closedHeight = closedHeight;
    copy.charCount = charCount;
    copy.firstUntweened = firstUntweened;
    for (COneLine* line : lines) {
        copy.lines.push_back(dynamic_cast<COneLine*>(line->Clone(true)));
    }
    for (COneLine* line : previousLines) {
        copy.previousLines.push_back(dynamic_cast<COneLine*>(line->Clone(true)));
    }
}

IDisplayObject* CTextRenderer::Clone(bool copyValues)
{
    // Without copyValues the new object has neither a font renderer nor a line, so it cannot take
    // text as it stands.
    auto* copy = new CTextRenderer();
    if (copyValues) {
        CopyInto(*copy);
    }
    return copy;
}

void CTextRenderer::SetKinsoku(const StringSet& head, const StringSet& foot)
{
    headForbidden.clear();
    footForbidden.clear();
    // The full-width marks are added only for the two charsets whose bytes Fill can produce; under
    // another charset the built-in sets hold just the ASCII marks.
    const bool wide = charset == CharsetKind_ShiftJis || charset == CharsetKind_Utf8;
    if (head.empty()) {
        Fill(headForbidden, kHeadAscii, charset, false);
        if (wide) {
            Fill(headForbidden, kHeadWide, charset, true);
        }
    } else {
        headForbidden = head;
    }
    if (foot.empty()) {
        Fill(footForbidden, kFootAscii, charset, false);
        if (wide) {
            Fill(footForbidden, kFootWide, charset, true);
        }
    } else {
        footForbidden = foot;
    }
}

void CTextRenderer::ResetKinsoku()
{
    SetKinsoku(StringSet(), StringSet());
}

void CTextRenderer::SetIndent(const StringMap& pairs, bool nest)
{
    // Maps an opener to its closer, both in the bytes of the text's charset, because AddUnit looks
    // the pair up by the unit itself.
    indentPairs = pairs;
    indentNest = nest;
}

void CTextRenderer::SetCharset(int code)
{
    charset = code;
    fontRenderer->SetCharset(code);
    // Must follow the assignment to charset, which decides the bytes of the built-in marks. It
    // also discards custom sets, so SetKinsoku has to be called after SetCharset.
    ResetKinsoku();
}

// Feeds AddUnit one unit at a time: a run of ASCII letters, one multi-byte character, or one other
// byte. So "it's 10" becomes "it", "'", "s", a space, "1" and "0", and only a word of letters is
// kept unbroken. text must not be null; an empty one returns the current count.
int CTextRenderer::PrintText(const char* text, const char** rest)
{
    const char* s = text;
    while (*s != '\0') {
        const char* start = s;
        size_t length = 1;
        int trail = 0;
        const auto lead = static_cast<unsigned char>(*s);
        // Tested before the letters, because a Shift_JIS trail byte can have the value of an ASCII
        // letter and must stay with its lead byte.
        if (IsLeadByte(lead, &trail, charset)) {
            // Only trail bytes that are there: a cut character never takes the terminating zero.
            while (trail-- > 0 && s[length] != '\0' && IsTrailByte(static_cast<unsigned char>(s[length]), charset)) {
                ++length;
            }
        } else if (IsAsciiLetter(lead)) {
            while (length < kUnitBuffer - 1 && IsAsciiLetter(static_cast<unsigned char>(s[length]))) {
                ++length;
            }
        }
        s += length;
        const int result = AddUnit(std::string(start, length), std::string());
        if (result < 0) {
            if (rest) {
                *rest = start;
            }
            return result;
        }
    }
    return charCount;
}

int CTextRenderer::AddUnit(const std::string& unit, const std::string& ruby)
{
    // A newline makes no block and changes no character count; any ruby passed with it is ignored.
    if (!unit.empty() && unit[0] == '\n') {
        NewLine();
        return charCount;
    }
    // Building a block counts its characters, so both failure paths put the old count back to keep
    // character indices without gaps.
    const int savedCount = charCount;
    COneBlock* block = CreateBlock(unit, ruby);
    if (block->GetWidth() > property.width) {
        charCount = savedCount;
        delete block;
        return -1;
    }
    const bool pageEmpty = savedCount == 0 && lineIndex == 0;
    // Read now because AddBlock deletes the block when it fails.
    const int blockHeight = block->GetHeight();
    if (AddBlock(block) != 0) {
        charCount = savedCount;
        // Taller than an empty page: it fits no page, so a new page must not be asked for.
        return pageEmpty && blockHeight > property.height ? -1 : -2;
    }
    // Done after placement, so the recorded width includes the opener: a 24-wide opener at the
    // start of a line indents the following lines by 24. Without indentNest, an opener inside an
    // open level adds no level. The two stacks are pushed and popped together and keep the same
    // length.
    if (block->flags & COneBlock::FLAG_INDENT_OPENER) {
        if (openClosers.empty() || indentNest) {
            indentWidths.push_back(lines.back()->GetWidth());
            openClosers.push_back(indentPairs[unit]);
        }
    } else if ((block->flags & COneBlock::FLAG_INDENT_CLOSER) && !openClosers.empty()) {
        openClosers.pop_back();
        indentWidths.pop_back();
    }
    return charCount;
}

void CTextRenderer::AddIndentSpacer()
{
    if (indentWidths.empty()) {
        return;
    }
    // The indent is an empty block with a set width. It goes straight onto the line, bypassing the
    // wrapping in AddBlock, and counts as a block there.
    COneBlock* spacer = CreateBlock(std::string(), std::string());
    spacer->SetWidth(indentWidths.back());
    lines.back()->AddBlock(spacer);
}

void CTextRenderer::NewLine()
{
    laidOut = false;
    afterNewLine = true;
    COneLine* current = lines.back();
    // Align runs before the height is added to closedHeight, and the line is no longer the open
    // one afterwards. No height limit is tested here; the next AddBlock finds out whether the page
    // is full.
    current->Align(property);
    closedHeight += current->GetHeight();
    ++lineIndex;
    lines.push_back(CreateLine());
    AddIndentSpacer();
}

// Takes ownership of the block: it ends up on a line or is deleted. A wrap opens a new line and
// calls this method again, so the block then goes through the height and line-head tests below.
int CTextRenderer::AddBlock(COneBlock* block)
{
    laidOut = false;
    const int w = property.width;
    COneLine* current = lines.back();
    // An exact fit stays: in a width of 240, ten blocks of 24 fill the line and the eleventh,
    // making 264, wraps.
    if (current->GetWidth() + block->GetWidth() > w) {
        std::vector<COneBlock*> carried;
        // Openers at the end of the line move down with the new block, and inserting at the front
        // keeps their order. At least one block stays behind, an indent spacer counting as one.
        while (current->GetBlocks().size() >= 2 && (current->GetBlocks().back()->flags & COneBlock::FLAG_FOOT_FORBIDDEN)) {
            carried.insert(carried.begin(), current->PopBlock());
        }
        // The overflow is found before anything moves: a carried block is put back on its line
        // rather than deleted with its characters counted.
        int tallest = block->GetHeight();
        for (COneBlock* c : carried) {
            tallest = std::max(tallest, c->GetHeight());
        }
        // The new line will be as high as its tallest block. With an area height of 90, 30 closed
        // and a current line of 30, a tallest block of 30 still fits and one of 31 does not.
        if (property.height < closedHeight + current->GetHeight() + tallest) {
            for (COneBlock* c : carried) {
                current->AddBlock(c);
            }
            delete block;
            return 1;
        }
        current->Align(property);
        closedHeight += current->GetHeight();
        ++lineIndex;
        lines.push_back(CreateLine());
        if (!indentWidths.empty()) {
            // When the block would not fit beside the spacer, the innermost level is given up and
            // the line starts without a spacer. With a width of 240, an indent of 230 and a block
            // of 24 come to 254, so the level goes.
            if (indentWidths.back() + block->GetWidth() > w) {
                indentWidths.pop_back();
                openClosers.pop_back();
            } else {
                AddIndentSpacer();
            }
        }
        for (COneBlock* c : carried) {
            AddBlock(c);
        }
        return AddBlock(block);
    }
    if (property.height < closedHeight + block->GetHeight()) {
        delete block;
        return 1;
    }
    const size_t count = current->GetBlocks().size();
    // True when a forbidden mark would open a line. The spacer is itself a block, hence the count
    // of 1 while a level is open. lineIndex is not 0, so a previous line exists.
    if ((block->flags & COneBlock::FLAG_HEAD_FORBIDDEN) && lineIndex != 0 &&
        (count == 0 || (!indentWidths.empty() && count == 1))) {
        COneLine* previous = lines[lines.size() - 2];
        // Hangs the mark past the right edge of the previous line. Once that line is wider than w,
        // no further mark can hang there. With ten blocks of 24 in 240, "。" hangs and makes 264; a
        // following "」" then takes the branch below, which brings down "。" and, because that may
        // not start a line either, the tenth block too.
        if (property.hung && !pullBack && previous->GetWidth() != 0 && previous->GetWidth() <= w) {
            previous->AddBlock(block);
            previous->Align(property);
            return 0;
        }
        // A pulled-down block that would not fit the area stays where it is.
        if (previous->GetBlocks().size() >= 2 &&
            property.height >= closedHeight + previous->GetBlocks().back()->GetHeight()) {
            // Set before the recursive call: the pop has made room again, so a pulled mark would
            // otherwise hang straight back on the line it came from. Placing an ordinary block
            // below clears the flag.
            pullBack = true;
            COneBlock* pulled = previous->PopBlock();
            AddBlock(pulled);
            previous->Align(property);
            return AddBlock(block);
        }
    }
    pullBack = false;
    current->AddBlock(block);
    return 0;
}

void CTextRenderer::Clear(const TweenList& outTweenList)
{
    // A page without text is left alone, so calling Clear twice does not cut short the hide tweens
    // of the page before.
    if (charCount == 0 && lineIndex == 0) {
        return;
    }
    StopTweens();
    for (unsigned id : outTweens) {
        FinishTween(id);
    }
    outTweens.clear();
    DeleteLines(previousLines);
    // The whole page is hidden, the characters already revealed too.
    firstUntweened = 0;
    if (!outTweenList.empty()) {
        // Hide tweens start from the current values, so positions must be final first. The lines
        // move to previousLines only after RunTweenList, which walks lines.
        Layout();
        std::vector<int> order;
        std::vector<float> rubyOrder;
        std::vector<int> blockOrder;
        CollectTweenTargets(0, order, rubyOrder, blockOrder);
        RunTweenList(outTweenList, order, rubyOrder, blockOrder, outTweens);
        previousLines = std::move(lines);
        lines.clear();
    } else {
        DeleteLines(lines);
    }
    laidOut = false;
    charCount = 0;
    lineIndex = 0;
    closedHeight = 0;
    lines.push_back(CreateLine());
    // Open indent levels outlive the page, so a quotation that continues on the next page stays
    // indented.
    AddIndentSpacer();
}

void CTextRenderer::Layout()
{
    if (laidOut) {
        return;
    }
    COneLine* current = lines.back();
    // Earlier lines were aligned when they were closed; only the open one still needs it.
    if (!current->GetBlocks().empty()) {
        current->Align(property);
    }
    int y = 0;
    int maxWidth = 0;
    for (COneLine* line : lines) {
        line->SetLeft(property.left);
        line->SetTop(property.top + y);
        y += line->GetHeight();
        maxWidth = std::max(maxWidth, line->GetWidth());
    }
    // Puts the anchor in the middle of the text as aligned. With a width of 400 and a widest line
    // of 100, x is 50 for left, 350 for right and 200 otherwise. ApplyLayout receives the property
    // afterwards, so this has to come first.
    if (property.anchorCenter) {
        if (property.align == CProperty::ALIGN_LEFT) {
            property.entireAnchorX = maxWidth / 2;
        } else if (property.align == CProperty::ALIGN_RIGHT) {
            property.entireAnchorX = property.width - maxWidth / 2;
        } else {
            property.entireAnchorX = property.width / 2;
        }
        property.entireAnchorY = y / 2;
    }
    for (COneLine* line : lines) {
        line->ApplyLayout(property);
    }
    laidOut = true;
}

void CTextRenderer::OnUpdate(const CMatrix2D& world, float alpha, int)
{
    if (!laidOut) {
        Layout();
    }
    for (COneLine* line : previousLines) {
        line->Update(world, alpha);
    }
    for (COneLine* line : lines) {
        line->Update(world, alpha);
    }
}

void CTextRenderer::OnDraw(const CMatrix2D& world, float alpha, int)
{
    // Text may have been added since the last update, so the check is repeated here.
    if (!laidOut) {
        Layout();
    }
    // The page being hidden is drawn first, so the new page comes out on top of it.
    for (COneLine* line : previousLines) {
        line->Draw(world, alpha);
    }
    for (COneLine* line : lines) {
        line->Draw(world, alpha);
    }
}

bool CTextRenderer::TakeContentChanged()
{
    // The draw pass would lay new text out first; done here, its moves count in this frame
    // rather than asking for one more.
    if (!laidOut) {
        Layout();
    }
    // Both lists are asked before the results are combined; a short-circuit would skip the second
    // one.
    const bool hiding = TakeChangedOfAll(previousLines);
    const bool shown = TakeChangedOfAll(lines);
    return hiding || shown;
}

int CTextRenderer::GetBlockCount() const
{
    // An indent spacer is included, so a fresh line under an open level already gives 1.
    return static_cast<int>(lines.back()->GetBlocks().size());
}

int CTextRenderer::GetMaxLineWidth() const
{
    int result = 0;
    for (int i = 0; i <= lineIndex && i < static_cast<int>(lines.size()); ++i) {
        // A hung mark counts towards its line, so the result can exceed property.width.
        result = std::max(result, lines[static_cast<size_t>(i)]->GetWidth());
    }
    return result;
}

int CTextRenderer::GetTextHeight() const
{
    return closedHeight + lines.back()->GetHeight();
}

void CTextRenderer::SetCaretObject(std::shared_ptr<ILayer> object)
{
    // The object may sit on any line or block from an earlier call, so all are detached before the
    // new place is chosen.
    for (COneLine* line : lines) {
        for (COneBlock* block : line->GetBlocks()) {
            block->SetCaretObject(nullptr, false);
        }
        line->SetCaretObject(nullptr);
    }
    if (!object) {
        return;
    }
    COneLine* current = lines.back();
    const auto& blocks = current->GetBlocks();
    if (blocks.empty()) {
        current->SetCaretObject(std::move(object));
        return;
    }
    // With hanging on, the object may stick out past the edge, so only the text has to fit. In a
    // width of 240, text of 230 and an object of 24 fit with hung but not without it, as they come
    // to 254.
    const bool fits = property.hung ? current->GetWidth() <= property.width
                                    : object->GetWidth() + current->GetWidth() <= property.width;
    if (fits) {
        blocks.back()->SetCaretObject(std::move(object), false);
    } else {
        blocks.front()->SetCaretObject(std::move(object), true);
    }
}

CTextRenderer::COneLine* CTextRenderer::CreateLine()
{
    return new COneLine();
}

CTextRenderer::COneBlock* CTextRenderer::CreateBlock(const std::string& unit, const std::string& ruby)
{
    return new COneBlock(*this, unit, ruby);
}

CTextRenderer::COneChar* CTextRenderer::CreateChar(int code, bool isRuby)
{
    return new COneChar(*this, code, isRuby);
}

// Reveal and hide tweens.

bool CTextRenderer::IsRevealDone() const
{
    // Ids stay in the set after their tweens end, so the registry is asked for each one. An empty
    // set counts as done.
    return std::none_of(revealTweens.begin(), revealTweens.end(), [](unsigned id) { return IsTweenRegistered(id); });
}

bool CTextRenderer::IsClearDone() const
{
    return std::none_of(outTweens.begin(), outTweens.end(), [](unsigned id) { return IsTweenRegistered(id); });
}

void CTextRenderer::StopTweens()
{
    // Finishing may run completion handlers; work on a copy of the ids.
    const IdSet ids = std::move(revealTweens);
    revealTweens = IdSet(11);
    for (unsigned id : ids) {
        FinishTween(id);
    }
}

void CTextRenderer::FinishTweens()
{
    StopTweens();
    laidOut = false;
}

// Gives each base character from index first on a position counted from 0; blockOrder holds the
// position where each block begins. Blocks are taken or skipped whole, by their first character.
void CTextRenderer::CollectTweenTargets(int first, std::vector<int>& order, std::vector<float>& rubyOrder,
                                        std::vector<int>& blockOrder) const
{
    order.clear();
    rubyOrder.clear();
    blockOrder.clear();
    int n = 0;
    for (const COneLine* line : lines) {
        for (const COneBlock* block : line->GetBlocks()) {
            if (block->GetFirstCharIndex() < first) {
                continue;
            }
            blockOrder.push_back(n);
            float p = static_cast<float>(n);
            const auto& base = block->GetBaseChars();
            for (size_t i = 0; i < base.size(); ++i) {
                order.push_back(n++);
            }
            const auto& ruby = block->GetRubyChars();
            if (!ruby.empty()) {
                // Spreads the ruby evenly over its base. Two base characters at positions 3 and 4
                // with four ruby characters give a step of 0.5, hence 3.0, 3.5, 4.0 and 4.5.
                const float step = static_cast<float>(base.size()) / static_cast<float>(ruby.size());
                for (size_t i = 0; i < ruby.size(); ++i) {
                    rubyOrder.push_back(p);
                    p += step;
                }
            }
        }
    }
}

void CTextRenderer::RunTweenList(const TweenList& list, const std::vector<int>& order,
                                 const std::vector<float>& rubyOrder, const std::vector<int>& blockOrder, IdSet& ids)
{
    std::vector<int> shuffledOrder = order;
    std::vector<float> shuffledRuby = rubyOrder;
    std::vector<int> shuffledBlocks = blockOrder;
    // Shuffled once per run rather than per tween, so all random tweens in the list start from the
    // same order and a character's fade and movement can stay together.
    std::shuffle(shuffledOrder.begin(), shuffledOrder.end(), Random());
    std::shuffle(shuffledRuby.begin(), shuffledRuby.end(), Random());
    std::shuffle(shuffledBlocks.begin(), shuffledBlocks.end(), Random());
    for (const CTweenInfo& info : list) {
        // Each tween gets fresh copies of the lists, which are then handed to the lines in page
        // order.
        std::vector<int> charList = info.entire ? (info.randomdelay ? shuffledBlocks : blockOrder)
                                                : (info.randomdelay ? shuffledOrder : order);
        std::vector<float> rubyList = info.randomdelay ? shuffledRuby : rubyOrder;
        for (COneLine* line : lines) {
            line->StartTweens(firstUntweened, info, charList, rubyList, ids);
        }
    }
}

void CTextRenderer::StartTweens(const TweenList& list, bool keep)
{
    Layout();
    if (!keep) {
        firstUntweened = 0;
    }
    std::vector<int> order;
    std::vector<float> rubyOrder;
    std::vector<int> blockOrder;
    CollectTweenTargets(firstUntweened, order, rubyOrder, blockOrder);
    RunTweenList(list, order, rubyOrder, blockOrder, revealTweens);
    // The next start with keep begins here: after 12 characters were started and 5 more added, it
    // takes the blocks whose first index is 12 or higher.
    firstUntweened = charCount;
}

// Tweens by a difference from the object's current value. For a top of 100 and a diff of 20, a
// reveal runs from 120 to 100 and a hide from 100 to 120. The setter keeps the raw pointer, so the
// object must outlive the tween.
unsigned CTextRenderer::MakeCharTween(IDisplayObject* object, int param, int ease, int diff, int time, int delay,
                                      int yoyo, bool out)
{
    TTween<int>::Setter setter;
    int current = 0;
    switch (param) {
    case 0:
        current = object->GetLeft();
        setter = [object](int v) { object->SetLeft(v); };
        break;
    case 1:
        current = object->GetTop();
        setter = [object](int v) { object->SetTop(v); };
        break;
    case 2:
        current = object->GetAlpha();
        setter = [object](int v) { object->SetAlpha(v); };
        break;
    case 3:
        current = object->GetXScale();
        setter = [object](int v) { object->SetXScale(v); };
        break;
    case 4:
        current = object->GetYScale();
        setter = [object](int v) { object->SetYScale(v); };
        break;
    case 5:
        current = object->GetRotate();
        setter = [object](int v) { object->SetRotate(v); };
        break;
    default:
        return 0;
    }
    int from = current;
    int to = current + diff;
    if (!out) {
        from = current + diff;
        to = current;
        // Applied at once, so the object does not show at its final value while the delay runs.
        setter(from);
    }
    // Negative times become 0 first, since the cast would turn them into huge unsigned values.
    const unsigned id = RegisterTween(new TTween<int>(setter, from, to, static_cast<unsigned>(std::max(time, 0)),
                                                      static_cast<unsigned>(std::max(delay, 0))));
    if (TTween<int>* tween = FindIntTween(id)) {
        tween->SetEaseType(ease);
        tween->SetYoyoCount(yoyo);
    }
    return id;
}

} // namespace taliven
