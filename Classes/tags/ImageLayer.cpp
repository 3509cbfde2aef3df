/*
 * Builds an image layer from surfaces already taken from the cache, settling who holds the mask's
 * reference before it sets the anchor.
 */
#include "tags/ImageLayer.h"

#include "GRAPHICS/CSurfaceManager.h"
#include "GRAPHICS/ILayerFactory.h"

namespace taliven::tags {

std::shared_ptr<ILayer> MakeImageLayer(ILayerFactory& factory, CSurfaceManager& cache, std::shared_ptr<ISurface> picture,
                                       std::shared_ptr<ISurface> mask)
{
    std::shared_ptr<ILayer> layer = factory.Create();
    layer->SetSurface(std::move(picture));
    if (mask) {
        layer->SetMaskSurface(mask);
        // A refused mask's cache reference is held by nobody.
        if (layer->GetMaskSurface() != mask) {
            cache.Release(mask.get());
        }
    }
    // Integer halves: a width of 101 puts the anchor at 50. The picture must be set first.
    layer->SetAnchorX(layer->GetWidth() / 2);
    layer->SetAnchorY(layer->GetHeight() / 2);
    return layer;
}

} // namespace taliven::tags
