// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Tunes the receiver off the caller's thread: jobs are queued by the main
// thread, run one after the other on a thread of the worker's own, and
// their outcomes are taken back by the main thread. The last job queued
// wins: a job still waiting when a newer one arrives is dropped, since only
// the newest frequency matters. Submit, TakeFinished and WaitIdle are for
// one (main) thread; OnFinished runs on the worker's thread, which blocks
// every signal so that they reach the thread that owns the work.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "rig/RigctlClient.h"

namespace tarnwell {

struct RigJob {
  RigAddress Address;
  std::int64_t DialHz = 0;
  std::string Label;  // what the tuning is for, for messages
};

struct RigJobDone {
  RigJob Job;
  RigOutcome Outcome;
};

class RigWorker {
 public:
  using TuneFunction = std::function<RigOutcome(const RigAddress&, std::int64_t dialHz)>;

  // `tune` does the work; unset: TuneUsb. `onFinished` is told (on the
  // worker's thread) after each job, so that a loop can wake up for it.
  explicit RigWorker(TuneFunction tune = nullptr, std::function<void()> onFinished = nullptr);
  // Finishes the job under way (bounded by the client's timeouts), drops
  // those still waiting.
  ~RigWorker();
  RigWorker(const RigWorker&) = delete;
  RigWorker& operator=(const RigWorker&) = delete;

  void Submit(RigJob job);
  std::vector<RigJobDone> TakeFinished();
  // Blocks until every job submitted so far has run.
  void WaitIdle();

 private:
  void Run();

  TuneFunction tune_;
  std::function<void()> onFinished_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable idle_;
  std::deque<RigJob> waiting_;
  std::vector<RigJobDone> finished_;
  bool busy_ = false;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace tarnwell
