// SPDX-License-Identifier: GPL-3.0-or-later
// A live source read as a stream: what a capture thread delivers in pieces
// of any size comes out once, in order, in reads of any size; a quiet
// source makes a read come back empty instead of waiting for ever; a
// source that fails is started again (at once, then at its interval) and
// what it delivered before is still read.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "reception/CaptureReader.h"

namespace tarnwell {
namespace {

using namespace std::chrono_literals;

class ScriptedSource : public AudioSource {
 public:
  bool Start(CaptureCycle& cycle, std::function<void()> onBufferReady, std::string& error) override {
    ++starts;
    if (!startSucceeds) {
      error = "the server is gone";
      return false;
    }
    cycle_ = &cycle;
    ready_ = std::move(onBufferReady);
    failed = false;
    return true;
  }
  void Stop() override { ++stops; }
  void RoomAvailable() override { ++roomCalls; }
  bool Failed() const override { return failed; }

  // As a capture thread would: into the rotation, a wake per buffer.
  void Deliver(const std::int16_t* samples, std::size_t count) {
    const int completed = cycle_->Deliver(samples, count);
    for (int i = 0; i < completed; ++i) ready_();
  }

  std::atomic<int> starts{0};
  std::atomic<int> stops{0};
  std::atomic<int> roomCalls{0};
  std::atomic<bool> failed{false};
  bool startSucceeds = true;

 private:
  CaptureCycle* cycle_ = nullptr;
  std::function<void()> ready_;
};

std::vector<std::int16_t> Ramp(std::size_t count) {
  std::vector<std::int16_t> samples(count);
  for (std::size_t i = 0; i < count; ++i) samples[i] = static_cast<std::int16_t>(i % 30011);
  return samples;
}

TEST(CaptureReader, DeliveredPiecesComeOutOnceInOrder) {
  ScriptedSource source;
  CaptureReader reader(source);
  std::string error;
  ASSERT_TRUE(reader.Start(error)) << error;
  // Twenty buffers in pieces that fit no buffer boundary.
  const std::vector<std::int16_t> sent = Ramp(20 * kBufferSamples);
  std::thread capture([&] {
    for (std::size_t at = 0; at < sent.size(); at += 777) {
      source.Deliver(sent.data() + at, std::min<std::size_t>(777, sent.size() - at));
      if (at % 7770 == 0) std::this_thread::sleep_for(2ms);
    }
  });
  std::vector<std::int16_t> received;
  std::int16_t chunk[1000];
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (received.size() < sent.size() && std::chrono::steady_clock::now() < deadline) {
    const std::size_t got = reader.Read(chunk, 1000, 100);
    received.insert(received.end(), chunk, chunk + got);
  }
  capture.join();
  EXPECT_TRUE(received == sent) << received.size() << " of " << sent.size() << " samples, or out of order";
  // Every buffer went back to the rotation, and the source heard of it.
  EXPECT_GE(source.roomCalls.load(), 20);
  EXPECT_EQ(reader.LostSamples(), 0u);
  // Nothing more comes: the read waits a while and gives nothing.
  EXPECT_EQ(reader.Read(chunk, 1000, 50), 0u);
  reader.Stop();
  EXPECT_EQ(source.stops.load(), 1);
}

TEST(CaptureReader, AFailedSourceIsStartedAgainAndNothingDeliveredIsLost) {
  ScriptedSource source;
  CaptureReader reader(source, 200);
  std::string error;
  ASSERT_TRUE(reader.Start(error)) << error;
  const std::vector<std::int16_t> before = Ramp(2 * kBufferSamples);
  source.Deliver(before.data(), before.size());
  // The server goes away, and stays away for the first attempt.
  source.failed = true;
  source.startSucceeds = false;
  std::vector<std::int16_t> chunk(3 * kBufferSamples);
  EXPECT_EQ(reader.Read(chunk.data(), chunk.size(), 10), before.size());
  EXPECT_TRUE(std::equal(before.begin(), before.end(), chunk.begin()));
  EXPECT_EQ(reader.Read(chunk.data(), chunk.size(), 10), 0u);
  EXPECT_TRUE(reader.Lost());
  EXPECT_EQ(reader.LostReason(), "the server is gone");
  const int startsWhileAway = source.starts.load();
  EXPECT_EQ(startsWhileAway, 2);  // the first start, and one try at once
  // Not again before the interval.
  reader.Read(chunk.data(), chunk.size(), 10);
  EXPECT_EQ(source.starts.load(), startsWhileAway);
  // The server is back: the next try after the interval takes it.
  source.startSucceeds = true;
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  while (reader.Lost() && std::chrono::steady_clock::now() < deadline) reader.Read(chunk.data(), chunk.size(), 50);
  EXPECT_FALSE(reader.Lost());
  EXPECT_TRUE(reader.LostReason().empty());
  const std::vector<std::int16_t> after = Ramp(kBufferSamples);
  source.Deliver(after.data(), after.size());
  EXPECT_EQ(reader.Read(chunk.data(), chunk.size(), 100), after.size());
}

TEST(CaptureReader, ASourceThatCannotStartSaysWhy) {
  ScriptedSource source;
  source.startSucceeds = false;
  CaptureReader reader(source);
  std::string error;
  EXPECT_FALSE(reader.Start(error));
  EXPECT_EQ(error, "the server is gone");
  std::int16_t chunk[100];
  EXPECT_EQ(reader.Read(chunk, 100, 10), 0u);
}

}  // namespace
}  // namespace tarnwell
