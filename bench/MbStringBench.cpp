/*
 * Times ReplaceAll and Split on mixed double-byte text from 1 KiB to 4 MiB, and fits the times to
 * a linear cost in the length.
 */
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "base/MbString.h"

namespace {

// Mixed Shift_JIS and ASCII text with a separator every few characters.
std::string MakeText(size_t length) {
    // One unit is 7 bytes. The second character ends in 0x5C, the ASCII backslash; the literal is
    // broken there so that "ab" is not read as more hex digits.
    const std::string unit = "\x82\xA0\x95\x5C" "ab,";
    std::string text;
    while (text.size() < length) text += unit;
    // Cuts at a whole unit so no character is split: for 1024, 1024 % 7 = 2 leaves 1022 bytes.
    text.resize(length - length % unit.size());
    return text;
}

void BM_ReplaceAll(benchmark::State& state) {
    const std::string text = MakeText(static_cast<size_t>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(taliven::ReplaceAll(text, ",", ";;"));
    state.SetComplexityN(state.range(0));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_ReplaceAll)->RangeMultiplier(8)->Range(1 << 10, 1 << 22)->Complexity(benchmark::oN);

void BM_Split(benchmark::State& state) {
    const std::string text = MakeText(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        std::vector<std::string> fields;
        taliven::Split(text.c_str(), fields, ",");
        benchmark::DoNotOptimize(fields);
    }
    state.SetComplexityN(state.range(0));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_Split)->RangeMultiplier(8)->Range(1 << 10, 1 << 22)->Complexity(benchmark::oN);

}  // namespace
