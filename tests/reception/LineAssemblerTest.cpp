// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "reception/LineAssembler.h"
#include "reception/ReceiverState.h"

namespace tarnwell {
namespace {

using Line = std::vector<std::uint8_t>;

// Feeds synthetic demodulated buffers to the line assembler and checks the points, sync position,
// capture state and lamps it leaves in the receiver state. Five buffers of 800 points make a
// 4000-point line at 120 rpm; ten buffers of 400 make one at 60. LineBuffer both gathers the
// incoming points and holds the finished, aligned line, so a test has to read a finished line
// before it feeds the next buffer. State carries over from line to line within one test, which is
// how the capture, release and drift tests build up their history.
constexpr std::uint8_t kWhiteLevel = 250;

// Black line with one white pulse (wrapping past point 3999).
Line Phasing(int start, int length) {
  // The modulo carries a pulse over the line end: start 3900 with length 110 whitens points 3900
  // to 3999 and then 0 to 9.
  Line line(kLinePoints, 0);
  for (int k = 0; k < length; ++k) line[(start + k) % kLinePoints] = kWhiteLevel;
  return line;
}

// Picture line: grey content that reads as white for the sync search, with a
// black bar of `window` points at `start` (wrapping past point 3999).
Line SyncBar(int start, int window = 160) {
  Line line(kLinePoints);
  // Levels run from 40 to 239, so no content point is as dark as the bar's 0.
  for (int k = 0; k < kLinePoints; ++k) line[k] = static_cast<std::uint8_t>(40 + (k * 7) % 200);
  for (int k = 0; k < window; ++k) line[(start + k) % kLinePoints] = 0;
  return line;
}

Line White() { return Line(kLinePoints, 200); }

// Google Test builds a new fixture for each test, so no sync position or capture carries over from
// one test to another.
class LineFixture : public ::testing::Test {
 protected:
  void SetUp() override { InitialiseReceiverState(s); }

  // One buffer whose compacted points carry levels[0 .. 799]; every sample
  // of a bin gets the bin's value, v = level - 128 + 0.5.
  bool FeedBuffer(const std::uint8_t* levels) {
    // The assembler adds 128 and cuts off the fraction, so the extra 0.5 brings the level back
    // exactly: 90 is fed as -37.5, and 90.5 is cut to 90.
    for (int n = 0; n < kBufferSamples; ++n) s.DemodBuffer[n] = levels[n * 800 / 2205] - 128 + 0.5;
    return LineAssembler::Process(s, settings);
  }

  // A whole line at 120 rpm; true when its last buffer completed it.
  bool FeedLine(const Line& line) {
    // The fifth buffer's result overwrites the earlier ones. The helper therefore needs RpmDivider
    // 1 and a state that stands at a line boundary.
    bool done = false;
    for (int b = 0; b < 5; ++b) done = FeedBuffer(line.data() + b * kPointsPerBuffer);
    return done;
  }

  Line Finished() const { return Line(s.LineBuffer, s.LineBuffer + kLinePoints); }

