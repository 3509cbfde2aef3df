#include "GRAPHICS/Win32/CDxLayer.h"

#include <algorithm>
#include <cstring>

#include "GRAPHICS/CBlitRect.h"

namespace taliven {

CDxLayer::CDxLayer(std::shared_ptr<CDxRenderer> renderer) : CLayer(renderer), device(std::move(renderer)) {}

IDisplayObject* CDxLayer::Clone(bool copyValues)
{
    auto* copy = new CDxLayer(device);
    if (copyValues) {
        CopyLayer(*copy);
    }
    return copy;
}

void CDxLayer::Render(const CMatrix2D& world, int dirty, bool smooth)
{
    CSampling plan;
    if (PlanRender(world, dirty, smooth, plan)) {
        sampling = plan;
        cachedSurface.reset();
    }
}

CDxSurface* CDxLayer::DeviceSurface(ISurface& source, std::shared_ptr<CDxSurface>& scratch)
{
    auto* own = dynamic_cast<CDxSurface*>(&source);
    if (own && &own->GetRenderer() == device.get()) {
        return own;
    }
    if (!scratch) {
        scratch = std::make_shared<CDxSurface>(device);
    }
    const int w = source.GetWidth(), h = source.GetHeight();
    if ((scratch->GetWidth() != w || scratch->GetHeight() != h || scratch->GetPixelBits() != source.GetPixelBits()) &&
        scratch->Init(w, h, source.GetPixelBits(), 0)) {
        return nullptr;
    }
    source.Lock();
    scratch->Lock();
    const size_t rowBytes = static_cast<size_t>(w) * scratch->GetBytesPerPixel();
    for (int y = 0; y < h; ++y) {
        const unsigned char* from = source.GetRow(y);
        unsigned char* to = scratch->GetRow(y);
        if (!from || !to) {
            break;
        }
        std::memcpy(to, from, rowBytes);
    }
    scratch->Unlock();
    source.Unlock();
    return scratch.get();
}

void CDxLayer::OnDraw(const CMatrix2D& world, float alpha, int dirty)
{
    if (!image) {
        return;
    }
    Render(world, dirty, true);
    CDxSurface* target = device->GetDeviceTarget();
    // A grey picture has no colours: the software blends draw nothing from it in any mode.
    if (!target || !sampling.valid || image->GetPixelBits() == ISurface::PIXEL_BITS_8) {
        return;
    }
    const int cacheWidth = sampling.direct ? image->GetWidth() : sampling.width;
    const int cacheHeight = sampling.direct ? image->GetHeight() : sampling.height;
    const int width = std::min(cachedRect.GetWidth(), cacheWidth);
    const int height = std::min(cachedRect.GetHeight(), cacheHeight);
    const CBlitRect rect(CRect(cachedRect.GetLeft(), cachedRect.GetTop(), width, height, true),
                         CRect(0, 0, target->GetWidth(), target->GetHeight(), true));
    if (!rect.valid) {
        return;
    }

    gl::Quad quad;
    const int opacity = OpacityOf(alpha);
    if (layerMode == LAYERMODE_COLORKEY) {
        quad.blend = gl::Blend::kColorKey;
        quad.colorKey = static_cast<std::uint32_t>(colorKey);
    } else {
        quad.sourceAlpha = mask || image->GetPixelBits() == ISurface::PIXEL_BITS_32;
        switch (layerMode) {
        case LAYERMODE_NORMAL:
            quad.blend = !quad.sourceAlpha && opacity == 255 ? gl::Blend::kCopy : gl::Blend::kNormal;
            break;
        case LAYERMODE_ADD:
            quad.blend = gl::Blend::kAdd;
            break;
        case LAYERMODE_MULTIPLY:
            quad.blend = gl::Blend::kMultiply;
            break;
        case LAYERMODE_SCREEN:
            quad.blend = gl::Blend::kScreen;
            break;
        default:
            return;
        }
    }
    quad.opacity = opacity;
    quad.x = rect.destinationX;
    quad.y = rect.destinationY;
    quad.width = rect.width;
    quad.height = rect.height;
    quad.originX = rect.destinationX - rect.sourceX;
    quad.originY = rect.destinationY - rect.sourceY;
    if (sampling.direct) {
        quad.right = image->GetWidth() - 1;
        quad.bottom = image->GetHeight() - 1;
    } else {
        quad.u = sampling.u;
        quad.v = sampling.v;
        quad.dudx = sampling.dudx;
        quad.dvdx = sampling.dvdx;
        quad.dudy = sampling.dudy;
        quad.dvdy = sampling.dvdy;
        quad.left = sampling.left;
        quad.top = sampling.top;
        quad.right = sampling.right;
        quad.bottom = sampling.bottom;
        quad.bilinear = sampling.smooth;
    }
    CDxSurface* picture = DeviceSurface(*image, foreignImage);
    CDxSurface* weights = sampling.masked && mask ? DeviceSurface(*mask, foreignMask) : nullptr;
    if (!picture || (sampling.masked && !weights)) {
        return;
    }
    device->DrawQuad(quad, *picture, weights);
}

} // namespace taliven
