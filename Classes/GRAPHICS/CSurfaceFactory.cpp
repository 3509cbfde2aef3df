/*
 * Each call returns a new CSurface without pixels until Init succeeds.
 */
#include "GRAPHICS/CSurfaceFactory.h"

#include "GRAPHICS/CSurface.h"

namespace taliven {

std::shared_ptr<ISurface> CSurfaceFactory::Create()
{
    return std::make_shared<CSurface>();
}

} // namespace taliven
