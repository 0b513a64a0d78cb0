// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/TerminationRequest.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "netaudio/UdpAudioReceiver.h"

namespace tarnwell {

namespace {

// Lock-free, so that a signal handler may set them.
std::atomic<bool> g_stopRequested{false};
std::atomic<int> g_caughtSignal{0};
static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free);

extern "C" void OnTerminationSignal(int signalNumber) {
  g_caughtSignal.store(signalNumber);
  RequestStop();
  // A UDP wait would otherwise go on until the next datagram or its timeout.
  UdpAudioReceiver::InterruptAllReads();
}

}  // namespace

void RequestStop() { g_stopRequested.store(true); }
bool StopRequested() { return g_stopRequested.load(); }

void CatchTerminationSignals() {
  struct sigaction action {};
  action.sa_handler = OnTerminationSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int signalNumber : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(signalNumber, &action, nullptr);
}

int CaughtTerminationSignal() { return g_caughtSignal.load(); }

StoppableStream::StoppableStream(int source) : source_(source) {
  // The copy never blocks on a full pipe, so that it can always see the end
  // of its reader.
  if (::pipe2(pipe_, O_CLOEXEC) != 0 || ::fcntl(pipe_[1], F_SETFL, O_NONBLOCK) != 0) {
    if (pipe_[0] >= 0) ::close(pipe_[0]);
    if (pipe_[1] >= 0) ::close(pipe_[1]);
    pipe_[0] = pipe_[1] = -1;
  }
  if (pipe_[0] >= 0) thread_ = std::thread([this] { Copy(); });
}

StoppableStream::~StoppableStream() {
  done_ = true;
  if (thread_.joinable()) thread_.join();
  // Closed only once nothing writes into the pipe: a write into a pipe
  // without its reader would end the process with SIGPIPE.
  if (pipe_[0] >= 0) ::close(pipe_[0]);
}

void StoppableStream::Copy() {
  char buffer[16384];
  while (!done_ && !StopRequested()) {
    pollfd in{source_, POLLIN, 0};
    const int ready = ::poll(&in, 1, 100);
    if (ready < 0 && errno != EINTR) break;
    if (ready <= 0) continue;
    const ssize_t got = ::read(source_, buffer, sizeof buffer);
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (got <= 0) break;
    for (ssize_t sent = 0; sent < got && !done_;) {
      const ssize_t n = ::write(pipe_[1], buffer + sent, static_cast<std::size_t>(got - sent));
      if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
        // The reader is behind: wait for room, or for the end of the reader.
        pollfd out{pipe_[1], POLLOUT, 0};
        ::poll(&out, 1, 100);
        continue;
      }
      if (n <= 0) {
        done_ = true;
        break;
      }
      sent += n;
    }
  }
  // The reader sees the end of its input.
  ::close(pipe_[1]);
}

}  // namespace tarnwell
