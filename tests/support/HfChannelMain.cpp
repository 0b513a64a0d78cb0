// SPDX-License-Identifier: GPL-3.0-or-later
// tarnwell-hf-channel: passes a recording through the HF channel simulator,
// for trying the receiver by hand on faded, noisy or mistuned copies.
//   tarnwell-hf-channel IN OUT.wav [--paths 0|1|2] [--delay-ms D] [--spread-hz S]
//                       [--snr DB] [--noise-band HZ] [--offset-hz F] [--ppm P] [--seed N]
//                       [--moderate | --disturbed]
// --moderate and --disturbed set the two-path conditions (1 ms, 0.5 Hz and
// 2 ms, 1 Hz); options after them change single values. The output is a
// 22050 Hz mono WAV.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/EngineRun.h"
#include "support/FaxSignalGenerator.h"
#include "support/HfChannel.h"

int main(int argc, char** argv) {
  using namespace tarnwell::test;
  if (argc < 3 || argv[1][0] == '-' || argv[2][0] == '-') {
    std::fprintf(stderr,
                 "usage: %s IN OUT.wav [--paths 0|1|2] [--delay-ms D] [--spread-hz S] [--snr DB] [--noise-band HZ]\n"
                 "       [--offset-hz F] [--ppm P] [--seed N] [--moderate | --disturbed]\n",
                 argv[0]);
    return 2;
  }
  HfChannelOptions o;
  for (int i = 3; i < argc; ++i) {
    const std::string name = argv[i];
    if (name == "--moderate" || name == "--disturbed") {
      const double snr = o.SnrDb;
      const std::uint64_t seed = o.Seed;
      o = name == "--moderate" ? ModerateChannel(snr, seed) : DisturbedChannel(snr, seed);
      continue;
    }
    if (i + 1 >= argc) {
      std::fprintf(stderr, "%s needs a value\n", name.c_str());
      return 2;
    }
    const double value = std::atof(argv[++i]);
    if (name == "--paths") {
      o.Paths = static_cast<int>(value);
    } else if (name == "--delay-ms") {
      o.DelayMs = value;
    } else if (name == "--spread-hz") {
      o.SpreadHz = value;
    } else if (name == "--snr") {
      o.SnrDb = value;
    } else if (name == "--noise-band") {
      o.NoiseBandHz = value;
    } else if (name == "--offset-hz") {
      o.OffsetHz = value;
    } else if (name == "--ppm") {
      o.ClockPpm = value;
    } else if (name == "--seed") {
      o.Seed = static_cast<std::uint64_t>(value);
    } else {
      std::fprintf(stderr, "unknown option %s\n", name.c_str());
      return 2;
    }
  }
  std::vector<std::int16_t> in;
  if (!ReadRecordingSamples(argv[1], in)) {
    std::fprintf(stderr, "%s cannot be read as a recording\n", argv[1]);
    return 1;
  }
  const std::vector<std::int16_t> out = PassHfChannel(in, o);
  std::string error;
  if (!WriteWav(argv[2], out.data(), out.size(), kFaxSampleRateHz, 1, error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  std::printf("%s: %.1f s\n", argv[2], static_cast<double>(out.size()) / kFaxSampleRateHz);
  return 0;
}
