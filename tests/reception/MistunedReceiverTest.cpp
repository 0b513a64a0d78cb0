// SPDX-License-Identifier: GPL-3.0-or-later
// The robust reception with the receiver tuned far off (200 to 300 Hz),
// where a plain tone alone no longer says which signal it is: a stop tuned
// low sounds like a start, a 300 Hz start tuned high like a 675 Hz one.
// Whatever was sent, either the right chart comes out (one per
// transmission, at its own width) or none; never one begun on the stop
// signal. Judged on whole transmissions by the pictures that come out.

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "support/ChartCorpus.h"
#include "support/EngineRun.h"
#include "support/FaxSignalGenerator.h"
#include "support/HfChannel.h"
#include "support/PictureQuality.h"

namespace tarnwell {
namespace {

using test::EngineRunOptions;
using test::EngineRunResult;
using test::FaxImage;
using test::FaxSignal;
using test::FaxSignalOptions;

EngineRunResult RunRobust(const std::vector<std::int16_t>& samples) {
  EngineRunOptions o;
  o.Robust = true;
  o.KeepEveryPicture = true;
  return test::RunEngine(samples, o);
}

// A chart of the transmission's own width (905 points a line for IOC 288).
FaxImage Chart(const char* corpusName, int ioc, int rows) {
  const int width = ioc == 288 ? 905 : 1800;
  return corpusName != nullptr ? test::ChartCorpusImage(corpusName, width, rows) : test::DetailChart(width, rows);
}

constexpr double kClean = INFINITY;

struct FarOffCase {
  const char* Name;
  double OffsetHz;
  int Ioc;             // 576, or 288 (started at 675 Hz)
  bool PlainTones;     // start and stop as plain tones, else as swings
  int PhasingLines;
  bool MustReceive;    // the chart can be told and must come out; else none is as good
  const char* Picture; // one of the chart corpus; nullptr: the detail chart
  double SnrDb;        // through a moderately fading path; kClean: as sent
  double MinCorrelation;
};

void PrintTo(const FarOffCase& c, std::ostream* os) { *os << c.Name; }

class MistunedFarOff : public ::testing::TestWithParam<FarOffCase> {};

TEST_P(MistunedFarOff, TheRightChartOrNone) {
  const FarOffCase& c = GetParam();
  const FaxImage chart = Chart(c.Picture, c.Ioc, 40);
  ASSERT_GT(chart.Height, 0) << c.Picture;
  FaxSignalOptions o = test::BarlessOptions(120);
  o.StartSwingHz = c.Ioc == 288 ? 675.0 : 300.0;
  o.PlainControlTones = c.PlainTones;
  o.PhasingLines = c.PhasingLines;
  std::vector<std::int16_t> heard;
  FaxSignal sent;
  if (std::isinf(c.SnrDb)) {
    o.CarrierOffsetHz = c.OffsetHz;
    sent = test::GenerateFaxSignal(chart, o);
    heard = sent.Samples;
  } else {
    sent = test::GenerateFaxSignal(chart, o);
    test::HfChannelOptions channel = test::ModerateChannel(c.SnrDb, 11);
    channel.OffsetHz = c.OffsetHz;
    heard = test::PassHfChannel(sent.Samples, channel);
  }
  const EngineRunResult r = RunRobust(heard);
  const double stop = static_cast<double>(sent.StopSignalBegin) / kSampleRateHz;
  if (r.Starts == 0) {
    EXPECT_FALSE(c.MustReceive) << "no chart came out";
    EXPECT_TRUE(r.Pictures.empty());
    return;
  }
  ASSERT_EQ(r.Starts, 1) << "one transmission, " << r.Starts << " pictures begun";
  EXPECT_LT(r.StartSeconds, stop) << "the picture began on the stop signal";
  ASSERT_EQ(r.Pictures.size(), 1u);
  const test::KeptPicture& p = r.Pictures[0];
  EXPECT_GT(p.StopSeconds, stop) << "stopped inside the picture";
  EXPECT_LT(p.StopSeconds, stop + o.StopSeconds) << "not stopped by its stop signal";
  // The chart's lines are cut at the width of the IOC it was taken for.
  EXPECT_EQ(r.Engine->Robust.Ioc(), c.Ioc);
  const test::PictureFit fit = test::MeasurePicture(p.Rows.data(), p.Lines, test::ExpectGenerated(chart, o));
  RecordProperty("correlation", std::to_string(fit.Correlation));
  EXPECT_GT(fit.Correlation, c.MinCorrelation);
}

// Beyond about 210 Hz off the phasing lines no longer start a chart (their
// black and white fall outside what the phasing search takes), so a plain
// start tone the receiver cannot tell leaves no chart. Where the start tone
// is read first as the other start signal (600 Hz, 375 Hz), the carrier that
// follows corrects it; swings do not move with the tuning.
INSTANTIATE_TEST_SUITE_P(
    Transmissions, MistunedFarOff,
    ::testing::Values(
        FarOffCase{"Plain576PhasingMinus300", -300, 576, true, 20, false, nullptr, kClean, 0.9},
        FarOffCase{"Plain576PhasingMinus250", -250, 576, true, 20, false, nullptr, kClean, 0.9},
        FarOffCase{"Plain576PhasingMinus220", -220, 576, true, 20, false, nullptr, kClean, 0.9},
        FarOffCase{"Plain576PhasingPlus220", 220, 576, true, 20, false, nullptr, kClean, 0.9},
        FarOffCase{"Plain576PhasingPlus250", 250, 576, true, 20, false, nullptr, kClean, 0.9},
        FarOffCase{"Plain576PhasingPlus300", 300, 576, true, 20, true, nullptr, kClean, 0.9},
        FarOffCase{"Plain576Minus300", -300, 576, true, 0, false, nullptr, kClean, 0.9},
        FarOffCase{"Plain576Minus250", -250, 576, true, 0, false, nullptr, kClean, 0.9},
        FarOffCase{"Plain576Minus220", -220, 576, true, 0, false, nullptr, kClean, 0.9},
        FarOffCase{"Plain576Plus220", 220, 576, true, 0, false, nullptr, kClean, 0.9},
        FarOffCase{"Plain576Plus250", 250, 576, true, 0, false, nullptr, kClean, 0.9},
        FarOffCase{"Plain576Plus300", 300, 576, true, 0, true, nullptr, kClean, 0.9},
        FarOffCase{"Plain288PhasingMinus300", -300, 288, true, 20, true, nullptr, kClean, 0.9},
        FarOffCase{"Plain288PhasingMinus250", -250, 288, true, 20, false, nullptr, kClean, 0.9},
        FarOffCase{"Plain288PhasingMinus220", -220, 288, true, 20, false, nullptr, kClean, 0.9},
        FarOffCase{"Plain288PhasingPlus220", 220, 288, true, 20, false, nullptr, kClean, 0.9},
        FarOffCase{"Plain288PhasingPlus250", 250, 288, true, 20, false, nullptr, kClean, 0.9},
        FarOffCase{"Plain288PhasingPlus300", 300, 288, true, 20, false, nullptr, kClean, 0.9},
        FarOffCase{"Plain288Minus300", -300, 288, true, 0, true, nullptr, kClean, 0.9},
        FarOffCase{"Plain288Minus250", -250, 288, true, 0, false, nullptr, kClean, 0.9},
        FarOffCase{"Plain288Plus220", 220, 288, true, 0, false, nullptr, kClean, 0.9},
        FarOffCase{"Plain288Plus300", 300, 288, true, 0, false, nullptr, kClean, 0.9},
        // Phasing lines start the chart; the start tone heard before them,
        // read at the tuning their levels show, still tells its width.
        FarOffCase{"Plain288PhasingMinus150", -150, 288, true, 20, true, nullptr, kClean, 0.9},
        FarOffCase{"Plain288PhasingPlus200", 200, 288, true, 20, true, nullptr, kClean, 0.9},
        FarOffCase{"Swing576PhasingMinus300", -300, 576, false, 20, true, nullptr, kClean, 0.9},
        FarOffCase{"Swing576Plus300", 300, 576, false, 0, true, nullptr, kClean, 0.9},
        FarOffCase{"Swing576PhasingPlus250", 250, 576, false, 20, true, nullptr, kClean, 0.9},
        FarOffCase{"Swing288PhasingMinus250", -250, 288, false, 20, true, nullptr, kClean, 0.9},
        FarOffCase{"Swing288PhasingPlus300", 300, 288, false, 20, false, nullptr, kClean, 0.9},
        FarOffCase{"Swing288Plus220", 220, 288, false, 0, true, nullptr, kClean, 0.9},
        // Pictures with nothing at the sender's black or white for long, no
        // phasing lines: the stop comes straight out of picture lines.
        FarOffCase{"HatchingMinus220", -220, 576, true, 0, false, "hatching +45", kClean, 0.9},
        FarOffCase{"HatchingPlus220", 220, 576, true, 0, false, "hatching +45", kClean, 0.9},
        FarOffCase{"SparseDotsMinus250", -250, 576, true, 0, false, "sparse dots", kClean, 0.9},
        FarOffCase{"TextMinus150", -150, 576, true, 0, false, "text scale 1", kClean, 0.9},
        // Through a fading path with noise (measured 0.79 to 0.82 where a chart comes out).
        FarOffCase{"FadingPlain576Minus250", -250, 576, true, 20, false, nullptr, 20.0, 0.7},
        FarOffCase{"FadingPlain576Plus300", 300, 576, true, 20, true, nullptr, 20.0, 0.7},
        FarOffCase{"FadingPlain288Minus300", -300, 288, true, 20, true, nullptr, 20.0, 0.7}),
    [](const auto& info) { return std::string(info.param.Name); });

class MistunedBackToBack : public ::testing::TestWithParam<double> {};

// Two transmissions with no pause between them: the black after the first
// stop runs straight into the next start. The carrier shows the tuning the
// start is heard at, so the start is believed and both charts come out.
TEST_P(MistunedBackToBack, AStartStraightAfterTheBlackIsTaken) {
  const FaxImage first = test::DetailChart(1800, 30);
  const FaxImage second = test::ChartCorpusImage("surface latlon", 1800, 30);
  FaxSignalOptions a = test::BarlessOptions(120);
  a.CarrierOffsetHz = GetParam();
  a.TrailSilenceSeconds = 0.0;
  FaxSignalOptions b = a;
  b.LeadSilenceSeconds = 0.0;
  b.TrailSilenceSeconds = 0.5;
  std::vector<std::int16_t> samples = test::GenerateFaxSignal(first, a).Samples;
  const std::size_t secondBegins = samples.size();
  const FaxSignal next = test::GenerateFaxSignal(second, b);
  samples.insert(samples.end(), next.Samples.begin(), next.Samples.end());
  const EngineRunResult r = RunRobust(samples);
  ASSERT_EQ(r.Pictures.size(), 2u);
  const double nextStart = static_cast<double>(secondBegins + next.StartSignalBegin) / kSampleRateHz;
  EXPECT_NEAR(r.Pictures[1].StartSeconds, nextStart + 2.2, 0.3) << "not begun by its start signal";
  EXPECT_GT(test::MeasurePicture(r.Pictures[0].Rows.data(), r.Pictures[0].Lines, test::ExpectGenerated(first, a))
                .Correlation,
            0.95);
  EXPECT_GT(test::MeasurePicture(r.Pictures[1].Rows.data(), r.Pictures[1].Lines, test::ExpectGenerated(second, b))
                .Correlation,
            0.95);
}

INSTANTIATE_TEST_SUITE_P(Offsets, MistunedBackToBack, ::testing::Values(-100.0, 0.0, 100.0),
                         [](const auto& info) {
                           const int hz = static_cast<int>(std::fabs(info.param));
                           return (info.param < 0 ? "Minus" : "Plus") + std::to_string(hz);
                         });

}  // namespace
}  // namespace tarnwell
