/*
 * Lets a scene node with two content pages be used as one image layer. Reads go to the layer of
 * the page on show, writes run over that layer and then the next page's. For kinds other than
 * KIND_LAYER there is no layer to read or write. The layers array uses the same page indexes,
 * shownContent and nextContent, as the inherited content array, so GetContentForWrite has to keep
 * the two in step.
 */
#include "GRAPHICS/CProgressiveLayerSet.h"

namespace taliven {

CProgressiveLayerSet::CProgressiveLayerSet(int kind, std::shared_ptr<IDisplayObject> content)
    : CProgressiveDisplayObjectSet(kind, std::move(content))
{
}

CProgressiveLayerSet::CProgressiveLayerSet(std::shared_ptr<ILayer> layer)
    : CProgressiveDisplayObjectSet(KIND_LAYER, layer)
{
    layers[0] = std::move(layer);
    if (!layers[0]) {
        // No image layer: a leaf that draws nothing and ignores the layer setters.
        kind = KIND_OBJECT;
    }
}

IDisplayObject* CProgressiveLayerSet::Clone(bool copyValues)
{
    // The cast holds only while each override of MakeEmpty returns a CProgressiveLayerSet or a
    // class derived from it.
    auto* copy = static_cast<CProgressiveLayerSet*>(MakeEmpty());
    if (copyValues) {
        CopySetInto(*copy);
        CopyLayersInto(*copy);
    }
    return copy;
}

IDisplayObject* CProgressiveLayerSet::GetContentForWrite()
{
    if (kind != KIND_LAYER || shownContent != nextContent) {
        return CProgressiveDisplayObjectSet::GetContentForWrite();
    }
    IDisplayObject* next = CProgressiveDisplayObjectSet::GetContentForWrite();
    // Done after the base call, so that the slot matches whatever that page now holds. The cast
    // gives null for an object that is not an ILayer, and the getters and ForBothLayers then pass
    // over it.
    layers[nextContent] = std::dynamic_pointer_cast<ILayer>(content[nextContent]);
    return next;
}

ILayer* CProgressiveLayerSet::GetShownLayer() const
{
    return kind == KIND_LAYER ? layers[shownContent].get() : nullptr;
}

template <typename F> void CProgressiveLayerSet::ForBothLayers(F f)
{
    if (kind != KIND_LAYER) {
        return;
    }
    if (layers[shownContent]) {
        f(*layers[shownContent]);
    }
    // With equal indexes the layer is visited once, which matters for calls with effects, such as
    // BeginDrag.
    if (nextContent != shownContent && layers[nextContent]) {
        f(*layers[nextContent]);
    }
}

std::shared_ptr<ISurface> CProgressiveLayerSet::GetSurface() const
{
    const ILayer* layer = GetShownLayer();
    return layer ? layer->GetSurface() : nullptr;
}

std::shared_ptr<ISurface> CProgressiveLayerSet::GetMaskSurface() const
{
    const ILayer* layer = GetShownLayer();
    return layer ? layer->GetMaskSurface() : nullptr;
}

int CProgressiveLayerSet::GetColorKey() const
{
    const ILayer* layer = GetShownLayer();
    return layer ? layer->GetColorKey() : 0;
}

int CProgressiveLayerSet::GetClickThreshold() const
{
    const ILayer* layer = GetShownLayer();
    return layer ? layer->GetClickThreshold() : 0;
}

bool CProgressiveLayerSet::GetDraggable() const
{
    const ILayer* layer = GetShownLayer();
    return layer && layer->GetDraggable();
}

ILayer::Handler CProgressiveLayerSet::GetEventHandler(int kind) const
{
    const ILayer* layer = GetShownLayer();
    return layer ? layer->GetEventHandler(kind) : Handler();
}

bool CProgressiveLayerSet::IsEventEnabled(int kind) const
{
    const ILayer* layer = GetShownLayer();
    return layer && layer->IsEventEnabled(kind);
}

void CProgressiveLayerSet::SetSurface(std::shared_ptr<ISurface> surface)
{
    // The surface is copied for each call; moving it would leave the second layer with null.
    ForBothLayers([&](ILayer& l) { l.SetSurface(surface); });
}

void CProgressiveLayerSet::SetMaskSurface(std::shared_ptr<ISurface> mask)
{
    ForBothLayers([&](ILayer& l) { l.SetMaskSurface(mask); });
}

void CProgressiveLayerSet::SetClickThreshold(int value)
{
    ForBothLayers([&](ILayer& l) { l.SetClickThreshold(value); });
}

void CProgressiveLayerSet::SetDraggable(bool value)
{
    ForBothLayers([&](ILayer& l) { l.SetDraggable(value); });
}

void CProgressiveLayerSet::SetEventHandler(int kind, Handler handler)
{
    ForBothLayers([&](ILayer& l) { l.SetEventHandler(kind, handler); });
}

void CProgressiveLayerSet::SetEventEnabled(int kind, bool enabled)
{
    ForBothLayers([&](ILayer& l) { l.SetEventEnabled(kind, enabled); });
}

void CProgressiveLayerSet::BeginDrag()
{
    // Both pages' layers follow the pointer, but the dragin handler runs once: the first layer
    // that starts dragging runs it, the other starts with its handler held aside.
    bool started = false;
    ForBothLayers([&](ILayer& l) {
        if (!started) {
            l.BeginDrag();
            // A layer that is not draggable counts as not started, so the next one gets the plain
            // call with its handler in place.
            started = l.GetDraggable();
            return;
        }
        Handler dragIn = l.GetEventHandler(EVENT_DRAGIN);
        l.SetEventHandler(EVENT_DRAGIN, Handler());
        l.BeginDrag();
        l.SetEventHandler(EVENT_DRAGIN, std::move(dragIn));
    });
}

CProgressiveDisplayObjectSet* CProgressiveLayerSet::MakeEmpty() const
{
    return new CProgressiveLayerSet();
}

void CProgressiveLayerSet::CopyLayersInto(CProgressiveLayerSet& copy) const
{
    // Copies pointers only, so both sets refer to the same ILayer objects.
    copy.layers[0] = layers[0];
    copy.layers[1] = layers[1];
}

} // namespace taliven
