/*
 * Connects a double-buffered scene node with the surface cache and with the tweens and movie that
 * change it. A change that may drop pictures runs between two counts: HeldSurfaces before, the
 * base-class change, HeldSurfaces after, and ReleaseDropped then hands the difference back to the
 * surface manager. shownContent and nextContent pick the page being drawn and the page being
 * prepared; equal indices mean the content is not split. Containers pass work such as event
 * switches and drag suspension down to their children. Tween ids are recorded per node so that it
 * can stop or finish them and report a still changing next page.
 */
#include "GRAPHICS/CTalivenLayer.h"

#include <set>
#include <vector>

#include "GRAPHICS/CAnimationLayer.h"
#include "GRAPHICS/CMja.h"
#include "GRAPHICS/CSurfaceManager.h"
#include "GRAPHICS/LayerAttributes.h"
#include "GRAPHICS/TweenRegistry.h"

namespace taliven {

CTalivenLayer::CTalivenLayer(std::shared_ptr<CSurfaceManager> surfaceManager)
    : surfaceManager(std::move(surfaceManager))
{
}

CTalivenLayer::CTalivenLayer(std::shared_ptr<CSurfaceManager> surfaceManager, std::shared_ptr<IDisplayObject> object,
                             bool text)
    : CProgressiveLayerSet(KIND_OBJECT, std::move(object)), surfaceManager(std::move(surfaceManager)), isText(text)
{
}

CTalivenLayer::CTalivenLayer(std::shared_ptr<CSurfaceManager> surfaceManager, std::shared_ptr<ILayer> layer,
                             std::shared_ptr<CMja> movie)
    : CProgressiveLayerSet(std::move(layer)), surfaceManager(std::move(surfaceManager)), movie(std::move(movie))
{
}

CTalivenLayer::~CTalivenLayer()
{
    // Tweens go first, while the node is still whole. The pictures are then counted before the
    // base destructor lets the content go, and the empty second map makes each counted reference a
    // dropped one.
    StopTweens();
    if (surfaceManager && kind != KIND_CONTAINER) {
        ReleaseDropped(HeldSurfaces(false), {});
    }
}

// Adds to counts without clearing it, so a caller can put a further object on top of an earlier
// count. Null or an object of another class adds nothing. The set holds layer objects, not
// pictures: one frame object entered at two times counts once, while two frame objects with the
// same picture count twice.
void CTalivenLayer::CountSurfaces(const IDisplayObject* object, bool masksOnly, SurfaceCounts& counts)
{
    // Each image layer holds one reference to its image and one to its mask; an animation's
    // frames hold theirs each, even when two frames show the same picture.
    std::set<const ILayer*> holders;
    if (const auto* layer = dynamic_cast<const ILayer*>(object)) {
        holders.insert(layer);
    } else if (const auto* animation = dynamic_cast<const CAnimationLayer*>(object)) {
        for (const auto& entry : animation->GetFrames()) {
            if (const auto* frame = dynamic_cast<const ILayer*>(entry.second.get())) {
                holders.insert(frame);
            }
        }
    }
    for (const ILayer* holder : holders) {
        if (!masksOnly) {
            if (ISurface* image = holder->GetSurface().get()) {
                ++counts[image];
            }
        }
        if (ISurface* mask = holder->GetMaskSurface().get()) {
            ++counts[mask];
        }
    }
}

CTalivenLayer::SurfaceCounts CTalivenLayer::HeldSurfaces(bool masksOnly) const
{
    SurfaceCounts held;
    CountSurfaces(content[shownContent].get(), masksOnly, held);
    if (nextContent != shownContent) {
        SurfaceCounts next;
        CountSurfaces(content[nextContent].get(), masksOnly, next);
        // Takes the larger count of the two pages, not the sum, because a split page shares the
        // references it was cloned with. With A once on both pages the result is A:1; with A on
        // one and B on the other it is A:1, B:1.
        for (const auto& [surface, count] : next) {
            int& total = held[surface];
            total = std::max(total, count);
        }
    }
    return held;
}

void CTalivenLayer::ReleaseDropped(const SurfaceCounts& before, const SurfaceCounts& after)
{
    if (!surfaceManager) {
        return;
    }
    // Goes by the counts before the change: A:2 before and A:1 after gives one Release. A surface
    // whose count grew yields a negative number and the loop does not run; one found only in the
    // second map is not looked at. The surface pointers serve as keys and are not dereferenced
    // here.
    for (const auto& [surface, count] : before) {
        const auto kept = after.find(surface);
        const int dropped = count - (kept == after.end() ? 0 : kept->second);
        for (int i = 0; i < dropped; ++i) {
            surfaceManager->Release(surface);
        }
    }
}

CProgressiveDisplayObjectSet* CTalivenLayer::GetChild(const std::string& id)
{
    return CProgressiveLayerSet::GetChild(id);
}

IDisplayObject* CTalivenLayer::GetContentForWrite()
{
    // Message text skips the base-class handling and hands out the shown object itself, so
    // attributes applied through ApplyAttributes reach the text on screen without waiting for a
    // flip.
    if (isText) {
        return content[shownContent].get();
    }
    return CProgressiveLayerSet::GetContentForWrite();
}

void CTalivenLayer::Flip()
{
    if (kind == KIND_CONTAINER || shownContent == nextContent) {
        CProgressiveLayerSet::Flip();
        return;
    }
    // Has to be counted before the base flip, which may let a page's content go. If A is shown, B
    // is next and only B remains afterwards, A is released once and B keeps its count.
    const SurfaceCounts before = HeldSurfaces(false);
    CProgressiveLayerSet::Flip();
    ReleaseDropped(before, HeldSurfaces(false));
}

void CTalivenLayer::SetSurface(std::shared_ptr<ISurface> surface)
{
    // The caller answers for the image it replaces; the mask the new image drops is ours.
    const SurfaceCounts before = HeldSurfaces(true);
    CProgressiveLayerSet::SetSurface(std::move(surface));
    ReleaseDropped(before, HeldSurfaces(true));
}

void CTalivenLayer::SetMaskSurface(std::shared_ptr<ISurface> mask)
{
    // While the pages are split and the other one still has the old mask, the count of that mask
    // stays at 1 and nothing is released yet; the flip that drops the other page does it.
    const SurfaceCounts before = HeldSurfaces(true);
    CProgressiveLayerSet::SetMaskSurface(std::move(mask));
    ReleaseDropped(before, HeldSurfaces(true));
}

void CTalivenLayer::SetEventEnabled(int kind, bool enabled)
{
    // The parameter hides the member of the same name, so the node's own kind needs this->, while
    // the plain name is the event kind passed on.
    if (this->kind != KIND_CONTAINER) {
        CProgressiveLayerSet::SetEventEnabled(kind, enabled);
        return;
    }
    auto pass = [&](const ChildMap& map) {
        for (const auto& entry : map) {
            if (auto* layer = dynamic_cast<ILayer*>(entry.second.get())) {
                layer->SetEventEnabled(kind, enabled);
            }
        }
    };
    pass(children[shownChildren]);
    if (nextChildren != shownChildren) {
        pass(children[nextChildren]);
    }
}

void CTalivenLayer::Draw(const CMatrix2D& parent, float parentAlpha)
{
    // The movie moves on before the base class draws, so that cached copies are already marked
    // stale and the new picture appears in this same pass.
    if (movie && movie->Update()) {
        OnPixelsChanged();
    }
    CProgressiveLayerSet::Draw(parent, parentAlpha);
}

bool CTalivenLayer::TakeChanged()
{
    // Asked first and stored, so that the base class is called on each path. Written after
    // IsMoviePlaying() in the || it would be skipped for as long as a movie plays.
    const bool changed = CProgressiveLayerSet::TakeChanged();
    return IsMoviePlaying() || changed;
}

bool CTalivenLayer::AddAnimationFrame(std::shared_ptr<IDisplayObject> frame, unsigned time)
{
    auto* next = dynamic_cast<CAnimationLayer*>(content[nextContent].get());
    auto* shown = dynamic_cast<CAnimationLayer*>(content[shownContent].get());
    // Without an animation on the next page nothing has been counted or released, so the
    // references of the frame stay with the caller.
    if (!next) {
        return true;
    }
    // The new frame brings references of its own; what the pages no longer hold afterwards goes.
    SurfaceCounts before = HeldSurfaces(false);
    // The new frame is counted in before it is added, which also covers a replacement showing the
    // same picture: A:1 on the page plus A:1 from the frame gives A:2, afterwards A:1 is held, and
    // one reference goes back. An empty frame adds nothing to the count.
    CountSurfaces(frame.get(), false, before);
    next->AddFrame(frame, time);
    if (shown && shown != next) {
        shown->AddFrame(frame, time);
    }
    ReleaseDropped(before, HeldSurfaces(false));
    return false;
}

void CTalivenLayer::OnPixelsChanged()
{
    // A scaled, rotated or screen-fitted layer draws a cached copy of its picture.
    for (const std::shared_ptr<ILayer>& layer : layers) {
        if (auto* object = dynamic_cast<CDisplayObject*>(layer.get())) {
            object->MarkContentDirty();
        }
    }
}

CProgressiveDisplayObjectSet* CTalivenLayer::MakeEmpty() const
{
    return new CTalivenLayer(surfaceManager);
}

IDisplayObject* CTalivenLayer::Clone(bool copyValues)
{
    // Without copyValues the result is an empty node that shares just the surface manager.
    auto* copy = new CTalivenLayer(surfaceManager);
    if (copyValues) {
        CopySetInto(*copy);
        CopyLayersInto(*copy);
        copy->shownAlpha = shownAlpha;
        copy->movie = movie;
        copy->isText = isText;
        copy->tweenIds = tweenIds;
        copy->dragSuspended[0] = dragSuspended[0];
        copy->dragSuspended[1] = dragSuspended[1];
    }
    return copy;
}

int CTalivenLayer::FindLayer(const std::string& id, std::shared_ptr<CTalivenLayer>& out)
{
    std::shared_ptr<CProgressiveDisplayObjectSet> found;
    if (Find(id, found) != 0) {
        return 1;
    }
    // A node of another class counts as not found, and out is then left as it was.
    auto layer = std::dynamic_pointer_cast<CTalivenLayer>(found);
    if (!layer) {
        return 1;
    }
    out = std::move(layer);
    return 0;
}

// Builds the dotted keys on the way down. For the id "a" with a container "b" below it that holds
// "c", out receives "a", "a.b" and "a.b.c". An entry already under one of these keys is replaced,
// and children of other classes are passed over together with what is below them.
void CTalivenLayer::CollectLayers(const std::string& id, LayerMap& out, const std::string& prefix)
{
    if (id.empty()) {
        for (const auto& [name, child] : children[nextChildren]) {
            auto layer = std::dynamic_pointer_cast<CTalivenLayer>(child);
            if (!layer) {
                continue;
            }
            out[prefix + name] = layer;
            if (layer->GetKind() == KIND_CONTAINER) {
                layer->CollectLayers("", out, prefix + name + ".");
            }
        }
        return;
    }
    std::shared_ptr<CTalivenLayer> layer;
    if (FindLayer(id, layer) != 0) {
        return;
    }
    out[id] = layer;
    if (layer->GetKind() == KIND_CONTAINER) {
        layer->CollectLayers("", out, id + ".");
    }
}

void CTalivenLayer::CollectLayers(const std::string& id, LayerMap& out)
{
    CollectLayers(id, out, "");
}

void CTalivenLayer::ApplyAttributes(const std::map<std::string, std::string>& attributes)
{
    ApplyLayerAttributes(GetContentForWrite(), attributes);
}

void CTalivenLayer::AddTween(unsigned id)
{
    // Ended tweens are forgotten here, so a layer tweened again and again keeps a short list.
    std::erase_if(tweenIds, [](unsigned held) { return !IsTweenRegistered(held); });
    tweenIds.insert(id);
}

void CTalivenLayer::StopTweens()
{
    const std::set<unsigned> ids = std::move(tweenIds);
    // A moved-from set has no guaranteed content, hence the clear. Looping over the local copy
    // keeps the iteration valid if a call comes back and changes tweenIds.
    tweenIds.clear();
    for (unsigned id : ids) {
        StopTween(id);
    }
}

void CTalivenLayer::FinishTweens()
{
    // A completion handler may start a new tween on this layer: it stays recorded.
    const std::set<unsigned> ids = std::move(tweenIds);
    tweenIds.clear();
    for (unsigned id : ids) {
        FinishTween(id);
    }
}

bool CTalivenLayer::IsNextPageChanged()
{
    const IDisplayObject* next = content[nextContent].get();
    // A node hidden on the next page answers no before its tweens or children are looked at, so
    // animation below an invisible container does not count as a change.
    if (!next || !next->GetVisible()) {
        return false;
    }
    for (unsigned id : tweenIds) {
        if (IsTweenRegistered(id)) {
            return true;
        }
    }
    if (kind != KIND_CONTAINER) {
        return false;
    }
    for (const auto& entry : children[nextChildren]) {
        if (auto* layer = dynamic_cast<CTalivenLayer*>(entry.second.get()); layer && layer->IsNextPageChanged()) {
            return true;
        }
    }
    return false;
}

bool CTalivenLayer::IsMoviePlaying()
{
    return movie && movie->IsPlaying();
}

void CTalivenLayer::SuspendDrag(bool suspend)
{
    if (kind == KIND_CONTAINER) {
        for (const auto& entry : children[nextChildren]) {
            if (auto* layer = dynamic_cast<CTalivenLayer*>(entry.second.get())) {
                layer->SuspendDrag(suspend);
            }
        }
        return;
    }
    if (kind != KIND_LAYER) {
        return;
    }
    // Both pages of a leaf are handled, whereas containers descend through the next page's
    // children. The marks belong to the slot, not to its role as shown or next, and equal slots
    // are handled once.
    const int slots[2] = {shownContent, nextContent};
    for (int i = 0; i < 2; ++i) {
        const int slot = slots[i];
        if ((i == 1 && slot == slots[0]) || !layers[slot]) {
            continue;
        }
        if (suspend) {
            // A second suspend finds the layer already undraggable and leaves the mark alone, so
            // one resume is enough. A layer that was not draggable gets no mark and stays that
            // way.
            if (layers[slot]->GetDraggable()) {
                dragSuspended[slot] = true;
                layers[slot]->SetDraggable(false);
            }
        } else if (dragSuspended[slot]) {
            dragSuspended[slot] = false;
            layers[slot]->SetDraggable(true);
        }
    }
}

} // namespace taliven
