// SPDX-License-Identifier: GPL-3.0-or-later
// Cost of the picture view operations on a full store: the redraw at each
// zoom level, with the progress seam counting its event passes.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>

#include "CountingProgress.h"
#include "display/ReceivedPicture.h"
#include "picture/Palette.h"
#include "picture/Progress.h"
#include "app/ReceptionEngine.h"
#include "views/RedrawView.h"
#include "views/ViewControls.h"
#include "support/OwnedAccess.h"

namespace tarnwell {
namespace {

// Times the redraw and three button or mouse operations against a store filled with pseudo-random
// bytes. The redraw benchmark drives a bare picture through this fixture, while the others go
// through an engine and its view controls, so their times include what a press sets off around the
// redraw. Both stores are filled from fixed seeds, which keeps runs comparable. State and seams
// are declared before the picture because its constructor takes them.
struct Fixture {
  Fixture() : picture(std::make_unique<ReceivedPicture>(state, seams)) {
    std::mt19937 rng(3);
    for (int n = 0; n < kStoreRows; ++n)
      for (int k = 0; k < kStoreColumns; ++k) picture->Store.Row(n)[k] = static_cast<std::uint8_t>(rng());
  }
  ReceiverState state;
  Seams seams;
  std::unique_ptr<ReceivedPicture> picture;
};

void BM_RedrawView(benchmark::State& st) {
  Fixture f;
  CountingProgress progress;
  f.picture->ZoomLevel = static_cast<int>(st.range(0));
  // Level 1 starts at a quarter of the origin used for levels 0 and 2: 190 against 760 in X, 125
  // against 500 in Y.
  f.picture->ViewOriginX = f.picture->ZoomLevel == 1 ? 190 : 760;
  f.picture->ViewOriginY = f.picture->ZoomLevel == 1 ? 125 : 500;
  f.picture->ColourType = ColorTemperature;
  for (auto _ : st) {
    RedrawView(*f.picture, progress);
    benchmark::DoNotOptimize(f.picture->DisplayBitmap.Data());
  }
  // The calls add up over the whole run, so they are divided by the iterations: 3000 calls in 100
  // iterations show as 30.
  st.counters["events_per_redraw"] = benchmark::Counter(static_cast<double>(progress.calls) / st.iterations());
}
BENCHMARK(BM_RedrawView)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// A whole view operation as the button runs it: planes, redraw at level 0,
// buttons. Turning upright and back alternate, so each iteration is one press.
struct Receiver {
  Receiver() {
    engine->Window.Set(&progress, nullptr, nullptr);
    std::mt19937 rng(5);
    for (int n = 0; n < kStoreRows; ++n)
      for (int k = 0; k < kStoreColumns; ++k) engine->Picture.Store.Row(n)[k] = static_cast<std::uint8_t>(rng());
    test::Set(engine->State.LineCount, 2279);
    test::Set(engine->State.SweepColumn, 759);
  }
  std::unique_ptr<ReceptionEngine> engine = std::make_unique<ReceptionEngine>();
  CountingProgress progress;
  // Declared after the engine because its initialiser takes parts of it.
  ViewControls views{engine->State, engine->Picture, engine->Controls, engine->Window};
};

void BM_UprightToggle(benchmark::State& st) {
  Receiver r;
  for (auto _ : st) {
    r.views.Button8Click();
    benchmark::DoNotOptimize(r.engine->Picture.DisplayBitmap.Data());
  }
}
BENCHMARK(BM_UprightToggle)->Unit(benchmark::kMillisecond);

void BM_UprightDrag(benchmark::State& st) {
  Receiver r;
  // Pressed once before the timed loop, so its cost stays out of the drag times.
  r.views.Button8Click();
  int dy = 50;
  for (auto _ : st) {
    r.views.Image1MouseDown(MouseButton::Left, 300, 300);
    r.views.Image1MouseUp(MouseButton::Left, 300, 300 - dy);
    // The offset carries over between iterations. When it reads 0 or 780 the sign of dy changes:
    // after a release at y 250 the next one is at 350, a drag the other way.
    if (r.engine->Picture.UprightOffset == 0 || r.engine->Picture.UprightOffset == 780) dy = -dy;
  }
}
BENCHMARK(BM_UprightDrag)->Unit(benchmark::kMillisecond);

void BM_XYFlip(benchmark::State& st) {
  Receiver r;
  for (auto _ : st) {
    r.views.Button11Click();
    benchmark::DoNotOptimize(r.engine->Picture.DisplayBitmap.Data());
  }
}
BENCHMARK(BM_XYFlip)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tarnwell
