// SPDX-License-Identifier: GPL-3.0-or-later
// Cost of re-blocking sound-server pieces into capture buffers, reader
// included. A buffer's processing pass costs about 120 us; this must not
// show next to it.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "reception/CaptureCycle.h"

namespace {

// Argument: piece size in samples (1102 is the ~50 ms a sound server sends).
void BM_CaptureCycleDeliver(benchmark::State& state) {
  const auto pieceSamples = static_cast<std::size_t>(state.range(0));
  std::vector<std::int16_t> piece(pieceSamples);
  for (std::size_t i = 0; i < pieceSamples; ++i) piece[i] = static_cast<std::int16_t>(i * 31);
  tarnwell::CaptureCycle cycle;
  if (!cycle.Open()) {
    state.SkipWithError("cannot allocate the capture buffers");
    return;
  }
  std::int64_t buffers = 0;
  std::int64_t checksum = 0;
  for (auto _ : state) {
    buffers += cycle.Deliver(piece.data(), piece.size());
    while (const std::int16_t* buffer = cycle.NextCompleted()) {
      checksum += buffer[0];
      cycle.HandBack();
    }
  }
  benchmark::DoNotOptimize(checksum);
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(pieceSamples));
  state.counters["buffers"] = benchmark::Counter(static_cast<double>(buffers), benchmark::Counter::kIsRate);
  if (cycle.LostSamples() != 0) state.SkipWithError("samples were dropped");
}
BENCHMARK(BM_CaptureCycleDeliver)->Arg(1102)->Arg(4410)->Arg(1);

}  // namespace
