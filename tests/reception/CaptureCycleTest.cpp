// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <random>
#include <thread>
#include <vector>

#include "reception/CaptureCycle.h"

namespace tarnwell {
namespace {

constexpr int kBuffer = 2205;
constexpr int kSlots = 32;

// Sample n of the test signal: a ramp that wraps at 16 bits.
std::int16_t RampAt(std::uint64_t n) { return static_cast<std::int16_t>(static_cast<std::uint16_t>(n & 0xFFFF)); }

std::vector<std::int16_t> Ramp(std::uint64_t first, std::size_t count) {
  std::vector<std::int16_t> v(count);
  for (std::size_t i = 0; i < count; ++i) v[i] = RampAt(first + i);
  return v;
}

// Takes every completed buffer and checks that it continues the ramp at
// `nextSample`, at most `limit`; returns how many buffers it took.
int DrainRamp(CaptureCycle& cycle, std::uint64_t& nextSample, int limit = 1 << 30) {
  int taken = 0;
  while (taken < limit) {
    const std::int16_t* buffer = cycle.NextCompleted();
    if (buffer == nullptr) break;
    for (int i = 0; i < kBuffer; ++i) {
      if (buffer[i] != RampAt(nextSample + i)) {
        ADD_FAILURE() << "buffer " << taken << " sample " << i << " is " << buffer[i] << ", expected "
                      << RampAt(nextSample + i);
        return taken;
      }
    }
    nextSample += kBuffer;
    cycle.HandBack();
    ++taken;
  }
  return taken;
}

TEST(CaptureCycle, RotationWrapsAfterBuffer31) {
  CaptureCycle cycle;
  ASSERT_TRUE(cycle.Open());
  std::uint64_t produced = 0;
  std::uint64_t consumed = 0;
  std::vector<int> indices;
  for (int i = 0; i < 34; ++i) {
    const auto piece = Ramp(produced, kBuffer);
    produced += kBuffer;
    ASSERT_EQ(cycle.Deliver(piece.data(), piece.size()), 1);
    indices.push_back(cycle.NextBufferIndex());
    ASSERT_EQ(DrainRamp(cycle, consumed), 1);
  }
  EXPECT_EQ(indices[31], 31);
  EXPECT_EQ(indices[32], 0);
  EXPECT_EQ(indices[33], 1);
  EXPECT_EQ(cycle.NextBufferIndex(), 2);
  EXPECT_EQ(cycle.LostSamples(), 0u);
}

struct PieceCase {
  const char* name;
  std::vector<std::size_t> sizes;  // repeated until the signal is used up
};

class CaptureCyclePieces : public ::testing::TestWithParam<PieceCase> {};

// Pieces of any size become whole buffers of consecutive samples. The reader
// drains only every few pieces so that several buffers wait at once.
TEST_P(CaptureCyclePieces, BecomeWholeBuffersInOrder) {
  const std::size_t total = 70u * kBuffer + 1234;  // several rotations and a partial tail
  const auto signal = Ramp(0, total);
  CaptureCycle cycle;
  ASSERT_TRUE(cycle.Open());
  std::uint64_t consumed = 0;
  std::size_t offset = 0;
  int completedSum = 0;
  int taken = 0;
  const auto& sizes = GetParam().sizes;
  for (std::size_t piece = 0; offset < total; ++piece) {
    const std::size_t n = std::min(sizes[piece % sizes.size()], total - offset);
    completedSum += cycle.Deliver(signal.data() + offset, n);
    offset += n;
    if (piece % 3 == 2) taken += DrainRamp(cycle, consumed);
  }
  taken += DrainRamp(cycle, consumed);
  EXPECT_EQ(completedSum, 70);
  EXPECT_EQ(taken, 70);
  EXPECT_EQ(cycle.LostSamples(), 0u);
  EXPECT_EQ(cycle.NextCompleted(), nullptr) << "the partial tail must not be handed out";
  // The tail is kept and completed by the next piece.
  const auto rest = Ramp(total, kBuffer - 1234);
  EXPECT_EQ(cycle.Deliver(rest.data(), rest.size()), 1);
  EXPECT_EQ(DrainRamp(cycle, consumed), 1);
}

std::vector<std::size_t> RandomSizes() {
  std::mt19937 rng(20240611);
  std::uniform_int_distribution<std::size_t> size(1, 3 * kBuffer);
  std::vector<std::size_t> sizes(500);
  for (auto& s : sizes) s = size(rng);
  return sizes;
}

INSTANTIATE_TEST_SUITE_P(Sizes, CaptureCyclePieces,
                         ::testing::Values(PieceCase{"One", {1}}, PieceCase{"Seven", {7}},
                                           PieceCase{"OneShort", {2204}}, PieceCase{"OneOver", {2206}},
                                           PieceCase{"TwoBuffers", {4410}}, PieceCase{"Mixed", {1, 2204, 7, 2206, 4410}},
                                           PieceCase{"Random", RandomSizes()}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CaptureCycle, ThreeBuffersHandledTogetherAreConsecutive) {
  CaptureCycle cycle;
  ASSERT_TRUE(cycle.Open());
  // Start mid-rotation so the three straddle the wrap from 31 to 0.
  std::uint64_t produced = 0;
  std::uint64_t consumed = 0;
  for (int i = 0; i < 30; ++i) {
    const auto piece = Ramp(produced, kBuffer);
    produced += kBuffer;
    cycle.Deliver(piece.data(), piece.size());
    DrainRamp(cycle, consumed);
  }
  const auto three = Ramp(produced, 3 * kBuffer);
  EXPECT_EQ(cycle.Deliver(three.data(), three.size()), 3);
  EXPECT_EQ(cycle.CompletedCount(), 3);
  std::vector<int> order;
  while (cycle.NextCompleted() != nullptr) {
    order.push_back(cycle.NextBufferIndex());
    const std::int16_t* buffer = cycle.NextCompleted();
    EXPECT_EQ(buffer[0], RampAt(consumed));
    EXPECT_EQ(buffer[kBuffer - 1], RampAt(consumed + kBuffer - 1));
    consumed += kBuffer;
    cycle.HandBack();
  }
  EXPECT_EQ(order, (std::vector<int>{30, 31, 0}));
  EXPECT_EQ(cycle.CompletedCount(), 0);
}

TEST(CaptureCycle, InertWhenClosed) {
  const auto piece = Ramp(0, 3 * kBuffer);
  CaptureCycle never;
  EXPECT_EQ(never.Deliver(piece.data(), piece.size()), 0);
  EXPECT_EQ(never.NextCompleted(), nullptr);

  CaptureCycle cycle;
  ASSERT_TRUE(cycle.Open());
  ASSERT_EQ(cycle.Deliver(piece.data(), piece.size()), 3);
  cycle.HandBack();
  cycle.Close();
  EXPECT_FALSE(cycle.IsOpen());
  EXPECT_EQ(cycle.Deliver(piece.data(), piece.size()), 0);
  EXPECT_EQ(cycle.NextCompleted(), nullptr);
  cycle.HandBack();
  EXPECT_EQ(cycle.NextBufferIndex(), 0);
  EXPECT_EQ(cycle.CompletedCount(), 0);
  EXPECT_EQ(cycle.LostSamples(), 0u);
  cycle.Close();  // twice is harmless
  EXPECT_FALSE(cycle.IsOpen());
}

TEST(CaptureCycle, HandBackWithoutCompletedBufferKeepsOrder) {
  CaptureCycle cycle;
  ASSERT_TRUE(cycle.Open());
  cycle.HandBack();  // nothing done yet: must not skip ahead of the writer
  EXPECT_EQ(cycle.NextBufferIndex(), 0);
  const auto piece = Ramp(0, kBuffer);
  ASSERT_EQ(cycle.Deliver(piece.data(), piece.size()), 1);
  std::uint64_t consumed = 0;
  EXPECT_EQ(DrainRamp(cycle, consumed), 1);
}

TEST(CaptureCycle, OverloadDropsAndCountsThenResumes) {
  CaptureCycle cycle;
  ASSERT_TRUE(cycle.Open());
  // The reader falls a whole rotation behind, with 100 samples more.
  const auto full = Ramp(0, kSlots * kBuffer + 100);
  EXPECT_EQ(cycle.Deliver(full.data(), full.size()), kSlots);
  EXPECT_EQ(cycle.LostSamples(), 100u);
  const auto more = Ramp(kSlots * kBuffer + 100, 500);
  EXPECT_EQ(cycle.Deliver(more.data(), more.size()), 0);
  EXPECT_EQ(cycle.LostSamples(), 600u);
  EXPECT_EQ(cycle.CompletedCount(), kSlots);

  // One buffer comes back: the next audio goes into it, after the 31 that wait.
  std::uint64_t consumed = 0;
  ASSERT_NE(cycle.NextCompleted(), nullptr);
  cycle.HandBack();
  consumed += kBuffer;
  const std::uint64_t resumeAt = kSlots * kBuffer + 600;
  const auto after = Ramp(resumeAt, kBuffer);
  EXPECT_EQ(cycle.Deliver(after.data(), after.size()), 1);
  EXPECT_EQ(DrainRamp(cycle, consumed, kSlots - 1), kSlots - 1);
  consumed = resumeAt;
  EXPECT_EQ(DrainRamp(cycle, consumed), 1);
  EXPECT_EQ(cycle.LostSamples(), 600u);
}

// A source that reads no more than FreeSamples never drops, however far the
// reader falls behind and however the pieces are cut; the room shrinks by
// what was delivered and grows by a whole buffer per hand-back.
TEST(CaptureCycle, DeliveringOnlyTheFreeRoomLosesNothing) {
  CaptureCycle cycle;
  ASSERT_TRUE(cycle.Open());
  EXPECT_EQ(cycle.FreeSamples(), std::size_t{kSlots} * kBuffer);
  std::mt19937 random(7);
  std::uint64_t written = 0;
  std::uint64_t nextSample = 0;
  const std::uint64_t total = 200ull * kBuffer + 1234;
  while (written < total) {
    // The writer offers a backlog of up to 5 s; only the room is taken.
    const std::size_t backlog = std::min<std::uint64_t>(total - written, random() % (50 * kBuffer) + 1);
    const std::size_t room = cycle.FreeSamples();
    const std::size_t n = std::min(backlog, room);
    const std::vector<std::int16_t> piece = Ramp(written, n);
    cycle.Deliver(piece.data(), n);
    written += n;
    ASSERT_EQ(cycle.FreeSamples(), room - n);
    // The reader takes a few buffers now and then.
    const int before = cycle.CompletedCount();
    const int taken = DrainRamp(cycle, nextSample, static_cast<int>(random() % 40));
    ASSERT_EQ(cycle.CompletedCount(), before - taken);
  }
  DrainRamp(cycle, nextSample);
  EXPECT_EQ(cycle.LostSamples(), 0u);
  EXPECT_EQ(nextSample, total / kBuffer * kBuffer);
}

TEST(CaptureCycle, FreeSamplesStopsAtTheFirstWaitingBuffer) {
  CaptureCycle cycle;
  EXPECT_EQ(cycle.FreeSamples(), 0u);  // closed
  ASSERT_TRUE(cycle.Open());
  const std::vector<std::int16_t> full = Ramp(0, std::size_t{kSlots} * kBuffer);
  cycle.Deliver(full.data(), 100);
  EXPECT_EQ(cycle.FreeSamples(), std::size_t{kSlots} * kBuffer - 100);
  cycle.Deliver(full.data() + 100, std::size_t{kSlots} * kBuffer - 100);
  EXPECT_EQ(cycle.FreeSamples(), 0u);
  cycle.HandBack();
  EXPECT_EQ(cycle.FreeSamples(), std::size_t{kBuffer});
  // One sample past the room is dropped and counted.
  cycle.Deliver(full.data(), kBuffer + 1);
  EXPECT_EQ(cycle.LostSamples(), 1u);
}

TEST(CaptureCycle, OpenAfterCloseStartsAfresh) {
  CaptureCycle cycle;
  ASSERT_TRUE(cycle.Open());
  const auto lots = Ramp(0, kSlots * kBuffer + 10 + 5 * kBuffer / 2);
  cycle.Deliver(lots.data(), lots.size());
  cycle.HandBack();
  ASSERT_GT(cycle.LostSamples(), 0u);
  cycle.Close();

  ASSERT_TRUE(cycle.Open());
  EXPECT_EQ(cycle.NextBufferIndex(), 0);
  EXPECT_EQ(cycle.CompletedCount(), 0);
  EXPECT_EQ(cycle.LostSamples(), 0u);
  EXPECT_EQ(cycle.NextCompleted(), nullptr);
  // No half-filled buffer survives: the first buffer is exactly the new audio.
  const auto fresh = Ramp(777, kBuffer);
  EXPECT_EQ(cycle.Deliver(fresh.data(), fresh.size()), 1);
  std::uint64_t consumed = 777;
  EXPECT_EQ(DrainRamp(cycle, consumed), 1);
}

// A source on its own thread writes while the main thread reads, as the
// sound-server and network sources do: pieces of every size, the writer
// keeping to the room it is offered and sometimes flooding past it. Every
// buffer the reader takes continues the ramp, and what the writer pushed in
// either arrived or was counted as lost.
TEST(CaptureCycle, WriterAndReaderOnTwoThreads) {
  CaptureCycle cycle;
  ASSERT_TRUE(cycle.Open());
  constexpr std::uint64_t kTotal = 400ull * kBuffer;
  std::atomic<bool> writerDone{false};
  std::uint64_t offered = 0;
  std::thread writer([&] {
    std::mt19937 random(7);
    std::vector<std::int16_t> piece;
    std::uint64_t produced = 0;
    while (produced < kTotal) {
      std::size_t n = std::uniform_int_distribution<std::size_t>(1, 3 * kBuffer)(random);
      n = static_cast<std::size_t>(std::min<std::uint64_t>(n, kTotal - produced));
      // Mostly polite, now and then past the room: those samples are lost.
      const bool flood = random() % 50 == 0;
      if (!flood) n = std::min(n, cycle.FreeSamples());
      if (n == 0) {
        std::this_thread::yield();
        continue;
      }
      const std::uint64_t lostBefore = cycle.LostSamples();
      piece = Ramp(produced, n);
      cycle.Deliver(piece.data(), n);
      // The ramp goes on right after what was taken in; the rest is gone.
      produced += n - (cycle.LostSamples() - lostBefore);
      offered += n;
    }
    writerDone = true;
  });
  std::uint64_t consumed = 0;
  while (!writerDone || cycle.NextCompleted() != nullptr) {
    if (DrainRamp(cycle, consumed) == 0) std::this_thread::yield();
  }
  writer.join();
  EXPECT_EQ(consumed, kTotal);
  EXPECT_EQ(consumed + cycle.LostSamples(), offered);
}

}  // namespace
}  // namespace tarnwell
