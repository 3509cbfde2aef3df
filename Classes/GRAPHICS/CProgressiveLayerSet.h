#pragma once

#include <memory>

#include "GRAPHICS/CProgressiveDisplayObjectSet.h"
#include "GRAPHICS/ILayer.h"

namespace taliven {

// A scene node that is also an ILayer: for kind 2 the ILayer getters read the shown page's image
// layer and the setters write both pages' layers; other kinds answer empty, 0 or false and ignore
// the setters.
class CProgressiveLayerSet : public CProgressiveDisplayObjectSet, public ILayer {
public:
    CProgressiveLayerSet() = default;
    CProgressiveLayerSet(int kind, std::shared_ptr<IDisplayObject> content);
    // A kind 2 node showing the image layer.
    explicit CProgressiveLayerSet(std::shared_ptr<ILayer> layer);
    ~CProgressiveLayerSet() override = default;

    IDisplayObject* Clone(bool copyValues) override;
    IDisplayObject* GetContentForWrite() override;

    std::shared_ptr<ISurface> GetSurface() const override;
    std::shared_ptr<ISurface> GetMaskSurface() const override;
    int GetColorKey() const override;
    int GetClickThreshold() const override;
    bool GetDraggable() const override;
    Handler GetEventHandler(int kind) const override;
    bool IsEventEnabled(int kind) const override;
    void SetSurface(std::shared_ptr<ISurface> surface) override;
    void SetMaskSurface(std::shared_ptr<ISurface> mask) override;
    void SetClickThreshold(int value) override;
    void SetDraggable(bool value) override;
    void SetEventHandler(int kind, Handler handler) override;
    void SetEventEnabled(int kind, bool enabled) override;
    void BeginDrag() override;

    // The image layer of the shown page, or null.
    ILayer* GetShownLayer() const;

protected:
    CProgressiveDisplayObjectSet* MakeEmpty() const override;
    void CopyLayersInto(CProgressiveLayerSet& copy) const;
    template <typename F> void ForBothLayers(F f);

    std::shared_ptr<ILayer> layers[2];
};

} // namespace taliven
