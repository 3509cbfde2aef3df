// Speed of short expressions (target: at least 1,000,000 evaluations a second).
#include "script/CTalivenVariables.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using namespace taliven;

void BM_Compute(benchmark::State& state, const char* expression)
{
    CTalivenVariables vars;
    // The strings expression needs this, as it writes its literal in single quotes.
    vars.AddQuoteChar('\'');
    vars.SetInt("a", 2);
    vars.SetInt("x", 3);
    // Puts local in a pushed scope, while a and x are set before the push.
    vars.PushScope()->SetString("local", "1");
    const std::string text = expression;
    for (auto _ : state)
        benchmark::DoNotOptimize(vars.Compute(text));
    // One item is one evaluation, so the items per second compare directly with the target.
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK_CAPTURE(BM_Compute, add, "a+1");
BENCHMARK_CAPTURE(BM_Compute, compare, "x*2==6");
BENCHMARK_CAPTURE(BM_Compute, dollar_name, "$a+1");
BENCHMARK_CAPTURE(BM_Compute, strings, "'a' + local + 1");

} // namespace
