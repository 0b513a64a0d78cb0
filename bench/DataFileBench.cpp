// SPDX-License-Identifier: GPL-3.0-or-later
// Saving and loading a full store by hand (2279 lines, 3.4 MB), the load
// including the whole-picture redraw, with the progress seam asked to let
// events through as often as the window would be.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>

#include "CountingProgress.h"
#include "app/ReceptionEngine.h"
#include "picture/Progress.h"
#include "support/OwnedAccess.h"

namespace tarnwell {
namespace {

std::unique_ptr<ReceptionEngine> FullPicture(CountingProgress& progress) {
  auto e = std::make_unique<ReceptionEngine>();
  e->Window.Set(&progress, nullptr, nullptr);
  for (int r = 0; r < kStoreRows; ++r)
    for (int k = 0; k < kStoreColumns; ++k) e->Picture.Store.Row(r)[k] = static_cast<std::uint8_t>(r + k);
  test::Set(e->State.LineCount, kStoreRows - 1);
  return e;
}

std::string BenchPath() { return "/tmp/tarnwell-bench-" + std::to_string(getpid()) + ".orv"; }

void BM_SaveFullStore(benchmark::State& state) {
  CountingProgress progress;
  auto e = FullPicture(progress);
  const std::string path = BenchPath();
  for (auto _ : state) {
    if (!e->Storage.SaveFile(path)) state.SkipWithError("save failed");
  }
  std::remove(path.c_str());
  state.counters["events_per_op"] = benchmark::Counter(static_cast<double>(progress.calls) / state.iterations());
}
BENCHMARK(BM_SaveFullStore)->Unit(benchmark::kMillisecond);

void BM_LoadFullStoreWithRedraw(benchmark::State& state) {
  CountingProgress progress;
  auto e = FullPicture(progress);
  const std::string path = BenchPath();
  if (!e->Storage.SaveFile(path)) state.SkipWithError("save failed");
  progress.calls = 0;
  for (auto _ : state) {
    if (!e->Storage.LoadFile(path)) state.SkipWithError("load failed");
  }
  std::remove(path.c_str());
  state.counters["events_per_op"] = benchmark::Counter(static_cast<double>(progress.calls) / state.iterations());
}
BENCHMARK(BM_LoadFullStoreWithRedraw)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tarnwell
