// SPDX-License-Identifier: GPL-3.0-or-later
// Cost of clearing the picture (store, work plane and display) with the
// progress seam letting events through after every row, as the window does.
#include <benchmark/benchmark.h>

#include <memory>

#include "CountingProgress.h"
#include "picture/Progress.h"
#include "app/ReceptionEngine.h"

namespace tarnwell {
namespace {

void BM_ClearPictureWithWorkPlane(benchmark::State& state) {
  auto engine = std::make_unique<ReceptionEngine>();
  CountingProgress progress;
  engine->Window.Set(&progress, nullptr, nullptr);
  for (auto _ : state) {
    engine->Picture.Store.Row(1234)[56] = 7;
    engine->Controls.ClearPicture(true);
    benchmark::DoNotOptimize(engine->Picture.Store.Data());
  }
  state.counters["events_per_clear"] =
      benchmark::Counter(static_cast<double>(progress.calls) / state.iterations());
}
BENCHMARK(BM_ClearPictureWithWorkPlane)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tarnwell
