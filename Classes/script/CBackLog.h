#pragma once

#include "base/ISerializable.h"
#include "script/CScriptBlock.h"
#include "text/CFontProperty.h"
#include "text/CLinkableTextRenderer.h"

#include <deque>
#include <string>
#include <vector>

namespace taliven {

class CTaliven;

// The pages of message text already read, oldest first (at most 101), each with the font stack it
// starts in, and the replay of one page into the backlog layer's renderer.
class CBackLog : public ISerializable {
public:
    static constexpr size_t kPageLimit = 100;

    explicit CBackLog(CTaliven& owner) : owner(owner) {}
    ~CBackLog() override = default;

    // Stores a page that holds a "print" tag. With includeFont the page keeps its font tags and
    // the bottom entries of fontStack it needs; without, it loses them. A non-empty annotation is
    // set on every "print" tag of the page.
    void AddPage(const std::deque<CFontProperty>& fontStack, const std::vector<CScriptBlock>& tags,
                 bool includeFont, const std::string& annotation);
    // Shows the newest page on the renderer (not owned, kept until Close) with the reveal going
    // back; true (and closed) without pages or renderer.
    bool Open(CLinkableTextRenderer* renderer);
    // One page older (wins) or newer, the page left hidden and the new one revealed with the lists
    // of that direction; true when closed, when the page index is no longer valid, or when newer
    // is asked at the newest page (the caller then closes).
    bool Scroll(bool older, bool newer);
    // Hides the page shown with the clear list going forward and forgets the renderer.
    void Close();
    bool IsOpen() const { return renderer != nullptr; }
    int GetCurrentPage() const { return currentPage; }

    const std::deque<std::vector<CScriptBlock>>& GetPages() const { return pages; }
    const std::deque<std::deque<CFontProperty>>& GetPageFontStacks() const { return pageFontStacks; }
    // Empties the pages (the backlog tag's clear).
    void Clear();
    // The font stack in force while a page is replayed.
    const std::deque<CFontProperty>& GetReplayFontStack() const { return replayFontStack; }

    // (false, false) reveal going back, (false, true) clear going back, (true, false) reveal going
    // forward, (true, true) clear going forward and at closing.
    CTextRenderer::TweenList& GetTweenList(bool up, bool out);

    // Replays one page complete onto target, in the top style of fontStack when it has one, else
    // in target's style; voice tags become links. Nothing without a renderer.
    void ShowPage(const std::deque<CFontProperty>& fontStack, const std::vector<CScriptBlock>& tags,
                  CLinkableTextRenderer* target);
    // A voice link's click: the voice tag again, restoring, then the links come back.
    void ExecuteTag(const CScriptBlock& block);

    // Pages under tag 1 (font stacks) and 2 (tags), the tween lists under 3 to 6; the replay
    // state is not saved.
    void Write(CSerializer& archive) override;
    void Read(CSerializer& archive) override;

private:
    void ShowCurrent(const CTextRenderer::TweenList& inTweens);
    void PushFont(CLinkableTextRenderer& target, const CScriptBlock& block);
    void PopFont(CLinkableTextRenderer& target);

    std::deque<std::deque<CFontProperty>> pageFontStacks;
    std::deque<std::vector<CScriptBlock>> pages;
    CTaliven& owner;
    CLinkableTextRenderer* renderer = nullptr;
    CTextRenderer::TweenList downInTweens;
    CTextRenderer::TweenList downOutTweens;
    CTextRenderer::TweenList upInTweens;
    CTextRenderer::TweenList upOutTweens;
    bool rubyOpen = false;
    std::string rubyBase;
    std::string rubyText;
    std::deque<CFontProperty> replayFontStack;
    int32_t currentPage = 0;
};

} // namespace taliven
