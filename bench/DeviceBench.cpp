// The device renderer on GL (llvmpipe forced where there is no GPU) against the software layers and
// pixman, in the same run:
// - Frame time against layer count: 1, 10 and 50 full-screen 1280 x 720 pictures with alpha in
//   normal blend, each frame drawn, presented and finished.
// - The eight-layer scene of LayerBench (opaque background, alpha pictures, two scaled and rotated,
//   one masked). Target: under 16.7 ms a frame on the device.
// - Uploads: one glyph cell written into a 512 x 512 atlas sends its 24 rows only; for comparison
//   the whole atlas.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "GRAPHICS/CLayer.h"
#include "GRAPHICS/CNullRenderer.h"
#include "GRAPHICS/CSurface.h"
#include "GRAPHICS/Win32/CDxLayer.h"
#include "GRAPHICS/Win32/CDxRenderer.h"
#include "GRAPHICS/Win32/CDxSurface.h"
#include "bench/LayerScene.h"
#include "platform/gl/Gl.h"
#include "platform/window/Window.h"

#if defined(TALIVEN_HAVE_PIXMAN)
#include <pixman.h>
#endif

using namespace taliven;
using namespace taliven::bench;

namespace {

constexpr int W = 1280, H = 720;

// The device renderer on an offscreen window of 1280 x 720, made for one benchmark.
struct Device {
    Device()
    {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("TALIVEN_FORCE_GL", "1", 0);
        UseWindowDriver(nullptr);
        gl::RequestWindows(true);
        WindowSystem().RegisterClass("bench", Procedure, 0);
        window = WindowSystem().Create("bench", "device bench", WS_POPUP, 0, 0, W, H, nullptr, nullptr);
        if (!window || renderer->Init(window)) {
            std::fprintf(stderr, "no GL device: %s\n", renderer->GetErrorText().c_str());
            renderer.reset();
        }
    }
    ~Device()
    {
        if (renderer)
            renderer->ReleaseDevice();
        WindowSystem().Destroy(window);
        WindowSystem().UnregisterClass("bench");
    }
    // Presents and waits until the device has drawn the frame.
    void Finish()
    {
        renderer->RenderEnd();
        auto* back = static_cast<CDxSurface*>(renderer->GetRenderTarget());
        std::vector<unsigned char> row(W * 4);
        (void)renderer->GetDevice()->Read(back->PrepareTexture(), 0, 1, row.data(), W * 4);
    }
    std::shared_ptr<ISurface> Surface(int w, int h, ISurface::PIXEL_BITS bits)
    {
        auto s = std::make_shared<CDxSurface>(renderer);
        s->Init(w, h, bits, 0);
        return s;
    }

    static LResult Procedure(WindowHandle, std::uint32_t, WParam, LParam) { return 0; }

