#pragma once

#include <memory>

#include "GRAPHICS/CLayer.h"
#include "GRAPHICS/Win32/CDxRenderer.h"
#include "GRAPHICS/Win32/CDxSurface.h"

namespace taliven {

// The image layer of the device renderer. It places and samples its picture exactly as the
// software layer does (CLayer: the same cached rectangle, the same 16.16 sampling kept from the
// last render, the same blend of each mode), but the device computes the pixels: one quad a draw,
// shaded from the image texture and the destination, so the bytes equal the software draw. It keeps
// no picture of its own; an image that is not a surface of its renderer is copied to one each draw.
class CDxLayer : public CLayer {
public:
    explicit CDxLayer(std::shared_ptr<CDxRenderer> renderer);

    IDisplayObject* Clone(bool copyValues) override;
    // Places the picture and keeps how it is to be sampled; makes no picture in memory.
    void Render(const CMatrix2D& world, int dirty, bool smooth) override;

protected:
    void OnDraw(const CMatrix2D& world, float alpha, int dirty) override;

private:
    // The surface of this renderer that shows source's pixels: source itself, or scratch filled
    // with a copy of them.
    CDxSurface* DeviceSurface(ISurface& source, std::shared_ptr<CDxSurface>& scratch);

    std::shared_ptr<CDxRenderer> device;
    std::shared_ptr<CDxSurface> foreignImage;
    std::shared_ptr<CDxSurface> foreignMask;
};

} // namespace taliven
