// SPDX-License-Identifier: GPL-3.0-or-later
// Cost of the display work inside one processing pass: painting a display
// column (the hand-over of the third line of a column) and one spectrum
// monitor update, with the step-by-step monitor update as the yardstick.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <numbers>

#include "app/ReceptionEngine.h"
#include "support/SpectrumReference.h"
#include "support/OwnedAccess.h"

namespace tarnwell {
namespace {

void FillSpectrumInput(double* input) {
  std::uint32_t seed = 99;
  for (int j = 0; j < kBufferSamples; ++j) {
    seed = seed * 1664525u + 1013904223u;
    const double noise = static_cast<double>(seed >> 8) / (1u << 24) - 0.5;
    input[j] = 300 * noise + 2000 * std::sin(2 * std::numbers::pi * 1900.0 * j / 22050);
  }
}

void BM_PaintColumn(benchmark::State& state) {
  auto engine = std::make_unique<ReceptionEngine>();
  ReceiverState& s = engine->State;
  std::uint8_t line[kLinePoints];
  for (int k = 0; k < kLinePoints; ++k) line[k] = static_cast<std::uint8_t>((k * 7) & 0xFF);
  test::Set(s.Sweeping, 1);
  for (auto _ : state) {
    // The third line of a column, away from the right edge.
    test::Set(s.LinesInColumn, 2);
    test::Set(s.SweepColumn, 100);
    engine->Sweep.HandOver(line);
    benchmark::DoNotOptimize(engine->Picture.DisplayBitmap.Data());
  }
}
BENCHMARK(BM_PaintColumn)->Unit(benchmark::kMicrosecond);

void BM_SpectrumUpdate(benchmark::State& state) {
  auto engine = std::make_unique<ReceptionEngine>();
  FillSpectrumInput(engine->State.SpectrumInput);
  for (auto _ : state) {
    engine->Spectrum.Update();
    benchmark::DoNotOptimize(engine->SpectrumBitmap.Data());
  }
}
BENCHMARK(BM_SpectrumUpdate)->Unit(benchmark::kMicrosecond);

void BM_SpectrumUpdateStepByStep(benchmark::State& state) {
  auto reference = std::make_unique<test::SpectrumReference>();
  Bitmap24 bitmap(kSpectrumWidth, kSpectrumHeight);
  double input[kBufferSamples];
  FillSpectrumInput(input);
  for (auto _ : state) {
    reference->Update(input, bitmap);
    benchmark::DoNotOptimize(bitmap.Data());
  }
}
BENCHMARK(BM_SpectrumUpdateStepByStep)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tarnwell
