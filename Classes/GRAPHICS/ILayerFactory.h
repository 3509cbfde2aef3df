#pragma once

#include <memory>

namespace taliven {

class ILayer;

// Makes new layers bound to one renderer.
class ILayerFactory {
public:
    virtual ~ILayerFactory() = default;
    virtual std::shared_ptr<ILayer> Create() = 0;
};

} // namespace taliven
