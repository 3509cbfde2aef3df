#pragma once

#include <memory>

#include "GRAPHICS/ISurfaceFactory.h"
#include "GRAPHICS/Win32/CDxRenderer.h"

namespace taliven {

// Makes empty device surfaces (CDxSurface) of the given renderer.
class CDxSurfaceFactory : public ISurfaceFactory {
public:
    explicit CDxSurfaceFactory(std::shared_ptr<CDxRenderer> renderer) : renderer(std::move(renderer)) {}
    std::shared_ptr<ISurface> Create() override;

private:
    std::shared_ptr<CDxRenderer> renderer;
};

} // namespace taliven
