// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "reception/Demodulator.h"
#include "reception/LineAssembler.h"
#include "reception/ReceiverState.h"
#include "reception/ToneDetector.h"
#include "support/ChainTestSignal.h"
#include "support/OwnedAccess.h"
#include "support/ReferenceChain.h"

namespace tarnwell {
namespace {

// Plays the receive controls and the sweep display for both chains alike:
// the actions set and clear Sweeping, every third stored line paints a column.
class ControlsModel : public ToneActions {
 public:
  // Keeps a reference to the state, so each chain needs its own model and the state must outlive
  // it.
  explicit ControlsModel(ReceiverState& s) : s_(s) {}
  void StartAction() override {
    log.push_back('S');
    test::Set(s_.Sweeping, 1);
  }
  // Clearing the line count as well as the column means the next start again needs three full
  // lines before its first column.
  void StopAction() override {
    log.push_back('T');
    test::Set(s_.Sweeping, 0);
    test::Set(s_.SweepColumn, 0);
    test::Set(s_.LinesInColumn, 0);
  }
  // Does nothing unless a start action is in force. While sweeping the count runs 1, 2, 3, and at
  // 3 it returns to 0 and the column moves on; after column 759 comes 0.
  void LineHandedOver() {
    if (!s_.Sweeping) return;
    test::Set(s_.LinesInColumn, s_.LinesInColumn + 1);
    if (s_.LinesInColumn == 3) {
      test::Set(s_.LinesInColumn, 0);
      test::Set(s_.SweepColumn, (s_.SweepColumn + 1) % 760);
    }
  }
  // One letter per action in the order they fired, so "ST" is a start followed by a stop.
  std::string log;

