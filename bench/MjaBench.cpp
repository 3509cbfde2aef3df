// The frame animation player driven at the engine's 60 frames per second through a 10 frames per
// second animation of 1280 x 720 frames with alpha: a frame already in the target is not decoded
// again. Reported against decoding at every update (counter "ratio" = ours / every update).
#include <benchmark/benchmark.h>

#ifdef TALIVEN_HAVE_TURBOJPEG
#include <turbojpeg.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "GRAPHICS/CMja.h"
#include "GRAPHICS/CSurface.h"
#include "base/CFile.h"
#include "bench/PeerCounters.h"
#include "fuzz/support/MemoryFile.h"

using namespace taliven;
using namespace taliven::bench;

namespace {

constexpr int W = 1280, H = 720, kFrames = 8;

// `pixels` must be tightly packed rows of W pixels, as the pitch of 0 tells TurboJPEG. With `jpeg`
// null the library allocates the output itself, so it is copied out and given back with tjFree.
std::vector<unsigned char> Compress(tjhandle handle, const std::vector<unsigned char>& pixels, int format, int sampling)
{
    unsigned char* jpeg = nullptr;
    unsigned long size = 0;
    tjCompress2(handle, pixels.data(), W, 0, H, format, &jpeg, &size, sampling, 85, 0);
    std::vector<unsigned char> out(jpeg, jpeg + size);
    tjFree(jpeg);
    return out;
}

// Appends the lowest byte first: 10 becomes 0A 00 00 00.
void PutU32(std::vector<unsigned char>& out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<unsigned char>(value >> (8 * i)));
}

// Builds the animation in memory on the first call and keeps it, so both players read the same
// bytes and the compression is done once.
const std::vector<unsigned char>& Animation()
{
    static const std::vector<unsigned char> file = [] {
        // After these four bytes and the rate, each frame is a length and a colour JPEG, then a
        // length and a grey JPEG for its alpha. No frame count is written; the frames simply
        // follow one another to the end.
        std::vector<unsigned char> out = {'M', 'J', 'A', 1};
        PutU32(out, 10);
        tjhandle handle = tjInitCompress();
        for (int f = 0; f < kFrames; ++f) {
            std::vector<unsigned char> rgb(static_cast<size_t>(W) * H * 3);
            std::vector<unsigned char> grey(static_cast<size_t>(W) * H);
            for (int y = 0; y < H; ++y)
                for (int x = 0; x < W; ++x) {
                    unsigned char* p = &rgb[(static_cast<size_t>(y) * W + x) * 3];
                    // The cast wraps at 256: the last column of frame 7 gives 255 + 140 = 395,
                    // stored as 139.
                    p[0] = static_cast<unsigned char>(x / 5 + f * 20);
                    p[1] = static_cast<unsigned char>(y / 3);
                    p[2] = static_cast<unsigned char>((x + y + f * 40) / 8);
                    // The left half is opaque; the right half rises from 0 in the top row to 239
                    // in the bottom one.
                    grey[static_cast<size_t>(y) * W + x] = static_cast<unsigned char>(x < 640 ? 255 : y / 3);
                }
            const std::vector<unsigned char> colour = Compress(handle, rgb, TJPF_RGB, TJSAMP_420);
            const std::vector<unsigned char> alpha = Compress(handle, grey, TJPF_GRAY, TJSAMP_GRAY);
            PutU32(out, static_cast<uint32_t>(colour.size()));
            out.insert(out.end(), colour.begin(), colour.end());
            PutU32(out, static_cast<uint32_t>(alpha.size()));
            out.insert(out.end(), alpha.begin(), alpha.end());
        }
        tjDestroy(handle);
        return out;
    }();
    return file;
}

void MjaUpdateAtSixtyFrames(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    double ours = 0, everyUpdate = 0;
    CSurface oursTarget, theirsTarget;
    // Two players with a target each, so that invalidating one does not make the other decode. The
    // targets are declared first and so outlive the players that are given their addresses.
    CMja mine, always;
    mine.Open(&oursTarget, std::make_shared<fuzzing::MemoryFile>(Animation().data(), Animation().size()), true);
    always.Open(&theirsTarget, std::make_shared<fuzzing::MemoryFile>(Animation().data(), Animation().size()), true);
    uint32_t now = 1000;
    // Both players take their first update at the same time before the measuring starts, which
    // keeps the first decode out of both sums.
    mine.Update(now);
    always.Update(now);
    for (auto _ : state) {
        // A frame of the animation lasts 100 ms, so about six updates fall on each. The 120
        // iterations advance the clock by 1920 ms, roughly 19 frame changes for `mine` against 120
        // decodes for `always`.
        now += 16;
        const auto t0 = Clock::now();
        mine.Update(now);
        const auto t1 = Clock::now();
        always.Invalidate(); // what decoding at every update costs
        always.Update(now);
        const auto t2 = Clock::now();
        benchmark::DoNotOptimize(oursTarget.GetRow(0));
        ours += std::chrono::duration<double>(t1 - t0).count();
        everyUpdate += std::chrono::duration<double>(t2 - t1).count();
    }
    // Both values are sums in seconds over the whole run, not times per iteration.
    ReportAgainstPeer(state, ours, "every_update_ms", everyUpdate);
}
BENCHMARK(MjaUpdateAtSixtyFrames)->Unit(benchmark::kMillisecond)->Iterations(120);

} // namespace
#endif
