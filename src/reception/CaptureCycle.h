// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The rotation of 32 capture buffers of 2205 samples between an audio source
// and the reception chain. The source delivers pieces of any size; they are
// cut into whole buffers, each marked done when full. The reader takes the
// buffer at NextBufferIndex when it is done and hands it back afterwards.
// One writer and one reader, which may be different threads: the writer
// calls Deliver and FreeSamples, the reader NextCompleted, HandBack and the
// counters; a buffer's done mark passes it from one to the other, nothing
// is locked. Open and Close only while no writer runs. Buffers are allocated
// by Open and freed by Close; nothing else allocates.

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "reception/ReceiverState.h"

namespace tarnwell {

class CaptureCycle {
 public:
  // Allocates the 32 buffers. Returns false when they cannot be allocated.
  bool Open();
  void Close();
  bool IsOpen() const { return open_; }

  // Writer side: copies `count` samples into the rotation. Returns how many
  // buffers were completed by this piece. When the next buffer to fill is
  // still waiting for its pass (overload), the samples are dropped and
  // counted in LostSamples().
  int Deliver(const std::int16_t* samples, std::size_t count);

  // Reader side: the buffer at NextBufferIndex if it is done, else nullptr.
  const std::int16_t* NextCompleted() const;
  // Returns the buffer at NextBufferIndex to the writer and moves on (31 -> 0).
  void HandBack();

  // Samples Deliver can take now without dropping any: the rest of the
  // buffer being filled and every empty buffer after it, up to the first
  // one still waiting for its pass. A source that can leave audio queued at
  // its server reads no more than this, so a stalled reader loses nothing.
  std::size_t FreeSamples() const;

  int NextBufferIndex() const { return nextBufferIndex_; }
  int CompletedCount() const;  // buffers done and waiting
  std::uint64_t LostSamples() const { return lostSamples_.load(std::memory_order_relaxed); }

 private:
  // Set by the writer once the buffer is full (release), cleared by the
  // reader once it has copied it (release); each side reads the other's
  // mark with acquire before touching the samples.
  bool IsDone(int slot) const { return done_[static_cast<std::size_t>(slot)].load(std::memory_order_acquire); }

  std::vector<std::vector<std::int16_t>> data_;
  std::array<std::atomic<bool>, kBufferCount> done_{};
  bool open_ = false;
  int nextBufferIndex_ = 0;  // reader
  int fillIndex_ = 0;        // writer: slot being filled
  int fillCount_ = 0;        // samples already in that slot
  std::atomic<std::uint64_t> lostSamples_{0};
};

}  // namespace tarnwell
