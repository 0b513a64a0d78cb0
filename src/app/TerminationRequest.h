// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// How the command-line programs end on request: SIGTERM (a service
// manager), SIGINT (a terminal) and SIGHUP (a logout) set one process-wide
// mark that their receiving loops look at, as they look at the end of their
// input, so the picture being received is written before the end. Waits
// that could outlast the request end with it: a read of standard input
// through a StoppableStream, a wait for UDP audio. Plain C++, no Qt.

#include <atomic>
#include <thread>

namespace tarnwell {

// Asks every receiving loop of the process to end as if its input had
// ended. Async-signal-safe.
void RequestStop();
bool StopRequested();

// Catches the three signals: each asks to stop, ends every UDP wait and is
// remembered; system calls go on undisturbed otherwise (SA_RESTART).
void CatchTerminationSignals();
// The last signal caught, 0 when none.
int CaughtTerminationSignal();

// Hands a stream on to its reader through a pipe of our own, so that a stop
// request ends the reader's input even while the stream itself is silent:
// the reader sees the end of the pipe. One thread per stream, which only
// copies.
class StoppableStream {
 public:
  explicit StoppableStream(int source);
  ~StoppableStream();
  StoppableStream(const StoppableStream&) = delete;
  StoppableStream& operator=(const StoppableStream&) = delete;

  // What the reader reads; the source itself when no pipe could be made.
  int Fd() const { return pipe_[0] >= 0 ? pipe_[0] : source_; }

 private:
  void Copy();

  int source_;
  int pipe_[2] = {-1, -1};
  std::atomic<bool> done_{false};
  std::thread thread_;
};

}  // namespace tarnwell
