// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The rotation of 32 capture buffers of 2205 samples between an audio source
// and the reception chain. The source delivers pieces of any size; they are
// cut into whole buffers, each marked done when full. The reader takes the
// buffer at NextBufferIndex when it is done and hands it back afterwards.
// Not thread-safe: every call on the main thread (all our sources deliver
// there). Buffers are allocated by Open and freed by Close; nothing else
// allocates.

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
  std::uint64_t LostSamples() const { return lostSamples_; }

 private:
  struct Slot {
    std::vector<std::int16_t> data;
    bool done = false;
  };
  std::vector<Slot> slots_;
  bool open_ = false;
  int nextBufferIndex_ = 0;  // reader
  int fillIndex_ = 0;        // writer: slot being filled
  int fillCount_ = 0;        // samples already in that slot
  std::uint64_t lostSamples_ = 0;
};

}  // namespace tarnwell