    WindowHandle window = nullptr;
    std::shared_ptr<CDxRenderer> renderer = std::make_shared<CDxRenderer>();
};

// N full-screen pictures with alpha, one on top of the other.
template <class Layer> struct Stack {
    template <class Renderer, class MakeSurface> Stack(int count, std::shared_ptr<Renderer> renderer, MakeSurface make)
    {
        for (int i = 0; i < count; ++i) {
            auto image = make(W, H, ISurface::PIXEL_BITS_32);
            PaintPicture(*image, static_cast<unsigned>(i + 1));
            auto layer = std::make_shared<Layer>(renderer);
            layer->SetSurface(image);
            layers.push_back(layer);
        }
    }
    void Draw()
    {
        for (auto& layer : layers)
            layer->Draw(identity, 255.0f);
    }
    std::vector<std::shared_ptr<Layer>> layers;
    CMatrix2D identity;
};

void BM_LayersSoftware(benchmark::State& state)
{
    auto renderer = std::make_shared<CNullRenderer>();
    CSurface target;
    target.Init(W, H, ISurface::PIXEL_BITS_32, 0);
    renderer->SetRenderTarget(&target);
    Stack<CLayer> stack(static_cast<int>(state.range(0)), renderer, SoftwareSurface);
    for (auto _ : state) {
        stack.Draw();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_LayersSoftware)->Arg(1)->Arg(10)->Arg(50)->Unit(benchmark::kMillisecond);

// N device layers, sent up by a first frame, then frames of them: each waited for, or (steady) one
// after the other as the main loop draws them, each presented but none waited for, so the device
// works on one frame while the next is sent and the time is a frame's share.
void DeviceLayers(benchmark::State& state, bool steady)
{
    Device device;
    if (!device.renderer) {
        state.SkipWithError("no GL device");
        return;
    }
    Stack<CDxLayer> stack(static_cast<int>(state.range(0)), device.renderer,
                          [&device](int w, int h, ISurface::PIXEL_BITS bits) { return device.Surface(w, h, bits); });
    stack.Draw();
    device.Finish();
    for (auto _ : state) {
        device.renderer->RenderStart();
        stack.Draw();
        if (steady)
            device.renderer->RenderEnd();
        else
            device.Finish();
    }
    device.Finish();
}
void BM_LayersDevice(benchmark::State& state) { DeviceLayers(state, false); }
void BM_LayersDeviceSteady(benchmark::State& state) { DeviceLayers(state, true); }
BENCHMARK(BM_LayersDevice)->Arg(1)->Arg(8)->Arg(10)->Arg(50)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LayersDeviceSteady)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

// The frame with no layer: the present step alone.
void BM_PresentDevice(benchmark::State& state)
{
    Device device;
    if (!device.renderer) {
        state.SkipWithError("no GL device");
        return;
    }
    for (auto _ : state) {
        device.renderer->RenderStart();
        device.Finish();
    }
}
BENCHMARK(BM_PresentDevice)->Unit(benchmark::kMillisecond)->UseRealTime();

#if defined(TALIVEN_HAVE_PIXMAN)
void BM_LayersPixman(benchmark::State& state)
{
    std::vector<std::unique_ptr<CSurface>> pictures;
    CSurface target;
    target.Init(W, H, ISurface::PIXEL_BITS_32, 0);
    for (int i = 0; i < state.range(0); ++i) {
        pictures.push_back(std::make_unique<CSurface>());
        pictures.back()->Init(W, H, ISurface::PIXEL_BITS_32, 0);
        PaintPicture(*pictures.back(), static_cast<unsigned>(i + 1));
    }
    pixman_image_t* d = pixman_image_create_bits(PIXMAN_x8r8g8b8, W, H, reinterpret_cast<uint32_t*>(target.GetRow(0)), W * 4);
    std::vector<pixman_image_t*> sources;
    for (auto& p : pictures)
        sources.push_back(pixman_image_create_bits(PIXMAN_a8r8g8b8, W, H, reinterpret_cast<uint32_t*>(p->GetRow(0)), W * 4));
    for (auto _ : state) {
        for (pixman_image_t* s : sources)
            pixman_image_composite32(PIXMAN_OP_OVER, s, nullptr, d, 0, 0, 0, 0, 0, 0, W, H);
        benchmark::ClobberMemory();
    }
    for (pixman_image_t* s : sources)
        pixman_image_unref(s);
    pixman_image_unref(d);
}
BENCHMARK(BM_LayersPixman)->Arg(1)->Arg(10)->Arg(50)->Unit(benchmark::kMillisecond);
#endif

void BM_EightLayersSoftware(benchmark::State& state)
{
    auto renderer = std::make_shared<CNullRenderer>();
    CSurface target;
    target.Init(W, H, ISurface::PIXEL_BITS_32, 0);
    renderer->SetRenderTarget(&target);
    // The scene of LayerBench.
    auto layers = EightLayers<CLayer>(W, H, renderer, SoftwareSurface);
    const CMatrix2D identity;
    for (auto _ : state) {
        for (auto& layer : layers)
            layer->Draw(identity, 255.0f);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_EightLayersSoftware)->Unit(benchmark::kMillisecond);

void BM_EightLayersDevice(benchmark::State& state)
{
    Device device;
    if (!device.renderer) {
        state.SkipWithError("no GL device");
        return;
    }
    auto layers = EightLayers<CDxLayer>(W, H, device.renderer, [&device](int w, int h, ISurface::PIXEL_BITS bits) {
        return device.Surface(w, h, bits);
    });
    const CMatrix2D identity;
    double worst = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        device.renderer->RenderStart();
        for (auto& layer : layers)
            layer->Draw(identity, 255.0f);
        device.Finish();
        worst = std::max(worst, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    state.counters["worst_ms"] = worst;
}
BENCHMARK(BM_EightLayersDevice)->Unit(benchmark::kMillisecond)->UseRealTime();

// A glyph cell of 24 x 24 written into a 512 x 512 atlas, then the atlas made ready for a draw:
// its written rows go up (24 of them; for comparison, every row).
void AtlasUpload(benchmark::State& state, bool wholeAtlas)
{
    Device device;
    if (!device.renderer) {
        state.SkipWithError("no GL device");
        return;
    }
    auto atlas = std::static_pointer_cast<CDxSurface>(device.Surface(512, 512, ISurface::PIXEL_BITS_32));
    int cell = 0;
    for (auto _ : state) {
        const int top = (cell / 21) % 21 * 24, left = cell % 21 * 24;
        ++cell;
        atlas->Lock();
        for (int y = wholeAtlas ? 0 : top; y < (wholeAtlas ? 512 : top + 24); ++y) {
            unsigned char* row = atlas->GetRow(y);
            if (y >= top && y < top + 24)
                std::memset(row + left * 4, cell & 0xFF, 24 * 4);
        }
        atlas->Unlock();
        benchmark::DoNotOptimize(atlas->PrepareTexture());
    }
    state.counters["rows"] = wholeAtlas ? 512 : 24;
}
void BM_AtlasGlyphRows(benchmark::State& state) { AtlasUpload(state, false); }
void BM_AtlasWhole(benchmark::State& state) { AtlasUpload(state, true); }
BENCHMARK(BM_AtlasGlyphRows)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_AtlasWhole)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace
