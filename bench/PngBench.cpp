// CPng::Load of a 1280 x 720 RGBA file against a bare libpng decode of the same file (counter
// "ratio" = ours / bare); the surface cache's hit against a plain hash lookup of the same name.
#include <benchmark/benchmark.h>

#include <png.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "GRAPHICS/CGraphicLoaders.h"
#include "GRAPHICS/CPng.h"
#include "GRAPHICS/CSurface.h"
#include "GRAPHICS/CSurfaceFactory.h"
#include "GRAPHICS/CSurfaceManager.h"
#include "base/CFile.h"
#include "base/CFileFactory.h"
#include "bench/PeerCounters.h"

using namespace taliven;
using namespace taliven::bench;

namespace {

// Both benchmarks read one generated image, which TestFile writes to a temporary PNG on first use.
// The load benchmark runs the two decoders in turn within each iteration and sums a separate clock
// reading for each. The cache benchmark fills a CSurfaceManager with small parked files, holds one
// more surface, then times batches of hits and of map look-ups of that same name.
constexpr int W = 1280, H = 720;

// A picture-like RGBA image (gradients with noise), encoded by CPng at the default level.
const std::string& TestFile()
{
    static const std::string path = [] {
        CSurface s;
        s.Init(W, H, ISurface::PIXEL_BITS_32, 0);
        // The fixed seed gives the same pixels in each run, so results can be compared; only the
        // file name is random.
        std::mt19937 rng(3);
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                unsigned char* p = s.GetRow(y) + x * 4;
                // The noise of 0 to 7 keeps neighbouring pixels from being equal throughout. At x
                // = 1279 the sum is at most 255 + 7 = 262, which the cast wraps to 6.
                p[0] = static_cast<unsigned char>(x / 5 + rng() % 8);
                p[1] = static_cast<unsigned char>(y / 3 + rng() % 8);
                p[2] = static_cast<unsigned char>((x + y) / 8);
                // The left half is opaque; from x = 640 alpha falls from 255 to 255 - 639 / 3 = 42
                // at the right edge.
                p[3] = static_cast<unsigned char>(x < 640 ? 255 : 255 - (x - 640) / 3);
            }
        CMemoryBuffer buffer(1 << 20);
        CPng().EncodeNoText(s, buffer, -1);
        const std::string file =
            (std::filesystem::temp_directory_path() / ("taliven-bench-" + std::to_string(std::random_device{}()) + ".png"))
                .string();
        FILE* f = std::fopen(file.c_str(), "wb");
        std::fwrite(buffer.data, 1, static_cast<size_t>(buffer.size), f);
        std::fclose(f);
        std::atexit([] { std::filesystem::remove(TestFile()); });
        return file;
    }();
    return path;
}

// Opens the file anew on each call, so the open and the read are timed here as they are in
// BareLoad.
void OursLoad(CSurface& target)
{
    CFile file;
    file.Open(TestFile());
    CPng().Load(&target, file);
}

// The minimum a program does with libpng to get B, G, R, A rows of the same file.
void BareLoad(std::vector<unsigned char>& pixels)
{
    FILE* f = std::fopen(TestFile().c_str(), "rb");
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // With no error handlers given, libpng reports a fatal error by jumping back here, so this
    // must be set before the reading calls below.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(f);
        return;
    }
    png_init_io(png, f);
    png_read_info(png, info);
    // This only requests the swap; png_read_update_info puts it into effect, so it has to come
    // first, and both before the rows are read.
    png_set_bgr(png);
    png_read_update_info(png, info);
    const png_uint_32 w = png_get_image_width(png, info), h = png_get_image_height(png, info);
    // Four bytes a pixel, 1280 * 720 * 4 = 3,686,400 in all. The row pointers below point into
    // this buffer, so it must not be resized after them.
    pixels.resize(static_cast<size_t>(w) * h * 4);
    std::vector<png_bytep> rows(h);
    for (png_uint_32 y = 0; y < h; ++y)
        rows[y] = pixels.data() + static_cast<size_t>(y) * w * 4;
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
}

