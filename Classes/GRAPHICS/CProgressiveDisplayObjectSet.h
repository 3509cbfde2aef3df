#pragma once

#include <map>
#include <memory>
#include <string>

#include "GRAPHICS/CDisplayObject.h"

namespace taliven {

// A double-buffered scene node: a content object carrying its display properties and, for kind 0,
// named children. Each node has a shown page (what the screen shows) and a next page (what tags
// change); both share every object until a write splits them, content and children each on their
// own, and Flip joins them again with the next page shown. Children are visited in NameLess order.
// Dotted ids ("a.b.c") address the next page's children; only kind 0 nodes have children.
class CProgressiveDisplayObjectSet : public virtual IDisplayObject {
public:
    enum KIND {
        KIND_CONTAINER = 0,
        KIND_OBJECT = 1,
        KIND_LAYER = 2,
    };

    // Numeric names (digits, the first character possibly "-"; the empty name too) come first in
    // numeric order, then the others in unsigned byte order; equal values fall back to bytes.
    struct NameLess {
        bool operator()(const std::string& a, const std::string& b) const;
    };
    static bool IsNumericName(const std::string& name);

    using ChildMap = std::map<std::string, std::shared_ptr<CProgressiveDisplayObjectSet>, NameLess>;

    // The content of a container: its passes visit the owner's children with its world and alpha.
    class CPropertyHolder : public CDisplayObject {
    public:
        explicit CPropertyHolder(CProgressiveDisplayObjectSet* owner) : owner(owner) {}
        IDisplayObject* Clone(bool copyValues) override;
        void SetOwner(CProgressiveDisplayObjectSet* value) { owner = value; }

    protected:
        void OnUpdate(const CMatrix2D& world, float alpha, int dirty) override;
        void OnDraw(const CMatrix2D& world, float alpha, int dirty) override;
        bool TakeContentChanged() override;

    private:
        CProgressiveDisplayObjectSet* owner;
    };

    // A container with a new property holder.
    CProgressiveDisplayObjectSet();
    // A leaf of the given kind showing content.
    CProgressiveDisplayObjectSet(int kind, std::shared_ptr<IDisplayObject> content);
    CProgressiveDisplayObjectSet(const CProgressiveDisplayObjectSet&) = delete;
    CProgressiveDisplayObjectSet& operator=(const CProgressiveDisplayObjectSet&) = delete;
    ~CProgressiveDisplayObjectSet() override = default;

    // The passes of the next page (the transition picture).
    virtual void UpdateNextPage(const CMatrix2D& parent, float parentAlpha);
    virtual void DrawNextPage(const CMatrix2D& parent, float parentAlpha);
    virtual int GetKind() const { return kind; }
    // 0 and out = the node at id; 1 when there is none (or the path runs through a leaf).
    virtual int Find(const std::string& id, std::shared_ptr<CProgressiveDisplayObjectSet>& out);
    // The node at id, or null.
    virtual CProgressiveDisplayObjectSet* GetChild(const std::string& id);
    virtual const ChildMap& GetShownChildren() const { return children[shownChildren]; }
    virtual const ChildMap& GetNextChildren() const { return children[nextChildren]; }
    virtual IDisplayObject* GetNextContent() const { return content[nextContent].get(); }
    // The next page's content, split from the shown page first when they are joined.
    virtual IDisplayObject* GetContentForWrite();
    // Puts child at id in the next page, making containers for missing levels; an empty child
    // removes the id. A path through a leaf changes nothing.
    virtual void SetChild(const std::string& id, std::shared_ptr<CProgressiveDisplayObjectSet> child);
    // Makes the next page the shown one, depth first through the next page's children.
    virtual void Flip();
    virtual void UpdateChildren(const CMatrix2D& world, float alpha);
    virtual void DrawChildren(const CMatrix2D& world, float alpha);
    // TakeChanged of every shown child.
    virtual bool TakeChildrenChanged();

    bool IsSplit() const { return shownContent != nextContent || shownChildren != nextChildren; }

    int GetLeft() const override;
    int GetTop() const override;
    int GetRight() const override;
    int GetBottom() const override;
    int GetWidth() const override;
    int GetHeight() const override;
    IDisplayObject* Clone(bool copyValues) override;
    void Update(const CMatrix2D& parent, float parentAlpha) override;
    void Draw(const CMatrix2D& parent, float parentAlpha) override;
    int GetAlpha() const override;
    int GetAnchorX() const override;
    int GetAnchorY() const override;
    int GetXScale() const override;
    int GetYScale() const override;
    int GetRotate() const override;
    bool GetReverseX() const override;
    bool GetReverseY() const override;
    const CRect& GetClip() const override;
    int GetLayerMode() const override;
    bool GetVisible() const override;
    int GetDirtyFlags() const override;
    // The setters write both pages' content, so a tween animates what is shown and what comes.
    void SetLeft(int value) override;
    void SetTop(int value) override;
    void SetAlpha(int value) override;
    void SetAnchorX(int value) override;
    void SetAnchorY(int value) override;
    void SetXScale(int value) override;
    void SetYScale(int value) override;
    void SetRotate(int degrees) override;
    void SetReverseX(bool value) override;
    void SetReverseY(bool value) override;
    void SetClip(const IRect& value) override;
    void SetLayerMode(int mode) override;
    void SetVisible(bool value) override;
    // The shown page: a flip that brought another one, and the changes of its content.
    bool TakeChanged() override;

protected:
    // A new node of the same class with defaults (a container); Clone adds the values.
    virtual CProgressiveDisplayObjectSet* MakeEmpty() const;
    // Copies kind, content, children, page indices and the pass flag into copy.
    void CopySetInto(CProgressiveDisplayObjectSet& copy) const;
    const IDisplayObject* Shown() const { return content[shownContent].get(); }
    template <typename F> void ForBoth(F f);
    void SplitChildren();

    int kind = KIND_CONTAINER;
    std::shared_ptr<IDisplayObject> content[2];
    ChildMap children[2];
    int shownContent = 0;
    int nextContent = 0;
    int shownChildren = 0;
    int nextChildren = 0;
    bool inNextPass = false;
    // A new node, or a flip that showed another content or other children.
    bool shownPageChanged = true;
};

} // namespace taliven
