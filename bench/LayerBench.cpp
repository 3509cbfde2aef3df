// One software frame of a scene of eight full-screen 1280 x 720 image layers under a root scene
// layer: an opaque background, five pictures with alpha in normal blend, two of them scaled to 60 %
// and rotated, one masked. Target: a frame under 8 ms; moving a layer only re-places its picture.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "GRAPHICS/CLayer.h"
#include "GRAPHICS/CNullRenderer.h"
#include "GRAPHICS/CSurface.h"
#include "GRAPHICS/CTalivenLayer.h"
#include "bench/LayerScene.h"

using namespace taliven;
using namespace taliven::bench;

namespace {

constexpr int W = 1280, H = 720;

struct Scene {
    Scene()
    {
        target.Init(W, H, ISurface::PIXEL_BITS_32, 0);
        renderer->SetRenderTarget(&target);
        const std::vector<std::shared_ptr<CLayer>> made = EightLayers<CLayer>(W, H, renderer, SoftwareSurface);
        for (int i = 0; i < 8; ++i) {
            layers[i] = made[i];
            root.SetChild(std::to_string(i), std::make_shared<CTalivenLayer>(nullptr, std::shared_ptr<ILayer>(made[i])));
        }
        moved = layers[5];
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
