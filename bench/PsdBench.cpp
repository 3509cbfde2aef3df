// CPsdLoader::Load of a 1280 x 720 four-channel packed document against ImageMagick's decode of
// the same file, timed by ImageMagick itself (convert -bench, one thread) in the same run.
// Target: ratio = ours / ImageMagick's <= 1.5.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>

#include "GRAPHICS/CPsdLoader.h"
#include "GRAPHICS/CSurface.h"
#include "base/CFile.h"
#include "bench/PeerCounters.h"

using namespace taliven;
using namespace taliven::bench;

namespace {

// Written by the tests' PSD writer; empty when python3 cannot run it.
const std::string& TestFile()
{
    static const std::string path = [] {
        const std::string file =
            (std::filesystem::temp_directory_path() / ("taliven-bench-" + std::to_string(std::random_device{}()) + ".psd"))
                .string();
        const std::string command =
            "python3 '" TALIVEN_SOURCE_DIR "/tests/games/formatfiles.py' bench-psd '" + file + "'";
        if (std::system(command.c_str()) != 0)
            return std::string();
        std::atexit([] { std::filesystem::remove(TestFile()); });
        return file;
    }();
    return path;
}

// Milliseconds per decode by ImageMagick's own one-thread timing of `decodes` reads; 0 without it.
double ImageMagickMilliseconds(int decodes)
{
    const std::string command =
        "convert -bench " + std::to_string(decodes) + " '" + TestFile() + "[0]' null: 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return 0;
    char line[256];
    double perSecond = 0;
    while (std::fgets(line, sizeof line, pipe)) {
        int iterations = 0;
        if (std::sscanf(line, " Performance[1]: %di %lfips", &iterations, &perSecond) == 2)
            break;
    }
    while (std::fgets(line, sizeof line, pipe)) {
    }
    pclose(pipe);
    return perSecond > 0 ? 1000.0 / perSecond : 0;
}

void PsdCompositeVersusImageMagick(benchmark::State& state)
{
    if (TestFile().empty() || ImageMagickMilliseconds(2) == 0) {
        state.SkipWithError("python3 or ImageMagick convert is missing");
        return;
    }
    constexpr int kDecodes = 10;
    CPsdLoader loader;
    double ours = 0, theirs = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kDecodes; ++i) {
            CFile file;
            CSurface target;
            file.Open(TestFile());
            loader.Load(&target, file);
            benchmark::DoNotOptimize(target.GetRow(0));
        }
        ours += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() * 1e3 / kDecodes;
        theirs += ImageMagickMilliseconds(kDecodes);
    }
    ReportAgainstPeer(state, ours / 1e3, "imagemagick_ms", theirs / 1e3);
}
BENCHMARK(PsdCompositeVersusImageMagick)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
