// SPDX-License-Identifier: GPL-3.0-or-later
#include "reception/FileAudioSource.h"

#include <algorithm>
#include <cmath>

#include "reception/ReceiverState.h"

namespace tarnwell {

namespace {
// Feeds a recording into the capture cycle at a chosen multiple of real time. Start() opens the
// file and sets a clock and a timer going; each timeout runs Tick(), which works out how many
// samples are due since the start and delivers those still owed, a chunk at a time. The ready
// callback may stop, restart or destroy the source, so Tick() checks for all three after calling
// it.
constexpr int kTickMs = 20;
constexpr std::size_t kChunkSamples = 4410;
}  // namespace

FileAudioSource::FileAudioSource(std::string path, double speed) : path_(std::move(path)), speed_(speed) {
  timer_.setTimerType(Qt::PreciseTimer);
  timer_.setInterval(kTickMs);
  connect(&timer_, &QTimer::timeout, this, &FileAudioSource::Tick);
}

FileAudioSource::~FileAudioSource() {
  *alive_ = false;
  Stop();
}

bool FileAudioSource::Start(CaptureCycle& cycle, std::function<void()> onBufferReady, std::string& error) {
  Stop();
  // Written as a negated comparison so that NaN is refused too; infinity passes it and is caught
  // by isfinite.
  if (!(speed_ > 0.0) || !std::isfinite(speed_)) {
    error = "The playback speed of \"" + path_ + "\" must be a positive number.";
    return false;
  }
  std::string readerError;
  if (!reader_.Open(path_, readerError)) {
    error = readerError.find(path_) != std::string::npos
                ? readerError
                : "The recording \"" + path_ + "\" cannot be read" + (readerError.empty() ? "." : ": " + readerError);
    return false;
  }
  chunk_.assign(kChunkSamples, 0);
  cycle_ = &cycle;
  onBufferReady_ = std::move(onBufferReady);
  delivered_ = 0;
  atEnd_ = false;
  ++generation_;
  running_ = true;
  clock_.start();
  timer_.start();
  return true;
}

void FileAudioSource::Stop() {
  running_ = false;
  timer_.stop();
  reader_.Close();
  cycle_ = nullptr;
  onBufferReady_ = nullptr;
}

void FileAudioSource::Tick() {
  if (!running_) return;
  // This copy keeps the flag readable after the callback has destroyed the object and its own
  // alive_.
  const std::shared_ptr<bool> alive = alive_;
  const std::uint64_t generation = generation_;
  const double dueSeconds = static_cast<double>(clock_.nsecsElapsed()) * 1e-9 * speed_;
  // Counted from the start, not from the last tick, so a late timeout is made up. At speed 2, 0.5
  // s gives 22050 samples due.
  const auto due = static_cast<std::uint64_t>(dueSeconds * kSampleRateHz);
  while (running_ && delivered_ < due) {
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(due - delivered_, kChunkSamples));
    std::size_t got = 0;
    if (!atEnd_) {
      got = reader_.Read(chunk_.data(), want);
      if (got < want) atEnd_ = true;
    }
    std::fill(chunk_.begin() + static_cast<std::ptrdiff_t>(got), chunk_.begin() + static_cast<std::ptrdiff_t>(want), 0);
    delivered_ += want;
    const int completed = cycle_->Deliver(chunk_.data(), want);
    for (int i = 0; i < completed; ++i) {
      // A pass may let events through; Stop or destruction can happen inside.
      if (onBufferReady_) onBufferReady_();
      if (!*alive) return;
      if (!running_ || generation_ != generation) return;
    }
  }
}

}  // namespace tarnwell
