// SPDX-License-Identifier: GPL-3.0-or-later
#include "reception/CaptureCycle.h"

#include <algorithm>
#include <new>

#include "reception/ReceiverState.h"

namespace tarnwell {

namespace {
constexpr int kSlotCount = kBufferCount;
constexpr int kSlotSamples = kBufferSamples;
}  // namespace

bool CaptureCycle::Open() {
  Close();
  try {
    slots_.resize(kSlotCount);
    for (Slot& slot : slots_) slot.data.assign(kSlotSamples, 0);
  } catch (const std::bad_alloc&) {
    std::vector<Slot>().swap(slots_);
    return false;
  }
  lostSamples_ = 0;
  open_ = true;
  return true;
}

void CaptureCycle::Close() {
  std::vector<Slot>().swap(slots_);
  open_ = false;
  nextBufferIndex_ = 0;
  fillIndex_ = 0;
  fillCount_ = 0;
}

int CaptureCycle::Deliver(const std::int16_t* samples, std::size_t count) {
  if (!open_ || samples == nullptr) return 0;
  int completed = 0;
  while (count > 0) {
    Slot& slot = slots_[fillIndex_];
    if (slot.done) {
      // The reader is a whole rotation behind: like a driver with no empty
      // buffer queued, the audio is lost until a buffer comes back.
      lostSamples_ += count;
      break;
    }
    const std::size_t room = static_cast<std::size_t>(kSlotSamples - fillCount_);
    const std::size_t n = std::min(room, count);
    std::copy_n(samples, n, slot.data.data() + fillCount_);
    samples += n;
    count -= n;
    fillCount_ += static_cast<int>(n);
    if (fillCount_ == kSlotSamples) {
      slot.done = true;
      fillCount_ = 0;
      fillIndex_ = (fillIndex_ + 1) % kSlotCount;
      ++completed;
    }
  }
  return completed;
}

const std::int16_t* CaptureCycle::NextCompleted() const {
  if (!open_) return nullptr;
  const Slot& slot = slots_[nextBufferIndex_];
  return slot.done ? slot.data.data() : nullptr;
}

void CaptureCycle::HandBack() {
  // Handing back a buffer that is not done would put the reader ahead of the
  // writer and reorder the audio; it is ignored.
  if (!open_ || !slots_[nextBufferIndex_].done) return;
  slots_[nextBufferIndex_].done = false;
  nextBufferIndex_ = (nextBufferIndex_ + 1) % kSlotCount;
}

std::size_t CaptureCycle::FreeSamples() const {
  if (!open_) return 0;
  std::size_t room = 0;
  for (int i = 0; i < kSlotCount; ++i) {
    const int index = (fillIndex_ + i) % kSlotCount;
    if (slots_[index].done) break;
    room += static_cast<std::size_t>(i == 0 ? kSlotSamples - fillCount_ : kSlotSamples);
  }
  return room;
}

int CaptureCycle::CompletedCount() const {
  if (!open_) return 0;
  return static_cast<int>(std::count_if(slots_.begin(), slots_.end(), [](const Slot& s) { return s.done; }));
}

}  // namespace tarnwell
