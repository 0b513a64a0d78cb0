// SPDX-License-Identifier: GPL-3.0-or-later
// The robust reception mode: control signals heard as swings or plain tones
// (and nothing else), line start and period measured from phasing lines or
// bars, levels from phasing; judged on whole transmissions by the picture
// that comes out.

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "reception/PlainToneDetector.h"
#include "support/EngineRun.h"
#include "support/FaxSignalGenerator.h"
#include "support/PictureQuality.h"
#include "support/TestSupport.h"

namespace tarnwell {
namespace {

using test::EngineRunOptions;
using test::EngineRunResult;
using test::FaxImage;
using test::FaxSignal;
using test::FaxSignalOptions;

constexpr double kPi = 3.14159265358979323846;

// ---- plain tones ------------------------------------------------------------

struct PlainToneCase {
  const char* Name;
  double ToneHz;   // 0: no tone
  double NoiseRms; // Gaussian noise added
  bool Heard;
};

class PlainTones : public ::testing::TestWithParam<PlainToneCase> {};

TEST_P(PlainTones, HeardWithTheirFrequencyAnywhereAMistunedReceiverPutsThem) {
  const PlainToneCase& c = GetParam();
  std::mt19937 random(7);
  std::normal_distribution<double> noise(0.0, 1.0);
  std::vector<std::int16_t> buffer(kBufferSamples);
  PlainToneDetector detector;
  // Several buffers, so the tone meets the blocks at different phases.
  for (int b = 0; b < 4; ++b) {
    for (int n = 0; n < kBufferSamples; ++n) {
      const double t = static_cast<double>(b * kBufferSamples + n) / kSampleRateHz;
      const double tone = c.ToneHz > 0 ? 12000.0 * std::sin(2 * kPi * c.ToneHz * t) : 0.0;
      buffer[n] = static_cast<std::int16_t>(std::lround(tone + c.NoiseRms * noise(random)));
    }
    detector.Process(buffer.data());
    ASSERT_EQ(detector.Heard(), c.Heard) << "buffer " << b << ", tonal blocks " << detector.TonalBlocks();
    if (c.Heard) {
      EXPECT_NEAR(detector.FrequencyHz(), c.ToneHz, 8.0) << "buffer " << b;
    }
  }
}

// 12000 peak is 8485 rms: a noise rms of 2683 is 10 dB below it.
INSTANTIATE_TEST_SUITE_P(Signals, PlainTones,
                         ::testing::Values(PlainToneCase{"Start300", 300, 0, true},
                                           PlainToneCase{"StartTunedLow200", 200, 0, true},
                                           PlainToneCase{"StartOrStopBetween375", 375, 0, true},
                                           PlainToneCase{"Stop450", 450, 0, true},
                                           PlainToneCase{"StopTunedHigh550", 550, 0, true},
                                           PlainToneCase{"Start288Tone675", 675, 0, true},
                                           PlainToneCase{"Start288TunedHigh775", 775, 0, true},
                                           PlainToneCase{"StartAt10dB", 300, 2683, true},
                                           PlainToneCase{"StopAt10dB", 450, 2683, true},
                                           PlainToneCase{"TuningTone1kHz", 1000, 0, false},
                                           PlainToneCase{"Carrier1900", 1900, 0, false},
                                           PlainToneCase{"Hum100", 100, 0, false},
                                           PlainToneCase{"NoiseOnly", 0, 3000, false},
                                           PlainToneCase{"Silence", 0, 0, false}),
                         [](const auto& info) { return std::string(info.param.Name); });

// ---- no false start or stop ---------------------------------------------------

std::vector<std::int16_t> Steady(double seconds, double hz, double noiseRms) {
  std::mt19937 random(3);
  std::normal_distribution<double> noise(0.0, noiseRms > 0 ? noiseRms : 1.0);
  std::vector<std::int16_t> samples(static_cast<std::size_t>(seconds * kSampleRateHz));
  for (std::size_t n = 0; n < samples.size(); ++n) {
    double v = hz > 0 ? 12000.0 * std::sin(2 * kPi * hz * static_cast<double>(n) / kSampleRateHz) : 0.0;
    if (noiseRms > 0) v += noiseRms * noise(random);
    samples[n] = static_cast<std::int16_t>(std::clamp(std::lround(v), -32768L, 32767L));
  }
  return samples;
}

// A picture full of fine bars, grids and stripes at the very rhythm of the
// control swings, sent without any start or stop signal.
std::vector<std::int16_t> StripesWithoutSignals(int lpm, double syncMs) {
  FaxSignalOptions o = test::BarlessOptions(lpm);
  o.SyncMs = syncMs;
  o.StartSeconds = 0;
  o.StopSeconds = 0;
  o.PhasingLines = 0;
  return test::GenerateFaxSignal(test::DetailChart(1800, 60), o).Samples;
}

struct QuietCase {
  const char* Name;
  std::vector<std::int16_t> (*Make)();
};

class NoFalseStart : public ::testing::TestWithParam<QuietCase> {};

TEST_P(NoFalseStart, AutomaticControlStaysWaiting) {
  const std::vector<std::int16_t> samples = GetParam().Make();
  EngineRunOptions o;
  o.Robust = true;
  const EngineRunResult run = test::RunEngine(samples, o);
  EXPECT_EQ(run.Starts, 0) << "started at " << run.StartSeconds << " s";
  // Buffers that carried a start among the recent ones: well short of the
  // 22 that confirm one.
  EXPECT_LT(run.Engine->State.StartToneCount, 11);
}

INSTANTIATE_TEST_SUITE_P(
    Signals, NoFalseStart,
    ::testing::Values(QuietCase{"StripesNoBar120", [] { return StripesWithoutSignals(120, 0); }},
                      QuietCase{"StripesWithBar120", [] { return StripesWithoutSignals(120, 20); }},
                      QuietCase{"StripesNoBar60", [] { return StripesWithoutSignals(60, 0); }},
                      QuietCase{"Noise", [] { return Steady(30, 0, 4000); }},
                      QuietCase{"TuningTone1kHz", [] { return Steady(30, 1000, 0); }},
                      QuietCase{"TuningToneInNoise", [] { return Steady(30, 1000, 2000); }}),
    [](const auto& info) { return std::string(info.param.Name); });

// Fine bars and grids inside a picture never pass for a stop signal: the
// picture runs to its real end.
struct FullPictureCase {
  const char* Name;
  int Lpm;
  double SyncMs;
  bool PlainTones;
  double SnrDb;
};

class NotCutShort : public ::testing::TestWithParam<FullPictureCase> {};

TEST_P(NotCutShort, StopsOnlyOnTheStopSignal) {
  const FullPictureCase& c = GetParam();
  const FaxImage chart = test::DetailChart(1800, c.Lpm == 120 ? 80 : 40);
  FaxSignalOptions o = test::BarlessOptions(c.Lpm);
  o.SyncMs = c.SyncMs;
  o.PlainControlTones = c.PlainTones;
  o.SnrDb = c.SnrDb;
  const FaxSignal signal = test::GenerateFaxSignal(chart, o);
  EngineRunOptions run;
  run.Robust = true;
  run.LinesPerMinute = c.Lpm;
  const EngineRunResult r = test::RunEngine(signal.Samples, run);
  ASSERT_EQ(r.Starts, 1);
  const double pictureEnd = static_cast<double>(signal.PictureEnd) / kSampleRateHz;
  EXPECT_GT(r.StopSeconds, pictureEnd) << "stopped inside the picture";
  // Stopped by the stop signal, not by the end of the recording.
  EXPECT_LT(r.StopSeconds, pictureEnd + o.StopSeconds + 0.5);
  EXPECT_GE(r.Lines, chart.Height + o.PhasingLines);
}

INSTANTIATE_TEST_SUITE_P(Signals, NotCutShort,
                         ::testing::Values(FullPictureCase{"NoBarPlainTones120", 120, 0, true, INFINITY},
                                           FullPictureCase{"NoBarSwings120", 120, 0, false, INFINITY},
                                           FullPictureCase{"BarSwings120", 120, 20, false, INFINITY},
                                           FullPictureCase{"NoBarSwings60At10dB", 60, 0, false, 10.0},
                                           FullPictureCase{"BarPlainTones60", 60, 20, true, INFINITY}),
                         [](const auto& info) { return std::string(info.param.Name); });

// ---- straight pictures ------------------------------------------------------

struct StraightCase {
  const char* Name;
  int Lpm;
  double Ppm;
  double OffsetHz;
  double SnrDb;
  double MinCorrelation;
};

class StraightPicture : public ::testing::TestWithParam<StraightCase> {};

TEST_P(StraightPicture, WithoutBarsFromPhasingAlone) {
  const StraightCase& c = GetParam();
  const FaxImage chart = test::DetailChart(1800, c.Lpm == 120 ? 160 : 80);
  FaxSignalOptions o = test::BarlessOptions(c.Lpm);
  o.LineRateOffsetPpm = c.Ppm;
  o.SnrDb = c.SnrDb;
  o.CarrierOffsetHz = c.OffsetHz;
  // A mistuned receiver moves plain tones out of reach; the swings stay.
  if (c.OffsetHz != 0) o.PlainControlTones = false;
  const FaxSignal signal = test::GenerateFaxSignal(chart, o);
  EngineRunOptions run;
  run.Robust = true;
  run.LinesPerMinute = c.Lpm;
  const EngineRunResult r = test::RunEngine(signal.Samples, run);
  ASSERT_EQ(r.Starts, 1);
  const test::PictureFit fit = test::MeasurePicture(r.Engine->Picture.Store, r.Lines, test::ExpectGenerated(chart, o));
  RecordProperty("correlation", std::to_string(fit.Correlation));
  RecordProperty("slant", std::to_string(fit.SlantPointsPer100Lines));
  EXPECT_GT(fit.Correlation, c.MinCorrelation);
  EXPECT_LT(std::fabs(fit.SlantPointsPer100Lines), 1.0);
  const auto source = r.Engine->Robust.Lines.Source();
  EXPECT_TRUE(source == RobustLineAssembler::ClockSource::Phasing || source == RobustLineAssembler::ClockSource::Picture);
  EXPECT_NEAR(r.Engine->Robust.Lines.ClockOffsetPpm(), c.Ppm, 3.0);
}

INSTANTIATE_TEST_SUITE_P(Transmissions, StraightPicture,
                         ::testing::Values(StraightCase{"Fast300At10dB120", 120, 300, 0, 10.0, 0.93},
                                           StraightCase{"Slow300Mistuned60", 60, -300, 30, INFINITY, 0.95}),
                         [](const auto& info) { return std::string(info.param.Name); });

// With a sync bar the robust mode follows the bar and does at least as well
// as the standard chain.
TEST(RobustWithSyncBar, AtLeastAsGoodAsTheStandardChain) {
  const FaxImage chart = test::TestChart(1800, 120);
  FaxSignalOptions o;
  o.LineRateOffsetPpm = 100;
  o.SnrDb = 15;
  const FaxSignal signal = test::GenerateFaxSignal(chart, o);
  const test::ExpectedPicture expected = test::ExpectGenerated(chart, o);
  EngineRunOptions standard;
  EngineRunOptions robust;
  robust.Robust = true;
  const EngineRunResult a = test::RunEngine(signal.Samples, standard);
  const EngineRunResult b = test::RunEngine(signal.Samples, robust);
  ASSERT_EQ(a.Starts, 1);
  ASSERT_EQ(b.Starts, 1);
  const test::PictureFit fa = test::MeasurePicture(a.Engine->Picture.Store, a.Lines, expected);
  const test::PictureFit fb = test::MeasurePicture(b.Engine->Picture.Store, b.Lines, expected);
  RecordProperty("standard", std::to_string(fa.Correlation));
  RecordProperty("robust", std::to_string(fb.Correlation));
  EXPECT_GE(fb.Correlation, fa.Correlation - 0.005);
  // The lines begin at the bar, not at the phasing pulse's centre 100 points later.
  EXPECT_TRUE(fb.ByteShift <= 3 || fb.ByteShift >= kStoreColumns - 3) << fb.ByteShift;
}

// Without phasing lines the clock is measured on the picture itself; one
// given by hand is taken as it is.
TEST(RobustWithoutPhasing, ClockFromThePictureOrGivenByHand) {
  const FaxImage chart = test::DetailChart(1800, 160);
  FaxSignalOptions o = test::BarlessOptions(120);
  o.PhasingLines = 0;
  o.LineRateOffsetPpm = 200;
  const FaxSignal signal = test::GenerateFaxSignal(chart, o);
  const test::ExpectedPicture expected = test::ExpectGenerated(chart, o);
  EngineRunOptions given;
  given.Robust = true;
  given.HavePpm = true;
  given.Ppm = 200;
  EngineRunOptions measured = given;
  measured.HavePpm = false;
  const EngineRunResult a = test::RunEngine(signal.Samples, given);
  const EngineRunResult b = test::RunEngine(signal.Samples, measured);
  const test::PictureFit fa = test::MeasurePicture(a.Engine->Picture.Store, a.Lines, expected);
  EXPECT_LT(std::fabs(fa.SlantPointsPer100Lines), 1.0);
  EXPECT_EQ(a.Engine->Robust.ClockText(), "+200.0 ppm (given)");
  // 200 ppm is 0.8 points a line; the picture shows it after a few dozen lines.
  EXPECT_EQ(b.Engine->Robust.Lines.Source(), RobustLineAssembler::ClockSource::Picture);
  EXPECT_NEAR(b.Engine->Robust.Lines.ClockOffsetPpm(), 200.0, 5.0);
}

// ---- the shared recording ---------------------------------------------------

TEST(RobustSharedRecording, StartsByItselfAndComesOutStraight) {
  const std::string shared = test::SharedDir();
  if (shared.empty()) GTEST_SKIP() << "no shared folder beside the project; the recording is not available";
  FaxImage chart;
  std::vector<std::int16_t> samples;
  if (!test::ReadPgm(shared + "/fixtures/chart_a.pgm", chart) ||
      !test::ReadRecordingSamples(shared + "/fixtures/chart_a_576_120_clean.wav", samples)) {
    GTEST_SKIP() << "fixtures/chart_a_576_120_clean.wav or chart_a.pgm missing from " << shared;
  }
  EngineRunOptions o;
  o.Robust = true;
  const EngineRunResult r = test::RunEngine(samples, o);
  ASSERT_EQ(r.Starts, 1);
  // The start tone lasts from 1 s to 6 s, the stop tone from 216.5 s.
  EXPECT_NEAR(r.StartSeconds, 1.0 + 2.2, 0.3);
  EXPECT_NEAR(r.StopSeconds, 216.5 + 2.2, 0.3);
  const test::PictureFit fit = test::MeasurePicture(r.Engine->Picture.Store, r.Lines, test::ExpectWholeLineRows(chart));
  RecordProperty("correlation", std::to_string(fit.Correlation));
  RecordProperty("slant", std::to_string(fit.SlantPointsPer100Lines));
  // Measured 0.973; the margin is for another processor's arithmetic.
  EXPECT_GT(fit.Correlation, 0.965);
  EXPECT_LT(std::fabs(fit.SlantPointsPer100Lines), 1.0);
  // 5512 samples at 11025 Hz a line instead of 5512.5.
  EXPECT_NEAR(r.Engine->Robust.Lines.ClockOffsetPpm(), 90.7, 3.0);
}

}  // namespace
}  // namespace tarnwell