using Clock = std::chrono::steady_clock;

void PngLoadVersusBareLibpng(benchmark::State& state)
{
    double ours = 0, bare = 0;
    for (auto _ : state) {
        CSurface target;
        auto t0 = Clock::now();
        OursLoad(target);
        auto t1 = Clock::now();
        // Made between the two timed spans, so its construction counts for neither; its growth
        // inside BareLoad does count.
        std::vector<unsigned char> pixels;
        auto t2 = Clock::now();
        BareLoad(pixels);
        auto t3 = Clock::now();
        benchmark::DoNotOptimize(target.GetRow(0));
        benchmark::DoNotOptimize(pixels.data());
        ours += std::chrono::duration<double>(t1 - t0).count();
        bare += std::chrono::duration<double>(t3 - t2).count();
    }
    // The benchmark's own time covers both decodes together, so the separate costs are in these
    // counters.
    ReportAgainstPeer(state, ours, "bare_ms", bare);
}
BENCHMARK(PngLoadVersusBareLibpng)->Unit(benchmark::kMillisecond);

// A hit (Get + Release of a live name) with many parked surfaces around; its cost is one lookup
// per call whatever the cache holds. Reported next to a bare unordered_map find of the same name.
void SurfaceCacheHit(benchmark::State& state)
{
    const int parked = static_cast<int>(state.range(0));
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("taliven-bench-cache-" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(dir);
    CSurface tiny;
    tiny.Init(1, 1, ISurface::PIXEL_BITS_32, 0);
    tiny.Fill(0);
    CMemoryBuffer bytes(256);
    // One 1 x 1 picture is encoded once and written under each parked name, which keeps the setup
    // short while the names differ.
    CPng().EncodeNoText(tiny, bytes, -1);
    CFileFactory files;
    CGraphicLoaders loaders(&files);
    loaders.AddLoader(new CPng);
    CSurfaceFactory surfaces;
    CSurfaceManager cache(&surfaces, &loaders, 1 << 30);
    std::unordered_map<std::string, int> plain;
    for (int i = 0; i < parked; ++i) {
        const std::string name = (dir / ("p" + std::to_string(i) + ".png")).string();
        FILE* f = std::fopen(name.c_str(), "wb");
        std::fwrite(bytes.data, 1, static_cast<size_t>(bytes.size), f);
        std::fclose(f);
        // The temporary returned by Get lives to the end of the statement, so the raw pointer is
        // still valid inside Release.
        cache.Release(cache.Get(name).get());
        plain[name] = i;
    }
    const std::string name = TestFile();
    plain[name] = -1;
    // Taken before the timed loop, so loading this file is not measured, and held until the
    // counters are set.
    auto live = cache.Get(name);
    double hit = 0, lookup = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        // A batch of 1000 spreads the cost of reading the clock over many calls.
        for (int i = 0; i < 1000; ++i) {
            auto s = cache.Get(name);
            cache.Release(s.get());
        }
        auto t1 = Clock::now();
        for (int i = 0; i < 1000; ++i)
            benchmark::DoNotOptimize(plain.find(name));
        auto t2 = Clock::now();
        hit += std::chrono::duration<double>(t1 - t0).count();
        lookup += std::chrono::duration<double>(t2 - t1).count();
    }
    // Calls in the whole run, not iterations: 0.0001 s summed over one iteration gives 100 ns a
    // call.
    const double n = static_cast<double>(state.iterations()) * 1000;
    state.counters["parked"] = static_cast<double>(cache.GetCached().size());
    state.counters["hit_ns"] = hit / n * 1e9;
    state.counters["lookup_ns"] = lookup / n * 1e9;
    cache.Release(live.get());
    std::filesystem::remove_all(dir);
}
// Run with an empty and with a filled cache, so a cost that grows with the parked surfaces would
// show between the two.
BENCHMARK(SurfaceCacheHit)->Arg(0)->Arg(1000)->Unit(benchmark::kMicrosecond);

} // namespace
