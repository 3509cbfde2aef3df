// The graphics system's per-frame costs at 1280 x 720: the rule transition's mask pass (target:
// under 2 ms a frame), a frame of eight full-screen image layers drawn in software through CStage
// (target: under 8 ms), a frame of a running rule transition over that scene, and a frame of that
// scene in which nothing changed, which is updated but not drawn (target: under 5 us).
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <string>

#include "GRAPHICS/CStage.h"
#include "GRAPHICS/CSurface.h"
#include "bench/StageWindow.h"
#include "platform/window/FakeWindowDriver.h"

using namespace taliven;
using namespace taliven::bench;

namespace {

constexpr int W = 1280, H = 720;

std::shared_ptr<ISurface> Picture(ISurface::PIXEL_BITS bits, unsigned seed)
{
    auto s = std::make_shared<CSurface>();
    s->Init(W, H, bits, 0);
    std::mt19937 rng(seed);
    for (int y = 0; y < H; ++y) {
        unsigned char* row = s->GetRow(y);
        for (int x = 0; x < W; ++x) {
            const unsigned v = rng();
            if (bits == ISurface::PIXEL_BITS_8) {
                row[x] = static_cast<unsigned char>(v);
                continue;
            }
            row[x * 4 + 0] = static_cast<unsigned char>(v);
            row[x * 4 + 1] = static_cast<unsigned char>(v >> 8);
            row[x * 4 + 2] = static_cast<unsigned char>(v >> 16);
            const int d = (x + y + static_cast<int>(seed) * 97) % 512;
            row[x * 4 + 3] = static_cast<unsigned char>(d < 256 ? 255 : d < 400 ? 0 : (d - 400) * 2);
        }
    }
    return s;
}

// A game window of 1280 x 720 on the fake driver with a stage of the same virtual size, holding
// an opaque background and seven pictures with alpha.
struct StageScene : StageWindow {
    StageScene()
    {
        FakeWindowDriver& fake = InstallFakeWindowDriver();
        fake.screenWidth = 4096;
        fake.screenHeight = 4096;
        Open(W, H);
        for (int i = 0; i < 8; ++i) {
            std::shared_ptr<ILayer> layer = stage->layerFactory->Create();
            layer->SetSurface(Picture(i == 0 ? ISurface::PIXEL_BITS_24 : ISurface::PIXEL_BITS_32, i + 1));
            stage->rootLayer->SetLayer(std::to_string(i),
                                       std::make_shared<CTalivenLayer>(stage->surfaceManager, layer));
        }
        stage->EndTransition();
        Frame();
    }
};

void BM_RuleMaskPass(benchmark::State& state)
{
    std::shared_ptr<ISurface> rule = Picture(ISurface::PIXEL_BITS_8, 3);
    CSurface mask;
    mask.Init(W, H, ISurface::PIXEL_BITS_8, 0);
    int threshold = -32;
    for (auto _ : state) {
        CStage::ComputeRuleMask(mask, *rule, threshold, 32);
        threshold = threshold >= 287 ? -32 : threshold + 1;
        benchmark::DoNotOptimize(mask.GetRow(0)[0]);
    }
}
BENCHMARK(BM_RuleMaskPass)->Unit(benchmark::kMillisecond);

void BM_StageFrameEightLayers(benchmark::State& state)
{
    StageScene scene;
    for (auto _ : state) {
        // As if the window had lost its pixels: the frame is drawn whole.
        scene.stage->Invalidate();
        scene.Frame();
    }
}
BENCHMARK(BM_StageFrameEightLayers)->Unit(benchmark::kMillisecond);

void BM_StageUnchangedFrame(benchmark::State& state)
{
    StageScene scene;
    scene.Frame();
    const int drawn = scene.stage->renderCount;
    for (auto _ : state) {
        scene.Frame();
    }
    if (scene.stage->renderCount != drawn) {
        state.SkipWithError("an unchanged frame was drawn");
    }
}
BENCHMARK(BM_StageUnchangedFrame)->Unit(benchmark::kMicrosecond);

void BM_StageRuleTransitionFrame(benchmark::State& state)
{
    StageScene scene;
    scene.stage->ruleSurface = Picture(ISurface::PIXEL_BITS_8, 5);
    scene.stage->transitionMode = CStage::TRANSITION_RULE;
    scene.stage->vague = 32;
    int threshold = -32;
    for (auto _ : state) {
        scene.stage->SetThreshold(threshold);
        threshold = threshold >= 287 ? -32 : threshold + 1;
        scene.Frame();
    }
}
BENCHMARK(BM_StageRuleTransitionFrame)->Unit(benchmark::kMillisecond);

} // namespace
