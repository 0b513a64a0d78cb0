// SPDX-License-Identifier: GPL-3.0-or-later
// Decoding speed: a generated ten-minute transmission decoded in-process by
// the command-line decoder's own code, data file or chart written included,
// signal generation excluded, with the standard chain and the robust
// reception. Targets: under 1.5 s per ten minutes; the robust reception at
// least 700 times real time on one core (x_realtime_cpu, from processor
// time) writing the data file, and at least 500 writing the chart (its
// lines are cut a second time, at its own width, from a front end of its own).

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <ctime>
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
  options.Robust = state.range(1) != 0;
  options.Format = state.range(2) != 0 ? tarnwell::AutoSaveKind::Chart : tarnwell::AutoSaveKind::DataFile;
  const tarnwell::RecordingDecoder decoder(options);

  // Processor time of the decoding alone: the figure for one core on a
  // machine that others share.
  double cpuSeconds = 0.0;
  for (auto _ : state) {
    const std::clock_t before = std::clock();
    const tarnwell::DecodeResult result =
        decoder.DecodeSamples(signal.Samples.data(), signal.Samples.size(), "bench", nullptr);
    if (result.Pictures.size() != 1 || result.SaveFailures != 0) {
      state.SkipWithError("the transmission did not decode into one picture");
      break;
    }
    cpuSeconds += static_cast<double>(std::clock() - before) / CLOCKS_PER_SEC;
    state.PauseTiming();
    fs::remove_all(folder);
    fs::create_directories(folder);
    state.ResumeTiming();
  }
  state.counters["audio_s"] = static_cast<double>(signal.Samples.size()) / tarnwell::test::kFaxSampleRateHz;
  state.counters["x_realtime"] = benchmark::Counter(
      static_cast<double>(signal.Samples.size()) / tarnwell::test::kFaxSampleRateHz * state.iterations(),
      benchmark::Counter::kIsRate);
  if (cpuSeconds > 0.0) {
    state.counters["x_realtime_cpu"] =
        static_cast<double>(signal.Samples.size()) / tarnwell::test::kFaxSampleRateHz * state.iterations() / cpuSeconds;
  }
  fs::remove_all(folder);
}

// First argument 0: automatic (start and stop signals), 1: manual sweep;
// second 0: the standard chain, 1: the robust reception; third 0: the data
// file, 1: the chart (the decoder's default).
BENCHMARK(BM_DecodeTenMinutes)
    ->Args({0, 0, 0})
    ->Args({1, 0, 0})
    ->Args({0, 1, 0})
    ->Args({0, 1, 1})
    ->Args({1, 1, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

}  // namespace
