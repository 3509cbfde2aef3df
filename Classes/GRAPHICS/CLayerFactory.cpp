/*
 * Hands out new layers that all share ownership of the renderer given at construction.
 */
#include "GRAPHICS/CLayerFactory.h"

#include "GRAPHICS/CLayer.h"

namespace taliven {

CLayerFactory::CLayerFactory(std::shared_ptr<IGraphicRenderer> renderer) : renderer(std::move(renderer)) {}

std::shared_ptr<ILayer> CLayerFactory::Create()
{
    return std::make_shared<CLayer>(renderer);
}

} // namespace taliven
