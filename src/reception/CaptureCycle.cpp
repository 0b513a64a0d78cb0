// SPDX-License-Identifier: GPL-3.0-or-later
#include "reception/CaptureCycle.h"

#include <algorithm>
#include <new>

#include "reception/ReceiverState.h"

namespace tarnwell {

namespace {
// Cuts incoming audio into whole buffers and passes them from writer to reader through one done
// mark each. Deliver fills the slot at fillIndex_, marks it and steps on; the reader gets the slot
// at nextBufferIndex_ from NextCompleted and clears its mark with HandBack. Both indexes go round
// the same ring in the same direction, so the audio comes out in the order it went in.
constexpr int kSlotCount = kBufferCount;
constexpr int kSlotSamples = kBufferSamples;
}  // namespace

bool CaptureCycle::Open() {
  Close();
  try {
    data_.resize(kSlotCount);
    for (std::vector<std::int16_t>& slot : data_) slot.assign(kSlotSamples, 0);
  } catch (const std::bad_alloc&) {
    std::vector<std::vector<std::int16_t>>().swap(data_);
    return false;
  }
  lostSamples_.store(0, std::memory_order_relaxed);
  open_ = true;
  return true;
}

void CaptureCycle::Close() {
  // Swapping with an empty vector releases the memory; clear would keep the outer vector's
  // capacity.
  std::vector<std::vector<std::int16_t>>().swap(data_);
  for (std::atomic<bool>& done : done_) done.store(false, std::memory_order_relaxed);
  open_ = false;
  nextBufferIndex_ = 0;
  fillIndex_ = 0;
  fillCount_ = 0;
}

int CaptureCycle::Deliver(const std::int16_t* samples, std::size_t count) {
  if (!open_ || samples == nullptr) return 0;
  int completed = 0;
  while (count > 0) {
    // Checked again for each slot, so a long piece can complete some buffers and lose only its
    // remainder.
    if (IsDone(fillIndex_)) {
      // The reader is a whole rotation behind: like a driver with no empty
      // buffer queued, the audio is lost until a buffer comes back.
      lostSamples_.fetch_add(count, std::memory_order_relaxed);
      break;
    }
    const std::size_t room = static_cast<std::size_t>(kSlotSamples - fillCount_);
    const std::size_t n = std::min(room, count);
    std::copy_n(samples, n, data_[static_cast<std::size_t>(fillIndex_)].data() + fillCount_);
    samples += n;
    count -= n;
    fillCount_ += static_cast<int>(n);
    if (fillCount_ == kSlotSamples) {
      // The mark is set after the copy, with release, so a reader that sees it also sees the
      // samples.
      done_[static_cast<std::size_t>(fillIndex_)].store(true, std::memory_order_release);
      fillCount_ = 0;
      fillIndex_ = (fillIndex_ + 1) % kSlotCount;
      ++completed;
    }
  }
  return completed;
}

const std::int16_t* CaptureCycle::NextCompleted() const {
  if (!open_) return nullptr;
  return IsDone(nextBufferIndex_) ? data_[static_cast<std::size_t>(nextBufferIndex_)].data() : nullptr;
}

void CaptureCycle::HandBack() {
  // Handing back a buffer that is not done would put the reader ahead of the
  // writer and reorder the audio; it is ignored.
  if (!open_ || !IsDone(nextBufferIndex_)) return;
  done_[static_cast<std::size_t>(nextBufferIndex_)].store(false, std::memory_order_release);
  nextBufferIndex_ = (nextBufferIndex_ + 1) % kSlotCount;
}

std::size_t CaptureCycle::FreeSamples() const {
  if (!open_) return 0;
  std::size_t room = 0;
  for (int i = 0; i < kSlotCount; ++i) {
    const int index = (fillIndex_ + i) % kSlotCount;
    if (IsDone(index)) break;
    // Only the slot being filled can be partly used: with 205 samples in it and one empty slot
    // before the next done one, the room is 2000 + 2205 = 4205.
    room += static_cast<std::size_t>(i == 0 ? kSlotSamples - fillCount_ : kSlotSamples);
  }
  return room;
}

int CaptureCycle::CompletedCount() const {
  if (!open_) return 0;
  int count = 0;
  for (int i = 0; i < kSlotCount; ++i) count += IsDone(i) ? 1 : 0;
  return count;
}

}  // namespace tarnwell
