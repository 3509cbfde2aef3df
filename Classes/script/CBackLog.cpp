/*
 * Keeps past text pages as lists of script tags and replays them into a text renderer when the
 * player looks back. AddPage stores a page together with the fonts it needs at its start; pages
 * and pageFontStacks run in parallel and must change together. Open, Scroll and Close move
 * currentPage, and ShowCurrent replays that page through ShowPage before starting its tweens. The
 * renderer is borrowed from Open until Close, and a null renderer means the log is closed. Voice
 * tags become links that dispatch the tag again.
 */
#include "script/CBackLog.h"

#include "base/CSerializer.h"
#include "script/CTaliven.h"

#include <algorithm>

namespace taliven {

void CBackLog::AddPage(const std::deque<CFontProperty>& fontStack, const std::vector<CScriptBlock>& tags,
                       bool includeFont, const std::string& annotation)
{
    const bool hasText =
        std::any_of(tags.begin(), tags.end(), [](const CScriptBlock& block) { return block.name == "print"; });
    // Pages without a print tag would show nothing, so they are not kept.
    if (!hasText) {
        return;
    }
    if (pages.size() > kPageLimit) {
        pages.pop_front();
        pageFontStacks.pop_front();
        // The page shown stays the same page.
        if (renderer && currentPage > 0) {
            --currentPage;
        }
    }
    std::deque<CFontProperty> startFonts;
    std::vector<CScriptBlock> page;
    if (includeFont) {
        page = tags;
        if (!fontStack.empty()) {
            // A page that closes fonts opened before it needs those entries to replay in them.
            int open = 0;
            // Counts the closing tags whose font was opened on an earlier page.
            size_t unmatched = 0;
            for (const CScriptBlock& block : tags) {
                if (block.name == "font") {
                    ++open;
                } else if (block.name == "/font") {
                    if (open > 0) {
                        --open;
                    } else {
                        ++unmatched;
                    }
                }
            }
            // One entry is needed for the font in force and one more for each unmatched closing
            // tag. For font, /font, /font the unmatched count is 1, so the top two entries are
            // kept, or fewer if the stack is smaller.
            const size_t keep = std::min(fontStack.size(), unmatched + 1);
            // The top entries are the fonts in force; the bottom one is the base the page began from.
            startFonts.assign(fontStack.end() - static_cast<std::ptrdiff_t>(keep), fontStack.end());
        }
    } else {
        // Without its fonts the page gets an empty start stack, which tells ShowPage to use the
        // renderer's current style.
        for (const CScriptBlock& block : tags) {
            if (block.name != "fontinit" && block.name != "font" && block.name != "/font") {
                page.push_back(block);
            }
        }
    }
    if (!annotation.empty()) {
        // Only this stored copy is marked, and an annotation the tag already had is replaced.
        for (CScriptBlock& block : page) {
            if (block.name == "print") {
                block.attributes["annotation"] = annotation;
            }
        }
    }
    pageFontStacks.push_back(std::move(startFonts));
    pages.push_back(std::move(page));
}

// Starts at the newest page; true means there was nothing to show or no renderer.
bool CBackLog::Open(CLinkableTextRenderer* target)
{
    if (pages.empty() || !target) {
        return true;
    }
    renderer = target;
    currentPage = static_cast<int32_t>(pages.size()) - 1;
    ShowCurrent(downInTweens);
    return false;
}

// The two ends answer differently: going older on the first page stays there and returns false,
// while going newer on the last page returns true, as for a closed log. When both flags are set,
// older wins.
bool CBackLog::Scroll(bool older, bool newer)
{
    if (!renderer) {
        return true;
    }
    // Signed on purpose: with no pages last is -1, so the check below refuses even index 0.
    const int32_t last = static_cast<int32_t>(pages.size()) - 1;
    if (currentPage < 0 || currentPage > last) {
        return true;
    }
    if (older) {
        if (currentPage == 0) {
            return false;
        }
        // The old page must leave before the index moves and the next one is laid out. Older pages
        // use the down tweens, newer ones the up tweens.
        renderer->Clear(downOutTweens);
        --currentPage;
        ShowCurrent(downInTweens);
    } else if (newer) {
        if (currentPage == last) {
            return true;
        }
        renderer->Clear(upOutTweens);
        ++currentPage;
        ShowCurrent(upInTweens);
    }
    return false;
}

void CBackLog::Close()
{
    if (renderer) {
        renderer->Clear(upOutTweens);
    }
    currentPage = 0;
    renderer = nullptr;
}

// An open log keeps its renderer and index; the range check in Scroll then finds no valid page.
void CBackLog::Clear()
{
    pages.clear();
    pageFontStacks.clear();
}

// Does not check currentPage or renderer, so callers must have done so. The tweens start last
// because ShowPage finishes the running ones at its end.
void CBackLog::ShowCurrent(const CTextRenderer::TweenList& inTweens)
{
    ShowPage(pageFontStacks[static_cast<size_t>(currentPage)], pages[static_cast<size_t>(currentPage)], renderer);
    renderer->StartTweens(inTweens, true);
}

// Builds on the style in force and pushes the outcome, so the matching PopFont can return to the
// entry below.
void CBackLog::PushFont(CLinkableTextRenderer& target, const CScriptBlock& block)
{
    CFontProperty font(target.GetProperty());
    font.SetFromAttributes(block.attributes);
    target.GetProperty() = font.GetProperty();
    replayFontStack.push_back(font);
}

// The bottom entry is never removed, so surplus closing tags leave the base style in place.
void CBackLog::PopFont(CLinkableTextRenderer& target)
{
    if (replayFontStack.size() > 1) {
        replayFontStack.pop_back();
        target.GetProperty() = replayFontStack.back().GetProperty();
    }
}

void CBackLog::ShowPage(const std::deque<CFontProperty>& fontStack, const std::vector<CScriptBlock>& tags,
                        CLinkableTextRenderer* target)
{
    if (!target) {
        return;
    }
    // Each page starts outside any ruby group, whatever the page before left open.
    rubyOpen = false;
    rubyBase.clear();
    rubyText.clear();
    if (!fontStack.empty()) {
        target->GetProperty() = fontStack.back().GetProperty();
        // Replay pushes and pops on a copy, which leaves the stored page fit to be shown again.
        replayFontStack = fontStack;
    } else {
        // A page kept without fonts still closes its voice styles back to the style it began in.
        replayFontStack = {CFontProperty(target->GetProperty())};
    }
    for (const CScriptBlock& block : tags) {
        const std::string& name = block.name;
        auto attribute = [&block](const char* key) {
            auto found = block.attributes.find(key);
            return found == block.attributes.end() ? std::string() : found->second;
        };
        if (name == "print") {
            // Text inside a ruby group is gathered rather than printed, so several print tags form
            // one base that goes out with its reading at the closing tag.
            if (rubyOpen) {
                rubyBase += attribute("data");
            } else {
                target->Print(attribute("data").c_str());
            }
        } else if (name == "rt") {
            target->NewLine();
        } else if (name == "font") {
            PushFont(*target, block);
        } else if (name == "/font") {
            PopFont(*target);
        } else if (name == "ruby") {
            // A ruby tag inside an open group is ignored and the first reading stays.
            if (!rubyOpen) {
                rubyOpen = true;
                rubyBase.clear();
                rubyText = attribute("text");
            }
        } else if (name == "/ruby") {
            if (rubyOpen) {
                rubyOpen = false;
                target->AddUnit(rubyBase, rubyText);
            }
        } else if (name == "voice") {
            PushFont(*target, block);
            // The link holds its own copy of the tag, so it does not depend on the page staying in
            // the list. It also holds this object's address.
            target->BeginLink([this, block] { ExecuteTag(block); });
        } else if (name == "/voice") {
            target->EndLink();
            PopFont(*target);
        }
    }
    target->FinishTweens();
}

void CBackLog::ExecuteTag(const CScriptBlock& block)
{
    owner.Dispatch(block, true);
    // Tested after the dispatch because the tag may have closed the log in the meantime.
    if (renderer) {
        renderer->ResetLinks();
    }
}

// Returns the stored list itself, so a caller's changes apply from the next page move.
CTextRenderer::TweenList& CBackLog::GetTweenList(bool up, bool out)
{
    if (up) {
        return out ? upOutTweens : upInTweens;
    }
    return out ? downOutTweens : downInTweens;
}

// The numbers and their order must match Read. The shown page and the renderer are not stored.
void CBackLog::Write(CSerializer& archive)
{
    archive.WriteFontPropertyDeques(pageFontStacks, 1);
    archive.WriteScriptBlockVectors(pages, 2);
    archive.WriteTweenInfoVector(downInTweens, 3);
    archive.WriteTweenInfoVector(downOutTweens, 4);
    archive.WriteTweenInfoVector(upInTweens, 5);
    archive.WriteTweenInfoVector(upOutTweens, 6);
}

// If fewer font stacks than pages were read, the added ones are empty and those pages replay in
// the renderer's current style; surplus stacks are dropped.
void CBackLog::Read(CSerializer& archive)
{
    archive.ReadFontPropertyDeques(pageFontStacks, 1);
    archive.ReadScriptBlockVectors(pages, 2);
    archive.ReadTweenInfoVector(downInTweens, 3);
    archive.ReadTweenInfoVector(downOutTweens, 4);
    archive.ReadTweenInfoVector(upInTweens, 5);
    archive.ReadTweenInfoVector(upOutTweens, 6);
    // Both lists must pair up, whatever a damaged file held.
    pageFontStacks.resize(pages.size());
}

} // namespace taliven
