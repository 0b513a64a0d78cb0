// SPDX-License-Identifier: GPL-3.0-or-later
// The charts tarnwell-decode writes by default, read back with libpng and
// measured against the source image at its own width: one 8-bit greyscale
// PNG per transmission, as wide as its index of cooperation, upright,
// without the phasing lines and the stop signal (--keep-all keeps them),
// from the robust reception and the standard chain alike.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "support/DecoderRun.h"
#include "support/FaxSignalGenerator.h"
#include "support/ImageReadBack.h"
#include "support/PictureQuality.h"
#include "support/TestSupport.h"

namespace tarnwell {
namespace {

namespace fs = std::filesystem;
using test::ChartFit;
using test::FaxImage;
using test::FaxSignalOptions;
using test::ReadBackPng;

constexpr int kIoc576Width = 1809;
constexpr int kIoc288Width = 905;
constexpr int kPhasingRowsLooked = 10;

struct Charts {
  std::vector<ReadBackPng> Pngs;  // by name: in the order they were received
  std::vector<std::string> Names;
  std::string Output;             // what the decoder printed, for failure messages
};

// Runs the decoder on `wav` with `args`, and reads back what it wrote.
Charts Decode(const std::string& wav, std::vector<std::string> args, const fs::path& scratch) {
  const fs::path out = scratch / "out";
  args.insert(args.end(), {"-o", out.string(), wav});
  const test::RunResult run = test::RunDecoder(args, scratch);
  EXPECT_EQ(run.ExitCode, 0) << run.Err;
  Charts charts;
  charts.Output = run.Out + run.Err;
  for (const auto& entry : fs::directory_iterator(out)) charts.Names.push_back(entry.path().string());
  std::sort(charts.Names.begin(), charts.Names.end());
  for (const std::string& name : charts.Names) charts.Pngs.push_back(test::ReadPngBack(name));
  return charts;
}

std::string Record(const std::vector<std::int16_t>& samples, const fs::path& scratch) {
  const std::string path = (scratch / "recording.wav").string();
  std::string error;
  EXPECT_TRUE(test::WriteWav(path, samples.data(), samples.size(), test::kFaxSampleRateHz, 1, error)) << error;
  return path;
}

// The chart against what was sent, at the chart's width.
ChartFit Fit(const ReadBackPng& png, const FaxImage& image, const FaxSignalOptions& sent) {
  return test::MeasureChart(png.Levels.data(), png.Width, png.Height, test::ExpectGenerated(image, sent, png.Width));
}

void ExpectGreyPng(const ReadBackPng& png, int width, const std::string& name) {
  ASSERT_TRUE(png.Ok) << name << ": " << png.Error;
  EXPECT_TRUE(png.Grey) << name;
  EXPECT_EQ(png.BitDepth, 8) << name;
  EXPECT_EQ(png.Width, width) << name;
  ASSERT_FALSE(png.Levels.empty()) << name << " is not 8-bit greyscale";
}

int PhasingRows(const ReadBackPng& png) {
  return test::PhasingRowsAtTop(png.Levels.data(), png.Width, png.Height, kPhasingRowsLooked);
}

std::string Describe(const ChartFit& fit) {
  char text[160];
  std::snprintf(text, sizeof text, "first row at %d, %d rows compared, line start %+.2f %%, slant %+.2f, bands:",
                fit.RowOffset, fit.Rows, fit.ShiftPercent, fit.SlantPointsPer100Lines);
  std::string all = text;
  for (double b : fit.BandShiftPoints) {
    std::snprintf(text, sizeof text, " %+.1f", b);
    all += text;
  }
  return all;
}

// A short chart with rows that can be told apart, so an upside-down or
// shifted picture correlates badly.
FaxImage ShortChart(int width, int rows) { return test::TestChart(width, rows); }

// The shared recording from another transmitter (IOC 576, no bar, plain tones).
class SharedRecordingChart : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string shared = test::SharedDir();
    if (shared.empty()) GTEST_SKIP() << "no shared folder beside the project; the recording is not available";
    wav_ = shared + "/fixtures/chart_a_576_120_clean.wav";
    if (!fs::exists(wav_) || !test::ReadPgm(shared + "/fixtures/chart_a.pgm", chart_)) {
      GTEST_SKIP() << "fixtures/chart_a_576_120_clean.wav or chart_a.pgm missing from " << shared;
    }
    scratch_ = test::ScratchFolder("chart");
  }
  std::string wav_;
  FaxImage chart_;
  fs::path scratch_;
};