  std::unique_ptr<ReceiverState> state_ = std::make_unique<ReceiverState>();
  // Members are initialised in declaration order, so state_ has to stay above this reference to
  // it.
  ReceiverState& s = *state_;
  ReceptionSettings settings;
};

// Each point keeps the last sample of its bin: sample (2205 k + 2204) / 800.
TEST_F(LineFixture, CompactionKeepsTheLastSampleOfEachBin) {
  // The levels repeat n % 256, so the value of a point tells which sample was kept.
  for (int n = 0; n < kBufferSamples; ++n) s.DemodBuffer[n] = (n % 256) - 128 + 0.5;
  ASSERT_FALSE(LineAssembler::Process(s, settings));
  // With k = 0 the formula gives 2204 / 800 = 2, with k = 4 it gives 11024 / 800 = 13.
  const int firstFive[5] = {2, 5, 8, 11, 13};
  for (int k = 0; k < 5; ++k) EXPECT_EQ(s.LineBuffer[k], firstFive[k]);
  for (int k = 0; k < kPointsPerBuffer; ++k) {
    ASSERT_EQ(s.LineBuffer[k], ((2205 * k + 2204) / 800) % 256) << "point " << k;
  }
  // One buffer fills points 0 to 799; the next point still holds its initial zero.
  EXPECT_EQ(s.LineBuffer[kPointsPerBuffer], 0);
}

struct LevelCase {
  double v;
  int level;
};

class LevelConversion : public LineFixture, public ::testing::WithParamInterface<LevelCase> {};

TEST_P(LevelConversion, TruncatesTowardZeroThenClamps) {
  const LevelCase c = GetParam();
  for (double& v : s.DemodBuffer) v = c.v;
  LineAssembler::Process(s, settings);
  EXPECT_EQ(s.LineBuffer[0], c.level);
  EXPECT_EQ(s.LineBuffer[799], c.level);
}

// The -127.5 row fixes the order of steps: adding 128 first gives 0.5, cut to 0, while cutting
// first would give -127 + 128 = 1. For 1e300 and NaN a conversion to int is undefined in C++, so
// the limits have to be applied before it.
INSTANTIATE_TEST_SUITE_P(Table, LevelConversion,
                         ::testing::Values(LevelCase{0.9, 128}, LevelCase{-128.7, 0}, LevelCase{-130, 0},
                                           LevelCase{127.9, 255}, LevelCase{130, 255}, LevelCase{-127.5, 0},
                                           LevelCase{126.99, 254}, LevelCase{1e300, 255},
                                           LevelCase{std::numeric_limits<double>::quiet_NaN(), 0}));

struct SpeedCase {
  int divider;
  int buffers;
};

class LineLength : public LineFixture, public ::testing::WithParamInterface<SpeedCase> {};

TEST_P(LineLength, LineCompletesAfterItsBuffers) {
  const SpeedCase c = GetParam();
  s.RpmDivider = c.divider;
  const Line grey(kLinePoints, 90);
  // Both speeds need 4000 points: 5 buffers of 800, or 10 of 400 with divider 2. Each buffer
  // before the last must report an unfinished line.
  for (int b = 1; b < c.buffers; ++b) ASSERT_FALSE(FeedBuffer(grey.data())) << "buffer " << b;
  EXPECT_TRUE(FeedBuffer(grey.data()));
  EXPECT_EQ(s.BuffersInLine, 0);
}

INSTANTIATE_TEST_SUITE_P(Speeds, LineLength, ::testing::Values(SpeedCase{1, 5}, SpeedCase{2, 10}));

TEST_F(LineFixture, SixtyRpmAveragesPairsOfPoints) {
  s.RpmDivider = 2;
  // Odd bins convert to level 228 and even ones to 28. The mean, 128, is neither of them, so
  // keeping one point of a pair would fail.
  for (int n = 0; n < kBufferSamples; ++n) s.DemodBuffer[n] = (n * 800 / 2205) % 2 ? 100.6 : -100.0;
  LineAssembler::Process(s, settings);
  for (int i = 0; i < 400; ++i) ASSERT_EQ(s.LineBuffer[i], 128) << i;
  EXPECT_EQ(s.LineBuffer[400], 0);
  EXPECT_EQ(s.BuffersInLine, 1);
}

// syncPos is compared only where phasing is true; in the other rows it is a filler.
struct PhasingCase {
  const char* name;
  int start, length;
  bool phasing;
  int syncPos;
};

class PhasingTest : public LineFixture, public ::testing::WithParamInterface<PhasingCase> {};

TEST_P(PhasingTest, OneWhitePulseOfTheRightLengthIsAPhasingLine) {
  const PhasingCase c = GetParam();
  ASSERT_TRUE(FeedLine(Phasing(c.start, c.length)));
  EXPECT_EQ(s.PhasingLine, c.phasing ? 1 : 0);
  if (c.phasing) {
    EXPECT_EQ(s.SyncPos, c.syncPos);
    EXPECT_EQ(s.Panel2, Lamp::Aqua);
  } else {
    EXPECT_NE(s.Panel2, Lamp::Aqua);
  }
}

// Lengths 101 to 399 are accepted. A pulse over the line end still passes with 19 points at the
// line start and fails with 20.
INSTANTIATE_TEST_SUITE_P(
    Lines, PhasingTest,
    ::testing::Values(PhasingCase{"AllBlack", 0, 0, false, 0}, PhasingCase{"AllWhite", 0, 4000, false, 0},
                      PhasingCase{"Pulse200At1000", 1000, 200, true, 1000},
                      PhasingCase{"Pulse100TooShort", 1000, 100, false, 0},
                      PhasingCase{"Pulse101", 1000, 101, true, 1000},
                      PhasingCase{"Pulse399", 2000, 399, true, 2000},
                      PhasingCase{"Pulse400TooLong", 2000, 400, false, 0},
                      PhasingCase{"StartsAtZero", 0, 200, true, 0},
                      PhasingCase{"Straddles10AtStart", 3900, 110, true, 3900},
                      PhasingCase{"Straddles19AtStart", 3900, 119, true, 3900},
                      PhasingCase{"Straddles20AtStart", 3900, 120, false, 0},
                      PhasingCase{"Straddles30AtStart", 3900, 130, false, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// Lines are handed on one line late: the first begins with black where
// nothing was received yet, the next begins at the pulse.
TEST_F(LineFixture, PhasingLineAlignsTheNextFinishedLineToItsPulse) {
  const Line phasing = Phasing(1000, 200);
  ASSERT_TRUE(FeedLine(phasing));
  EXPECT_EQ(s.SyncPos, 1000);
  // A finished line is the previous line from SyncPos on, followed by the new line up to SyncPos.
  // Here both parts are black, because the pulse begins only at point 1000.
  EXPECT_EQ(Finished(), Line(kLinePoints, 0));
  ASSERT_TRUE(FeedLine(phasing));
  EXPECT_EQ(Finished(), Phasing(0, 200));
}

TEST_F(LineFixture, FirstLineBeginsWithBlackThenLinesStartAtTheirSyncBar) {
  const Line line = SyncBar(3000);
  ASSERT_TRUE(FeedLine(line));
  ASSERT_EQ(s.SyncPos, 3000);
  // With SyncPos 3000, the first 4000 - 3000 = 1000 points come from the previous line, which is
  // still blank, and points 0 to 2999 of the new line follow.
  for (int k = 0; k < 1000; ++k) ASSERT_EQ(s.LineBuffer[k], 0) << k;
  for (int j = 0; j < 3000; ++j) ASSERT_EQ(s.LineBuffer[1000 + j], line[j]) << j;
  ASSERT_TRUE(FeedLine(line));
  for (int k = 0; k < kLinePoints; ++k) ASSERT_EQ(s.LineBuffer[k], line[(k + 3000) % kLinePoints]) << k;
}

TEST_F(LineFixture, FullSearchFindsABarThatWrapsPastTheLineEnd) {
  ASSERT_EQ(s.SyncWindow, 160);
  // The bar covers points 3950 to 3999 and 0 to 109, so a search that stopped at the line end
  // would see no fully black window.
  ASSERT_TRUE(FeedLine(SyncBar(3950)));
  EXPECT_EQ(s.SyncPos, 3950);
  EXPECT_EQ(s.SyncFound, 1);
  EXPECT_EQ(s.MinWindowLevel, 0);
  EXPECT_EQ(s.Panel2, Lamp::Lime);
}

// A candidate counts only with at least 5 white points in its 8-point tail; one
// that fails does not raise the bar for those after it.
TEST_F(LineFixture, CandidateWithoutWhiteTailIsSkipped) {
  Line line = SyncBar(2000);
  for (int k = 500; k < 900; ++k) line[k] = 0;
  ASSERT_TRUE(FeedLine(line));
  // The window from 737 ends at 896 and its tail is 897 to 904, where 900 to 904 are white.
  // Starting at 736, the tail would hold just four white points.
  EXPECT_EQ(s.SyncPos, 737);  // earliest all-black window whose tail has 5 white points
  // The second half needs a state without the position found above. Assigning through the
  // reference resets the same object that state_ owns.
  s = ReceiverState{};
  InitialiseReceiverState(s);
  // Every all-black window in the wide run now has at most 4 white tail points.
  for (int k = 900; k < 908; ++k) line[k] = k % 2 ? 0 : 200;
  ASSERT_TRUE(FeedLine(line));
  EXPECT_EQ(s.SyncPos, 2000);
}

struct RangeCase {
  const char* name;
  int prev, bar;
  bool found;
  int syncPos;
};

class CaptureRange : public LineFixture, public ::testing::WithParamInterface<RangeCase> {};

TEST_P(CaptureRange, OnlyBarsWithinTheRangeAroundTheLastPositionCount) {
  const RangeCase c = GetParam();
  s.CaptureActive = 1;
  s.CaptureCount = 2;
  s.PrevSyncPos = c.prev;
  ASSERT_TRUE(FeedLine(SyncBar(c.bar)));
  EXPECT_EQ(s.SyncFound, c.found ? 1 : 0);
  EXPECT_EQ(s.SyncPos, c.syncPos);
  EXPECT_EQ(s.Panel2, c.found ? Lamp::Lime : Lamp::Black);
}

// The range is 20 points to either side, inclusive, measured round the line: 3995 to 5 is 10
// points, 10 to 3995 is 15. A bar outside it leaves SyncPos at the previous position.
INSTANTIATE_TEST_SUITE_P(
    Table, CaptureRange,
    ::testing::Values(RangeCase{"Within10", 1000, 1010, true, 1010}, RangeCase{"AtTheEdge20", 1000, 1020, true, 1020},
                      RangeCase{"Away30", 1000, 1030, false, 1000},
                      RangeCase{"Away3990TheOtherWayRound", 3995, 5, true, 5},
                      RangeCase{"BelowZero", 10, 3995, true, 3995}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LineFixture, SteadyBarsCaptureOnTheSecondLineAndLockOnTheSixth) {
  const int active[6] = {0, 1, 1, 1, 1, 1};
  const int locked[6] = {0, 0, 0, 0, 0, 1};
  for (int line = 0; line < 6; ++line) {
    ASSERT_TRUE(FeedLine(SyncBar(1500)));
    EXPECT_EQ(s.CaptureActive, active[line]) << "line " << line + 1;
    EXPECT_EQ(s.CaptureLocked, locked[line]) << "line " << line + 1;
  }
  EXPECT_EQ(s.Panel3, Lamp::Aqua);
}

struct ReleaseCase {
  int detections;   // lines with a bar before the misses
  int releasedOn;   // consecutive miss that ends the capture
  Lamp heldLamp;
};

class CaptureRelease : public LineFixture, public ::testing::WithParamInterface<ReleaseCase> {};

TEST_P(CaptureRelease, MissesReleaseTheCaptureOnTheGivenLine) {
  const ReleaseCase c = GetParam();
  for (int line = 0; line < c.detections; ++line) ASSERT_TRUE(FeedLine(SyncBar(1500)));
  // Until the release, lines without a bar keep the alignment at 1500, and Panel3 goes on showing
  // the held capture while Panel2 goes black.
  for (int miss = 1; miss < c.releasedOn; ++miss) {
    ASSERT_TRUE(FeedLine(White()));
    ASSERT_EQ(s.CaptureActive, 1) << "miss " << miss;
    ASSERT_EQ(s.LostCount, miss);
    ASSERT_EQ(s.SyncPos, 1500);
    ASSERT_EQ(s.Panel3, c.heldLamp);
    ASSERT_EQ(s.Panel2, Lamp::Black);
  }
  ASSERT_TRUE(FeedLine(White()));
  EXPECT_EQ(s.CaptureActive, 0);
  EXPECT_EQ(s.CaptureLocked, 0);
  EXPECT_EQ(s.Panel3, Lamp::Black);
}

// Six detections have reached the lock, which outlasts ten misses and ends on the eleventh. Three
// give a capture without lock, which ends on the sixth miss.
INSTANTIATE_TEST_SUITE_P(Defaults, CaptureRelease,
                         ::testing::Values(ReleaseCase{6, 11, Lamp::Aqua}, ReleaseCase{3, 6, Lamp::Yellow}));

TEST_F(LineFixture, SteadyDriftTurnsPanel3Red) {
  // The bar moves from 1500 to 1527 in steps of 3. The last one is more than 20 points from the
  // first, so the search range has to move along with the bar.
  for (int line = 0; line < 10; ++line) ASSERT_TRUE(FeedLine(SyncBar(1500 + 3 * line)));
  EXPECT_EQ(s.SyncFound, 1);
  EXPECT_GE(s.AvgDrift, 2.0);
  EXPECT_EQ(s.Panel3, Lamp::Red);
}

struct ManualCase {
  int syncPos, row, prevSyncPos;
};

class ManualSyncRows : public LineFixture, public ::testing::WithParamInterface<ManualCase> {};

TEST_P(ManualSyncRows, ClickedRowNamesAPositionOfTheIncomingLine) {
  const ManualCase c = GetParam();
  // Sync is switched off first to show that the click itself switches it on again.
  LineAssembler::SyncButtonUp(s);
  s.SyncPos = c.syncPos;
  LineAssembler::ManualSync(s, c.row);
  EXPECT_EQ(s.PrevSyncPos, c.prevSyncPos);
  EXPECT_EQ(s.CaptureActive, 1);
  EXPECT_EQ(s.SyncEnabled, 1);
}

// A row stands for 8 points: the result is SyncPos - 8 * row, wrapped into 0 to 3999. Row 499 from
// 100 gives -3892, so 108; row 600 gives -4700, so 3300.
INSTANTIATE_TEST_SUITE_P(Rows, ManualSyncRows,
                         ::testing::Values(ManualCase{100, 0, 100}, ManualCase{100, 499, 108},
                                           ManualCase{100, 250, 2100}, ManualCase{3990, 499, 3998},
                                           ManualCase{3995, 499, 3}, ManualCase{100, 600, 3300},
                                           ManualCase{100, -1000, 100}));

// With two bars in the line, a full search takes the earlier one; after a
// click near the later one only the range around it is searched.
TEST_F(LineFixture, ManualSyncRestrictsTheNextSearchToTheClickedPosition) {
  Line line = SyncBar(1000);
  for (int k = 3000; k < 3160; ++k) line[k] = 0;
  LineAssembler::SyncButtonUp(s);
  s.SyncPos = 104;
  // 104 - 8 * 138 = -1000, which wraps to 3000, the later bar.
  LineAssembler::ManualSync(s, 138);
  ASSERT_EQ(s.PrevSyncPos, 3000);
  ASSERT_TRUE(FeedLine(line));
  EXPECT_EQ(s.SyncPos, 3000);

  // The length stays 160, yet the call ends the restriction: the next search covers the whole line
  // again and takes the earlier bar.
  LineAssembler::SyncLengthChanged(s, 160);
  ASSERT_TRUE(FeedLine(line));
  EXPECT_EQ(s.SyncPos, 1000);
}

TEST_F(LineFixture, SyncOffKeepsTheLastAlignment) {
  ASSERT_TRUE(FeedLine(SyncBar(1234)));
  LineAssembler::SyncButtonUp(s);
  EXPECT_EQ(s.Panel2, Lamp::Black);
  EXPECT_EQ(s.Panel3, Lamp::Black);
  const Line line = SyncBar(2000);
  // Two lines are needed, because the first finished one still begins with the end of the line fed
  // before sync went off.
  ASSERT_TRUE(FeedLine(line));
  ASSERT_TRUE(FeedLine(line));
  EXPECT_EQ(s.SyncPos, 1234);
  EXPECT_EQ(s.Panel2, Lamp::Black);
  for (int k = 0; k < kLinePoints; ++k) ASSERT_EQ(s.LineBuffer[k], line[(k + 1234) % kLinePoints]) << k;

  LineAssembler::SyncButtonDown(s);
  ASSERT_TRUE(FeedLine(line));
  EXPECT_EQ(s.SyncPos, 2000);
}

TEST_F(LineFixture, DrumSpeedChangeRestartsTheLineUnderAssembly) {
  const Line grey(kLinePoints, 90);
  for (int b = 0; b < 3; ++b) FeedBuffer(grey.data());
  s.CaptureLocked = 1;
  LineAssembler::DrumSpeedChanged(s, 2, 80);
  EXPECT_EQ(s.BuffersInLine, 0);
  EXPECT_EQ(s.CaptureLocked, 0);
  EXPECT_EQ(s.SyncWindow, 80);
  // Ten more buffers are needed in full; the three fed before the change no longer count.
  for (int b = 1; b < 10; ++b) ASSERT_FALSE(FeedBuffer(grey.data())) << b;
  EXPECT_TRUE(FeedBuffer(grey.data()));
}

// A zero sync window would divide by zero, a stray buffer count would write
// past the line: both are kept in bounds.
TEST_F(LineFixture, ZeroWindowAndStrayBufferCountStayInBounds) {
  LineAssembler::SyncLengthChanged(s, 0);
  EXPECT_EQ(s.SyncWindow, 1);
  // Writing the field directly bypasses the limit in SyncLengthChanged, so Process has to cope
  // with zero itself. It finds the one-point bar as a window of 1 would.
  s.SyncWindow = 0;
  ASSERT_TRUE(FeedLine(SyncBar(2500, 1)));
  EXPECT_EQ(s.SyncPos, 2500);

  // Seven buffers of 800 points would put the next write at 5600, beyond the 4000 points. The line
  // starts over instead, so this buffer counts as its first.
  s.BuffersInLine = 7;
  const Line grey(kLinePoints, 90);
  EXPECT_FALSE(FeedBuffer(grey.data()));
  EXPECT_EQ(s.BuffersInLine, 1);
}

}  // namespace
}  // namespace tarnwell
