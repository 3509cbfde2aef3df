#pragma once

#include <memory>

#include "GRAPHICS/ILayer.h"

namespace taliven {
class CSurfaceManager;
class ILayerFactory;
} // namespace taliven

namespace taliven::tags {

// A new image layer showing a picture of the surface cache, anchored at its middle, with the mask
// when the layer takes it; a mask it refuses (another kind or size) goes back to the cache.
std::shared_ptr<ILayer> MakeImageLayer(ILayerFactory& factory, CSurfaceManager& cache, std::shared_ptr<ISurface> picture,
                                       std::shared_ptr<ISurface> mask);

} // namespace taliven::tags