TEST_F(SharedRecordingChart, DefaultOutputIsTheWholeChartAtItsOwnWidth) {
  const Charts charts = Decode(wav_, {}, scratch_);
  ASSERT_EQ(charts.Pngs.size(), 1u) << charts.Output;
  ASSERT_EQ(fs::path(charts.Names[0]).extension(), ".png");
  const ReadBackPng& png = charts.Pngs[0];
  ExpectGreyPng(png, kIoc576Width, charts.Names[0]);
  if (HasFatalFailure()) return;
  EXPECT_GE(png.Height, 398);
  EXPECT_LE(png.Height, 404);
  EXPECT_EQ(PhasingRows(png), 0);
  const ChartFit fit = test::MeasureChart(png.Levels.data(), png.Width, png.Height,
                                          test::ExpectWholeLineRows(chart_, kIoc576Width));
  RecordProperty("chart_r", std::to_string(fit.Correlation));
  // 0.985 measured; what is missing is in the bars one picture element
  // wide, at the very edge of what the sub-carrier can carry.
  EXPECT_GT(fit.Correlation, 0.98);
  EXPECT_EQ(fit.Rows, chart_.Height);
  EXPECT_LE(std::abs(fit.ColumnShift), 2);
  EXPECT_LT(std::fabs(fit.SlantPointsPer100Lines), 1.0);
}

TEST(ChartOutput, Ioc288GivesAChartHalfAsWide) {
  const fs::path scratch = test::ScratchFolder("chart");
  const FaxImage image = ShortChart(kIoc288Width, 60);
  FaxSignalOptions o = test::BarlessOptions(120);
  o.PlainControlTones = false;
  o.StartSwingHz = 675.0;
  o.LineRateOffsetPpm = -120.0;
  o.PhasingLines = 12;
  const Charts charts = Decode(Record(test::GenerateFaxSignal(image, o).Samples, scratch), {}, scratch);
  ASSERT_EQ(charts.Pngs.size(), 1u) << charts.Output;
  ExpectGreyPng(charts.Pngs[0], kIoc288Width, charts.Names[0]);
  if (HasFatalFailure()) return;
  const ChartFit fit = Fit(charts.Pngs[0], image, o);
  // 0.968 measured: the edges of the test chart's bars come out softer at
  // half the width than at IOC 576.
  EXPECT_GT(fit.Correlation, 0.96) << Describe(fit);
  EXPECT_LE(std::abs(fit.RowOffset), 2);
  EXPECT_EQ(PhasingRows(charts.Pngs[0]), 0);
}

// --keep-all: the phasing lines stay at the top and the stop signal at the
// bottom; without it the chart is just the rows that were sent.
TEST(ChartOutput, KeepAllKeepsPhasingLinesAndStopSignal) {
  const fs::path scratch = test::ScratchFolder("chart");
  const FaxImage image = ShortChart(kIoc576Width, 60);
  FaxSignalOptions o;  // 20 phasing lines, a 20 ms bar, swings
  const std::string wav = Record(test::GenerateFaxSignal(image, o).Samples, scratch);
  const Charts plain = Decode(wav, {}, scratch);
  fs::remove_all(scratch / "out");
  fs::create_directories(scratch / "out");
  const Charts all = Decode(wav, {"--keep-all"}, scratch);
  ASSERT_EQ(plain.Pngs.size(), 1u) << plain.Output;
  ASSERT_EQ(all.Pngs.size(), 1u) << all.Output;
  ExpectGreyPng(plain.Pngs[0], kIoc576Width, plain.Names[0]);
  ExpectGreyPng(all.Pngs[0], kIoc576Width, all.Names[0]);
  if (HasFatalFailure()) return;

  const ChartFit bare = Fit(plain.Pngs[0], image, o);
  const ChartFit whole = Fit(all.Pngs[0], image, o);
  EXPECT_GT(bare.Correlation, 0.98);
  EXPECT_GT(whole.Correlation, 0.98);
  EXPECT_LE(std::abs(bare.RowOffset), 1);
  EXPECT_LE(plain.Pngs[0].Height - (bare.RowOffset + image.Height), 1);
  EXPECT_EQ(PhasingRows(plain.Pngs[0]), 0);
  // The 20 phasing lines above the picture, black with their pulse (and
  // above them what followed the start signal's confirmation).
  EXPECT_GE(whole.RowOffset, 20);
  EXPECT_GE(test::PhasingRowsAtTop(all.Pngs[0].Levels.data(), all.Pngs[0].Width, all.Pngs[0].Height, whole.RowOffset),
            18);
  // The stop signal below, up to where it was confirmed and the picture ended.
  EXPECT_GE(all.Pngs[0].Height - (whole.RowOffset + image.Height), 3);
}

