// SPDX-License-Identifier: GPL-3.0-or-later
// Cost of painting the 1500 x 2280 print picture (target: under 60 ms), with
// events let through after every line as the window does, beside the
// straightforward version that works out every pixel's colour on its own.
#include <benchmark/benchmark.h>

#include <vector>

#include "picture/Dimensions.h"
#include "picture/Palette.h"
#include "storage/Printing.h"

namespace tarnwell {
namespace {

std::vector<std::uint8_t> TestPlane() {
  std::vector<std::uint8_t> plane(static_cast<std::size_t>(kStoreRows) * kStoreColumns);
  for (std::size_t i = 0; i < plane.size(); ++i) plane[i] = static_cast<std::uint8_t>(i * 7 + i / 1500);
  return plane;
}

void BM_BuildPrintPicture(benchmark::State& state) {
  const std::vector<std::uint8_t> plane = TestPlane();
  SilentProgress progress;
  for (auto _ : state) {
    Bitmap24 picture;
    BuildPrintPicture(plane.data(), ColorTemperature, true, picture, progress);
    benchmark::DoNotOptimize(picture.Data());
  }
}
BENCHMARK(BM_BuildPrintPicture)->Unit(benchmark::kMillisecond);

void BM_BuildPrintPictureReference(benchmark::State& state) {
  const std::vector<std::uint8_t> plane = TestPlane();
  for (auto _ : state) {
    Bitmap24 picture(kStoreColumns, kStoreRows);
    for (int n = 0; n < kStoreRows; ++n) {
      for (int k = 0; k < kStoreColumns; ++k) {
        SetPixel24(picture, k, n, PaletteColor(plane[n * kStoreColumns + k], ColorTemperature, true));
      }
    }
    benchmark::DoNotOptimize(picture.Data());
  }
}
BENCHMARK(BM_BuildPrintPictureReference)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tarnwell
