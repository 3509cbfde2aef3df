#pragma once

#include <memory>

#include "GRAPHICS/ISurface.h"

namespace taliven {

// Makes empty surfaces of one renderer's kind; callers Init them before use.
class ISurfaceFactory {
public:
    virtual ~ISurfaceFactory() = default;
    virtual std::shared_ptr<ISurface> Create() = 0;
};

} // namespace taliven
