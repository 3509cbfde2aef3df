/*
 * Implements a scene node whose content and child map each have two slots, with indices saying
 * which slot is shown and which is next. Equal indices mean the pages are joined; the first write
 * to the next page fills the other slot, and Flip frees the old slot and joins the indices again.
 * Update and Draw run on the content, and a container's content is a property holder that calls
 * back into its owner to visit the children. The inNextPass flag tells that callback which child
 * map to walk.
 */
#include "GRAPHICS/CProgressiveDisplayObjectSet.h"

#include <cstring>

#include "base/MbString.h"

namespace taliven {

namespace {

// Compares two numeric names by value, any length: sign, then magnitude without leading zeros.
int CompareNumeric(const std::string& a, const std::string& b)
{
    // Returns the digits without leading zeros, so "007" gives "7", while "0", "-" and the empty
    // name all give an empty magnitude, meaning zero.
    auto split = [](const std::string& s, bool& negative) {
        size_t i = 0;
        negative = !s.empty() && s[0] == '-';
        if (negative) {
            i = 1;
        }
        while (i < s.size() && s[i] == '0') {
            ++i;
        }
        return s.substr(i);
    };
    bool negA = false;
    bool negB = false;
    const std::string ma = split(a, negA);
    const std::string mb = split(b, negB);
    // "-0" and "-" are zero, not negative.
    negA = negA && !ma.empty();
    // With zero treated as unsigned, differing signs settle the order at once: "-3" comes before
    // "0", and "-0" equals "0".
    negB = negB && !mb.empty();
    if (negA != negB) {
        return negA ? -1 : 1;
    }
    int magnitude = 0;
    // Without leading zeros the longer number is the larger one, so "10" beats "9" without
    // converting either, and no length can overflow. Equal lengths compare digit by digit.
    if (ma.size() != mb.size()) {
        magnitude = ma.size() < mb.size() ? -1 : 1;
    } else {
        magnitude = ma.compare(mb) < 0 ? -1 : (ma.compare(mb) > 0 ? 1 : 0);
    }
    // Among negatives the larger magnitude comes first: for "-12" and "-5" the magnitude result 1
    // becomes -1.
    return negA ? -magnitude : magnitude;
}

bool BytesLess(const std::string& a, const std::string& b)
{
    // std::string compares chars, which are signed here; names compare as unsigned bytes.
    const size_t n = std::min(a.size(), b.size());
    // memcmp compares unsigned bytes over the common length; when those match, the shorter name
    // comes first, so "ab" precedes "abc".
    const int r = std::memcmp(a.data(), b.data(), n);
    return r != 0 ? r < 0 : a.size() < b.size();
}

// Head of a dotted id and whether a rest follows it.
bool SplitId(const std::string& id, std::string& head, std::string& rest)
{
    const char* text = id.c_str();
    const char* dot = ScanToChar(text, '.', CharsetKind_ShiftJis, &head);
    // For "a.b.c" the head is "a" and the rest "b.c", which the next level splits again. An id
    // ending in a dot, such as "a.", still counts as having a rest, an empty one.
    if (*dot != '.') {
        head = id;
        rest.clear();
        return false;
    }
    rest = std::string(dot + 1, text + id.size());
    return true;
}

} // namespace

bool CProgressiveDisplayObjectSet::IsNumericName(const std::string& name)
{
    // No digit is required, so the empty name and a lone "-" pass as numeric; CompareNumeric gives
    // both the value zero.
    for (size_t i = 0; i < name.size(); ++i) {
        const char ch = name[i];
        if (ch >= '0' && ch <= '9') {
            continue;
        }
        if (i == 0 && ch == '-') {
            continue;
        }
        return false;
    }
    return true;
}

bool CProgressiveDisplayObjectSet::NameLess::operator()(const std::string& a, const std::string& b) const
{
    const bool numA = IsNumericName(a);
    const bool numB = IsNumericName(b);
    if (numA && numB) {
        // Names of equal value, such as "7" and "07", must still be told apart or the map would
        // treat them as one key. The byte order puts "07" first.
        const int r = CompareNumeric(a, b);
        return r != 0 ? r < 0 : BytesLess(a, b);
    }
    if (numA != numB) {
        // Numeric names sort ahead of the others, which keeps the order consistent when both sorts
        // are mixed in one map.
        return numA;
    }
    return BytesLess(a, b);
}

IDisplayObject* CProgressiveDisplayObjectSet::CPropertyHolder::Clone(bool copyValues)
{
    // The copy keeps the same owner, which is right when a node splits its own content;
    // CopySetInto sets a new owner when the holder goes to another node.
    auto* copy = new CPropertyHolder(owner);
    if (copyValues) {
        copy->CopyProperties(*this);
    }
    return copy;
}

void CProgressiveDisplayObjectSet::CPropertyHolder::OnUpdate(const CMatrix2D& world, float alpha, int)
{
    // The owner is a plain pointer back to the node that holds this object. The node picks the
    // page by its inNextPass flag, so the holder serves both kinds of pass.
    if (owner) {
        owner->UpdateChildren(world, alpha);
    }
}

void CProgressiveDisplayObjectSet::CPropertyHolder::OnDraw(const CMatrix2D& world, float alpha, int)
{
    if (owner) {
        owner->DrawChildren(world, alpha);
    }
}

bool CProgressiveDisplayObjectSet::CPropertyHolder::TakeContentChanged()
{
    // Asking also clears the children's change marks, so one change is reported once.
    return owner && owner->TakeChildrenChanged();
}

CProgressiveDisplayObjectSet::CProgressiveDisplayObjectSet()
{
    content[0] = std::make_shared<CPropertyHolder>(this);
}

CProgressiveDisplayObjectSet::CProgressiveDisplayObjectSet(int kind, std::shared_ptr<IDisplayObject> object)
    : kind(kind)
{
    // A container needs a holder that points back to itself, so an object passed along with this
    // kind is not used.
    if (kind == KIND_CONTAINER) {
        content[0] = std::make_shared<CPropertyHolder>(this);
        return;
    }
    // The getters rely on a shown content; an empty one behaves as a bare display object.
    content[0] = object ? std::move(object) : std::make_shared<CDisplayObject>();
}

template <typename F> void CProgressiveDisplayObjectSet::ForBoth(F f)
{
    // The shown slot must be filled at all times. While the pages are joined both indices name the
    // same object, and the test keeps it from being written twice.
    f(*content[shownContent]);
    if (nextContent != shownContent && content[nextContent]) {
        f(*content[nextContent]);
    }
}

void CProgressiveDisplayObjectSet::UpdateNextPage(const CMatrix2D& parent, float parentAlpha)
{
    // The flag is set only around the call on the content, so that UpdateChildren, reached through
    // the property holder, takes the next page's children. It must be cleared again, or ordinary
    // passes would show the next page.
    inNextPass = true;
    if (content[nextContent]) {
        content[nextContent]->Update(parent, parentAlpha);
    }
    inNextPass = false;
}

void CProgressiveDisplayObjectSet::DrawNextPage(const CMatrix2D& parent, float parentAlpha)
{
    inNextPass = true;
    if (content[nextContent]) {
        content[nextContent]->Draw(parent, parentAlpha);
    }
    inNextPass = false;
}

int CProgressiveDisplayObjectSet::Find(const std::string& id, std::shared_ptr<CProgressiveDisplayObjectSet>& out)
{
    std::string head;
    std::string rest;
    // The lookup runs on the next page, so it finds nodes added since the last Flip and misses
    // those already removed. When it returns 1, out keeps its former value.
    const bool hasRest = SplitId(id, head, rest);
    const ChildMap& next = children[nextChildren];
    const auto it = next.find(head);
    if (it == next.end() || !it->second) {
        return 1;
    }
    if (!hasRest) {
        out = it->second;
        return 0;
    }
    if (it->second->GetKind() != KIND_CONTAINER) {
        return 1;
    }
    return it->second->Find(rest, out);
}

CProgressiveDisplayObjectSet* CProgressiveDisplayObjectSet::GetChild(const std::string& id)
{
    std::shared_ptr<CProgressiveDisplayObjectSet> found;
    // The local hold ends on return, so the pointer is valid only as long as something else, such
    // as the tree, still holds the node.
    return Find(id, found) == 0 ? found.get() : nullptr;
}

IDisplayObject* CProgressiveDisplayObjectSet::GetContentForWrite()
{
    // With both indices at 0, next becomes 1 and slot 1 gets a clone carrying the shown values.
    // Later calls before a Flip return that same clone, so successive writes add up.
    if (shownContent == nextContent) {
        nextContent = 1 - shownContent;
        content[nextContent].reset(content[shownContent]->Clone(true));
    }
    return content[nextContent].get();
}

void CProgressiveDisplayObjectSet::SplitChildren()
{
    if (shownChildren == nextChildren) {
        nextChildren = 1 - shownChildren;
        // Copies the map but shares the child nodes, so adding or removing names touches one page
        // only, while each child keeps track of its own two pages.
        children[nextChildren] = children[shownChildren];
    }
}

void CProgressiveDisplayObjectSet::SetChild(const std::string& id, std::shared_ptr<CProgressiveDisplayObjectSet> child)
{
    std::string head;
    std::string rest;
    if (SplitId(id, head, rest)) {
        const auto it = children[nextChildren].find(head);
        std::shared_ptr<CProgressiveDisplayObjectSet> level;
        // An existing level is used as it is, without splitting this node, because only the map
        // further down changes.
        if (it != children[nextChildren].end() && it->second) {
            if (it->second->GetKind() != KIND_CONTAINER) {
                return;
            }
            level = it->second;
        } else {
            // Removing something below a missing level must not create that level.
            if (!child) {
                return;
            }
            SplitChildren();
            // MakeEmpty is virtual, so the levels in between get the class of this node. For "a.b"
            // with no "a", an empty "a" is added here and "b" goes into it below.
            level.reset(MakeEmpty());
            children[nextChildren][head] = level;
        }
        level->SetChild(rest, std::move(child));
        return;
    }
    SplitChildren();
    if (!child) {
        children[nextChildren].erase(head);
        return;
    }
    children[nextChildren][head] = std::move(child);
}

void CProgressiveDisplayObjectSet::Flip()
{
    // A copy: a child's flip may end the last hold on objects the map refers to.
    const ChildMap next = children[nextChildren];
    // Only children of the next page are flipped; those that exist solely on the shown page are
    // dropped with its map further down.
    for (const auto& entry : next) {
        if (entry.second) {
            entry.second->Flip();
        }
    }
    // Has to be tested before the indices are joined, since afterwards IsSplit is false.
    if (IsSplit()) {
        shownPageChanged = true;
    }
    // The old slot is freed only when the indices differ; in the joined state it is also the next
    // one, and clearing it would lose the current content. The same holds for the child map below.
    if (shownContent != nextContent) {
        content[shownContent].reset();
    }
    if (shownChildren != nextChildren) {
        children[shownChildren].clear();
    }
    shownContent = nextContent;
    shownChildren = nextChildren;
}

void CProgressiveDisplayObjectSet::UpdateChildren(const CMatrix2D& world, float alpha)
{
    if (!inNextPass) {
        // Walks a copy, which keeps each child alive and the iteration valid even if an update
        // changes this node's children.
        const ChildMap shown = children[shownChildren];
        for (const auto& entry : shown) {
            if (entry.second) {
                entry.second->Update(world, alpha);
            }
        }
        return;
    }
    const ChildMap next = children[nextChildren];
    for (const auto& entry : next) {
        if (entry.second) {
            // Calls the child's next-page pass, not Update, so the choice of page carries down the
            // whole tree.
            entry.second->UpdateNextPage(world, alpha);
        }
    }
}

void CProgressiveDisplayObjectSet::DrawChildren(const CMatrix2D& world, float alpha)
{
    if (!inNextPass) {
        // Unlike the update pass, this walks the map itself, so drawing must not remove children
        // of this node.
        for (const auto& entry : children[shownChildren]) {
            if (entry.second) {
                entry.second->Draw(world, alpha);
            }
        }
        return;
    }
    for (const auto& entry : children[nextChildren]) {
        if (entry.second) {
            entry.second->DrawNextPage(world, alpha);
        }
    }
}

bool CProgressiveDisplayObjectSet::TakeChildrenChanged()
{
    // Every child is asked, so none keeps a change that was already drawn.
    bool changed = false;
    for (const auto& entry : children[shownChildren]) {
        if (entry.second && entry.second->TakeChanged()) {
            changed = true;
        }
    }
    return changed;
}

bool CProgressiveDisplayObjectSet::TakeChanged()
{
    // Both sources are read before they are combined; a short-circuit on the flip would leave the
    // content's mark set and report it again next time.
    const bool flipped = shownPageChanged;
    shownPageChanged = false;
    const bool content = this->content[shownContent]->TakeChanged();
    return flipped || content;
}

CProgressiveDisplayObjectSet* CProgressiveDisplayObjectSet::MakeEmpty() const
{
    return new CProgressiveDisplayObjectSet();
}

void CProgressiveDisplayObjectSet::CopySetInto(CProgressiveDisplayObjectSet& copy) const
{
    // shownPageChanged is not copied, so a fresh copy still reports a change on its first
    // TakeChanged.
    copy.kind = kind;
    copy.shownContent = shownContent;
    copy.nextContent = nextContent;
    copy.shownChildren = shownChildren;
    copy.nextChildren = nextChildren;
    copy.inNextPass = inNextPass;
    // The maps are copied but the nodes in them are shared with the original, as are the content
    // objects of a leaf below.
    copy.children[0] = children[0];
    copy.children[1] = children[1];
    if (kind != KIND_CONTAINER) {
        copy.content[0] = content[0];
        copy.content[1] = content[1];
        return;
    }
    // A property holder visits its owner's children: the copy gets holders of its own, with the
    // same values, or it would draw (and outlive) the original's.
    for (int slot = 0; slot < 2; ++slot) {
        // MakeEmpty may already have put a holder into slot 0, so an empty slot has to be emptied
        // in the copy as well.
        if (!content[slot]) {
            copy.content[slot].reset();
        } else if (slot == 1 && content[1] == content[0]) {
            copy.content[1] = copy.content[0];
        } else {
            // The clone still names the original as its owner; without SetOwner the copy's passes
            // would visit the original's children.
            IDisplayObject* clone = content[slot]->Clone(true);
            if (auto* holder = dynamic_cast<CPropertyHolder*>(clone)) {
                holder->SetOwner(&copy);
            }
            copy.content[slot].reset(clone);
        }
    }
}

IDisplayObject* CProgressiveDisplayObjectSet::Clone(bool copyValues)
{
    // The caller owns the result. Without copyValues it is an empty container, even when this node
    // is a leaf.
    CProgressiveDisplayObjectSet* copy = MakeEmpty();
    if (copyValues) {
        CopySetInto(*copy);
    }
    return copy;
}

void CProgressiveDisplayObjectSet::Update(const CMatrix2D& parent, float parentAlpha)
{
    content[shownContent]->Update(parent, parentAlpha);
}

void CProgressiveDisplayObjectSet::Draw(const CMatrix2D& parent, float parentAlpha)
{
    content[shownContent]->Draw(parent, parentAlpha);
}

// The getters read the shown page alone, so a value written through GetContentForWrite appears
// here only after Flip.
int CProgressiveDisplayObjectSet::GetLeft() const { return Shown()->GetLeft(); }
int CProgressiveDisplayObjectSet::GetTop() const { return Shown()->GetTop(); }
int CProgressiveDisplayObjectSet::GetRight() const { return Shown()->GetRight(); }
int CProgressiveDisplayObjectSet::GetBottom() const { return Shown()->GetBottom(); }
int CProgressiveDisplayObjectSet::GetWidth() const { return Shown()->GetWidth(); }
int CProgressiveDisplayObjectSet::GetHeight() const { return Shown()->GetHeight(); }
int CProgressiveDisplayObjectSet::GetAlpha() const { return Shown()->GetAlpha(); }
int CProgressiveDisplayObjectSet::GetAnchorX() const { return Shown()->GetAnchorX(); }
int CProgressiveDisplayObjectSet::GetAnchorY() const { return Shown()->GetAnchorY(); }
int CProgressiveDisplayObjectSet::GetXScale() const { return Shown()->GetXScale(); }
int CProgressiveDisplayObjectSet::GetYScale() const { return Shown()->GetYScale(); }
int CProgressiveDisplayObjectSet::GetRotate() const { return Shown()->GetRotate(); }
bool CProgressiveDisplayObjectSet::GetReverseX() const { return Shown()->GetReverseX(); }
bool CProgressiveDisplayObjectSet::GetReverseY() const { return Shown()->GetReverseY(); }
const CRect& CProgressiveDisplayObjectSet::GetClip() const { return Shown()->GetClip(); }
int CProgressiveDisplayObjectSet::GetLayerMode() const { return Shown()->GetLayerMode(); }
bool CProgressiveDisplayObjectSet::GetVisible() const { return Shown()->GetVisible(); }
int CProgressiveDisplayObjectSet::GetDirtyFlags() const { return Shown()->GetDirtyFlags(); }

// The setters write through ForBoth and do not split the pages. If the next page was given a left
// of 200 and SetLeft(50) follows, both pages hold 50.
void CProgressiveDisplayObjectSet::SetLeft(int value) { ForBoth([&](IDisplayObject& o) { o.SetLeft(value); }); }
void CProgressiveDisplayObjectSet::SetTop(int value) { ForBoth([&](IDisplayObject& o) { o.SetTop(value); }); }
void CProgressiveDisplayObjectSet::SetAlpha(int value) { ForBoth([&](IDisplayObject& o) { o.SetAlpha(value); }); }
void CProgressiveDisplayObjectSet::SetAnchorX(int value) { ForBoth([&](IDisplayObject& o) { o.SetAnchorX(value); }); }
void CProgressiveDisplayObjectSet::SetAnchorY(int value) { ForBoth([&](IDisplayObject& o) { o.SetAnchorY(value); }); }
void CProgressiveDisplayObjectSet::SetXScale(int value) { ForBoth([&](IDisplayObject& o) { o.SetXScale(value); }); }
void CProgressiveDisplayObjectSet::SetYScale(int value) { ForBoth([&](IDisplayObject& o) { o.SetYScale(value); }); }
void CProgressiveDisplayObjectSet::SetRotate(int degrees) { ForBoth([&](IDisplayObject& o) { o.SetRotate(degrees); }); }
void CProgressiveDisplayObjectSet::SetReverseX(bool value) { ForBoth([&](IDisplayObject& o) { o.SetReverseX(value); }); }
void CProgressiveDisplayObjectSet::SetReverseY(bool value) { ForBoth([&](IDisplayObject& o) { o.SetReverseY(value); }); }
void CProgressiveDisplayObjectSet::SetClip(const IRect& value) { ForBoth([&](IDisplayObject& o) { o.SetClip(value); }); }
void CProgressiveDisplayObjectSet::SetLayerMode(int mode) { ForBoth([&](IDisplayObject& o) { o.SetLayerMode(mode); }); }
void CProgressiveDisplayObjectSet::SetVisible(bool value) { ForBoth([&](IDisplayObject& o) { o.SetVisible(value); }); }

} // namespace taliven
