/*
 * Gives each caller a new device layer sharing one renderer.
 */
#include "GRAPHICS/Win32/CDxLayerFactory.h"

#include "GRAPHICS/Win32/CDxLayer.h"

namespace taliven {

std::shared_ptr<ILayer> CDxLayerFactory::Create()
{
    return std::make_shared<CDxLayer>(renderer);
}

} // namespace taliven
