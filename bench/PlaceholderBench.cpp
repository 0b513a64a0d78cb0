#include <benchmark/benchmark.h>
// PLACEHOLDER until the reception benchmarks exist.
static void BM_Nothing(benchmark::State& state) { for (auto _ : state) benchmark::DoNotOptimize(0); }
BENCHMARK(BM_Nothing);
