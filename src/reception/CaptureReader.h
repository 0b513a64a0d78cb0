// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A live audio source (the sound server, UDP audio) read as a stream, for a
// program without an event loop: the source delivers into a capture
// rotation on its own thread and wakes the reader, which takes the buffers
// in rotation order. A source that fails (the sound server went away) is
// started again at once, then every kRetryMs while the reader reads;
// nothing already in the rotation is lost. One reading thread; the source's own thread only
// delivers.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

#include "reception/AudioSource.h"
#include "reception/BufferReadyWake.h"
#include "reception/CaptureCycle.h"

namespace tarnwell {

class CaptureReader {
 public:
  static constexpr int kRetryMs = 2000;

  // `retryMs`: how often a failed source is started again.
  explicit CaptureReader(AudioSource& source, int retryMs = kRetryMs) : source_(source), retryMs_(retryMs) {}
  ~CaptureReader();
  CaptureReader(const CaptureReader&) = delete;
  CaptureReader& operator=(const CaptureReader&) = delete;

  // Opens the rotation and starts the source. False with a sentence in
  // `error` when the source cannot start.
  bool Start(std::string& error);
  void Stop();

  // Copies up to `count` samples (22050 Hz), waiting at most `waitMs` when
  // none are there. Returns how many were copied: 0 after a wait in which
  // nothing came (the source is quiet or being started again).
  std::size_t Read(std::int16_t* out, std::size_t count, int waitMs);

  // The source failed and has not delivered since; Read keeps starting it.
  bool Lost() const { return lost_; }
  // Why the last start after a failure did not work, "" when it did.
  const std::string& LostReason() const { return lostReason_; }
  SourceNotice Notice() const { return source_.Notice(); }
  // Samples the source had to drop because the rotation was full.
  std::uint64_t LostSamples() const { return cycle_.LostSamples(); }

 private:
  void Restart();

  AudioSource& source_;
  int retryMs_;
  CaptureCycle cycle_;
  BufferReadyWake wake_;
  bool started_ = false;
  bool lost_ = false;
  std::string lostReason_;
  std::chrono::steady_clock::time_point lastTry_{};
  // The buffer being read, when a Read took only part of it.
  const std::int16_t* current_ = nullptr;
  std::size_t used_ = 0;
};

}  // namespace tarnwell
