// CJpg::Load of a 1280 x 720 colour JPEG against a bare libjpeg-turbo decode of the same file
// through the TurboJPEG API with the same options (fast DCT, plain upsampling, B, G, R, A out).
// Target: ratio = ours / bare <= 1.1. Both read the file and decode into memory taken for it.
#include <benchmark/benchmark.h>

#ifdef TALIVEN_HAVE_TURBOJPEG
#include <turbojpeg.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "GRAPHICS/CJpg.h"
#include "GRAPHICS/CSurface.h"
#include "base/CFile.h"
#include "bench/PeerCounters.h"

using namespace taliven;
using namespace taliven::bench;

namespace {

constexpr int W = 1280, H = 720;

// A picture-like image (gradients, shapes, noise) compressed by TurboJPEG at quality 90, 4:2:0.
const std::string& TestFile()
{
    static const std::string path = [] {
        std::vector<unsigned char> rgb(static_cast<size_t>(W) * H * 3);
        std::mt19937 rng(5);
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                unsigned char* p = &rgb[(static_cast<size_t>(y) * W + x) * 3];
                const bool disc = (x - 640) * (x - 640) + (y - 360) * (y - 360) < 200 * 200;
                p[0] = static_cast<unsigned char>((disc ? 220 : x / 5) + rng() % 6);
                p[1] = static_cast<unsigned char>((disc ? 90 : y / 3) + rng() % 6);
                p[2] = static_cast<unsigned char>((x + y) / 8);
            }
        tjhandle handle = tjInitCompress();
        unsigned char* jpeg = nullptr;
        unsigned long size = 0;
        tjCompress2(handle, rgb.data(), W, 0, H, TJPF_RGB, &jpeg, &size, TJSAMP_420, 90, 0);
        const std::string file =
            (std::filesystem::temp_directory_path() / ("taliven-bench-" + std::to_string(std::random_device{}()) + ".jpg"))
                .string();
        FILE* f = std::fopen(file.c_str(), "wb");
        std::fwrite(jpeg, 1, size, f);
        std::fclose(f);
        tjFree(jpeg);
        tjDestroy(handle);
        std::atexit([] { std::filesystem::remove(TestFile()); });
        return file;
    }();
    return path;
}

void OursLoad(CJpg& jpg, CSurface& target)
{
    CFile file;
    file.Open(TestFile());
    jpg.Load(&target, file);
}

void BareLoad(tjhandle handle, std::unique_ptr<unsigned char[]>& pixels)
{
    FILE* f = std::fopen(TestFile().c_str(), "rb");
    std::fseek(f, 0, SEEK_END);
    const long size = std::ftell(f);
    std::fseek(f, 0, SEEK_SET);
    std::vector<unsigned char> bytes(static_cast<size_t>(size));
    const size_t got = std::fread(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    int width = 0, height = 0, subsampling = 0, colourspace = 0;
    tjDecompressHeader3(handle, bytes.data(), got, &width, &height, &subsampling, &colourspace);
    pixels.reset(new unsigned char[static_cast<size_t>(width) * height * 4]); // not cleared, as a surface is not
    tjDecompress2(handle, bytes.data(), got, pixels.get(), width, 0, height, TJPF_BGRA,
                  TJFLAG_FASTDCT | TJFLAG_FASTUPSAMPLE);
}

using Clock = std::chrono::steady_clock;

void JpegLoadVersusTurboJpeg(benchmark::State& state)
{
    CJpg jpg;
    tjhandle handle = tjInitDecompress();
    double ours = 0, bare = 0;
    bool oursFirst = true;
    for (auto _ : state) {
        // Turn about, so that neither side always finds the memory the other just gave back.
        oursFirst = !oursFirst;
        for (int side = 0; side < 2; ++side) {
            const auto t0 = Clock::now();
            if ((side == 0) == oursFirst) {
                CSurface target;
                OursLoad(jpg, target);
                benchmark::DoNotOptimize(target.GetRow(0));
                ours += std::chrono::duration<double>(Clock::now() - t0).count();
            } else {
                std::unique_ptr<unsigned char[]> pixels;
                BareLoad(handle, pixels);
                benchmark::DoNotOptimize(pixels.get());
                bare += std::chrono::duration<double>(Clock::now() - t0).count();
            }
        }
    }
    tjDestroy(handle);
    ReportAgainstPeer(state, ours, "bare_ms", bare);
}
BENCHMARK(JpegLoadVersusTurboJpeg)->Unit(benchmark::kMillisecond)->Iterations(200);

} // namespace
#endif
