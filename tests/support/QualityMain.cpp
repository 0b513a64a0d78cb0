// SPDX-License-Identifier: GPL-3.0-or-later
// tarnwell-quality: how straight and how faithful the received pictures are,
// today's chain beside the robust reception mode. Decodes the shared
// recording (when ../shared is there) and generated transmissions, and prints
// one table row per case: Pearson r against the source after the best single
// alignment of first line and line start, the slant left (line points per
// 100 lines), whether the picture started by itself and was cut short, and
// the clock offset the robust mode measured. With --dump DIR it also writes
// the received pictures as PGM files to look at; --only TEXT keeps the rows
// whose name holds TEXT.

#include <cmath>
#include <limits>
#include <cstdio>
#include <string>
#include <vector>

#include "support/EngineRun.h"
#include "support/FaxSignalGenerator.h"
#include "support/PictureQuality.h"
#include "support/TestSupport.h"

namespace {

using namespace tarnwell;
using namespace tarnwell::test;

// Where to write the received pictures as PGM files; "" for nowhere.
std::string gDumpFolder;
// --only TEXT: only the rows whose name holds TEXT.
std::string gOnly;
int gDumped = 0;

void Dump(const EngineRunResult& run, const char* mode) {
  if (gDumpFolder.empty() || run.Lines <= 0) return;
  char name[64];
  std::snprintf(name, sizeof name, "/%02d-%s.pgm", gDumped, mode);
  if (std::FILE* f = std::fopen((gDumpFolder + name).c_str(), "wb")) {
    std::fprintf(f, "P5\n%d %d\n255\n", kStoreColumns, run.Lines);
    for (int r = 0; r < run.Lines; ++r) std::fwrite(run.Engine->Picture.Store.Row(r), 1, kStoreColumns, f);
    std::fclose(f);
  }
}

std::string Describe(const EngineRunResult& run, const ExpectedPicture& expected, bool robust) {
  char text[160];
  if (run.Starts == 0) return "no start";
  const PictureFit fit = MeasurePicture(run.Engine->Picture.Store, run.Lines, expected);
  if (fit.RowOffset < 0) {
    std::snprintf(text, sizeof text, "cut short (%d lines)", run.Lines);
    return text;
  }
  std::snprintf(text, sizeof text, "r %.3f, slant %+.2f", fit.Correlation, fit.SlantPointsPer100Lines);
  std::string s = text;
  if (robust) s += ", " + (run.Engine->Robust.ClockText().empty() ? std::string("no ppm") : run.Engine->Robust.ClockText());
  return s;
}

void Row(const std::string& name, const std::vector<std::int16_t>& samples, const ExpectedPicture& expected,
         int lpm, bool todayManual) {
  if (!gOnly.empty() && name.find(gOnly) == std::string::npos) return;
  EngineRunOptions today;
  today.LinesPerMinute = lpm;
  today.ManualStart = todayManual;
  EngineRunOptions robust = today;
  robust.Robust = true;
  robust.ManualStart = false;
  const EngineRunResult a = RunEngine(samples, today);
  const std::string ta = Describe(a, expected, false);
  const EngineRunResult b = RunEngine(samples, robust);
  const std::string tb = Describe(b, expected, true);
  Dump(a, "today");
  Dump(b, "robust");
  ++gDumped;
  std::printf("| %s | %s%s | %s |\n", name.c_str(), ta.c_str(), todayManual ? " (started by hand)" : "", tb.c_str());
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  // --dump DIR: also write every received picture there (NN-today.pgm, NN-robust.pgm).
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::string(argv[i]) == "--dump") gDumpFolder = argv[i + 1];
    if (std::string(argv[i]) == "--only") gOnly = argv[i + 1];
  }
  std::printf("| transmission | today's chain | robust mode (automatic) |\n|---|---|---|\n");
  FaxImage chart;
  const std::string shared = SharedDir();
  if (!shared.empty() && ReadPgm(shared + "/fixtures/chart_a.pgm", chart)) {
    std::vector<std::int16_t> wav;
    if (ReadRecordingSamples(shared + "/fixtures/chart_a_576_120_clean.wav", wav)) {
      Row("shared recording (no bar, plain tones, +91 ppm)", wav, ExpectWholeLineRows(chart), 120, true);
    }
  } else {
    chart = DetailChart(1800, 400);
  }

  for (int lpm : {120, 60}) {
    struct Case {
      const char* Name;
      double Ppm;
      double OffsetHz;
      double SnrDb;
    };
    const Case cases[] = {{"clean", 0, 0, INFINITY},       {"-300 ppm", -300, 0, INFINITY},
                          {"-100 ppm", -100, 0, INFINITY}, {"+100 ppm", 100, 0, INFINITY},
                          {"+300 ppm", 300, 0, INFINITY},  {"carrier +30 Hz", 0, 30, INFINITY},
                          {"10 dB SNR, +100 ppm", 100, 0, 10.0}};
    for (const Case& c : cases) {
      FaxSignalOptions o = BarlessOptions(lpm);
      o.LineRateOffsetPpm = c.Ppm;
      o.SnrDb = c.SnrDb;
      // A mistuned receiver shifts the control tones too: send them as swings.
      if (c.OffsetHz != 0) {
        o.CarrierOffsetHz = c.OffsetHz;
        o.PlainControlTones = false;
      }
      const FaxSignal signal = GenerateFaxSignal(chart, o);
      Row("no bar, " + std::to_string(lpm) + " lpm, " + c.Name, signal.Samples, ExpectGenerated(chart, o), lpm, true);
    }
    const FaxImage detail = DetailChart(1800, lpm == 120 ? 200 : 100);
    FaxSignalOptions o = BarlessOptions(lpm);
    const FaxSignal fine = GenerateFaxSignal(detail, o);
    Row("no bar, " + std::to_string(lpm) + " lpm, fine bars, grid and tone-rate stripes", fine.Samples,
        ExpectGenerated(detail, o), lpm, true);
    for (double snr : {std::numeric_limits<double>::infinity(), 10.0}) {
      FaxSignalOptions bar;
      bar.LinesPerMinute = lpm;
      bar.SnrDb = snr;
      bar.LineRateOffsetPpm = 100;
      const FaxSignal signal = GenerateFaxSignal(chart, bar);
      Row(std::string("sync bar, ") + std::to_string(lpm) + " lpm, +100 ppm" +
              (std::isfinite(snr) ? ", 10 dB SNR" : ", clean"),
          signal.Samples, ExpectGenerated(chart, bar), lpm, false);
      FaxSignal fineBar = GenerateFaxSignal(detail, bar);
      Row(std::string("sync bar, ") + std::to_string(lpm) + " lpm, fine bars and grid" +
              (std::isfinite(snr) ? ", 10 dB SNR" : ", clean"),
          fineBar.Samples, ExpectGenerated(detail, bar), lpm, false);
    }
  }
  return 0;
}
