// SPDX-License-Identifier: GPL-3.0-or-later
#include "reception/CaptureReader.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>

namespace tarnwell {

// Turns the rotation's whole buffers into reads of any length. The source fills cycle_ and signals
// wake_; Read copies out of the current buffer, hands it back once used up, and waits on wake_
// only when it has copied nothing. Start must have succeeded before Read returns samples.
CaptureReader::~CaptureReader() { Stop(); }

bool CaptureReader::Start(std::string& error) {
  Stop();
  if (!wake_.Valid()) {
    error = "No wake for the capture thread could be made.";
    return false;
  }
  if (!cycle_.Open()) {
    error = "The capture buffers cannot be allocated.";
    return false;
  }
  if (!source_.Start(cycle_, [this] { wake_.Notify(); }, error)) {
    cycle_.Close();
    return false;
  }
  started_ = true;
  lost_ = false;
  lastTry_ = std::chrono::steady_clock::now();
  return true;
}

void CaptureReader::Stop() {
  if (!started_) return;
  // The source stops first, because Close frees the buffers Deliver writes to; current_ points
  // into them too, so it is cleared.
  source_.Stop();
  cycle_.Close();
  started_ = false;
  current_ = nullptr;
  used_ = 0;
}

void CaptureReader::Restart() {
  const auto now = std::chrono::steady_clock::now();
  // The first failure is retried at once, later ones only when retryMs_ has passed since the last
  // try.
  if (!lost_) {
    lost_ = true;
  } else if (now - lastTry_ < std::chrono::milliseconds(retryMs_)) {
    return;
  }
  lastTry_ = now;
  // The same rotation: buffers already completed are still read.
  std::string reason;
  if (source_.Start(cycle_, [this] { wake_.Notify(); }, reason)) {
    lost_ = false;
    lostReason_.clear();
  } else {
    lostReason_ = reason;
  }
}

std::size_t CaptureReader::Read(std::int16_t* out, std::size_t count, int waitMs) {
  if (!started_ || count == 0) return 0;
  std::size_t copied = 0;
  bool waited = false;
  while (copied < count) {
    if (current_ == nullptr) {
      current_ = cycle_.NextCompleted();
      used_ = 0;
    }
    if (current_ != nullptr) {
      // With 3000 samples wanted and a fresh buffer, this takes 2205, then 795 from the next,
      // where the following Read continues.
      const std::size_t take = std::min(count - copied, static_cast<std::size_t>(kBufferSamples) - used_);
      std::copy_n(current_ + used_, take, out + copied);
      copied += take;
      used_ += take;
      if (used_ == static_cast<std::size_t>(kBufferSamples)) {
        current_ = nullptr;
        cycle_.HandBack();
        source_.RoomAvailable();
      }
      continue;
    }
    // Reached only when no completed buffer is left.
    if (source_.Failed()) Restart();
    // Something came, or we waited once already: the caller goes on with it.
    if (copied > 0 || waited) break;
    pollfd ready{wake_.Fd(), POLLIN, 0};
    if (::poll(&ready, 1, waitMs) > 0) wake_.Drain();
    waited = true;
  }
  return copied;
}

}  // namespace tarnwell
