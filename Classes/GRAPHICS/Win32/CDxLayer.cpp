/*
 * Draws a layer as a textured quad on the device. OnDraw first lets Render bring the sampling plan
 * up to date; when image and mask each fit a texture, the quad samples them directly under that
 * plan. Otherwise the picture is rendered in software into cachedSurface, and DrawCache copies the
 * part that lands on the target into sentCache and draws that. The sent record remembers which
 * part was copied last, so an unchanged one is not copied again.
 */
#include "GRAPHICS/Win32/CDxLayer.h"

#include <algorithm>
#include <cstring>

#include "GRAPHICS/CBlitRect.h"

namespace taliven {

// The base is initialised before the member, so the pointer is copied there before it is moved
// from.
CDxLayer::CDxLayer(std::shared_ptr<CDxRenderer> renderer) : CLayer(renderer), device(std::move(renderer)) {}

IDisplayObject* CDxLayer::Clone(bool copyValues)
{
    auto* copy = new CDxLayer(device);
    if (copyValues) {
        CopyLayer(*copy);
    }
    return copy;
}

// A missing image or mask counts as fitting. One that is too large sends the whole layer down the
// software path.
bool CDxLayer::FitsDevice() const
{
    auto fits = [this](const std::shared_ptr<ISurface>& surface) {
        return !surface || device->FitsTexture(surface->GetWidth(), surface->GetHeight());
    };
    return fits(image) && fits(mask);
}

void CDxLayer::Render(const CMatrix2D& world, int dirty, bool smooth)
{
    CSampling plan;
    if (!PlanRender(world, dirty, smooth, plan)) {
        return;
    }
    if (!FitsDevice()) {
        RenderPlan(plan);
        // Forgets the copied part, because the cache may hold new pixels at the same address and
        // rectangle.
        sent = CSentPart();
        return;
    }
    sampling = plan;
    // The quad samples the image itself from now on, so the software picture is released.
    cachedSurface.reset();
}

// Copies a rectangle that must lie inside the source, as it is not checked here. The result
// belongs to scratch, which is reused between calls, so the next copy into the same scratch
// overwrites it.
CDxSurface* CDxLayer::CopyPart(ISurface& source, int x, int y, int width, int height,
                               std::shared_ptr<CDxSurface>& scratch)
{
    if (!scratch) {
        scratch = std::make_shared<CDxSurface>(device);
    }
    // Init runs only when the size or pixel format differs, and its true result means failure.
    if ((scratch->GetWidth() != width || scratch->GetHeight() != height ||
         scratch->GetPixelBits() != source.GetPixelBits()) &&
        scratch->Init(width, height, source.GetPixelBits(), 0)) {
        return nullptr;
    }
    const int bytes = source.GetBytesPerPixel();
    source.Lock();
    scratch->Lock();
    for (int row = 0; row < height; ++row) {
        const unsigned char* from = source.GetRow(y + row);
        unsigned char* to = scratch->GetRow(row);
        if (!from || !to) {
            break;
        }
        // Offsets are in bytes: x = 10 with four bytes per pixel starts 40 bytes into the row.
        std::memcpy(to, from + static_cast<size_t>(x) * bytes, static_cast<size_t>(width) * bytes);
    }
    scratch->Unlock();
    source.Unlock();
    return scratch.get();
}

// A surface made for this same renderer is used as it is. Any other is copied whole on each call,
// so its current pixels are the ones drawn.
CDxSurface* CDxLayer::DeviceSurface(ISurface& source, std::shared_ptr<CDxSurface>& scratch)
{
    auto* own = dynamic_cast<CDxSurface*>(&source);
    if (own && &own->GetRenderer() == device.get()) {
        return own;
    }
    return CopyPart(source, 0, 0, source.GetWidth(), source.GetHeight(), scratch);
}

// Needs an image. False means an unknown layer mode, for which the callers draw nothing.
bool CDxLayer::ChooseBlend(gl::Quad& quad, float alpha) const
{
    quad.opacity = OpacityOf(alpha);
    if (layerMode == LAYERMODE_COLORKEY) {
        quad.blend = gl::Blend::kColorKey;
        quad.colorKey = static_cast<std::uint32_t>(colorKey);
        return true;
    }
    quad.sourceAlpha = mask || image->GetPixelBits() == ISurface::PIXEL_BITS_32;
    switch (layerMode) {
    case LAYERMODE_NORMAL:
        // Plain copying is right only if nothing of the target shows through. A 24-bit image
        // without a mask qualifies at opacity 255 but not at 254.
        quad.blend = !quad.sourceAlpha && quad.opacity == 255 ? gl::Blend::kCopy : gl::Blend::kNormal;
        return true;
    case LAYERMODE_ADD:
        quad.blend = gl::Blend::kAdd;
        return true;
    case LAYERMODE_MULTIPLY:
        quad.blend = gl::Blend::kMultiply;
        return true;
    case LAYERMODE_SCREEN:
        quad.blend = gl::Blend::kScreen;
        return true;
    default:
        return false;
    }
}

void CDxLayer::OnDraw(const CMatrix2D& world, float alpha, int dirty)
{
    if (!image) {
        return;
    }
    // Must come before the tests below, which read the plan it may replace.
    Render(world, dirty, true);
    CDxSurface* target = device->GetDeviceTarget();
    // A grey picture has no colours: the software blends draw nothing from it in any mode.
    if (!target || !sampling.valid || image->GetPixelBits() == ISurface::PIXEL_BITS_8) {
        return;
    }
    if (!FitsDevice()) {
        DrawCache(*target, alpha, dirty);
        return;
    }
    const CBlitRect rect = sampling.direct ? PlaceCache(*target, image->GetWidth(), image->GetHeight())
                                           : PlaceCache(*target, sampling.width, sampling.height);
    gl::Quad quad;
    if (!rect.valid || !ChooseBlend(quad, alpha)) {
        return;
    }
    quad.x = rect.destinationX;
    quad.y = rect.destinationY;
    quad.width = rect.width;
    quad.height = rect.height;
    // Where the picture's own column 0 would fall on the target. If the first 30 columns are cut
    // off at the left edge, destinationX 0 and sourceX 30 give -30.
    quad.originX = rect.destinationX - rect.sourceX;
    quad.originY = rect.destinationY - rect.sourceY;
    if (sampling.direct) {
        // The bounds are inclusive: an image 640 wide ends at 639.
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
    // A masked plan whose mask cannot be had draws nothing rather than the picture unmasked.
    if (!picture || (sampling.masked && !weights)) {
        return;
    }
    device->DrawQuad(quad, *picture, weights);
}

void CDxLayer::DrawCache(CDxSurface& target, float alpha, int dirty)
{
    if (!cachedSurface) {
        return;
    }
    ISurface& cache = *cachedSurface;
    const CBlitRect rect = PlaceCache(target, cache.GetWidth(), cache.GetHeight());
    gl::Quad quad;
    if (!rect.valid || !ChooseBlend(quad, alpha)) {
        return;
    }
    // The part on the target is never larger than the target, which is one texture.
    const CSentPart part{&cache, rect.sourceX, rect.sourceY, rect.width, rect.height};
    // The same rectangle can hold new pixels, so dirty content forces a copy as well.
    if (part != sent || (dirty & DIRTY_CONTENT) != 0) {
        // Cleared before copying, so that after a failure the next draw tries again instead of
        // taking the old copy for current.
        sent = CSentPart();
        if (!CopyPart(cache, part.x, part.y, part.width, part.height, sentCache)) {
            return;
        }
        sent = part;
    }
    quad.x = rect.destinationX;
    quad.y = rect.destinationY;
    quad.width = rect.width;
    quad.height = rect.height;
    // Unlike in OnDraw, no source offset is subtracted: sentCache holds just the visible part, and
    // its first pixel belongs at the destination.
    quad.originX = rect.destinationX;
    quad.originY = rect.destinationY;
    quad.right = part.width - 1;
    quad.bottom = part.height - 1;
    device->DrawQuad(quad, *sentCache, nullptr);
}

} // namespace taliven
