// SPDX-License-Identifier: GPL-3.0-or-later
// The robust mode's two measures of the line period, on levels made to
// order: phasing pulses (with the gaps, strays and drum speeds fading and
// other senders bring) and a picture whose upright edges drift by a known
// clock offset.

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "reception/DriftTracker.h"
#include "reception/PhasingEstimator.h"
#include "reception/RobustFrontEnd.h"
#include "reception/SampleRing.h"

namespace tarnwell {
namespace {

constexpr double kRate = RobustFrontEnd::kRateHz;
constexpr float kBlack = -130.0f;
constexpr float kWhite = 125.0f;

// Level at robust sample n of a train of phasing lines of `period`, pulses
// of `pulseSamples` centred on the line boundaries, except those listed.
struct PhasingLevels {
  double Period = 3675.0;
  double PulseSamples = 0.025 * kRate;
  double First = 9000.0;  // the first line boundary, after more than a line of black
  int Lines = 30;
  std::vector<int> Missing;
  std::vector<double> Strays;  // pulse centres that belong to no line

  float At(double n) const {
    auto inside = [&](double centre) { return std::fabs(n - centre) < PulseSamples / 2; };
    for (double stray : Strays) {
      if (inside(stray)) return kWhite;
    }
    const double k = std::round((n - First) / Period);
    if (k < 0 || k >= Lines) return kBlack;
    for (int m : Missing) {
      if (m == static_cast<int>(k)) return kBlack;
    }
    return inside(First + k * Period) ? kWhite : kBlack;
  }
};

void Feed(PhasingEstimator& estimator, SampleRing& ring, const PhasingLevels& levels, std::int64_t samples) {
  constexpr int kChunk = 735;
  float chunk[kChunk];
  for (std::int64_t at = 0; at < samples; at += kChunk) {
    for (int i = 0; i < kChunk; ++i) chunk[i] = levels.At(static_cast<double>(at + i));
    const std::int64_t first = ring.End();
    ring.Push(chunk, kChunk);
    estimator.Process(ring, first);
  }
}

struct SpeedCase {
  const char* Name;
  int Lpm;
  double Ppm;
};

class PhasingSpeeds : public ::testing::TestWithParam<SpeedCase> {};

// The drum speed follows from the spacing of the pulses alone; a 120 lpm run
// also fits 60 lpm (every other pulse) and 240 lpm (every other line empty).
TEST_P(PhasingSpeeds, RecognisedFromThePulseSpacing) {
  const SpeedCase& c = GetParam();
  PhasingLevels levels;
  levels.Period = PhasingEstimator::NominalPeriod(c.Lpm) / (1.0 + c.Ppm * 1e-6);
  levels.Lines = 20;
  PhasingEstimator estimator;
  SampleRing ring;
  Feed(estimator, ring, levels, static_cast<std::int64_t>(levels.First + 21 * levels.Period));
  ASSERT_TRUE(estimator.HasFit());
  EXPECT_EQ(estimator.LinesPerMinute(), c.Lpm);
  EXPECT_NEAR(estimator.Period(), levels.Period, 0.02);
  EXPECT_EQ(estimator.Pulses(), 20);
}

INSTANTIATE_TEST_SUITE_P(Speeds, PhasingSpeeds,
                         ::testing::Values(SpeedCase{"Lpm60", 60, 0}, SpeedCase{"Lpm90Fast", 90, 400},
                                           SpeedCase{"Lpm120Slow", 120, -900}, SpeedCase{"Lpm240", 240, 150}),
                         [](const auto& info) { return std::string(info.param.Name); });

// Pulses lost in a fade leave gaps; a stray pulse between two lines and one
// moved far off are left out; none of them ends the run or moves its period.
TEST(PhasingRun, SurvivesGapsAndStrayPulses) {
  PhasingLevels levels;
  levels.Period = 3675.0 / (1.0 + 90e-6);
  levels.Missing = {8, 9, 10, 17};
  levels.Strays = {levels.First + 12.5 * levels.Period, levels.First + 21 * levels.Period + 60.0};
  levels.Missing.push_back(21);  // the line whose pulse came 60 samples late
  PhasingEstimator estimator;
  SampleRing ring;
  Feed(estimator, ring, levels, static_cast<std::int64_t>(levels.First + 31 * levels.Period));
  ASSERT_TRUE(estimator.HasFit());
  EXPECT_EQ(estimator.RunNumber(), 1u);
  EXPECT_EQ(estimator.Pulses(), 30 - 5);
  EXPECT_NEAR(estimator.Period(), levels.Period, 0.02);
  EXPECT_NEAR(estimator.LastCentre(), levels.First + 29 * levels.Period, 0.5);
}

// A picture made of upright edges (the same on every line) drifting by a
// clock offset, in noise: the tracker finds the true period, within 2 ppm.
TEST(DriftTracker, FindsTheTruePeriodFromUprightEdges) {
  constexpr double kReference = 3675.0;
  for (const double ppm : {-400.0, 120.0, 700.0}) {
    SCOPED_TRACE(ppm);
    const double period = kReference / (1.0 + ppm * 1e-6);
    std::mt19937 random(11);
    // One line's content: bands of random level and width.
    std::vector<float> content(4000);
    std::uniform_real_distribution<float> level(kBlack, kWhite);
    std::uniform_int_distribution<int> width(20, 300);
    for (std::size_t at = 0; at < content.size();) {
      const float v = level(random);
      for (int w = width(random); w > 0 && at < content.size(); --w) content[at++] = v;
    }
    std::normal_distribution<float> noise(0.0f, 30.0f);
    DriftTracker tracker;
    tracker.Start(0.0, kReference, 1000.0);
    SampleRing ring;
    float chunk[735];
    for (std::int64_t at = 0; at < static_cast<std::int64_t>(80 * period); at += 735) {
      for (int i = 0; i < 735; ++i) {
        const double phase = std::fmod(static_cast<double>(at + i), period) / period;
        chunk[i] = content[static_cast<std::size_t>(phase * 4000)] + noise(random);
      }
      ring.Push(chunk, 735);
      tracker.Process(ring);
    }
    ASSERT_TRUE(tracker.HasEstimate());
    EXPECT_NEAR((kReference / tracker.Period() - 1.0) * 1e6, ppm, 2.0);
  }
}

}  // namespace
}  // namespace tarnwell
