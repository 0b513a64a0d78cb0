// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "app/ReceptionEngine.h"
#include "reception/ReceiverState.h"

namespace tarnwell {
namespace {

// Checks how the speed and sync length settings turn into the line divider and sync window, and
// what state a newly built engine starts in. The window is counted in line points, 8 per
// millisecond at 120 rpm and half that at 60. The engine tests read the derived values from State,
// once straight after construction and once after DeriveLineParameters.
struct SyncWindowCase {
  int index;
  int at120;
  int at60;
};

class SyncWindowTable : public ::testing::TestWithParam<SyncWindowCase> {};

TEST_P(SyncWindowTable, MillisecondsTimesEightOverDivider) {
  const auto c = GetParam();
  EXPECT_EQ(SyncWindowFor(c.index, RpmDividerFor(0)), c.at120);
  EXPECT_EQ(SyncWindowFor(c.index, RpmDividerFor(1)), c.at60);
}

// Item 2, for example, is 15 ms: 15 * 8 = 120 points, halved to 60 by divider 2.
INSTANTIATE_TEST_SUITE_P(AllItems, SyncWindowTable,
                         ::testing::Values(SyncWindowCase{0, 64, 32}, SyncWindowCase{1, 80, 40},
                                           SyncWindowCase{2, 120, 60}, SyncWindowCase{3, 160, 80},
                                           SyncWindowCase{4, 200, 100}, SyncWindowCase{5, 240, 120},
                                           SyncWindowCase{6, 280, 140}, SyncWindowCase{7, 320, 160},
                                           SyncWindowCase{8, 360, 180}, SyncWindowCase{9, 400, 200}));

TEST(DerivedParameters, AnyRpmIndexButOneIs120AndBadSyncIndexNeverGivesZeroWindow) {
  EXPECT_EQ(RpmDividerFor(-1), 1);
  EXPECT_EQ(RpmDividerFor(2), 1);
  EXPECT_EQ(RpmDividerFor(1), 2);
  EXPECT_GE(SyncWindowFor(-1, 1), 1);
  EXPECT_GE(SyncWindowFor(10, 2), 1);
  // A divider of 0 must be caught before the division, and the result still has to be at least 1.
  EXPECT_GE(SyncWindowFor(0, 0), 1);
}

// A new receiver must be ready as it stands: sync on, spectrum monitor
// running, the 20 ms window at 120 rpm, the display black. One buffer of a
// tone shows up in the monitor and nowhere else.
TEST(EngineStartUp, NewReceiverListensWithSyncAndMonitorOn) {
  auto e = std::make_unique<ReceptionEngine>();
  EXPECT_EQ(e->State.SyncWindow, 160);
  std::int16_t tone[kBufferSamples];
  for (int n = 0; n < kBufferSamples; ++n)
    tone[n] = static_cast<std::int16_t>(8000 * std::sin(2 * 3.14159265358979 * 1900.0 * n / kSampleRateHz));
  e->ProcessSamples(tone);
  EXPECT_EQ(e->State.SyncEnabled, 1);
  EXPECT_EQ(e->State.Sweeping, 0);
  // One buffer is a fifth of a line at 120 rpm, so no line can be finished yet.
  EXPECT_EQ(e->State.LineCount, 0);
  int lit = 0;
  for (int y = 0; y < kSpectrumHeight; ++y)
    for (int x = 0; x < kSpectrumWidth; ++x) lit += e->SpectrumBitmap.Pixel(x, y) != Rgb{0, 0, 0};
  EXPECT_GT(lit, 0);
  // Steps of 7 and 11 take a sample of the display instead of comparing each pixel.
  for (int y = 0; y < kDisplayHeight; y += 7)
    for (int x = 0; x < kDisplayWidth; x += 11) ASSERT_EQ(e->Picture.DisplayBitmap.Pixel(x, y), (Rgb{0, 0, 0}));
}

TEST(EngineStartUp, SixtyRpmAndEightMillisecondsGiveWindow32) {
  auto e = std::make_unique<ReceptionEngine>();
  e->Settings.RpmIndex = 1;
  e->Settings.SyncLengthIndex = 0;
  // Carries the changed indexes into State: 8 ms * 8 / 2 = 32.
  e->DeriveLineParameters();
  EXPECT_EQ(e->State.RpmDivider, 2);
  EXPECT_EQ(e->State.SyncWindow, 32);
}

}  // namespace
}  // namespace tarnwell
