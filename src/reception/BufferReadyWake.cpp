// SPDX-License-Identifier: GPL-3.0-or-later
#include "reception/BufferReadyWake.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace tarnwell {

// Wraps a non-blocking eventfd counter: Notify adds one, and Drain reads the total, which resets
// it to zero.
BufferReadyWake::BufferReadyWake() : fd_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

BufferReadyWake::~BufferReadyWake() {
  if (fd_ >= 0) ::close(fd_);
}

void BufferReadyWake::Notify() {
  if (fd_ < 0) return;
  // A failed write sets errno, which the code that called Notify may still want to read.
  const int savedErrno = errno;
  const std::uint64_t one = 1;
  // A full counter means the reader has plenty pending already.
  [[maybe_unused]] const ssize_t n = ::write(fd_, &one, sizeof one);
  errno = savedErrno;
}

bool BufferReadyWake::Drain() {
  if (fd_ < 0) return false;
  std::uint64_t count = 0;
  // Three pending notifications are one read giving 3; with none, read fails at once.
  return ::read(fd_, &count, sizeof count) == static_cast<ssize_t>(sizeof count) && count > 0;
}

}  // namespace tarnwell
