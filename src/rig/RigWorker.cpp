// SPDX-License-Identifier: GPL-3.0-or-later
#include "rig/RigWorker.h"

#include <pthread.h>
#include <signal.h>

namespace tarnwell {

// Hands tuning jobs to one background thread and collects their outcomes, with mutex_ guarding the
// queue, the results and both flags. Submit wakes Run, which tunes with the lock released and
// stores the outcome for TakeFinished. thread_ is declared last, so the thread starts when the
// other members exist.
RigWorker::RigWorker(TuneFunction tune, std::function<void()> onFinished)
    : tune_(tune ? std::move(tune) : TuneFunction([](const RigAddress& a, std::int64_t hz) { return TuneUsb(a, hz); })),
      onFinished_(std::move(onFinished)),
      thread_([this] { Run(); }) {}

RigWorker::~RigWorker() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    waiting_.clear();
  }
  wake_.notify_all();
  thread_.join();
}

void RigWorker::Submit(RigJob job) {
  {
    std::lock_guard lock(mutex_);
    waiting_.clear();
    waiting_.push_back(std::move(job));
  }
  wake_.notify_all();
}

std::vector<RigJobDone> RigWorker::TakeFinished() {
  std::lock_guard lock(mutex_);
  std::vector<RigJobDone> done;
  done.swap(finished_);
  return done;
}

void RigWorker::WaitIdle() {
  std::unique_lock lock(mutex_);
  idle_.wait(lock, [this] { return waiting_.empty() && !busy_; });
}

void RigWorker::Run() {
  // Signals are for the thread that owns the work (the station's main
  // thread ends its input on them); this one never takes them.
  sigset_t all;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, nullptr);
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stopping_ || !waiting_.empty(); });
    if (stopping_) break;
    RigJob job = std::move(waiting_.front());
    waiting_.pop_front();
    busy_ = true;
    // Tuning can take seconds; without the lock, Submit and TakeFinished do not have to wait for
    // it.
    lock.unlock();
    RigOutcome outcome = tune_(job.Address, job.DialHz);
    lock.lock();
    finished_.push_back({std::move(job), std::move(outcome)});
    if (onFinished_) {
      lock.unlock();
      onFinished_();
      lock.lock();
    }
    // Cleared only after the callback, so WaitIdle also waits for that; calling WaitIdle from the
    // callback would never return.
    busy_ = false;
    idle_.notify_all();
  }
  busy_ = false;
  idle_.notify_all();
}

}  // namespace tarnwell
