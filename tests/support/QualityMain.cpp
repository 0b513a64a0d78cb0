// SPDX-License-Identifier: GPL-3.0-or-later
// tarnwell-quality: how the received pictures compare with what was sent, the
// robust reception mode (nothing set by hand: drum speed, clock and start
// left to it) beside today's chain (told the drum speed, started by hand
// where it cannot start by itself). One table row per case with the four
// measurements a chart is judged by: one picture per transmission, started
// and stopped by the signals; Pearson r against the source after one
// alignment; the line start found (the best circular shift, in % of a line);
// the slant left (line points per 100 lines); and the clock offset the
// robust mode measured beside the truth. Cases measured over several channel
// seeds end with a row for the whole group (median r, worst of the rest).
// A second table measures the charts the decoder writes by default (PNG at
// the transmission's own width, without phasing lines) against the source
// image at that width: r, size, width, phasing rows left, line start, slant.
//   tarnwell-quality [--only TEXT] [--dump DIR] [--bands]
// --only keeps the cases whose name holds TEXT; --dump writes the received
// pictures as PGM files (NNN-robust-P.pgm, NNN-today-P.pgm) and keeps the
// charts there (NNN-chart-PPP.png); --bands prints where the line start lies
// in each band of 40 rows of the robust picture.

#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/DecodeOptions.h"
#include "app/RecordingDecoder.h"
#include "support/EngineRun.h"
#include "support/ImageReadBack.h"
#include "support/PictureQuality.h"
#include "support/QualityCases.h"
#include "support/TestSupport.h"