TEST(ChartOutput, StandardChainWritesTheChartAtItsWidthToo) {
  const fs::path scratch = test::ScratchFolder("chart");
  const FaxImage image = ShortChart(kIoc576Width, 60);
  FaxSignalOptions o;  // swings and a bar: the standard chain starts and locks by itself
  const Charts charts = Decode(Record(test::GenerateFaxSignal(image, o).Samples, scratch), {"--standard"}, scratch);
  ASSERT_EQ(charts.Pngs.size(), 1u) << charts.Output;
  ExpectGreyPng(charts.Pngs[0], kIoc576Width, charts.Names[0]);
  if (HasFatalFailure()) return;
  const ChartFit fit = Fit(charts.Pngs[0], image, o);
  EXPECT_GT(fit.Correlation, 0.9);
  EXPECT_EQ(PhasingRows(charts.Pngs[0]), 0);
}

// Transmissions of other habits and paths: each gives one upright chart per
// transmission at 1809 elements, beginning at its first row and its left
// edge, without phasing lines. Bounds a little under what is measured
// (0.973 at 60 lpm, its line start 1 % in; 0.977 at 10 dB; 0.994 and more
// for the rest).
struct ChartCase {
  const char* Name;
  int Lpm;
  bool Bar;
  double SnrDb;
  double CarrierOffsetHz;
  double ClockPpm;
  bool SecondSender;  // then another transmitter: bar, no phasing lines, its own clock
  double MinR;
};

class VariedTransmissions : public ::testing::TestWithParam<ChartCase> {};

TEST_P(VariedTransmissions, GiveUprightChartsAtFullWidth) {
  const ChartCase& k = GetParam();
  const fs::path scratch = test::ScratchFolder("chart");
  const FaxImage image = ShortChart(kIoc576Width, k.Lpm == 60 ? 40 : 60);
  FaxSignalOptions o = k.Bar ? FaxSignalOptions{} : test::BarlessOptions(k.Lpm);
  o.LinesPerMinute = k.Lpm;
  o.PhasingLines = 12;
  o.SnrDb = k.SnrDb;
  o.CarrierOffsetHz = k.CarrierOffsetHz;
  o.ClockOffsetPpm = k.ClockPpm;
  std::vector<std::int16_t> samples = test::GenerateFaxSignal(image, o).Samples;
  std::vector<FaxSignalOptions> sent{o};
  if (k.SecondSender) {
    FaxSignalOptions second;
    second.PhasingLines = 0;
    second.LineRateOffsetPpm = 80.0;
    second.NoiseSeed = 2;
    samples.insert(samples.end(), 3 * test::kFaxSampleRateHz, 0);
    const std::vector<std::int16_t> more = test::GenerateFaxSignal(image, second).Samples;
    samples.insert(samples.end(), more.begin(), more.end());
    sent.push_back(second);
  }
  const Charts charts = Decode(Record(samples, scratch), {}, scratch);
  ASSERT_EQ(charts.Pngs.size(), sent.size()) << charts.Output;
  for (std::size_t i = 0; i < sent.size(); ++i) {
    SCOPED_TRACE(charts.Names[i]);
    const ReadBackPng& png = charts.Pngs[i];
    ExpectGreyPng(png, kIoc576Width, charts.Names[i]);
    if (HasFatalFailure()) return;
    const ChartFit fit = Fit(png, image, sent[i]);
    RecordProperty("chart_r_" + std::to_string(i + 1), std::to_string(fit.Correlation));
    EXPECT_GT(fit.Correlation, k.MinR) << Describe(fit);
    EXPECT_EQ(fit.Rows, image.Height);
    EXPECT_GE(fit.RowOffset, -1);
    // No phasing lines nor the rest of the start signal above the picture.
    EXPECT_LE(fit.RowOffset, 1);
    EXPECT_LE(std::fabs(fit.ShiftPercent), 2.0);
    EXPECT_EQ(PhasingRows(png), 0);
  }
}

constexpr double kClean = std::numeric_limits<double>::infinity();

INSTANTIATE_TEST_SUITE_P(
    ChartOutput, VariedTransmissions,
    ::testing::Values(ChartCase{"Barless60Lpm", 60, false, kClean, 0, 0, false, 0.965},
                      ChartCase{"BarlessNoisy", 120, false, 10.0, 0, 0, false, 0.97},
                      ChartCase{"MistunedUp40Hz", 120, false, kClean, 40, 0, false, 0.98},
                      ChartCase{"MistunedDown40Hz", 120, true, kClean, -40, 0, false, 0.98},
                      ChartCase{"ClockOffset150ppm", 120, false, kClean, 0, 150, false, 0.98},
                      ChartCase{"SecondSender", 120, true, kClean, 0, -60, true, 0.98}),
    [](const ::testing::TestParamInfo<ChartCase>& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace tarnwell
