// SPDX-License-Identifier: GPL-3.0-or-later
// Feed of the soak test: streams hours of a generated fax schedule to
// standard output as raw 22050 Hz 16-bit mono samples, as fast as the reader
// takes them: gaps of noise, then a picture with start and stop signals,
// alternately at 120 and 60 lines per minute. Every so often it writes how
// many seconds it has sent into PROGRESS_FILE; at the end it writes "done
// PICTURES" there and keeps the stream open until HOLD_FILE exists, so that
// the reader can be measured while it waits for more.
//
// Usage: tarnwell_soak_feed HOURS PROGRESS_FILE HOLD_FILE

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "support/FaxSignalGenerator.h"

namespace {

using tarnwell::test::FaxSignal;
using tarnwell::test::FaxSignalOptions;

constexpr int kRateHz = tarnwell::test::kFaxSampleRateHz;

FaxSignal Transmission(int linesPerMinute, int rows, std::uint64_t seed) {
  FaxSignalOptions options;
  options.LinesPerMinute = linesPerMinute;
  options.LeadSilenceSeconds = 0.0;
  options.LeadCarrierSeconds = 2.0;
  options.TrailSilenceSeconds = 0.0;
  options.SnrDb = 20.0;
  options.NoiseSeed = seed;
  return tarnwell::test::GenerateFaxSignal(tarnwell::test::TestChart(800, rows), options);
}

bool WriteProgress(const std::string& path, const std::string& text) {
  const std::string temporary = path + ".new";
  std::FILE* f = std::fopen(temporary.c_str(), "w");
  if (f == nullptr) return false;
  const bool ok = std::fputs(text.c_str(), f) >= 0 && std::fclose(f) == 0;
  return ok && std::rename(temporary.c_str(), path.c_str()) == 0;
}

bool Exists(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "r");
  if (f != nullptr) std::fclose(f);
  return f != nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s HOURS PROGRESS_FILE HOLD_FILE\n", argv[0]);
    return 2;
  }
  const double hours = std::atof(argv[1]);
  const std::string progressPath = argv[2];
  const std::string holdPath = argv[3];
  if (!(hours > 0)) {
    std::fprintf(stderr, "HOURS must be positive\n");
    return 2;
  }
  const auto total = static_cast<std::uint64_t>(hours * 3600.0 * kRateHz);

  // Two transmissions of about 3.5 minutes each, made once and repeated.
  const FaxSignal pictures[2] = {Transmission(120, 400, 11), Transmission(60, 200, 12)};

  std::mt19937_64 random(2024);
  std::normal_distribution<double> noise(0.0, 3000.0);
  std::vector<std::int16_t> gap;
  std::uint64_t sent = 0;
  std::uint64_t nextProgress = 0;
  int transmitted = 0;

  auto put = [&](const std::int16_t* samples, std::size_t count) {
    if (std::fwrite(samples, sizeof(std::int16_t), count, stdout) != count) {
      std::fprintf(stderr, "soak feed: the reader went away after %.1f s of audio\n",
                   static_cast<double>(sent) / kRateHz);
      std::exit(1);
    }
    sent += count;
    if (sent >= nextProgress) {
      WriteProgress(progressPath, std::to_string(sent / kRateHz) + "\n");
      nextProgress = sent + 60ull * kRateHz;
    }
  };
  auto putNoise = [&](std::uint64_t count) {
    while (count > 0) {
      const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(count, kRateHz));
      gap.resize(n);
      for (auto& s : gap) s = static_cast<std::int16_t>(std::lround(std::clamp(noise(random), -32768.0, 32767.0)));
      put(gap.data(), n);
      count -= n;
    }
  };

  for (;;) {
    const FaxSignal& next = pictures[transmitted % 2];
    // Gaps of 20 to 120 s between transmissions, as on a broadcast schedule.
    const std::uint64_t gapSamples = (20 + random() % 101) * static_cast<std::uint64_t>(kRateHz);
    if (sent + gapSamples + next.Samples.size() + 10ull * kRateHz > total) break;
    putNoise(gapSamples);
    put(next.Samples.data(), next.Samples.size());
    ++transmitted;
  }
  putNoise(total - sent);
  std::fflush(stdout);
  WriteProgress(progressPath, "done " + std::to_string(transmitted) + "\n");
  while (!Exists(holdPath)) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  return 0;
}