namespace {

using namespace tarnwell;
using namespace tarnwell::test;

constexpr double kShiftLimitPercent = 2.0;
constexpr double kSlantLimit = 1.0;
// Rows at the top of a chart looked at for phasing lines left in.
constexpr int kPhasingRowsLooked = 10;

std::string gDumpFolder;
std::string gOnly;
bool gBands = false;

// One expected picture against what a run received.
struct Measured {
  bool Found = false;        // a received picture fits it
  PictureFit Fit;
  double ShiftPercent = 0;   // line start found, signed, % of a line
  bool AutoStart = false;    // its sweep started by itself
  bool Stopped = false;      // a stop signal ended it
  double ClockPpm = 0;
  bool HaveClock = false;
  bool Nominal = false;      // the output said that nothing told the clock
};

struct RunOutcome {
  int Pictures = 0;
  std::vector<Measured> Each;  // per expected picture
};

RunOutcome Measure(const EngineRunResult& run, const QualityTransmission& sent, bool manual) {
  RunOutcome out;
  out.Pictures = static_cast<int>(run.Pictures.size());
  for (const ExpectedPicture& expected : sent.Pictures) {
    Measured best;
    for (const KeptPicture& got : run.Pictures) {
      const PictureFit fit = MeasurePicture(got.Rows.data(), got.Lines, expected);
      if (fit.RowOffset < 0 || (best.Found && fit.Correlation <= best.Fit.Correlation)) continue;
      best.Found = true;
      best.Fit = fit;
      const int shift = fit.ByteShift > kStoreColumns / 2 ? fit.ByteShift - kStoreColumns : fit.ByteShift;
      best.ShiftPercent = 100.0 * shift / kStoreColumns;
      best.AutoStart = !manual && got.StartSeconds > 0;
      best.Stopped = got.StopSeconds >= 0;
      best.HaveClock = !got.ClockText.empty();
      best.Nominal = got.ClockText.find("nominal") != std::string::npos;
      best.ClockPpm = got.ClockPpm;
    }
    out.Each.push_back(best);
  }
  return out;
}

void Dump(const EngineRunResult& run, int number, const char* mode) {
  if (gDumpFolder.empty()) return;
  for (std::size_t p = 0; p < run.Pictures.size(); ++p) {
    const KeptPicture& picture = run.Pictures[p];
    char name[64];
    std::snprintf(name, sizeof name, "/%03d-%s-%zu.pgm", number, mode, p + 1);
    if (std::FILE* f = std::fopen((gDumpFolder + name).c_str(), "wb")) {
      std::fprintf(f, "P5\n%d %d\n255\n", kStoreColumns, picture.Lines);
      std::fwrite(picture.Rows.data(), 1, picture.Rows.size(), f);
      std::fclose(f);
    }
  }
}

// What one case came to, kept for its group's row.
struct CaseResult {
  std::vector<double> R;           // robust, per picture (0 when missing)
  std::vector<double> TodayR;
  double WorstShift = 0;           // |%|
  double WorstSlant = 0;
  double WorstClockError = 0;      // ppm
  bool Clocked = true;             // every picture had a measured clock
  bool SaidNominal = true;         // every picture said the nominal rate stands
  bool SignalsRight = true;        // one picture per transmission, started and stopped by itself
  bool LineStartRight = true;
  bool Straight = true;
};

std::string Join(const std::vector<std::string>& parts) {
  std::string s;
  for (std::size_t i = 0; i < parts.size(); ++i) s += (i ? " / " : "") + parts[i];
  return s;
}

std::string Format(const char* format, double value) {
  char text[48];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

std::string Verdict(const QualityCase& c, double r, bool belowToday, const CaseResult& k) {
  std::vector<std::string> missed;
  if (c.Goal > 0 && r < c.Goal) missed.push_back("r");
  if (belowToday) missed.push_back("below today's chain");
  if (!k.SignalsRight) missed.push_back("start/stop");
  if (c.JudgeShift && !k.LineStartRight) missed.push_back("line start");
  if (!k.Straight) missed.push_back("slant");
  if (c.ClockGoalPpm > 0 && (!k.Clocked || k.WorstClockError > c.ClockGoalPpm)) missed.push_back("clock");
  if (c.NominalExpected && !k.SaidNominal) missed.push_back("clock not nominal");
  return missed.empty() ? "yes" : "NO: " + Join(missed);
}

// The decoder's default output for a case, one table row, printed after the
// main table.
std::vector<std::string> gChartRows;

std::string ChartRow(const QualityCase& c, const QualityTransmission& sent, int number) {
  namespace fs = std::filesystem;
  char stem[32];
  std::snprintf(stem, sizeof stem, "%03d-chart", number);
  std::string folder = gDumpFolder;
  if (folder.empty()) {
    std::string pattern = (fs::temp_directory_path() / "tarnwell-quality-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) return "| " + c.Name + " | cannot make a temporary folder |";
    folder = pattern;
  }
  DecodeOptions options;
  options.OutputFolder = folder;
  options.Manual = c.ManualStart;
  const DecodeResult decoded = RecordingDecoder(options).DecodeSamples(sent.Samples.data(), sent.Samples.size(), stem, nullptr);
  std::vector<ReadBackPng> charts;
  for (const DecodedPicture& picture : decoded.Pictures) charts.push_back(ReadPngBack(picture.Path));
  if (gDumpFolder.empty()) {
    std::error_code ignored;
    fs::remove_all(folder, ignored);
  }

  std::vector<std::string> r, size, width, phasing, shift, slant, missed;
  // Rows that look like phasing lines count only above the chart's own first
  // row: a chart's frame line behind its bar looks just like one.
  std::vector<int> phasingRows, firstRow(charts.size(), kPhasingRowsLooked);
  for (const ReadBackPng& chart : charts) {
    size.push_back(std::to_string(chart.Width) + " x " + std::to_string(chart.Height));
    const bool grey = chart.Ok && chart.Grey && chart.BitDepth == 8;
    phasingRows.push_back(grey ? PhasingRowsAtTop(chart.Levels.data(), chart.Width, chart.Height, kPhasingRowsLooked) : -1);
  }
  bool widthRight = true, noPhasing = true, rightR = true, lineStartRight = true, straight = true;
  for (const SentImage& source : sent.Sources) {
    const int wantWidth = source.Ioc == 288 ? 905 : 1809;
    ChartFit best;
    const ReadBackPng* fitted = nullptr;
    for (const ReadBackPng& chart : charts) {
      if (chart.Levels.empty()) continue;
      // Where nothing tells the line start, it is looked for all round the line.
      const ChartFit fit = MeasureChart(chart.Levels.data(), chart.Width, chart.Height, ExpectChart(source, chart.Width),
                                        c.JudgeShift ? kChartShiftReachPercent : 50.0);
      if (fit.Rows > 0 && (fitted == nullptr || fit.Correlation > best.Correlation)) {
        best = fit;
        fitted = &chart;
      }
    }
    if (fitted != nullptr) firstRow[static_cast<std::size_t>(fitted - charts.data())] = std::max(0, best.RowOffset);
    if (fitted == nullptr) {
      r.push_back("none");
      width.push_back("none");
      widthRight = rightR = lineStartRight = straight = false;
      continue;
    }
    r.push_back(Format("%.3f", best.Correlation));
    width.push_back(std::to_string(fitted->Width) + (fitted->Width == wantWidth ? " (IOC " + std::to_string(source.Ioc) + ")" : " (NOT " + std::to_string(wantWidth) + ")"));
    shift.push_back(Format("%+.1f", best.ShiftPercent));
    slant.push_back(Format("%+.2f", best.SlantPointsPer100Lines));
    widthRight = widthRight && fitted->Width == wantWidth;
    rightR = rightR && (c.ChartGoal <= 0 || best.Correlation >= c.ChartGoal);
    lineStartRight = lineStartRight && (!c.JudgeShift || std::fabs(best.ShiftPercent) <= kShiftLimitPercent);
    straight = straight && std::fabs(best.SlantPointsPer100Lines) < kSlantLimit;
  }
  for (std::size_t i = 0; i < charts.size(); ++i) {
    const int rows = std::min(phasingRows[i], firstRow[i]);
    phasing.push_back(phasingRows[i] < 0 ? "not 8-bit grey"
                      : rows == 0        ? "none"
                                         : std::to_string(rows) + " of " + std::to_string(kPhasingRowsLooked));
    noPhasing = noPhasing && rows == 0;
  }
  const bool countRight = charts.size() == sent.Sources.size();
  if (!rightR) missed.push_back("r");
  if (!countRight) missed.push_back("pictures");
  if (!widthRight) missed.push_back("width");
  if (!noPhasing) missed.push_back("phasing");
  if (!lineStartRight) missed.push_back("line start");
  if (!straight) missed.push_back("slant");
  return "| " + c.Name + " | " + (c.ChartGoal > 0 ? Format("%.2f", c.ChartGoal) : "-") + " | " + Join(r) + " | " +
         std::to_string(charts.size()) + (countRight ? "" : "!") + ": " + Join(size) + " | " + Join(width) + " | " +
         Join(phasing) + " | " + Join(shift) + " | " + Join(slant) + " | " +
         (missed.empty() ? "yes" : "NO: " + Join(missed)) + " |";
}

CaseResult RunCase(const QualityCase& c, int number) {
  const QualityTransmission sent = c.Make();
  EngineRunOptions robust;
  robust.Robust = true;
  robust.ManualStart = c.ManualStart;
  robust.KeepEveryPicture = true;
  EngineRunOptions today;
  today.LinesPerMinute = c.StandardLpm;
  today.ManualStart = c.ManualStart || c.StandardManual;
  today.KeepEveryPicture = true;
  const EngineRunResult a = RunEngine(sent.Samples, robust);
  const EngineRunResult b = RunEngine(sent.Samples, today);
  Dump(a, number, "robust");
  Dump(b, number, "today");
  const RunOutcome ra = Measure(a, sent, c.ManualStart);
  const RunOutcome rb = Measure(b, sent, today.ManualStart);
  gChartRows.push_back(ChartRow(c, sent, number));

  CaseResult k;
  std::vector<std::string> r, shift, slant, pictures, clock, todayR;
  for (std::size_t i = 0; i < sent.Pictures.size(); ++i) {
    const Measured& m = ra.Each[i];
    const Measured& t = rb.Each[i];
    k.R.push_back(m.Found ? m.Fit.Correlation : 0.0);
    k.TodayR.push_back(t.Found ? t.Fit.Correlation : 0.0);
    todayR.push_back(t.Found ? Format("%.3f", t.Fit.Correlation) : "none");
    if (!m.Found) {
      r.push_back("none");
      k.SignalsRight = k.LineStartRight = k.Straight = k.Clocked = false;
      continue;
    }
    r.push_back(Format("%.3f", m.Fit.Correlation));
    shift.push_back(Format("%+.1f", m.ShiftPercent));
    slant.push_back(Format("%+.2f", m.Fit.SlantPointsPer100Lines));
    k.WorstShift = std::max(k.WorstShift, std::fabs(m.ShiftPercent));
    k.WorstSlant = std::max(k.WorstSlant, std::fabs(m.Fit.SlantPointsPer100Lines));
    k.LineStartRight = k.LineStartRight && std::fabs(m.ShiftPercent) <= kShiftLimitPercent;
    k.Straight = k.Straight && std::fabs(m.Fit.SlantPointsPer100Lines) < kSlantLimit;
    const bool started = c.ManualStart || m.AutoStart;
    k.SignalsRight = k.SignalsRight && started && m.Stopped;
    pictures.push_back(std::string(c.ManualStart ? "hand" : m.AutoStart ? "auto" : "NO start") + "/" +
                       (m.Stopped ? "stop" : "NO stop"));
    k.SaidNominal = k.SaidNominal && m.Nominal;
    if (m.HaveClock) {
      clock.push_back(Format("%+.1f", m.ClockPpm) + (m.Nominal ? " nominal" : "") + Format(" (%+.1f)", sent.TruePpm[i]));
      k.WorstClockError = std::max(k.WorstClockError, std::fabs(m.ClockPpm - sent.TruePpm[i]));
    } else {
      clock.push_back("none");
      k.Clocked = false;
    }
  }
  k.SignalsRight = k.SignalsRight && ra.Pictures == static_cast<int>(sent.Pictures.size());
  const std::string count = std::to_string(ra.Pictures) + (ra.Pictures == static_cast<int>(sent.Pictures.size()) ? "" : "!") + ": ";
  // Judged picture by picture: each must reach the goal and today's chain.
  bool belowToday = false;
  for (std::size_t i = 0; i < k.R.size(); ++i) belowToday = belowToday || k.R[i] < k.TodayR[i];
  const std::string met = Verdict(c, *std::min_element(k.R.begin(), k.R.end()), belowToday, k);
  std::printf("| %s | %s | %s | %s | %s | %s%s | %s | %s | %s |\n", c.Name.c_str(),
              c.Goal > 0 ? Format("%.2f", c.Goal).c_str() : "-", Join(r).c_str(), Join(shift).c_str(),
              Join(slant).c_str(), count.c_str(), Join(pictures).c_str(), Join(clock).c_str(), Join(todayR).c_str(),
              met.c_str());
  std::fflush(stdout);
  if (gBands) {
    for (const Measured& m : ra.Each) {
      std::printf("    bands:");
      for (double b : m.Fit.BandShiftPoints) std::printf(" %+.1f", b);
      std::printf("\n");
    }
  }
  return k;
}

void GroupRow(const QualityCase& c, const std::vector<CaseResult>& group) {
  std::vector<double> r, today;
  CaseResult all;
  int right = 0;
  for (const CaseResult& k : group) {
    r.push_back(*std::min_element(k.R.begin(), k.R.end()));
    today.push_back(*std::min_element(k.TodayR.begin(), k.TodayR.end()));
    all.WorstShift = std::max(all.WorstShift, k.WorstShift);
    all.WorstSlant = std::max(all.WorstSlant, k.WorstSlant);
    all.WorstClockError = std::max(all.WorstClockError, k.WorstClockError);
    all.Clocked = all.Clocked && k.Clocked;
    all.LineStartRight = all.LineStartRight && k.LineStartRight;
    all.Straight = all.Straight && k.Straight;
    right += k.SignalsRight;
  }
  all.SignalsRight = right == static_cast<int>(group.size());
  const double median = Median(r);
  const double todayMedian = Median(today);
  std::printf("| **%s: median of %zu** | %s | **%.3f** (%.3f..%.3f) | worst %.1f | worst %.2f | %d of %zu right | worst %.1f off | %.3f | %s |\n",
              c.Group.c_str(), group.size(), c.Goal > 0 ? Format("%.2f", c.Goal).c_str() : "-", median,
              *std::min_element(r.begin(), r.end()), *std::max_element(r.begin(), r.end()), all.WorstShift,
              all.WorstSlant, right, group.size(), all.WorstClockError, todayMedian,
              Verdict(c, median, median < todayMedian, all).c_str());
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; i += 2) {
    const std::string option = argv[i];
    if (option == "--bands") {
      gBands = true;
      --i;
    } else if (i + 1 >= argc) {
      std::fprintf(stderr, "usage: %s [--only TEXT] [--dump DIR] [--bands]\n", argv[0]);
      return 2;
    } else if (option == "--dump") {
      gDumpFolder = argv[i + 1];
    } else if (option == "--only") {
      gOnly = argv[i + 1];
    } else {
      std::fprintf(stderr, "usage: %s [--only TEXT] [--dump DIR] [--bands]\n", argv[0]);
      return 2;
    }
  }
  const std::string shared = SharedDir();
  if (shared.empty()) std::printf("(no shared folder beside the project: a generated stand-in replaces the shared recording)\n\n");
  std::printf("| case | goal | r | line start %% | slant | pictures | clock ppm (true) | today's chain r | met |\n"
              "|---|---|---|---|---|---|---|---|---|\n");
  const std::vector<QualityCase> cases = QualityCases(shared);
  std::vector<CaseResult> group;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const QualityCase& c = cases[i];
    if (!gOnly.empty() && c.Name.find(gOnly) == std::string::npos) continue;
    group.push_back(RunCase(c, static_cast<int>(i)));
    const bool last = i + 1 == cases.size() || cases[i + 1].Group != c.Group ||
                      (!gOnly.empty() && cases[i + 1].Name.find(gOnly) == std::string::npos);
    if (last) {
      if (!c.Group.empty() && group.size() > 1) GroupRow(c, group);
      group.clear();
    } else if (c.Group.empty()) {
      group.clear();
    }
  }
  std::printf("\nThe charts the decoder writes by default, against the source at their own width:\n\n"
              "| case | goal | r | PNGs: size | width | phasing rows at the top | line start %% | slant | met |\n"
              "|---|---|---|---|---|---|---|---|---|\n");
  for (const std::string& row : gChartRows) std::printf("%s\n", row.c_str());
  return 0;
}
