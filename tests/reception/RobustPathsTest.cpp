// SPDX-License-Identifier: GPL-3.0-or-later
// The robust reception on real HF paths, with nothing set by hand: fading,
// a mistuned receiver, other drum speeds and IOC 288, several senders in one
// recording, audio lost by the capture and the operator's sync click. Judged
// on whole transmissions by the pictures that come out; the full table is
// `make quality`.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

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

EngineRunResult RunRobust(const std::vector<std::int16_t>& samples, bool manualStart = false) {
  EngineRunOptions o;
  o.Robust = true;
  o.ManualStart = manualStart;
  o.KeepEveryPicture = true;
  return test::RunEngine(samples, o);
}

test::PictureFit Fit(const test::KeptPicture& picture, const test::ExpectedPicture& expected) {
  return test::MeasurePicture(picture.Rows.data(), picture.Lines, expected);
}

// Line start found, in % of a line, signed.
double ShiftPercent(const test::PictureFit& fit) {
  const int shift = fit.ByteShift > kStoreColumns / 2 ? fit.ByteShift - kStoreColumns : fit.ByteShift;
  return 100.0 * shift / kStoreColumns;
}

// ---- fading -----------------------------------------------------------------

// A transmission without bars through a moderately fading path: it starts and
// stops by itself, as one picture, and the clock comes out within 5 ppm (the
// phasing lines alone miss it by tens of ppm there; the picture corrects it).
TEST(RobustFading, ModerateFadingStartsStopsAndFindsTheClock) {
  const FaxImage chart = test::DetailChart(1800, 240);
  FaxSignalOptions o = test::BarlessOptions(120);
  o.LineRateOffsetPpm = 70.0;
  const FaxSignal sent = test::GenerateFaxSignal(chart, o);
  test::HfChannelOptions channel = test::ModerateChannel(20.0, 7);
  channel.NoiseBandHz = 11025.0;
  const EngineRunResult r = RunRobust(test::PassHfChannel(sent.Samples, channel));
  ASSERT_EQ(r.Pictures.size(), 1u);
  const test::KeptPicture& p = r.Pictures[0];
  EXPECT_NEAR(p.StartSeconds, static_cast<double>(sent.StartSignalBegin) / kSampleRateHz + 2.2, 1.0);
  EXPECT_GT(p.StopSeconds, static_cast<double>(sent.PictureEnd) / kSampleRateHz);
  EXPECT_NEAR(p.ClockPpm, 70.0, 5.0) << p.ClockText;
  const test::PictureFit fit = Fit(p, test::ExpectGenerated(chart, o));
  RecordProperty("correlation", std::to_string(fit.Correlation));
  // Measured 0.78: the chart's finest bars and stripes are lost on a 1 ms path.
  EXPECT_GT(fit.Correlation, 0.75);
  EXPECT_LT(std::fabs(ShiftPercent(fit)), 2.0);
}

// ---- a mistuned receiver ----------------------------------------------------

class MistunedReceiver : public ::testing::TestWithParam<double> {};

// Plain start and stop tones wherever the tuning puts them: a stop tuned low
// (450 Hz - 80 = 370 Hz) lies where a start tuned high would; the tuning the
// start tone showed tells them apart, so the picture starts once and stops.
TEST_P(MistunedReceiver, PlainTonesStartAndStopOnce) {
  const FaxImage chart = test::DetailChart(1800, 40);
  FaxSignalOptions o = test::BarlessOptions(120);
  o.CarrierOffsetHz = GetParam();
  const FaxSignal sent = test::GenerateFaxSignal(chart, o);
  const EngineRunResult r = RunRobust(sent.Samples);
  ASSERT_EQ(r.Pictures.size(), 1u);
  EXPECT_NEAR(r.Pictures[0].StartSeconds, static_cast<double>(sent.StartSignalBegin) / kSampleRateHz + 2.2, 0.3);
  const double stop = static_cast<double>(sent.StopSignalBegin) / kSampleRateHz;
  EXPECT_GT(r.Pictures[0].StopSeconds, stop);
  EXPECT_LT(r.Pictures[0].StopSeconds, stop + o.StopSeconds);
  EXPECT_NEAR(r.Engine->Robust.OffsetHz(), GetParam(), 10.0);
  const test::PictureFit fit = Fit(r.Pictures[0], test::ExpectGenerated(chart, o));
  EXPECT_GT(fit.Correlation, 0.95);
}

INSTANTIATE_TEST_SUITE_P(Offsets, MistunedReceiver, ::testing::Values(60.0, -80.0, 100.0),
                         [](const auto& info) {
                           return (info.param < 0 ? "Minus" : "Plus") + std::to_string(static_cast<int>(std::fabs(info.param)));
                         });

// ---- drum speed and IOC -----------------------------------------------------

struct SpeedCase {
  const char* Name;
  int Lpm;
  double StartHz;
  bool PlainTones;
  int Ioc;
};

class Recognised : public ::testing::TestWithParam<SpeedCase> {};