 private:
  ReceiverState& s_;
};

// Taking the arrays by reference keeps their length in the type: sizeof covers the whole array,
// and arrays of different lengths don't compile.
template <typename T, std::size_t N>
bool SameBits(const T (&a)[N], const T (&b)[N]) {
  return std::memcmp(a, b, sizeof a) == 0;
}

// Stricter than ==: 0.0 and -0.0 count as different, while two NaNs with the same bits count as
// equal.
bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Every field the chain writes, compared bit for bit; the name of the first
// that differs, or "".
std::string FirstDifference(const ReceiverState& a, const ReceiverState& b) {
// Returns from the enclosing function, with the field's spelling as the result, for example
// "Resonator[0].y1".
#define TARNWELL_SAME(field) \
  if (!SameBits(a.field, b.field)) return #field;
#define TARNWELL_EQ(field) \
  if (a.field != b.field) return #field;
  // The order here decides which name is reported when several fields differ. A field missing from
  // this list can differ unnoticed, so new chain state has to be added.
  TARNWELL_SAME(BandPassDelay) TARNWELL_SAME(HilbertDelay) TARNWELL_SAME(LowPassDelay)
  TARNWELL_SAME(LastPhase) TARNWELL_SAME(Work) TARNWELL_SAME(DemodBuffer) TARNWELL_SAME(SpectrumInput)
  TARNWELL_SAME(TonePeak) TARNWELL_SAME(Resonator[0].y1) TARNWELL_SAME(Resonator[0].y2)
  TARNWELL_SAME(Resonator[1].y1) TARNWELL_SAME(Resonator[1].y2) TARNWELL_SAME(Envelope.w1)
  TARNWELL_SAME(Envelope.w2) TARNWELL_EQ(StartToneCount) TARNWELL_EQ(StopToneCount)
  TARNWELL_EQ(BuffersInLine) TARNWELL_SAME(LineBuffer) TARNWELL_SAME(PrevRotated) TARNWELL_SAME(SyncPattern)
  TARNWELL_EQ(SyncPos) TARNWELL_EQ(PrevSyncPos) TARNWELL_EQ(SyncWindow) TARNWELL_EQ(SyncEnabled)
  TARNWELL_EQ(SyncFound) TARNWELL_EQ(PhasingLine) TARNWELL_EQ(CaptureActive) TARNWELL_EQ(CaptureLocked)
  TARNWELL_EQ(CaptureCount) TARNWELL_EQ(LostCount) TARNWELL_EQ(MinWindowLevel) TARNWELL_SAME(AvgDrift)
  TARNWELL_EQ(Sweeping) TARNWELL_EQ(SweepColumn) TARNWELL_EQ(Panel2) TARNWELL_EQ(Panel3) TARNWELL_EQ(Panel8)
#undef TARNWELL_SAME
#undef TARNWELL_EQ
  return "";
}

enum class Source { Varied, FaxLike60 };

struct ChainCase {
  const char* name;
  Source source;
  int rpmDivider;
  int syncWindow;
  ReceptionSettings settings;
  bool operatorEvents;  // sync off, manual sync, sync on, length and speed changes mid-run
  bool baselineVectors = false;  // filters without AVX2 even where the processor has it
};

// Restores the demodulator's choice of vector width however the test ends.
class VectorWidth {
 public:
  // The switch is static and outlasts the test, hence the destructor. That one always selects wide
  // vectors, whatever was set before.
  explicit VectorWidth(bool baseline) { Demodulator::UseWideVectors(!baseline); }
  ~VectorWidth() { Demodulator::UseWideVectors(true); }
};

// All six arguments are ints, so swapped ones still compile. Settings(20, 30, 5, 10, 20, 20) means
// threshold 20, detect limit 30, lock count 5, release 10, range 20 and detect time 20.
ReceptionSettings Settings(int threshold, int detectLimit, int lockCount, int release, int range, int detectTime) {
  ReceptionSettings s;
  s.SyncLevelThreshold = threshold;
  s.SyncDetectLimit = detectLimit;
  s.LockCount = lockCount;
  s.FullLockReleaseCount = release;
  s.SyncCaptureRange = range;
  s.ToneDetectTime = detectTime;
  return s;
}

class ChainEquivalence : public ::testing::TestWithParam<ChainCase> {};

// Feeds the same audio to both chains buffer by buffer and compares the states after each of the
// three stages, so a failure names the stage, the buffer and the field where they first part.
TEST_P(ChainEquivalence, OptimisedChainMatchesTheReferenceBitForBit) {
  const ChainCase c = GetParam();
  // Must be a named local: a temporary would switch back to wide vectors before the first buffer.
  const VectorWidth width(c.baselineVectors);
  const std::vector<std::int16_t> signal = c.source == Source::Varied
                                               ? test::MakeVariedSignal(7)
                                               : test::MakeFaxLikeSignal(40, 60, 20, 22050.4, 3);
  // Integer division drops a partial buffer at the end of the signal.
  const int buffers = static_cast<int>(signal.size()) / kBufferSamples;
  // Counts a buffer as 0.1 s, so at least 400 buffers are needed.
  ASSERT_GE(buffers * 0.1, 40.0);

  auto real = std::make_unique<ReceiverState>();
  auto ref = std::make_unique<ReceiverState>();
  for (ReceiverState* s : {real.get(), ref.get()}) {
    InitialiseReceiverState(*s);
    s->RpmDivider = c.rpmDivider;
    s->SyncWindow = c.syncWindow;
    test::Set(s->AutoControlArmed, 1);
  }
  ToneDetector::Setup(*real);
  test::ReferenceChain::SetupTones(*ref);
  // With equal starting states, a later difference can only come from the processing.
  ASSERT_EQ(FirstDifference(*real, *ref), "");
  ControlsModel realControls(*real);
  ControlsModel refControls(*ref);

  int lines = 0;
  int phasingLines = 0;
  int detections = 0;
  int locks = 0;
  for (int b = 0; b < buffers; ++b) {
    const std::int16_t* samples = signal.data() + b * kBufferSamples;
    if (c.operatorEvents) {
      // Both states go through the same LineAssembler calls, so the events themselves are not
      // under comparison, only how each chain carries on from them.
      for (ReceiverState* s : {real.get(), ref.get()}) {
        if (b == 150) {
          // The receive controls switch automatic control off with sync.
          LineAssembler::SyncButtonUp(*s);
          test::Set(s->AutoControlArmed, 0);
        }
        if (b == 170) LineAssembler::ManualSync(*s, 123);
        if (b == 260) {
          LineAssembler::SyncLengthChanged(*s, SyncWindowFor(1, s->RpmDivider));
          test::Set(s->AutoControlArmed, 0);
        }
        if (b == 302) LineAssembler::DrumSpeedChanged(*s, 2, SyncWindowFor(1, 2));
        if (b == 420) LineAssembler::DrumSpeedChanged(*s, 1, SyncWindowFor(3, 1));
        if (b == 423) test::Set(s->AutoControlArmed, 1);
        if (b == 500) LineAssembler::SyncButtonDown(*s);
      }
    }

    for (int n = 0; n < kBufferSamples; ++n) real->Work[n] = samples[n];
    Demodulator::Process(*real);
    for (int n = 0; n < kBufferSamples; ++n) ref->Work[n] = samples[n];
    test::ReferenceChain::Demodulate(*ref);
    // Stops at the first difference, because state carries over and would spread it to later
    // buffers.
    ASSERT_EQ(FirstDifference(*real, *ref), "") << "after demodulating buffer " << b;

    ToneDetector::Process(*real, c.settings.ToneDetectTime, realControls);
    test::ReferenceChain::DetectTones(*ref, c.settings.ToneDetectTime, refControls);
    ASSERT_EQ(FirstDifference(*real, *ref), "") << "after the tones of buffer " << b;
    // The log catches what the state can't show: a start and a stop within one buffer could leave
    // the same fields as no action at all.
    ASSERT_EQ(realControls.log, refControls.log) << "buffer " << b;

    const bool realDone = LineAssembler::Process(*real, c.settings);
    const bool refDone = test::ReferenceChain::AssembleLine(*ref, c.settings);
    ASSERT_EQ(realDone, refDone) << "buffer " << b;
    ASSERT_EQ(FirstDifference(*real, *ref), "") << "after assembling buffer " << b;
    if (realDone) {
      // Runs after the comparison, so the sweep fields changed here are first compared in the next
      // buffer.
      realControls.LineHandedOver();
      refControls.LineHandedOver();
      ++lines;
      // Counting from the real chain alone is enough, since both states have just been found
      // equal.
      phasingLines += real->PhasingLine;
      detections += real->SyncFound;
      locks += real->CaptureLocked;
    }
  }
  // The signal must have driven the chain through its states, not just idled.
  EXPECT_GT(lines, 30);
  EXPECT_GT(detections, 10);
  if (c.source == Source::Varied) {
    EXPECT_GT(phasingLines, 3);
    EXPECT_NE(realControls.log.find('S'), std::string::npos);
  }
  RecordProperty("lines", lines);
  RecordProperty("locks", locks);
  RecordProperty("actions", realControls.log);
}

// The second case repeats the first with only the vector width changed. The names become test name
// suffixes, so they must be unique and contain no spaces or punctuation.
INSTANTIATE_TEST_SUITE_P(
    Signals, ChainEquivalence,
    ::testing::Values(
        ChainCase{"Defaults120", Source::Varied, 1, 160, Settings(20, 30, 5, 10, 20, 20), false},
        ChainCase{"Defaults120BaselineVectors", Source::Varied, 1, 160, Settings(20, 30, 5, 10, 20, 20), false,
                  true},
        ChainCase{"OperatorEvents", Source::Varied, 1, 160, Settings(20, 30, 5, 10, 20, 20), true},
        ChainCase{"StrictQuick", Source::Varied, 1, 64, Settings(128, 10, 1, 1, 200, 0), false},
        ChainCase{"LooseSlow", Source::Varied, 1, 160, Settings(240, 50, 50, 50, 10, 50), false},
        ChainCase{"Sixty", Source::FaxLike60, 2, 80, Settings(20, 30, 5, 10, 20, 20), false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tarnwell
