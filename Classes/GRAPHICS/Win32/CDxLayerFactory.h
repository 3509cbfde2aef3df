#pragma once

#include <memory>

#include "GRAPHICS/ILayerFactory.h"
#include "GRAPHICS/Win32/CDxRenderer.h"

namespace taliven {

// Makes device layers (CDxLayer) that draw with the given renderer.
class CDxLayerFactory : public ILayerFactory {
public:
    explicit CDxLayerFactory(std::shared_ptr<CDxRenderer> renderer) : renderer(std::move(renderer)) {}
    std::shared_ptr<ILayer> Create() override;

private:
    std::shared_ptr<CDxRenderer> renderer;
};

} // namespace taliven
