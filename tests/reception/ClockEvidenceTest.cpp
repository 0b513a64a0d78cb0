// SPDX-License-Identifier: GPL-3.0-or-later
// The transmitter's clock as the robust mode states it: phasing lines are
// not moved by slanted content (hatching, lattices, fronts), a transmission
// without phasing lines or bars whose picture shows nothing upright keeps
// the nominal rate and says so, and the text names source and uncertainty.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "support/ChartCorpus.h"
#include "support/EngineRun.h"
#include "support/FaxSignalGenerator.h"
#include "support/PictureQuality.h"

namespace tarnwell {
namespace {

using test::EngineRunOptions;
using test::EngineRunResult;
using test::FaxSignalOptions;

struct EvidenceCase {
  const char* Name;
  const char* Chart;
  int PhasingLines;
  bool Bar;
  double Ppm;
  RobustLineAssembler::ClockSource Source;
  double WithinPpm;
};

class ClockEvidence : public ::testing::TestWithParam<EvidenceCase> {};

TEST_P(ClockEvidence, TheStrongestSourceHoldsTheClock) {
  const EvidenceCase& c = GetParam();
  const test::FaxImage chart = test::ChartCorpusImage(c.Chart, 1809, 200);
  ASSERT_GT(chart.Height, 0) << c.Chart;
  FaxSignalOptions o = c.Bar ? FaxSignalOptions{} : test::BarlessOptions(120);
  // Swings, so that the standard detector would start on them too.
  o.PlainControlTones = false;
  o.PhasingLines = c.PhasingLines;
  o.LineRateOffsetPpm = c.Ppm;
  o.SnrDb = 30.0;
  const test::FaxSignal signal = test::GenerateFaxSignal(chart, o);
  EngineRunOptions run;
  run.Robust = true;
  const EngineRunResult r = test::RunEngine(signal.Samples, run);
  ASSERT_EQ(r.Starts, 1);
  const RobustLineAssembler& lines = r.Engine->Robust.Lines;
  EXPECT_EQ(lines.Source(), c.Source) << r.Engine->Robust.ClockText();
  const double truth = c.Source == RobustLineAssembler::ClockSource::Nominal ? 0.0 : c.Ppm;
  EXPECT_NEAR(lines.ClockOffsetPpm(), truth, c.WithinPpm) << r.Engine->Robust.ClockText();
  const test::PictureFit fit = test::MeasurePicture(r.Engine->Picture.Store, r.Lines, test::ExpectGenerated(chart, o));
  RecordProperty("correlation", std::to_string(fit.Correlation));
  if (c.Source != RobustLineAssembler::ClockSource::Nominal) {
    EXPECT_GT(fit.Correlation, 0.9);
  }
}

using Source = RobustLineAssembler::ClockSource;
INSTANTIATE_TEST_SUITE_P(
    Transmissions, ClockEvidence,
    ::testing::Values(EvidenceCase{"PhasingUnderHatching", "hatching +63", 20, false, 50.0, Source::Phasing, 2.0},
                      EvidenceCase{"PhasingUnderALattice", "lattice 45", 20, false, 50.0, Source::Phasing, 2.0},
                      EvidenceCase{"PhasingUnderFronts", "surface polar", 20, false, -220.0, Source::Phasing, 2.0},
                      EvidenceCase{"BarsUnderHatching", "hatching -30", 0, true, 140.0, Source::SyncBar, 2.0},
                      // Nothing upright and nothing else: sent 80 ppm off, the
                      // nominal rate stands rather than the hatching's slope.
                      EvidenceCase{"NothingButHatching", "hatching +45", 0, false, 80.0, Source::Nominal, 0.01},
                      EvidenceCase{"NothingButALattice", "lattice 45", 0, false, 80.0, Source::Nominal, 0.01}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(ClockText, NamesItsSourceAndUncertainty) {
  const test::FaxImage chart = test::ChartCorpusImage("surface latlon", 1809, 120);
  FaxSignalOptions o = test::BarlessOptions(120);
  o.LineRateOffsetPpm = 90.7;
  const test::FaxSignal signal = test::GenerateFaxSignal(chart, o);
  EngineRunOptions run;
  run.Robust = true;
  const EngineRunResult measured = test::RunEngine(signal.Samples, run);
  const std::string text = measured.Engine->Robust.ClockText();
  double ppm = 0, uncertainty = -1;
  char source[32] = {};
  ASSERT_EQ(std::sscanf(text.c_str(), "%lf ± %lf ppm (%31[^)])", &ppm, &uncertainty, source), 3) << text;
  EXPECT_STREQ(source, "phasing");
  EXPECT_NEAR(ppm, 90.7, 2.0);
  EXPECT_GT(uncertainty, 0.0);
  EXPECT_LT(uncertainty, 3.0);

  // Audio with nothing in it: the nominal rate, said so.
  const std::vector<std::int16_t> quiet(22050 * 3, 0);
  const EngineRunResult none = test::RunEngine(quiet, run);
  EXPECT_EQ(none.Engine->Robust.Lines.Source(), Source::Nominal);
  EXPECT_NE(none.Engine->Robust.ClockText().find("nominal rate stands"), std::string::npos);
}

}  // namespace
}  // namespace tarnwell
