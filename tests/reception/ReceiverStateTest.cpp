#include <gtest/gtest.h>

#include <memory>

#include "reception/ReceptionEngine.h"
#include "reception/ReceiverState.h"

namespace tarnwell {
namespace {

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
  EXPECT_GE(SyncWindowFor(0, 0), 1);
}

TEST(EngineStartUp, StartValuesAfterConstruction) {
  auto e = std::make_unique<ReceptionEngine>();
  const ReceiverState& s = e->State;
  EXPECT_EQ(s.SampleRate, 22050);
  EXPECT_EQ(s.BitsPerSample, 16);
  EXPECT_EQ(s.ChannelCount, 1);
  EXPECT_EQ(s.BufferBytes, 4410);
  EXPECT_EQ(s.RpmDivider, 1);
  EXPECT_EQ(s.SyncWindow, 160);
  EXPECT_EQ(s.SyncEnabled, 1);
  EXPECT_EQ(s.SpectrumOn, 1);
  EXPECT_EQ(s.Sweeping, 0);
  EXPECT_EQ(s.LineCount, 0);
  EXPECT_EQ(s.SweepColumn, 0);
  EXPECT_EQ(s.LinesInColumn, 0);
  EXPECT_EQ(s.MinWindowLevel, 255);
  EXPECT_EQ(s.SyncTailLength, 8);
  EXPECT_EQ(s.SyncTailLevel, 128);
  EXPECT_EQ(s.CaptureLocked, 0);
  EXPECT_EQ(s.StartupErrorPending, 0);
  for (int y = 0; y < kDisplayHeight; y += 7)
    for (int x = 0; x < kDisplayWidth; x += 11) ASSERT_EQ(e->DisplayBitmap.Pixel(x, y), (Rgb{0, 0, 0}));
}

TEST(EngineStartUp, SixtyRpmAndEightMillisecondsGiveWindow32) {
  auto e = std::make_unique<ReceptionEngine>();
  e->RpmIndex = 1;
  e->SyncLengthIndex = 0;
  e->DeriveLineParameters();
  EXPECT_EQ(e->State.RpmDivider, 2);
  EXPECT_EQ(e->State.SyncWindow, 32);
}

}  // namespace
}  // namespace tarnwell
