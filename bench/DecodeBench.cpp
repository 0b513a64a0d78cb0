// SPDX-License-Identifier: GPL-3.0-or-later
// Decoding speed: a generated ten-minute transmission decoded in-process by
// the command-line decoder's own code, data file written included, signal
// generation excluded. Target: under 1.5 s per ten minutes.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/RecordingDecoder.h"
#include "support/FaxSignalGenerator.h"

namespace {

namespace fs = std::filesystem;

constexpr double kRecordingSeconds = 600.0;

const tarnwell::test::FaxSignal& TenMinuteTransmission() {
  static const tarnwell::test::FaxSignal signal = [] {
    tarnwell::test::FaxSignalOptions options;
    const double fixedSeconds = options.LeadSilenceSeconds + options.StartSeconds + options.PhasingLines * 0.5 +
                                options.StopSeconds + options.TrailBlackSeconds + options.TrailSilenceSeconds;
    const int rows = static_cast<int>((kRecordingSeconds - fixedSeconds) / 0.5);
    return tarnwell::test::GenerateFaxSignal(tarnwell::test::TestChart(800, rows), options);
  }();
  return signal;
}

void BM_DecodeTenMinutes(benchmark::State& state) {
  const tarnwell::test::FaxSignal& signal = TenMinuteTransmission();
  const fs::path folder = fs::temp_directory_path() / ("tarnwell-decode-bench-" + std::to_string(::getpid()));
  fs::remove_all(folder);
  fs::create_directories(folder);
  tarnwell::DecodeOptions options;
  options.OutputFolder = folder.string();
  options.Manual = state.range(0) != 0;
  const tarnwell::RecordingDecoder decoder(options);

  for (auto _ : state) {
    const tarnwell::DecodeResult result =
        decoder.DecodeSamples(signal.Samples.data(), signal.Samples.size(), "bench", nullptr);
    if (result.Pictures.size() != 1 || result.SaveFailures != 0) {
      state.SkipWithError("the transmission did not decode into one picture");
      break;
    }
    state.PauseTiming();
    fs::remove_all(folder);
    fs::create_directories(folder);
    state.ResumeTiming();
  }
  state.counters["audio_s"] = static_cast<double>(signal.Samples.size()) / tarnwell::test::kFaxSampleRateHz;
  state.counters["x_realtime"] = benchmark::Counter(
      static_cast<double>(signal.Samples.size()) / tarnwell::test::kFaxSampleRateHz * state.iterations(),
      benchmark::Counter::kIsRate);
  fs::remove_all(folder);
}

// 0: automatic (start and stop signals), 1: manual sweep.
BENCHMARK(BM_DecodeTenMinutes)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
