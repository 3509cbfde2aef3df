/*
 * Puts script text on the current message layer and records the tags of its page, so that a load
 * can replay them. Printing goes straight to the renderer, except inside a ruby group, where text
 * gathers in rubyBase until the closing tag sends base and ruby as one unit. Plain text that
 * overflows is split: what fits is recorded, and the rest is queued behind "@" and "rp", to be
 * printed and recorded on the next page.
 */
#include "script/CTaliven.h"
#include "tags/TagAttributes.h"
#include "text/CLinkableTextRenderer.h"

namespace taliven {

using tags::Attribute;
using tags::Has;

namespace {

const char* const kTooWide = "%s(%d): このシナリオブロックは単体で一行に収まらないため無視されます。(%s)";
const char* const kOverflow = "%s(%d): メッセージレイヤーがあふれました。(%s)";
const char* const kRubyTwice = "%s(%d): [%s] rubyタグは二重にできません。";
const char* const kRubyUnpaired = "%s(%d): [%s] 対になるrubyタグが見つかりません。";
// Marks the /ruby that an overflow queued for the next page, whose ruby tag and base text stayed
// in the record of the page before. Internal: scripts never write or see it.
const char* const kCarriedRuby = "\x0B" "carried";

} // namespace

CLinkableTextRenderer& CTaliven::MessageRenderer()
{
    return stage->GetMessageRenderer();
}

std::deque<CFontProperty>& CTaliven::CurrentFontStack()
{
    // Indexing a missing layer would create an empty stack; TagChgMsg fills one when it first
    // selects an id.
    return fontStacks[messageLayer];
}

void CTaliven::RecordText(const CScriptBlock& block, bool restoring)
{
    // A replay works from these records, so adding to them meanwhile would double the page.
    if (!restoring) {
        saveData->messageRecords[messageLayer].push_back(block);
    }
}

void CTaliven::LogOverflow(const CScriptBlock& block, const char* rest)
{
    Log(2, Localize(kOverflow).c_str(), caret.file.c_str(), block.line, rest);
    variables->SetInt("s.overflowed", 1);
}

void CTaliven::TagPrint(CScriptBlock& block, bool restoring)
{
    // PrintText leaves rest pointing into this string, so it must stay unchanged until the end.
    const std::string text = Attribute(block, "data");
    if (rubyOpen) {
        rubyBase += text;
        RecordText(block, restoring);
        return;
    }
    const char* rest = nullptr;
    const int result = MessageRenderer().PrintText(text.c_str(), &rest);
    if (result >= 0) {
        RecordText(block, restoring);
        return;
    }
    // For "ABCDE" with rest at "DE", shown is "ABC". With -1 the rest is logged and dropped; any
    // other failure queues "DE" for the next page.
    const std::string shown(text.c_str(), static_cast<size_t>(rest - text.c_str()));
    if (result == -1) {
        Log(2, Localize(kTooWide).c_str(), caret.file.c_str(), block.line, rest);
    } else {
        LogOverflow(block, rest);
        caret.queue.push_back(CScriptBlock("@"));
        caret.queue.push_back(CScriptBlock("rp"));
        caret.queue.push_back(CScriptBlock("print", "data", rest));
    }
    // What stayed on the page is recorded, so a load shows the same page.
    if (!shown.empty()) {
        RecordText(CScriptBlock("print", "data", shown, block.line), restoring);
    }
}

void CTaliven::TagRt(CScriptBlock& block, bool restoring)
{
    MessageRenderer().NewLine();
    RecordText(block, restoring);
}

void CTaliven::TagRp(CScriptBlock& block, bool restoring)
{
    if (IsSkipping()) {
        MessageRenderer().ClearNow();
    } else {
        MessageRenderer().Clear(sceOutTweens[messageLayer]);
    }
    if (restoring) {
        return;
    }
    bool toBacklog = backlogWrite;
    // The tag's own attribute overrides backlogWrite for this page alone.
    if (Has(block, "backlog")) {
        toBacklog = Attribute(block, "backlog") != "0";
    }
    std::vector<CScriptBlock>& record = saveData->messageRecords[messageLayer];
    if (toBacklog) {
        // This must come before the record is cleared and the font snapshot below is replaced: the
        // backlog needs the page's tags and the fonts as they stood when it began.
        backLog->AddPage(saveData->fontStackRecords[messageLayer], record, backlogIncludeFont,
                         variables->GetString("s.backlog.annotation"));
    }
    record.clear();
    saveData->fontStackRecords[messageLayer] = CurrentFontStack();
    // A style set aside for the next page becomes the recorded one now.
    auto pending = saveData->pendingStyleRecords.find(messageLayer);
    if (pending != saveData->pendingStyleRecords.end()) {
        saveData->styleRecords[messageLayer] = pending->second;
        saveData->pendingStyleRecords.erase(pending);
    }
}

void CTaliven::TagRuby(CScriptBlock& block, bool restoring)
{
    if (rubyOpen) {
        Log(1, Localize(kRubyTwice).c_str(), caret.file.c_str(), block.line, block.name.c_str());
    } else {
        rubyOpen = true;
        rubyBase.clear();
        rubyText = Attribute(block, "text");
    }
    RecordText(block, restoring);
}

void CTaliven::TagRubyEnd(CScriptBlock& block, bool restoring)
{
    if (!rubyOpen) {
        Log(1, Localize(kRubyUnpaired).c_str(), caret.file.c_str(), block.line, block.name.c_str());
        return;
    }
    const int result = MessageRenderer().AddUnit(rubyBase, rubyText);
    if (result == -1) {
        Log(2, Localize(kTooWide).c_str(), caret.file.c_str(), block.line, rubyBase.c_str());
        rubyOpen = false;
        return;
    }
    // rubyOpen stays true here, so the marked copy of this tag passes the check above and still
    // finds rubyBase and rubyText after the page change.
    if (result == -2) {
        LogOverflow(block, rubyBase.c_str());
        caret.queue.push_back(CScriptBlock("@"));
        caret.queue.push_back(CScriptBlock("rp"));
        CScriptBlock carried = block;
        carried.attributes.insert_or_assign(kCarriedRuby, std::string("1"));
        caret.queue.push_back(std::move(carried));
        return;
    }
    rubyOpen = false;
    // The marker is erased first, so the recorded tag is the plain one a script would write.
    if (block.attributes.erase(kCarriedRuby) != 0) {
        // The group opened on the page before: this page's record holds it whole, so that a
        // loaded game shows it again.
        RecordText(CScriptBlock("ruby", "text", rubyText, block.line), restoring);
        RecordText(CScriptBlock("print", "data", rubyBase, block.line), restoring);
    }
    RecordText(block, restoring);
}

} // namespace taliven
