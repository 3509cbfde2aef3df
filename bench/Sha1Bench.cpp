/*
 * Measures SHA-1 throughput over buffers of 64 bytes, 4 KiB and 1 MiB, and the time of one
 * Base64-encoded HMAC-SHA1 of a 256-byte message under a 32-byte key.
 */
#include "base/Base64Url.h"
#include "base/CSha1.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

void BM_Sha1(benchmark::State& state)
{
    std::vector<unsigned char> data(static_cast<size_t>(state.range(0)));
    // The cast keeps the low eight bits: 7, 38, 69 and so on, repeating after 256 bytes.
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<unsigned char>(i * 31 + 7);
    for (auto _ : state) {
        taliven::CSha1 sha;
        sha.Update(data.data(), static_cast<int>(data.size()));
        uint32_t digest[5];
        sha.Finish(digest);
        benchmark::DoNotOptimize(digest[0]);
    }
    state.SetBytesProcessed(static_cast<int64_t>(data.size()) * state.iterations());
}
BENCHMARK(BM_Sha1)->Arg(64)->Arg(4096)->Arg(1 << 20);

void BM_HmacSha1Base64(benchmark::State& state)
{
    const std::string key(32, 'k'), message(256, 'm');
    for (auto _ : state)
        benchmark::DoNotOptimize(taliven::HmacSha1Base64(key, message));
}
BENCHMARK(BM_HmacSha1Base64);

} // namespace
