#pragma once

#include <any>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "GRAPHICS/CDisplayObject.h"

namespace taliven {

class CGraphicLoaders;
class ILayer;
class ILayerFactory;
class ISurfaceFactory;

// A slider widget: a background picture and a handle picture. Dragging the handle with the left
// button along the background reports a value between the lower and upper bound, always within
// them. The pictures are drawn in the slider's own coordinates, background first; they get no
// update pass of their own.
class CUISlider : public CDisplayObject {
public:
    using Attributes = std::map<std::string, std::any>;
    using SlideFunction = std::function<void(int value)>;

    CUISlider(ILayerFactory* layerFactory, ISurfaceFactory* surfaceFactory, CGraphicLoaders* loaders);
    ~CUISlider() override;

    // "width" (horizontal) or "height" (vertical), "x", "y", "background_path", "controller_path",
    // "var_min", "var_max", "var_now" (ints and strings) and "onslide" (a SlideFunction). 1 when
    // one is missing or of another type, or a picture does not load; the steps done stay done.
    virtual int SetAttributes(const Attributes& attributes);
    // With values the copy has the same pictures (shared layers) and state.
    IDisplayObject* Clone(bool copyValues) override;

    bool IsVertical() const { return vertical; }
    bool IsDragging() const { return dragging; }
    const std::shared_ptr<ILayer>& GetBackground() const { return background; }
    const std::shared_ptr<ILayer>& GetHandle() const { return handle; }

protected:
    void OnUpdate(const CMatrix2D& world, float alpha, int dirty) override;
    void OnDraw(const CMatrix2D& world, float alpha, int dirty) override;

private:
    // The handle offset along the track for a value, kept on the track.
    int OffsetOf(long long value) const;

    ILayerFactory* layerFactory;
    ISurfaceFactory* surfaceFactory;
    CGraphicLoaders* loaders;
    bool vertical = false;
    std::shared_ptr<ILayer> background;
    std::shared_ptr<ILayer> handle;
    int track = 0;
    int minimum = 0;
    int range = 0;
    SlideFunction onSlide;
    bool dragging = false;
    float lastPos = 0.0f;
};

} // namespace taliven
