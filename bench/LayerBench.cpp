// One software frame of a scene of eight full-screen 1280 x 720 image layers under a root scene
// layer: an opaque background, five pictures with alpha in normal blend, two of them scaled to 60 %
// and rotated, one masked. Target: a frame under 8 ms; moving a layer only re-places its picture.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <string>

#include "GRAPHICS/CLayer.h"
#include "GRAPHICS/CNullRenderer.h"
#include "GRAPHICS/CSurface.h"
#include "GRAPHICS/CTalivenLayer.h"

using namespace taliven;

namespace {

constexpr int W = 1280, H = 720;

std::shared_ptr<CSurface> Picture(ISurface::PIXEL_BITS bits, unsigned seed)
{
    auto s = std::make_shared<CSurface>();
    s->Init(W, H, bits, 0);
    std::mt19937 rng(seed);
    for (int y = 0; y < H; ++y) {
        unsigned char* row = s->GetRow(y);
        for (int x = 0; x < W; ++x) {
            const unsigned v = rng();
            row[x * 4 + 0] = static_cast<unsigned char>(v);
            row[x * 4 + 1] = static_cast<unsigned char>(v >> 8);
            row[x * 4 + 2] = static_cast<unsigned char>(v >> 16);
            // A picture's alpha: mostly opaque or clear, soft at the edges.
            const int d = (x + y + static_cast<int>(seed) * 97) % 512;
            row[x * 4 + 3] = static_cast<unsigned char>(d < 200 ? 255 : d < 256 ? 255 - (d - 200) * 4 : d < 460 ? 0 : (d - 460) * 4);
        }
    }
    return s;
}

std::shared_ptr<CSurface> Mask()
{
    auto s = std::make_shared<CSurface>();
    s->Init(W, H, ISurface::PIXEL_BITS_8, 0);
    for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) {
            s->GetRow(y)[x] = static_cast<unsigned char>((x * 255) / W);
        }
    }
    return s;
}

struct Scene {
    Scene()
    {
        target.Init(W, H, ISurface::PIXEL_BITS_32, 0);
        renderer->SetRenderTarget(&target);
        for (int i = 0; i < 8; ++i) {
            auto layer = std::make_shared<CLayer>(renderer);
            layer->SetSurface(Picture(i == 0 ? ISurface::PIXEL_BITS_24 : ISurface::PIXEL_BITS_32, i + 1));
            if (i == 3) {
                layer->SetMaskSurface(Mask());
            }
            if (i == 5 || i == 6) {
                layer->SetAnchorX(W / 2);
                layer->SetAnchorY(H / 2);
                layer->SetXScale(0x10000 * 6 / 10);
                layer->SetYScale(0x10000 * 6 / 10);
                layer->SetRotate(i == 5 ? 10 : -20);
                moved = i == 5 ? layer : moved;
            }
            layers[i] = layer;
            root.SetChild(std::to_string(i), std::make_shared<CTalivenLayer>(nullptr, std::shared_ptr<ILayer>(layer)));
        }
        root.Flip();
        Frame();
    }
    void Frame()
    {
        root.Update(identity, 255.0f);
        root.Draw(identity, 255.0f);
    }

    CSurface target;
    std::shared_ptr<CNullRenderer> renderer = std::make_shared<CNullRenderer>();
    CTalivenLayer root{nullptr};
    std::shared_ptr<CLayer> layers[8];
    std::shared_ptr<CLayer> moved;
    CMatrix2D identity;
};

void BM_LayerFrame(benchmark::State& state)
{
    Scene scene;
    for (auto _ : state) {
        scene.Frame();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_LayerFrame)->Unit(benchmark::kMillisecond);

void BM_LayerFrameMovingRotatedLayer(benchmark::State& state)
{
    Scene scene;
    const auto cache = scene.moved->GetCachedSurface();
    int step = 0;
    for (auto _ : state) {
        scene.moved->SetLeft(++step % 2);
        scene.Frame();
        benchmark::ClobberMemory();
    }
    if (scene.moved->GetCachedSurface() != cache) {
        state.SkipWithError("the moved layer was rendered again");
    }
}
BENCHMARK(BM_LayerFrameMovingRotatedLayer)->Unit(benchmark::kMillisecond);

// For comparison: a frame in which one rotated layer turns, so its picture is rendered again.
void BM_LayerFrameTurningLayer(benchmark::State& state)
{
    Scene scene;
    int step = 0;
    for (auto _ : state) {
        scene.moved->SetRotate(10 + ++step % 2);
        scene.Frame();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_LayerFrameTurningLayer)->Unit(benchmark::kMillisecond);

} // namespace
