/*
 * Changes how the text of the current message layer is set: font, indent pairs and line-breaking
 * characters. Each message layer's font stack has the style in force on top, and the renderer's
 * property is kept equal to it by the font tags. Handlers that alter the renderer also record
 * their tag with the text, passing on whether a load is being replayed.
 */
#include "base/MbCharLength.h"
#include "base/MbString.h"
#include "script/CTaliven.h"
#include "tags/TagAttributes.h"
#include "text/CLinkableTextRenderer.h"

#include <vector>

namespace taliven {

using tags::Attribute;
using tags::Has;

namespace {

const char* const kFontUnpaired = "%s(%d): [%s] 対になるfontタグが見つかりません。";

// The characters of text, a lead byte taking the trail bytes that follow it.
std::vector<std::string> Characters(const std::string& text, int charset)
{
    std::vector<std::string> out;
    size_t i = 0;
    while (i < text.size()) {
        // The length depends on the character set, so a two-byte Shift-JIS character comes out as
        // one string and not as two broken halves.
        const size_t n = MbCharLength(text.data() + i, text.size() - i, static_cast<CharsetKind>(charset));
        out.push_back(text.substr(i, n));
        i += n;
    }
    return out;
}

} // namespace

void CTaliven::TagFont(CScriptBlock& block, bool restoring)
{
    CLinkableTextRenderer& renderer = MessageRenderer();
    // Starts from the style now in force, so the tag's attributes are applied on top of it and not
    // on the default font.
    CFontProperty font(renderer.GetProperty());
    font.SetFromAttributes(block.attributes);
    renderer.GetProperty() = font.GetProperty();
    std::deque<CFontProperty>& stack = CurrentFontStack();
    bool push = true;
    // An empty stack has no top to replace, so the stack attribute is ignored then and the font is
    // pushed. Otherwise stack="0" overwrites the top, and such a tag needs no closing one.
    if (!stack.empty() && Has(block, "stack")) {
        push = Attribute(block, "stack") != "0";
    }
    if (push) {
        stack.push_back(font);
    } else {
        stack.back() = font;
    }
    RecordText(block, restoring);
}

void CTaliven::TagFontEnd(CScriptBlock& block, bool restoring)
{
    std::deque<CFontProperty>& stack = CurrentFontStack();
    // The bottom entry is the base style and must stay, since the line after the pop reads the new
    // top. After a font init the stack holds 1 entry; one font tag makes 2, the first closing tag
    // goes back to 1, and a second is logged and not recorded.
    if (stack.size() <= 1) {
        Log(3, Localize(kFontUnpaired).c_str(), caret.file.c_str(), block.line, block.name.c_str());
        return;
    }
    stack.pop_back();
    MessageRenderer().GetProperty() = stack.back().GetProperty();
    RecordText(block, restoring);
}

void CTaliven::TagFontInit(CScriptBlock& block, bool restoring)
{
    MessageRenderer().GetProperty() = fontProperty.GetProperty();
    std::deque<CFontProperty>& stack = CurrentFontStack();
    stack.clear();
    stack.push_back(fontProperty);
    RecordText(block, restoring);
}

void CTaliven::TagFontDefault(CScriptBlock& block, bool)
{
    // Changes only the stored default. Text already being set keeps its style until TagFontInit
    // copies the default to the renderer.
    fontProperty.SetFromAttributes(block.attributes);
}

void CTaliven::TagIndent(CScriptBlock& block, bool restoring)
{
    CTextRenderer::StringMap pairs(11);
    std::string pending;
    // Characters are taken two at a time as opener and closer: "()[]" maps ( to ) and [ to ]. With
    // an odd count the last character stays in pending and is dropped, and an opener given twice
    // keeps its later closer.
    for (const std::string& c : Characters(Attribute(block, "pair"), charset)) {
        if (pending.empty()) {
            pending = c;
        } else {
            pairs[pending] = c;
            pending.clear();
        }
    }
    const bool nest = Has(block, "nest") && Attribute(block, "nest") != "0";
    MessageRenderer().SetIndent(pairs, nest);
    RecordText(block, restoring);
    if (!restoring) {
        saveData->pendingStyleRecords[messageLayer] = block;
    }
}

void CTaliven::TagProhibit(CScriptBlock& block, bool restoring)
{
    CTextRenderer::StringSet head(11);
    CTextRenderer::StringSet foot(11);
    for (const std::string& c : Characters(Attribute(block, "head"), charset)) {
        head.insert(c);
    }
    for (const std::string& c : Characters(Attribute(block, "foot"), charset)) {
        foot.insert(c);
    }
    MessageRenderer().SetKinsoku(head, foot);
    RecordText(block, restoring);
    if (!restoring) {
        saveData->pendingStyleRecords[messageLayer] = block;
    }
}

} // namespace taliven
