#pragma once

#include <memory>

#include "GRAPHICS/IGraphicRenderer.h"
#include "GRAPHICS/ILayerFactory.h"

namespace taliven {

// Makes software layers (CLayer) that draw into the given renderer's render target.
class CLayerFactory : public ILayerFactory {
public:
    explicit CLayerFactory(std::shared_ptr<IGraphicRenderer> renderer);
    std::shared_ptr<ILayer> Create() override;

private:
    std::shared_ptr<IGraphicRenderer> renderer;
};

} // namespace taliven
