#pragma once

#include <deque>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "GRAPHICS/CDisplayObject.h"
#include "text/CTextProperty.h"

namespace taliven {

class CFontRenderer;
class ILayer;
class ILayerFactory;

// One page of message text: units become blocks of glyph characters, blocks are broken into lines
// inside the style record's text area, and the lines are laid out lazily at the next update or
// draw. Character indices count from 0 in the order characters were made on the page.
class CTextRenderer : public CDisplayObject {
public:
    using CProperty = CTextProperty;

    // One reveal or hide tween description.
    class CTweenInfo {
    public:
        int param = 6;  // 0 left, 1 top, 2 alpha, 3 xscale, 4 yscale, 5 rotate, 6 none
        bool entire = false;
        int ease = 31;
        int diff = 0;
        int time = 0;
        int delay = 0;
        bool randomdelay = false;
        int yoyo = 0;
        bool out = false;
    };
    using TweenList = std::vector<CTweenInfo>;
    using StringSet = std::unordered_set<std::string>;
    using StringMap = std::unordered_map<std::string, std::string>;
    using IdSet = std::unordered_set<unsigned>;

    class COneLine;
    class COneBlock;
    class COneChar;

    CTextRenderer(std::shared_ptr<CFontRenderer> fontRenderer, ILayerFactory* layerFactory);
    ~CTextRenderer() override;

    IDisplayObject* Clone(bool copyValues) override;

    CProperty& GetProperty() { return property; }
    const CProperty& GetProperty() const { return property; }

    // An empty set is replaced by the built-in set of the current charset.
    virtual void SetKinsoku(const StringSet& head, const StringSet& foot);
    virtual void ResetKinsoku();
    // Levels already open stay open.
    virtual void SetIndent(const StringMap& pairs, bool nest);
    virtual int GetCharset() const { return charset; }
    // Also sets the font renderer's charset and installs the built-in line-break sets.
    virtual void SetCharset(int code);
    // 0 when placed; 1 when the text area is full (the block is then deleted).
    virtual int AddBlock(COneBlock* block);
    // charCount when all was added; else -1 (a unit wider than the area) or -2 (area full) with
    // *rest (when given) at the start of the unit that failed. Earlier units stay.
    virtual int PrintText(const char* text, const char** rest);
    virtual int Print(const char* text) { return PrintText(text, nullptr); }
    // charCount, -1 (wider than the area) or -2 (area full); a failed unit leaves nothing behind.
    virtual int AddUnit(const std::string& unit, const std::string& ruby);
    virtual void NewLine();
    // Ends the page; a non-empty list hides the old page while the new one shows.
    virtual void Clear(const TweenList& outTweenList);
    virtual void ClearNow() { Clear(TweenList()); }
    // Reveal tweens on the characters since the last start (keep) or on the whole page.
    virtual void StartTweens(const TweenList& list, bool keep);
    // Every reveal tween jumps to its end.
    virtual void StopTweens();
    // StopTweens, and the page is laid out again so every value is final.
    virtual void FinishTweens();
    virtual int GetLineIndex() const { return lineIndex; }
    virtual int GetBlockCount() const;
    virtual int GetMaxLineWidth() const;
    virtual int GetTextHeight() const;
    // Attaches the object after the end of the text; empty only detaches.
    virtual void SetCaretObject(std::shared_ptr<ILayer> object);
    virtual bool IsRevealDone() const;
    virtual bool IsClearDone() const;
    virtual COneLine* CreateLine();
    virtual COneBlock* CreateBlock(const std::string& unit, const std::string& ruby);
    virtual COneChar* CreateChar(int code, bool isRuby);
    virtual void Layout();
    virtual void CollectTweenTargets(int first, std::vector<int>& order, std::vector<float>& rubyOrder,
                                     std::vector<int>& blockOrder) const;

    int GetCharCount() const { return charCount; }
    const std::vector<COneLine*>& GetLines() const { return lines; }
    const std::vector<COneLine*>& GetPreviousLines() const { return previousLines; }
    CFontRenderer& GetFontRenderer() const { return *fontRenderer; }
    ILayerFactory* GetLayerFactory() const { return layerFactory; }
    bool IsLaidOut() const { return laidOut; }

    // A copy with values of the layer, or empty for an empty or uncopyable layer.
    static std::shared_ptr<ILayer> CloneLayer(const std::shared_ptr<ILayer>& layer);
    // One tween on a display object's property; 0 (never registered) for a param outside 0-5.
    static unsigned MakeCharTween(IDisplayObject* object, int param, int ease, int diff, int time, int delay,
                                  int yoyo, bool out);

protected:
    // Only Clone makes an object without lines.
    CTextRenderer();
    void OnUpdate(const CMatrix2D& world, float alpha, int dirty) override;
    void OnDraw(const CMatrix2D& world, float alpha, int dirty) override;
    // A layout still to come (new text, a new page) or a change of a line, hidden ones included.
    bool TakeContentChanged() override;
    // Copies every member into copy, with cloned lines and empty tween-id sets.
    void CopyInto(CTextRenderer& copy) const;
    void AddIndentSpacer();
    void RunTweenList(const TweenList& list, const std::vector<int>& order, const std::vector<float>& rubyOrder,
                      const std::vector<int>& blockOrder, IdSet& ids);
    void DeleteLines(std::vector<COneLine*>& which);

    std::shared_ptr<CFontRenderer> fontRenderer;
    ILayerFactory* layerFactory = nullptr;
    CProperty property;
    StringSet headForbidden = StringSet(11);
    StringSet footForbidden = StringSet(11);
    StringMap indentPairs = StringMap(11);
    bool indentNest = false;
    int charset = 0;
    bool laidOut = false;
    bool afterNewLine = false;
    bool pullBack = false;
    std::deque<std::string> openClosers;
    std::deque<int> indentWidths;
    int lineIndex = 0;
    int closedHeight = 0;
    int charCount = 0;
    int firstUntweened = 0;
    std::vector<COneLine*> lines;
    std::vector<COneLine*> previousLines;
    IdSet revealTweens = IdSet(11);
    IdSet outTweens = IdSet(11);
};

} // namespace taliven
