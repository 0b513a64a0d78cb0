// SPDX-License-Identifier: GPL-3.0-or-later
// tarnwell-make-fax-wav: writes a generated fax transmission of the test chart
// as a WAV, for trying the decoder by hand and for measuring it.
//   tarnwell-make-fax-wav OUT.wav [--minutes M] [--lpm 120|60] [--snr DB] [--ppm P]
//                         [--chart bars|weather] [--image FILE.pgm] [--phasing N]
// The picture is the bar chart of the tests or, with --chart weather, a
// made-up weather chart, as many rows as fill M minutes. With --image it is
// that greyscale image, one row per line, and --minutes is ignored.

#include <cstdio>
#include <cstdlib>
#include <string>

#include "support/FaxSignalGenerator.h"
#include "support/WeatherChart.h"

int main(int argc, char** argv) {
  using namespace tarnwell::test;
  // An option in the place of the output name is a slip, not a file to create.
  if (argc < 2 || argv[1][0] == '-') {
    std::fprintf(stderr,
                 "usage: %s OUT.wav [--minutes M] [--lpm 120|60] [--snr DB] [--ppm P] [--chart bars|weather] "
                 "[--image FILE.pgm] [--phasing N]\n",
                 argv[0]);
    return 2;
  }
  const std::string out = argv[1];
  double minutes = 10.0;
  FaxSignalOptions options;
  std::string imagePath;
  std::string chart = "bars";
  for (int i = 2; i + 1 < argc; i += 2) {
    const std::string name = argv[i];
    const double value = std::atof(argv[i + 1]);
    if (name == "--image") {
      imagePath = argv[i + 1];
    } else if (name == "--chart") {
      chart = argv[i + 1];
      if (chart != "bars" && chart != "weather") {
        std::fprintf(stderr, "--chart is bars or weather, not %s\n", chart.c_str());
        return 2;
      }
    } else if (name == "--minutes") {
      minutes = value;
    } else if (name == "--lpm") {
      options.LinesPerMinute = value == 60 ? 60 : 120;
    } else if (name == "--snr") {
      options.SnrDb = value;
    } else if (name == "--ppm") {
      options.ClockOffsetPpm = value;
    } else if (name == "--phasing") {
      // Fewer phasing lines make a short transmission for the end-to-end tests.
      options.PhasingLines = static_cast<int>(value);
    } else {
      std::fprintf(stderr, "unknown option %s\n", name.c_str());
      return 2;
    }
  }
  // Fill the wanted time with picture rows around the fixed parts.
  const double lineSeconds = 60.0 / options.LinesPerMinute;
  const double fixedSeconds = options.LeadSilenceSeconds + options.StartSeconds +
                              options.PhasingLines * lineSeconds + options.StopSeconds +
                              options.TrailBlackSeconds + options.TrailSilenceSeconds;
  FaxImage image;
  if (!imagePath.empty()) {
    if (!ReadPgm(imagePath, image)) {
      std::fprintf(stderr, "%s is not a readable 8-bit binary PGM image\n", imagePath.c_str());
      return 1;
    }
  } else {
    const int rows = static_cast<int>((minutes * 60.0 - fixedSeconds) / lineSeconds);
    if (rows < 1) {
      std::fprintf(stderr, "too short for a picture\n");
      return 2;
    }
    image = chart == "weather" ? WeatherChart(1400, rows) : TestChart(800, rows);
  }
  const int rows = image.Height;
  const FaxSignal signal = GenerateFaxSignal(image, options);
  std::string error;
  if (!WriteWav(out, signal.Samples.data(), signal.Samples.size(), kFaxSampleRateHz, 1, error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  std::printf("%s: %d rows, %.1f s\n", out.c_str(), rows, signal.Samples.size() / double(kFaxSampleRateHz));
  return 0;
}
