// The var tag's file_crc (Crc32OfFile over a CFile) against zlib's crc32 over the same 64 MiB
// file read with fread in the same 1 MiB pieces (counter "ratio" = ours / zlib; target <= 1).
#include <benchmark/benchmark.h>

#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "base/CFile.h"
#include "base/FileCrc32.h"
#include "bench/PeerCounters.h"

using namespace taliven;
using namespace taliven::bench;

namespace {

constexpr size_t kFileSize = 64u << 20;
constexpr size_t kPiece = 1u << 20;

// The lambda runs on the first call only, so that call pays for writing 64 MiB; later calls just
// return the stored path.
const std::string& TestFile()
{
    static const std::string path = [] {
        const std::string file =
            (std::filesystem::temp_directory_path() / ("taliven-bench-crc-" + std::to_string(std::random_device{}())))
                .string();
        std::vector<unsigned char> bytes(kFileSize);
        // The fixed seed gives the same bytes in every run; only the file name is random.
        std::mt19937 random(7);
        for (unsigned char& byte : bytes)
            byte = static_cast<unsigned char>(random());
        FILE* f = std::fopen(file.c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
        std::atexit([] { std::filesystem::remove(TestFile()); });
        return file;
    }();
    return path;
}

uint32_t Ours()
{
    CFile file;
    // A true result from Open counts as failure and yields 0.
    if (file.Open(TestFile()))
        return 0;
    return Crc32OfFile(file);
}

uint32_t Zlib()
{
    std::vector<unsigned char> piece(kPiece);
    FILE* f = std::fopen(TestFile().c_str(), "rb");
    // With Z_NULL zlib returns its starting value, which each piece then carries forward.
    uLong crc = crc32(0L, Z_NULL, 0);
    size_t got;
    // 64 MiB in 1 MiB pieces makes 64 full reads; the next returns 0 and ends the loop.
    while ((got = std::fread(piece.data(), 1, piece.size(), f)) > 0)
        crc = crc32(crc, piece.data(), static_cast<uInt>(got));
    std::fclose(f);
    return static_cast<uint32_t>(crc);
}

using Clock = std::chrono::steady_clock;

void FileCrcVersusZlib(benchmark::State& state)
{
    // This untimed comparison also creates the file, keeping that cost out of the first measured
    // pass.
    if (Ours() != Zlib()) {
        state.SkipWithError("the two CRCs differ");
        return;
    }
    double ours = 0, zlib = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        benchmark::DoNotOptimize(Ours());
        // t1 ends our span and starts zlib's, so both sides run back to back in each iteration.
        auto t1 = Clock::now();
        benchmark::DoNotOptimize(Zlib());
        auto t2 = Clock::now();
        ours += std::chrono::duration<double>(t1 - t0).count();
        zlib += std::chrono::duration<double>(t2 - t1).count();
    }
    ReportAgainstPeer(state, ours, "zlib_ms", zlib);
    // The file counts once per iteration though both sides read it, so the reported rate spans
    // both reads.
    state.SetBytesProcessed(static_cast<int64_t>(kFileSize) * state.iterations());
}
BENCHMARK(FileCrcVersusZlib)->Unit(benchmark::kMillisecond);

} // namespace