// The drum speed from the phasing period and the IOC from the start signal,
// with the receiver left at its 120 lpm.
TEST_P(Recognised, DrumSpeedAndIocWithNothingSet) {
  const SpeedCase& c = GetParam();
  const FaxImage chart = test::DetailChart(c.Ioc == 288 ? 905 : 1800, 30);
  FaxSignalOptions o = test::BarlessOptions(c.Lpm);
  o.StartSwingHz = c.StartHz;
  o.PlainControlTones = c.PlainTones;
  o.LineRateOffsetPpm = -60.0;
  const EngineRunResult r = RunRobust(test::GenerateFaxSignal(chart, o).Samples);
  ASSERT_EQ(r.Pictures.size(), 1u);
  EXPECT_EQ(r.Engine->Robust.LinesPerMinute(), c.Lpm);
  EXPECT_EQ(r.Engine->Robust.Ioc(), c.Ioc);
  EXPECT_NEAR(r.Pictures[0].ClockPpm, -60.0, 3.0);
  const test::PictureFit fit = Fit(r.Pictures[0], test::ExpectGenerated(chart, o));
  EXPECT_GT(fit.Correlation, 0.95);
  EXPECT_LT(std::fabs(ShiftPercent(fit)), 2.0);
}

INSTANTIATE_TEST_SUITE_P(Transmissions, Recognised,
                         ::testing::Values(SpeedCase{"Lpm60", 60, 300, true, 576}, SpeedCase{"Lpm90", 90, 300, true, 576},
                                           SpeedCase{"Lpm240", 240, 300, true, 576},
                                           SpeedCase{"Ioc288Swing", 120, 675, false, 288},
                                           SpeedCase{"Ioc288PlainTone", 120, 675, true, 288}),
                         [](const auto& info) { return std::string(info.param.Name); });

// ---- several senders --------------------------------------------------------

// A sender with phasing lines, then one with sync bars and its own clock but
// no phasing lines: the second picture is taken afresh, on its bars.
TEST(RobustSenders, SecondSenderWithoutPhasingStartsAfresh) {
  const FaxImage first = test::DetailChart(1800, 40);
  FaxSignalOptions a = test::BarlessOptions(120);
  a.LineRateOffsetPpm = 91.0;
  std::vector<std::int16_t> samples = test::GenerateFaxSignal(first, a).Samples;
  samples.insert(samples.end(), 2 * kSampleRateHz, 0);
  const FaxImage second = test::TestChart(1800, 60);
  FaxSignalOptions b;
  b.PhasingLines = 0;
  b.LineRateOffsetPpm = -80.0;
  const FaxSignal sent = test::GenerateFaxSignal(second, b);
  samples.insert(samples.end(), sent.Samples.begin(), sent.Samples.end());
  const EngineRunResult r = RunRobust(samples);
  ASSERT_EQ(r.Pictures.size(), 2u);
  const test::PictureFit fa = Fit(r.Pictures[0], test::ExpectGenerated(first, a));
  const test::PictureFit fb = Fit(r.Pictures[1], test::ExpectGenerated(second, b));
  EXPECT_GT(fa.Correlation, 0.95);
  EXPECT_GT(fb.Correlation, 0.95);
  EXPECT_LT(std::fabs(ShiftPercent(fb)), 2.0) << "the second picture kept the first one's line start";
  EXPECT_LT(std::fabs(fb.SlantPointsPer100Lines), 1.0);
  EXPECT_NEAR(r.Pictures[1].ClockPpm, -80.0, 5.0) << r.Pictures[1].ClockText;
}

// Phasing lines after a pause begin a picture even when their start signal
// was lost.
TEST(RobustSenders, PhasingWithoutAStartSignalStartsAPicture) {
  const FaxImage chart = test::DetailChart(1800, 30);
  FaxSignalOptions o = test::BarlessOptions(120);
  o.StartSeconds = 0.0;
  const FaxSignal sent = test::GenerateFaxSignal(chart, o);
  const EngineRunResult r = RunRobust(sent.Samples);
  ASSERT_EQ(r.Pictures.size(), 1u);
  // Five pulses make a run.
  EXPECT_NEAR(r.Pictures[0].StartSeconds, static_cast<double>(sent.PhasingBegin) / kSampleRateHz + 2.5, 0.6);
  EXPECT_GT(Fit(r.Pictures[0], test::ExpectGenerated(chart, o)).Correlation, 0.95);
}

// ---- lost audio and the operator's click ------------------------------------

