// SPDX-License-Identifier: GPL-3.0-or-later
// The robust mode's two measures of the line period, on levels made to
// order: phasing pulses (with the gaps, strays and drum speeds fading and
// other senders bring) and a picture whose upright edges drift by a known
// clock offset.

#include <gtest/gtest.h>

#include <algorithm>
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

// A picture of `lines` lines drawn by `levelAt(line, point)` (4000 points a
// line), sent at `ppm` against the tracker's reference period, through the
// tracker; noise keeps it honest.
template <typename LevelAt>
DriftTracker TrackPicture(double ppm, int lines, LevelAt levelAt) {
  constexpr double kReference = 3675.0;
  const double period = kReference / (1.0 + ppm * 1e-6);
  std::mt19937 random(5);
  std::normal_distribution<float> noise(0.0f, 20.0f);
  DriftTracker tracker;
  tracker.Start(0.0, kReference, 1000.0);
  SampleRing ring;
  float chunk[735];
  for (std::int64_t at = 0; at < static_cast<std::int64_t>(lines * period); at += 735) {
    for (int i = 0; i < 735; ++i) {
      const double t = static_cast<double>(at + i) / period;
      const int line = static_cast<int>(t);
      chunk[i] = levelAt(line, static_cast<int>((t - line) * 4000)) + noise(random);
    }
    ring.Push(chunk, 735);
    tracker.Process(ring);
  }
  return tracker;
}

// Thin upright lines at irregular places, as grid lines, coasts and text give.
bool Upright(int point) {
  static const int kAt[] = {130, 610, 900, 1335, 1800, 2260, 2500, 2950, 3400, 3777};
  for (int x : kAt) {
    if (point >= x && point < x + 9) return true;
  }
  return false;
}

struct ContentCase {
  const char* Name;
  double Ppm;
  bool Uprights;        // the picture holds upright lines
  double HatchPerLine;  // parallel lines across the whole line moving this many points a line; 0 none
  double FrontPerLine;  // one long slanted line in the first third, moving this many points a line; 0 none
  bool ExpectConsistent;
};

class PictureContent : public ::testing::TestWithParam<ContentCase> {};

// A clock error moves every part of the line alike, at every lag; slanted
// content moves only where it is or repeats along the line: the measure is
// consistent only for the first, and then right.
TEST_P(PictureContent, MeasureIsConsistentOnlyForAClockError) {
  const ContentCase& c = GetParam();
  const DriftTracker tracker = TrackPicture(c.Ppm, 160, [&](int line, int point) {
    bool ink = c.Uprights && Upright(point);
    if (c.HatchPerLine != 0) ink = ink || std::fmod(point + 4000.0 - std::fmod(line * c.HatchPerLine, 4000.0), 18.0) < 3.0;
    if (c.FrontPerLine != 0 && point < 1300) {
      const double x = std::fmod(200.0 + line * c.FrontPerLine + 4000.0, 1300.0);
      ink = ink || std::fabs(point - x) < 5.0;
    }
    return ink ? kBlack : kWhite;
  });
  EXPECT_EQ(tracker.Consistent(), c.ExpectConsistent);
  if (c.ExpectConsistent) {
    // Within the uncertainty it states, and that within what a picture-only
    // clock may be off.
    EXPECT_NEAR((3675.0 / tracker.Period() - 1.0) * 1e6, c.Ppm, std::max(2.0, tracker.UncertaintyPpm()));
    EXPECT_LT(tracker.UncertaintyPpm(), 10.0);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, PictureContent,
    ::testing::Values(ContentCase{"UprightLinesOffByAClock", 250.0, true, 0.0, 0.0, true},
                      ContentCase{"UprightLinesOnTime", 0.0, true, 0.0, 0.0, true},
                      ContentCase{"UprightLinesAndASlantedFront", -150.0, true, 0.0, 1.6, true},
                      ContentCase{"HatchingAlone", 0.0, false, 2.2, 0.0, false},
                      ContentCase{"HatchingOffByAClock", 120.0, false, 1.3, 0.0, false},
                      ContentCase{"HatchingOverUprightLines", 60.0, true, 2.2, 0.0, false}),
    [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace tarnwell
