#pragma once

#include <functional>
#include <memory>

#include "GRAPHICS/IDisplayObject.h"
#include "GRAPHICS/ISurface.h"

namespace taliven {

// A display object showing one image, with an optional 8-bit mask, a colour key, a click
// threshold, dragging and handlers for six mouse events. Kinds outside EVENT_CLICK..EVENT_DRAGOUT
// are ignored by the setters and answer empty or false.
class ILayer : public virtual IDisplayObject {
public:
    enum EVENT_TYPE {
        EVENT_CLICK = 0,
        EVENT_ROLLOVER = 1,
        EVENT_ROLLOUT = 2,
        EVENT_DRAGIN = 3,
        EVENT_DRAG = 4,
        EVENT_DRAGOUT = 5,
    };
    static constexpr int EventCount = 6;
    using Handler = std::function<void()>;

    ~ILayer() override = default;

    virtual std::shared_ptr<ISurface> GetSurface() const = 0;
    virtual std::shared_ptr<ISurface> GetMaskSurface() const = 0;
    // 0xRRGGBB, compared with the low 24 bits of source pixels in LAYERMODE_COLORKEY.
    virtual int GetColorKey() const = 0;
    // Minimum image alpha that counts as a hit.
    virtual int GetClickThreshold() const = 0;
    virtual bool GetDraggable() const = 0;
    virtual Handler GetEventHandler(int kind) const = 0;
    virtual bool IsEventEnabled(int kind) const = 0;
    // A new image drops the mask.
    virtual void SetSurface(std::shared_ptr<ISurface> surface) = 0;
    // Empty removes the mask; a mask that does not fit the image is ignored.
    virtual void SetMaskSurface(std::shared_ptr<ISurface> mask) = 0;
    virtual void SetClickThreshold(int value) = 0;
    virtual void SetDraggable(bool value) = 0;
    virtual void SetEventHandler(int kind, Handler handler) = 0;
    virtual void SetEventEnabled(int kind, bool enabled) = 0;
    // Starts dragging now; nothing unless draggable.
    virtual void BeginDrag() = 0;
};

} // namespace taliven
