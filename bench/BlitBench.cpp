// Blend modes over a 1280 x 720 surface, each timed in the same run against pixman's operator on
// the same pixels (counter "ratio" = ours / pixman); the opaque copy against memcpy.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

#include "GRAPHICS/Blit.h"
#include "GRAPHICS/CSurface.h"
#include "base/CRect.h"
#include "bench/PeerCounters.h"

#if defined(TALIVEN_HAVE_PIXMAN)
#include <pixman.h>
#endif

using namespace taliven;
using namespace taliven::bench;

namespace {

constexpr int W = 1280, H = 720;

// The pixels that the benchmarks here work on. Only dst is put back between runs, so a blend must
// leave src unchanged.
struct Pixels {
    Pixels()
    {
        // A fixed seed gives the same pixels in every run.
        std::mt19937 rng(1);
        src.Init(W, H, ISurface::PIXEL_BITS_32, 0);
        dst.Init(W, H, ISurface::PIXEL_BITS_32, 0);
        start.resize(static_cast<size_t>(W) * H * 4);
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W * 4; ++x) {
                // Fills all four bytes, alpha included; the second pass below replaces the alpha.
                src.GetRow(y)[x] = static_cast<unsigned char>(rng());
                start[static_cast<size_t>(y) * W * 4 + x] = static_cast<unsigned char>(rng());
            }
        // A picture's alpha: mostly opaque or clear, soft at the edges.
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                // Diagonal bands that repeat every 512 pixels: 200 opaque, 56 fading out, 204
                // clear and 52 fading in.
                const int v = (x + y) % 512;
                // The fade out goes from 255 at v = 200 down to 35 at v = 255, the fade in from 0
                // at v = 460 up to 204 at v = 511.
                src.GetRow(y)[x * 4 + 3] = static_cast<unsigned char>(v < 200 ? 255 : v < 256 ? (255 - (v - 200) * 4) : v < 460 ? 0 : (v - 460) * 4);
            }
    }
    // One copy for the whole picture, which relies on the rows of dst lying one after the other
    // with a pitch of W * 4.
    void Reset() { std::memcpy(dst.GetRow(0), start.data(), start.size()); }
    CSurface src, dst;
    std::vector<unsigned char> start;
};

Pixels& Shared()
{
    // Made when the first benchmark runs, not during registration, and then shared by the rest.
    static Pixels p;
    return p;
}

const CBlitRect whole(CRect(0, 0, W, H, true), CRect(0, 0, W, H, true));

using Clock = std::chrono::steady_clock;

// Runs ours and the reference alternately, each from the same start pixels.
void Compare(benchmark::State& state, const std::function<void(Pixels&)>& ours,
             const std::function<void(Pixels&)>& reference)
{
    Pixels& p = Shared();
    // The library's own time for an iteration covers both sides and both resets, so each side is
    // summed separately here.
    double oursTime = 0, refTime = 0;
    for (auto _ : state) {
        p.Reset();
        auto t0 = Clock::now();
        ours(p);
        auto t1 = Clock::now();
        // Makes the compiler assume the written pixels are read, so the work cannot be dropped.
        benchmark::ClobberMemory();
        // Without this second reset the reference would blend over our result instead of the start
        // pixels.
        p.Reset();
        auto t2 = Clock::now();
        reference(p);
        auto t3 = Clock::now();
        benchmark::ClobberMemory();
        oursTime += std::chrono::duration<double>(t1 - t0).count();
        refTime += std::chrono::duration<double>(t3 - t2).count();
    }
    // Both times are totals in seconds over all iterations.
    ReportAgainstPeer(state, oursTime, "ref_ms", refTime);
}

#if defined(TALIVEN_HAVE_PIXMAN)
// pixman's operator on the same memory: source a8r8g8b8 (or x8r8g8b8 for opaque sources), an
// optional solid mask for the opacity, nearest filtering.
std::function<void(Pixels&)> Pixman(pixman_op_t op, bool alpha, int opacity)
{
    // Captures by value, because the function returned is called long after op, alpha and opacity
    // are gone. Creating and releasing the images is part of the time measured for pixman.
    return [=](Pixels& p) {
        // The x8r8g8b8 format ignores the alpha byte, so the same source pixels count as opaque.
        pixman_image_t* s = pixman_image_create_bits(alpha ? PIXMAN_a8r8g8b8 : PIXMAN_x8r8g8b8, W, H,
                                                     reinterpret_cast<uint32_t*>(p.src.GetRow(0)), W * 4);
        pixman_image_t* d = pixman_image_create_bits(PIXMAN_x8r8g8b8, W, H,
                                                     reinterpret_cast<uint32_t*>(p.dst.GetRow(0)), W * 4);
        pixman_image_set_filter(s, PIXMAN_FILTER_NEAREST, nullptr, 0);
        pixman_image_t* m = nullptr;
        if (opacity < 255) {
            // Multiplying by 257 widens 8 bits to 16: 255 would give 65535, and 128 gives 32896.
            // Only the alpha of the mask matters, so its colour stays black.
            pixman_color_t c = {0, 0, 0, static_cast<uint16_t>(opacity * 257)};
            m = pixman_image_create_solid_fill(&c);
        }
        pixman_image_composite32(op, s, m, d, 0, 0, 0, 0, 0, 0, W, H);
        if (m)
            pixman_image_unref(m);
        // Releases the image only; the pixels still belong to the surface.
        pixman_image_unref(s);
        pixman_image_unref(d);
    };
}

