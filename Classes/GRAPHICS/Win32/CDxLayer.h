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
// A picture larger than the device's textures (or its mask) is sampled by the software layer, and
// the part of that cache on the target goes up when it changed, then blends on the device.
class CDxLayer : public CLayer {
public:
    explicit CDxLayer(std::shared_ptr<CDxRenderer> renderer);

    IDisplayObject* Clone(bool copyValues) override;
    // Places the picture and keeps how it is to be sampled; makes no picture in memory unless the
    // device cannot hold it.
    void Render(const CMatrix2D& world, int dirty, bool smooth) override;

protected:
    void OnDraw(const CMatrix2D& world, float alpha, int dirty) override;

private:
    // Where the cached part on the target was taken from, to send it again only when it changed.
    struct CSentPart {
        const ISurface* cache = nullptr;
        int x = 0, y = 0, width = 0, height = 0;
        bool operator==(const CSentPart&) const = default;
    };

    // Scratch (made when missing) holding the part of source at (x, y) of the given size; null when
    // it cannot be made.
    CDxSurface* CopyPart(ISurface& source, int x, int y, int width, int height, std::shared_ptr<CDxSurface>& scratch);
    // The surface of this renderer that shows source's pixels: source itself, or scratch filled
    // with a copy of them.
    CDxSurface* DeviceSurface(ISurface& source, std::shared_ptr<CDxSurface>& scratch);
    // Whether the image and the mask each fit one texture of the device.
    bool FitsDevice() const;
    // The blend of the layer mode and opacity; false for a mode that draws nothing.
    bool ChooseBlend(gl::Quad& quad, float alpha) const;
    // Blends the software cache's part on the target through a surface of this renderer.
    void DrawCache(CDxSurface& target, float alpha, int dirty);

    std::shared_ptr<CDxRenderer> device;
    std::shared_ptr<CDxSurface> foreignImage;
    std::shared_ptr<CDxSurface> foreignMask;
    std::shared_ptr<CDxSurface> sentCache;
    CSentPart sent;
};

} // namespace taliven
