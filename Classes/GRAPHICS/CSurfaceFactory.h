#pragma once

#include "GRAPHICS/ISurfaceFactory.h"

namespace taliven {

// Makes empty software surfaces (CSurface).
class CSurfaceFactory : public ISurfaceFactory {
public:
    std::shared_ptr<ISurface> Create() override;
};

} // namespace taliven