// One row of the table in Register: a blend mode, the pixman operator it is timed against and up
// to four variants of ours. An empty function means that the variant gets no benchmark.
struct Mode {
    const char* name;
    pixman_op_t op;
    std::function<void(Pixels&)> full, withOpacity, opaqueFull, opaqueOpacity;
};

void Register()
{
    // The same opacity goes to our blends and to pixman's mask, so both do equal work.
    const int o = 128;
    const Mode modes[] = {
        {"Normal", PIXMAN_OP_OVER, [](Pixels& p) { BlendNormal(p.dst, p.src, whole); },
         [o](Pixels& p) { BlendNormal(p.dst, p.src, whole, o); }, nullptr,
         [o](Pixels& p) { BlendNormalOpaque(p.dst, p.src, whole, o); }},
        {"Add", PIXMAN_OP_ADD, [](Pixels& p) { BlendAdd(p.dst, p.src, whole); },
         [o](Pixels& p) { BlendAdd(p.dst, p.src, whole, o); }, [](Pixels& p) { BlendAddOpaque(p.dst, p.src, whole); },
         [o](Pixels& p) { BlendAddOpaque(p.dst, p.src, whole, o); }},
        {"Multiply", PIXMAN_OP_MULTIPLY, [](Pixels& p) { BlendMultiply(p.dst, p.src, whole); },
         [o](Pixels& p) { BlendMultiply(p.dst, p.src, whole, o); },
         [](Pixels& p) { BlendMultiplyOpaque(p.dst, p.src, whole); },
         [o](Pixels& p) { BlendMultiplyOpaque(p.dst, p.src, whole, o); }},
        {"Screen", PIXMAN_OP_SCREEN, [](Pixels& p) { BlendScreen(p.dst, p.src, whole); },
         [o](Pixels& p) { BlendScreen(p.dst, p.src, whole, o); },
         [](Pixels& p) { BlendScreenOpaque(p.dst, p.src, whole); },
         [o](Pixels& p) { BlendScreenOpaque(p.dst, p.src, whole, o); }},
        // No keyed operator in pixman: measured against its OVER.
        {"ColorKey", PIXMAN_OP_OVER, [](Pixels& p) { BlendColorKey(p.dst, p.src, whole, 0x00FF00); },
         [o](Pixels& p) { BlendColorKey(p.dst, p.src, whole, 0x00FF00, o); }, nullptr, nullptr},
    };
    for (const Mode& m : modes) {
        const std::string base = std::string("Blend") + m.name;
        // The benchmark keeps copies of the name and of both functions, so they outlive this local
        // table.
        benchmark::RegisterBenchmark((base + "/alpha").c_str(), Compare, m.full, Pixman(m.op, true, 255))
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((base + "/alpha_opacity").c_str(), Compare, m.withOpacity, Pixman(m.op, true, o))
            ->Unit(benchmark::kMillisecond);
        // Normal and ColorKey leave this empty, so they get no "/opaque" entry.
        if (m.opaqueFull)
            benchmark::RegisterBenchmark((base + "/opaque").c_str(), Compare, m.opaqueFull, Pixman(m.op, false, 255))
                ->Unit(benchmark::kMillisecond);
        if (m.opaqueOpacity)
            benchmark::RegisterBenchmark((base + "/opaque_opacity").c_str(), Compare, m.opaqueOpacity,
                                         Pixman(m.op, false, o))
                ->Unit(benchmark::kMillisecond);
    }
}

// Initialising this constant runs Register before main, in time for the library to find the
// benchmarks. The comma expression discards the void result and yields 0.
const int registered = (Register(), 0);
#endif

void CopyVersusMemcpy(benchmark::State& state)
{
    // The reference copies the picture as one block, so it needs both surfaces to have rows
    // without gaps. It does not use pixman and is registered without it too.
    Compare(state, [](Pixels& p) { CopyRect(p.dst, p.src, whole); },
            [](Pixels& p) { std::memcpy(p.dst.GetRow(0), p.src.GetRow(0), static_cast<size_t>(W) * H * 4); });
}
BENCHMARK(CopyVersusMemcpy)->Unit(benchmark::kMillisecond);

} // namespace
