// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Tells the reading thread that the capture rotation has something for it,
// from any thread: an eventfd counter that the reader waits on (poll, a Qt
// socket notifier). Notify is async-signal-safe, allocates nothing and never
// blocks, so a capture thread can call it for every buffer; notifications
// that pile up are taken in one go by Drain.

namespace tarnwell {

class BufferReadyWake {
 public:
  BufferReadyWake();
  ~BufferReadyWake();
  BufferReadyWake(const BufferReadyWake&) = delete;
  BufferReadyWake& operator=(const BufferReadyWake&) = delete;

  bool Valid() const { return fd_ >= 0; }
  // Readable while notifications are pending; -1 when none could be made.
  int Fd() const { return fd_; }
  void Notify();
  // Takes every pending notification; true when there was at least one.
  bool Drain();

 private:
  int fd_ = -1;
};

}  // namespace tarnwell