// Feeds `samples` to a robust engine under automatic control, leaving out
// `lost` samples at `gapAt` and telling the engine (or not).
EngineRunResult RunWithGap(const std::vector<std::int16_t>& samples, std::size_t gapAt, std::size_t lost,
                           bool reported) {
  EngineRunResult r;
  r.Engine = std::make_unique<ReceptionEngine>();
  ReceptionEngine& e = *r.Engine;
  e.State.SpectrumOn = 0;
  e.Settings.RestartSweepAtEnd = false;
  e.Settings.RobustReception = true;
  e.DeriveLineParameters();
  e.Controls.Press(Button::Button3, true, true);
  std::vector<std::int16_t> kept(samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(gapAt));
  kept.insert(kept.end(), samples.begin() + static_cast<std::ptrdiff_t>(gapAt + lost), samples.end());
  for (std::size_t at = 0; at + kBufferSamples <= kept.size(); at += kBufferSamples) {
    if (reported && at == gapAt) e.AudioLost(static_cast<std::int64_t>(lost));
    e.ProcessSamples(kept.data() + at);
  }
  r.Lines = e.State.LineCount;
  return r;
}

// Shift of the band of rows from `first` (40 rows), in line points.
double BandShift(const test::PictureFit& fit, int band) { return fit.BandShiftPoints.at(static_cast<std::size_t>(band)); }

TEST(RobustLostAudio, TheGridStepsOverTheGap) {
  const FaxImage chart = test::DetailChart(1800, 160);
  const FaxSignalOptions o = test::BarlessOptions(120);
  const FaxSignal sent = test::GenerateFaxSignal(chart, o);
  // A third of a line lost in the middle of the picture, at a buffer's end.
  const std::size_t middle = (sent.PictureBegin + sent.PictureEnd) / 2 / kBufferSamples * kBufferSamples;
  const std::size_t lost = 3675;
  const test::ExpectedPicture expected = test::ExpectGenerated(chart, o);
  const EngineRunResult told = RunWithGap(sent.Samples, middle, lost, true);
  const EngineRunResult silent = RunWithGap(sent.Samples, middle, lost, false);
  const test::PictureFit a = test::MeasurePicture(told.Engine->Picture.Store, told.Lines, expected);
  const test::PictureFit b = test::MeasurePicture(silent.Engine->Picture.Store, silent.Lines, expected);
  ASSERT_EQ(a.BandShiftPoints.size(), 4u);
  // Told: the rows after the gap stand where those before it do.
  EXPECT_NEAR(BandShift(a, 3), BandShift(a, 0), 3.0);
  // Not told, the line start moves by the lost third of a line.
  ASSERT_GE(b.BandShiftPoints.size(), 1u);
  EXPECT_LT(b.Correlation, a.Correlation - 0.05);
}

// Without phasing lines or bars nothing says where the line starts; the
// operator's click on the display moves it there, in the robust mode too.
TEST(RobustSyncClick, MovesTheLineStart) {
  const FaxImage chart = test::DetailChart(1800, 120);
  FaxSignalOptions o = test::BarlessOptions(120);
  o.PhasingLines = 0;
  o.LeadSilenceSeconds = 1.3;  // the lines begin off the grid the receiver starts with
  const FaxSignal sent = test::GenerateFaxSignal(chart, o);
  const test::ExpectedPicture expected = test::ExpectGenerated(chart, o);
  EngineRunOptions options;
  options.Robust = true;
  options.ManualStart = true;
  const EngineRunResult before = test::RunEngine(sent.Samples, options);
  const test::PictureFit unaligned = test::MeasurePicture(before.Engine->Picture.Store, before.Lines, expected);
  ASSERT_GT(std::fabs(ShiftPercent(unaligned)), 5.0) << "the grid happened to start at the line start";

  // Again, clicking half-way through where the line start shows: display
  // row y shows line points 8 (499 - y) onwards.
  EngineRunResult r;
  r.Engine = std::make_unique<ReceptionEngine>();
  ReceptionEngine& e = *r.Engine;
  e.State.SpectrumOn = 0;
  e.Settings.RestartSweepAtEnd = false;
  e.Settings.RobustReception = true;
  e.DeriveLineParameters();
  e.Controls.Press(Button::Button2, true, true);
  const double point = unaligned.ByteShift * 8.0 / 3.0;
  const int y = 499 - static_cast<int>(point / 8.0);
  const std::size_t half = sent.Samples.size() / 2 / kBufferSamples * kBufferSamples;
  for (std::size_t at = 0; at + kBufferSamples <= sent.Samples.size(); at += kBufferSamples) {
    if (at == half) e.Views.Image1MouseUp(MouseButton::Left, 100, y);
    e.ProcessSamples(sent.Samples.data() + at);
  }
  // The rows after the click begin at the line start, within the 8 points
  // a display row covers.
  FaxImage last = chart;
  constexpr int kLastRows = 40;
  last.Height = kLastRows;
  last.Levels.assign(chart.Levels.end() - static_cast<std::ptrdiff_t>(kLastRows) * chart.Width, chart.Levels.end());
  const int from = e.State.LineCount - 60;
  const test::PictureFit fit =
      test::MeasurePicture(e.Picture.Store.Row(from), 60, test::ExpectGenerated(last, o));
  EXPECT_GT(fit.Correlation, 0.9);
  EXPECT_LT(std::fabs(ShiftPercent(fit)), 0.3);
  EXPECT_EQ(e.State.SyncEnabled, 1);
}

}  // namespace
}  // namespace tarnwell
