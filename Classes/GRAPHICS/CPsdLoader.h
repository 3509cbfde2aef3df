#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "GRAPHICS/IGraphicLoader.h"

namespace taliven {

class ILayer;
class ILayerFactory;
class ISurfaceFactory;

// Reader of 8-bit RGB Photoshop documents, raw or PackBits-compressed. The composite (merged)
// image of 3 channels loads as PIXEL_BITS_24, of 4 as PIXEL_BITS_32 with the white matte of
// semi-transparent pixels undone; a document whose alpha is 0 everywhere loads opaque. Layers
// are read into image layers the same way. Every size is checked against the bytes the file
// holds before memory is taken for it.
class CPsdLoader : public IGraphicLoader {
public:
    using LayerList = std::vector<std::pair<std::string, std::shared_ptr<ILayer>>>;

    void GetExtensions(std::vector<std::string>& extensions) override;
    // The composite image; false on success.
    bool Load(ISurface* target, CFile& file) override;
    // One image layer per layer record, in file order, with its position, opacity, blend mode
    // ("scrn" screen, "mul " multiply, anything else normal) and pixels, and the document's size.
    // False on success; on failure out is empty.
    virtual bool LoadLayers(LayerList& out, int& width, int& height, CFile& file, ILayerFactory& layerFactory,
                            ISurfaceFactory& surfaceFactory);
};

} // namespace taliven
