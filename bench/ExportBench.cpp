// SPDX-License-Identifier: GPL-3.0-or-later
// Cost of a picture export: building the picture from the whole store at each
// size and orientation (with the pixel-by-pixel way as the yardstick), and
// writing the full-size picture as BMP, JPEG and PNG.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "CountingProgress.h"
#include "picture/Dimensions.h"
#include "picture/Palette.h"
#include "picture/Progress.h"
#include "storage/ExportPicture.h"
#include "storage/PictureWriter.h"

namespace tarnwell {
namespace {

const std::vector<std::uint8_t>& Plane() {
  static const std::vector<std::uint8_t> plane = [] {
    std::vector<std::uint8_t> p(static_cast<std::size_t>(kStoreRows) * kStoreColumns);
    std::mt19937 random(7);
    // A chart-like mix: runs of one level, so that the writers see real work.
    for (std::size_t i = 0; i < p.size(); i += 16) {
      const auto v = static_cast<std::uint8_t>(random() & 0xFF);
      for (std::size_t j = i; j < i + 16 && j < p.size(); ++j) p[j] = v;
    }
    return p;
  }();
  return plane;
}

// args: size, turned
void BM_BuildExportBitmap(benchmark::State& state) {
  const int size = static_cast<int>(state.range(0));
  const bool turned = state.range(1) != 0;
  CountingProgress progress;
  for (auto _ : state) {
    Bitmap24 b = BuildExportBitmap(Plane().data(), kStoreRows - 1, size, turned, BlueRay, false, 100, progress);
    benchmark::DoNotOptimize(b.Data());
  }
  state.counters["events_per_build"] = benchmark::Counter(static_cast<double>(progress.calls) / state.iterations());
}
BENCHMARK(BM_BuildExportBitmap)
    ->ArgsProduct({{1, 2, 3}, {0, 1}})
    ->ArgNames({"size", "turned"})
    ->Unit(benchmark::kMillisecond);

// The full-size picture as received, one PaletteColor and SetPixel24 a pixel.
void BM_BuildExportBitmapPixelByPixel(benchmark::State& state) {
  const std::uint8_t* plane = Plane().data();
  for (auto _ : state) {
    Bitmap24 b(kStoreRows, kStoreColumns);
    for (int n = 0; n < kStoreRows; ++n) {
      for (int k = 0; k < kStoreColumns; ++k) {
        SetPixel24(b, n, kStoreColumns - 1 - k, PaletteColor(plane[n * kStoreColumns + k], BlueRay, false));
      }
    }
    benchmark::DoNotOptimize(b.Data());
  }
}
BENCHMARK(BM_BuildExportBitmapPixelByPixel)->Unit(benchmark::kMillisecond);

// arg: format
void BM_WriteFullSizePicture(benchmark::State& state) {
  const auto format = static_cast<PictureFormat>(state.range(0));
  SilentProgress progress;
  const Bitmap24 b = BuildExportBitmap(Plane().data(), kStoreRows - 1, 3, false, BlueRay, false, 100, progress);
  const std::string path = "/tmp/tarnwell-export-bench-" + std::to_string(::getpid()) + PictureExtension(format);
  for (auto _ : state) {
    const PictureWriteResult result = WritePictureFile(b, format, path);
    if (!result.Written) {
      state.SkipWithError(result.Reason.c_str());
      break;
    }
  }
  std::remove(path.c_str());
}
BENCHMARK(BM_WriteFullSizePicture)
    ->Arg(static_cast<int>(PictureFormat::Bmp))
    ->Arg(static_cast<int>(PictureFormat::Jpeg))
    ->Arg(static_cast<int>(PictureFormat::Png))
    ->ArgName("format_bmp0_jpeg1_png2")
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tarnwell
