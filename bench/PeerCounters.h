#pragma once
// The counters of a benchmark timed in the same run against a peer doing the same work.
#include <benchmark/benchmark.h>

#include <string>

namespace taliven::bench {

// "ours_ms" and the peer's counter: milliseconds an iteration, from the seconds summed over the
// run; "ratio": ours over the peer's (0 when the peer took no time).
inline void ReportAgainstPeer(benchmark::State& state, double ourSeconds, const std::string& peerCounter,
                              double peerSeconds)
{
    const double n = static_cast<double>(state.iterations());
    state.counters["ours_ms"] = ourSeconds / n * 1e3;
    state.counters[peerCounter] = peerSeconds / n * 1e3;
    state.counters["ratio"] = peerSeconds > 0 ? ourSeconds / peerSeconds : 0;
}

} // namespace taliven::bench
