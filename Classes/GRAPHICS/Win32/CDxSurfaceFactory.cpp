/*
 * Every surface handed out shares ownership of the factory's one renderer.
 */
#include "GRAPHICS/Win32/CDxSurfaceFactory.h"

#include "GRAPHICS/Win32/CDxSurface.h"

namespace taliven {

std::shared_ptr<ISurface> CDxSurfaceFactory::Create()
{
    return std::make_shared<CDxSurface>(renderer);
}

} // namespace taliven
