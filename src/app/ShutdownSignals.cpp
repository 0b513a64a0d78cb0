// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ShutdownSignals.h"

#include <QSocketNotifier>

#include <cerrno>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tarnwell {

namespace {

constexpr std::array<int, 3> kSignals = {SIGTERM, SIGINT, SIGHUP};

// One program, one pair: [0] written by the handler, [1] read by the notifier.
int g_pair[2] = {-1, -1};

extern "C" void OnShutdownSignal(int signalNumber) {
  // Only async-signal-safe calls here. A full socket means a request is
  // already pending, so losing this byte loses nothing.
  const int savedErrno = errno;
  const char byte = static_cast<char>(signalNumber);
  [[maybe_unused]] const ssize_t n = ::write(g_pair[0], &byte, 1);
  errno = savedErrno;
}

}  // namespace

ShutdownSignals::ShutdownSignals(QObject* parent) : QObject(parent) {
  if (g_pair[0] >= 0) return;  // a second instance would steal the first one's signals
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, g_pair) != 0) {
    g_pair[0] = g_pair[1] = -1;
    return;
  }
  notifier_ = new QSocketNotifier(g_pair[1], QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, &ShutdownSignals::ReadPending);

  struct sigaction action {};
  action.sa_handler = OnShutdownSignal;
  sigemptyset(&action.sa_mask);
  // Interrupted system calls (file writes, sound server sockets) go on as if
  // nothing happened; the request is handled in the event loop.
  action.sa_flags = SA_RESTART;
  installed_ = true;
  for (std::size_t i = 0; i < kSignals.size(); ++i)
    if (::sigaction(kSignals[i], &action, &previous_[i]) != 0) installed_ = false;
}

ShutdownSignals::~ShutdownSignals() {
  if (notifier_ == nullptr) return;
  for (std::size_t i = 0; i < kSignals.size(); ++i) ::sigaction(kSignals[i], &previous_[i], nullptr);
  delete notifier_;
  notifier_ = nullptr;
  ::close(g_pair[0]);
  ::close(g_pair[1]);
  g_pair[0] = g_pair[1] = -1;
}

void ShutdownSignals::ReadPending() {
  char bytes[16];
  for (;;) {
    const ssize_t n = ::read(g_pair[1], bytes, sizeof bytes);
    if (n <= 0) break;
    for (ssize_t i = 0; i < n; ++i) emit Requested(static_cast<unsigned char>(bytes[i]));
  }
}

}  // namespace tarnwell
