// SPDX-License-Identifier: GPL-3.0-or-later
// tarnwell-chart-corpus: writes every chart of the picture-quality corpus as
// a PGM file, for looking at what the measurement sends.
//   tarnwell-chart-corpus FOLDER [WIDTH HEIGHT]
// Files are named NN-name.pgm (1809 x 400 unless told); one line per chart
// "NN name: description" on standard output.

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "support/ChartCorpus.h"

int main(int argc, char** argv) {
  using namespace tarnwell::test;
  if ((argc != 2 && argc != 4) || argv[1][0] == '-') {
    std::fprintf(stderr, "usage: %s FOLDER [WIDTH HEIGHT]\n", argv[0]);
    return 2;
  }
  const std::string folder = argv[1];
  const int width = argc == 4 ? std::atoi(argv[2]) : 1809;
  const int height = argc == 4 ? std::atoi(argv[3]) : 400;
  if (width <= 0 || height <= 0) {
    std::fprintf(stderr, "width and height must be positive\n");
    return 2;
  }
  const std::vector<CorpusChart> charts = ChartCorpus(width, height);
  for (std::size_t i = 0; i < charts.size(); ++i) {
    const CorpusChart& chart = charts[i];
    // Names hold spaces, signs and slashes; the file name keeps letters, digits and signs.
    std::string file = chart.Name;
    for (char& ch : file)
      if (!std::isalnum(static_cast<unsigned char>(ch)) && ch != '+' && ch != '-') ch = '_';
    char number[24];
    std::snprintf(number, sizeof number, "%02zu", i + 1);
    const std::string path = folder + "/" + number + "-" + file + ".pgm";
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) {
      std::fprintf(stderr, "cannot write %s\n", path.c_str());
      return 1;
    }
    std::fprintf(out, "P5\n%d %d\n255\n", chart.Image.Width, chart.Image.Height);
    const bool written = std::fwrite(chart.Image.Levels.data(), 1, chart.Image.Levels.size(), out) == chart.Image.Levels.size();
    if (std::fclose(out) != 0 || !written) {
      std::fprintf(stderr, "cannot write %s\n", path.c_str());
      return 1;
    }
    std::printf("%s %s: %s\n", number, chart.Name.c_str(), chart.Description.c_str());
  }
  return 0;
}
