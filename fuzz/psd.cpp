// PSD reader over arbitrary bytes: the composite and the layers. Every size comes from the bytes,
// so a load either fails or yields surfaces no larger than the input can fill.
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "GRAPHICS/CLayerFactory.h"
#include "GRAPHICS/CNullRenderer.h"
#include "GRAPHICS/CPsdLoader.h"
#include "GRAPHICS/CSurface.h"
#include "GRAPHICS/CSurfaceFactory.h"
#include "GRAPHICS/ILayer.h"
#include "support/MemoryFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace taliven;
    CPsdLoader loader;
    {
        fuzzing::MemoryFile file(data, size);
        CSurface surface;
        if (!loader.Load(&surface, file) && (surface.GetWidth() <= 0 || surface.GetBytesPerPixel() != 4))
            std::abort();
    }
    static const auto renderer = std::make_shared<CNullRenderer>();
    CLayerFactory layers(renderer);
    CSurfaceFactory surfaces;
    fuzzing::MemoryFile file(data, size);
    CPsdLoader::LayerList list;
    int width = 0;
    int height = 0;
    if (loader.LoadLayers(list, width, height, file, layers, surfaces) && !list.empty())
        std::abort();
    return 0;
}
