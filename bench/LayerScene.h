#pragma once
// The pictures and the eight-layer scene that the layer benchmarks share, so that the software
// layers and the device draw the same thing.
#include <memory>
#include <random>
#include <vector>

#include "GRAPHICS/CSurface.h"
#include "GRAPHICS/ISurface.h"

namespace taliven::bench {

// Random colours under an alpha that is mostly opaque or clear, soft at the edges; an 8-bit
// surface gets a left-to-right ramp, for a mask. The same seed paints the same picture.
inline void PaintPicture(ISurface& s, unsigned seed)
{
    std::mt19937 rng(seed);
    s.Lock();
    for (int y = 0; y < s.GetHeight(); ++y) {
        unsigned char* row = s.GetRow(y);
        if (s.GetBytesPerPixel() == 1) {
            for (int x = 0; x < s.GetWidth(); ++x)
                row[x] = static_cast<unsigned char>((x * 255) / s.GetWidth());
            continue;
        }
        for (int x = 0; x < s.GetWidth(); ++x) {
            const unsigned v = rng();
            row[x * 4 + 0] = static_cast<unsigned char>(v);
            row[x * 4 + 1] = static_cast<unsigned char>(v >> 8);
            row[x * 4 + 2] = static_cast<unsigned char>(v >> 16);
            const int d = (x + y + static_cast<int>(seed) * 97) % 512;
            row[x * 4 + 3] = static_cast<unsigned char>(d < 200 ? 255 : d < 256 ? 255 - (d - 200) * 4 : d < 460 ? 0 : (d - 460) * 4);
        }
    }
    s.Unlock();
}

// A blank software surface, for the `make` of EightLayers.
inline std::shared_ptr<CSurface> SoftwareSurface(int w, int h, ISurface::PIXEL_BITS bits)
{
    auto s = std::make_shared<CSurface>();
    s->Init(w, h, bits, 0);
    return s;
}

// Eight w x h layers: an opaque background, then pictures with alpha; layer 3 is masked, layers 5
// and 6 are scaled to 60 % and rotated. `make(w, h, bits)` makes each surface.
template <class Layer, class Renderer, class MakeSurface>
std::vector<std::shared_ptr<Layer>> EightLayers(int w, int h, std::shared_ptr<Renderer> renderer, MakeSurface make)
{
    std::vector<std::shared_ptr<Layer>> layers;
    for (int i = 0; i < 8; ++i) {
        auto layer = std::make_shared<Layer>(renderer);
        auto image = make(w, h, i == 0 ? ISurface::PIXEL_BITS_24 : ISurface::PIXEL_BITS_32);
        PaintPicture(*image, static_cast<unsigned>(i + 1));
        layer->SetSurface(image);
        if (i == 3) {
            auto mask = make(w, h, ISurface::PIXEL_BITS_8);
            PaintPicture(*mask, 0);
            layer->SetMaskSurface(mask);
        }
        if (i == 5 || i == 6) {
            layer->SetAnchorX(w / 2);
            layer->SetAnchorY(h / 2);
            layer->SetXScale(0x10000 * 6 / 10);
            layer->SetYScale(0x10000 * 6 / 10);
            layer->SetRotate(i == 5 ? 10 : -20);
        }
        layers.push_back(layer);
    }
    return layers;
}

} // namespace taliven::bench
