// SPDX-License-Identifier: GPL-3.0-or-later
// Decoding recordings as people have them: a ten-minute transmission as a
// 22050 Hz mono WAV and as 44.1 and 48 kHz stereo copies (made with sox),
// read, converted and decoded by the command-line decoder's own code; the
// converter settings weighed against each other; and a batch of eight
// recordings decoded with one and with two threads. Processor time is the
// figure for single recordings (the machine is shared), wall time for the
// batches. Goals: stereo at 44.1/48 kHz no less than 60 % of the speed of
// 22050 Hz mono; the batch 1.7 times faster with two threads on two cores.

#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/BatchDecode.h"
#include "app/RecordingDecoder.h"
#include "reception/RecordingReader.h"
#include "support/FaxSignalGenerator.h"
#include "support/ResampleCheck.h"

namespace {

namespace fs = std::filesystem;

const fs::path scratchFolder = fs::temp_directory_path() / ("tarnwell-rates-bench-" + std::to_string(::getpid()));

const fs::path& Scratch() {
  static const bool made = [] {
    fs::remove_all(scratchFolder);
    return fs::create_directories(scratchFolder / "out");
  }();
  (void)made;
  return scratchFolder;
}

// Removes the scratch folder when the program ends (before the path above goes).
struct ScratchCleanup {
  ~ScratchCleanup() {
    std::error_code ec;
    fs::remove_all(scratchFolder, ec);
  }
} cleanup;

bool SoxCopy(const fs::path& from, const fs::path& to, int rateHz, int channels) {
  const std::string command = "sox -D -q '" + from.string() + "' -r " + std::to_string(rateHz) + " -c " +
                              std::to_string(channels) + " '" + to.string() + "'";
  const int status = std::system(command.c_str());
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A transmission of `seconds` as a 22050 Hz mono WAV, "" on failure.
std::string Transmission(const std::string& name, double seconds) {
  tarnwell::test::FaxSignalOptions options;
  options.SnrDb = 20.0;
  const double fixedSeconds = options.LeadSilenceSeconds + options.StartSeconds + options.PhasingLines * 0.5 +
                              options.StopSeconds + options.TrailBlackSeconds + options.TrailSilenceSeconds;
  const int rows = static_cast<int>((seconds - fixedSeconds) / 0.5);
  const tarnwell::test::FaxSignal signal =
      tarnwell::test::GenerateFaxSignal(tarnwell::test::TestChart(800, rows), options);
  const fs::path path = Scratch() / (name + ".wav");
  std::string error;
  if (!tarnwell::test::WriteWav(path.string(), signal.Samples.data(), signal.Samples.size(), 22050, 1, error)) {
    return "";
  }
  return path.string();
}

// The ten-minute recording at `rateHz` (22050 mono, else stereo), made once.
std::string TenMinutes(int rateHz) {
  static const std::string original = Transmission("ten-22050", 600.0);
  if (rateHz == 22050 || original.empty()) return original;
  const fs::path copy = Scratch() / ("ten-" + std::to_string(rateHz) + ".wav");
  if (!fs::exists(copy) && !SoxCopy(original, copy, rateHz, 2)) return "";
  return copy.string();
}

void ClearOutput() {
  fs::remove_all(Scratch() / "out");
  fs::create_directories(Scratch() / "out");
}

// The decoder on one recording: 0 22050 Hz mono, else that rate in stereo.
void BM_DecodeRecording(benchmark::State& state) {
  const int rate = static_cast<int>(state.range(0));
  const std::string path = TenMinutes(rate);
  if (path.empty()) {
    state.SkipWithError("could not make the recording (sox missing?)");
    return;
  }
  tarnwell::DecodeOptions options;
  options.OutputFolder = (Scratch() / "out").string();
  const tarnwell::RecordingDecoder decoder(options);
  double audioSeconds = 0;
  for (auto _ : state) {
    const tarnwell::DecodeResult result = decoder.DecodeFile(path, nullptr);
    if (result.Pictures.size() != 1 || result.SaveFailures != 0) {
      state.SkipWithError("the recording did not decode into one picture");
      break;
    }
    audioSeconds = result.AudioSeconds;
    state.PauseTiming();
    ClearOutput();
    state.ResumeTiming();
  }
  state.counters["x_realtime"] =
      benchmark::Counter(audioSeconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DecodeRecording)->Arg(22050)->Arg(44100)->Arg(48000)->Unit(benchmark::kMillisecond)->Iterations(3);

// Converter settings on the 48 kHz stereo copy, without and with a strong tone
// above 11025 Hz: processor time of reading and decoding, and how far the
// picture is from the 22050 Hz original's.
void BM_ResamplerQuality(benchmark::State& state) {
  using Filter = tarnwell::ResamplerQuality::Filter;
  tarnwell::ResamplerQuality quality;
  switch (state.range(0)) {
    case 0: quality = {Filter::Quick, 0, 0}; break;
    case 1: quality = {Filter::Low, 0, 0}; break;
    case 2: quality = {Filter::Medium, 0, 0}; break;
    case 3: quality = {Filter::High, 0, 0}; break;
    // Passband to about 5.6 kHz, the narrowest the converter allows with
    // its stopband at 11025 Hz.
    case 4: quality = {Filter::Low, 0.51, 1.0}; break;
    default: quality = {Filter::High, 0.51, 1.0}; break;
  }
  state.SetLabel(quality.Name());
  const std::string original = TenMinutes(22050);
  std::string copy = TenMinutes(48000);
  if (copy.empty()) {
    state.SkipWithError("could not make the recording (sox missing?)");
    return;
  }
  std::string error;
  if (state.range(1) != 0) {
    // Interference at 20150 Hz, which folds onto 1900 Hz if let through.
    const std::string withTone = (Scratch() / "ten-48000-tone.wav").string();
    if (!fs::exists(withTone) && !tarnwell::test::AddTone(copy, withTone, 20150.0, 8000.0, error)) {
      state.SkipWithError(error.c_str());
      return;
    }
    copy = withTone;
  }
  static tarnwell::test::ReceivedStore reference;
  if (reference.Rows.empty() &&
      !tarnwell::test::ReceiveRecording(original, tarnwell::DefaultResamplerQuality(), reference, error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  tarnwell::test::ReceivedStore received;
  for (auto _ : state) {
    if (!tarnwell::test::ReceiveRecording(copy, quality, received, error)) {
      state.SkipWithError(error.c_str());
      return;
    }
  }
  const tarnwell::test::StoreMatch match = tarnwell::test::CompareStores(reference, received);
  state.counters["1-correlation"] = 1.0 - match.Correlation;
  state.counters["line_start_shift"] = match.MaxLineStartShift;
  state.counters["line_difference"] = match.LineDifference;
}
BENCHMARK(BM_ResamplerQuality)
    ->ArgsProduct({{0, 1, 2, 3, 4, 5}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

// Eight recordings (two minutes each, 48 kHz stereo) with -j 1 and -j 2:
// wall time of the whole batch.
void BM_DecodeBatch(benchmark::State& state) {
  static const std::vector<std::string> files = [] {
    std::vector<std::string> made;
    const std::string original = Transmission("batch-22050", 120.0);
    for (int i = 1; i <= 8 && !original.empty(); ++i) {
      const fs::path copy = Scratch() / ("batch-" + std::to_string(i) + ".wav");
      if (!SoxCopy(original, copy, 48000, 2)) return std::vector<std::string>{};
      made.push_back(copy.string());
    }
    return made;
  }();
  if (files.size() != 8) {
    state.SkipWithError("could not make the recordings (sox missing?)");
    return;
  }
  tarnwell::DecodeOptions options;
  options.OutputFolder = (Scratch() / "out").string();
  options.Inputs = files;
  options.Jobs = static_cast<int>(state.range(0));
  std::FILE* quiet = std::fopen("/dev/null", "w");
  for (auto _ : state) {
    const tarnwell::BatchSummary summary = tarnwell::DecodeBatch(options, quiet, quiet);
    if (summary.DecodedFiles != 8 || summary.Pictures != 8) {
      state.SkipWithError("the batch did not decode into eight pictures");
      break;
    }
    state.PauseTiming();
    ClearOutput();
    state.ResumeTiming();
  }
  std::fclose(quiet);
  state.counters["files_per_s"] = benchmark::Counter(8.0 * static_cast<double>(state.iterations()),
                                                     benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DecodeBatch)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->Iterations(3);

}  // namespace
