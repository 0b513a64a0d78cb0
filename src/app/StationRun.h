// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One run of the station: a fresh receiver fed with audio, its clock
// advanced with the samples (from --at) or read from the system, the
// schedule followed (receiver tuned through the rig worker, reception
// re-armed), every picture written as a PNG named by its slot (and the
// data file when asked) with a thumbnail, and the page of charts rewritten
// after each; a picture the folder does not take waits and follows later.
// One thread (the station's main); the rig worker has its own.

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

#include "app/StationOptions.h"
#include "schedule/Schedule.h"

namespace tarnwell {

struct StationRunResult {
  int Pictures = 0;
  int SaveFailures = 0;  // pictures or page files not written
  int TuneFailures = 0;
  double AudioSeconds = 0.0;
};

class StationRun {
 public:
  // `read` fills up to n samples at 22050 Hz mono and returns how many. A
  // live input may return 0 after waiting a while with nothing to give (the
  // clock and the schedule go on meanwhile); it sets `ended` at the end of
  // the input.
  using SampleSource = std::function<std::size_t(std::int16_t*, std::size_t, bool& ended)>;
  // The system clock, replaced by tests.
  using Clock = std::function<UtcSeconds()>;
  // True once the run is to end (a termination signal).
  using StopCheck = std::function<bool()>;

  // Audio seconds between attempts to write pictures that wait, while
  // nothing else is being saved.
  static constexpr double kRetrySeconds = 30.0;

  StationRun(const StationOptions& options, Schedule schedule, std::FILE* out, std::FILE* err, Clock clock = nullptr);

  // Receives until the input ends or `stop` says so, then writes the picture
  // being received (when it has lines), gives the pictures that could not be
  // written a last try and waits for the receiver's last tuning. A picture
  // that cannot be written waits in memory and is written, with its
  // thumbnail and its place on the page, as soon as the folder takes it.
  StationRunResult Run(const SampleSource& read, const StopCheck& stop);

 private:
  StationOptions options_;
  Schedule schedule_;
  std::FILE* out_;
  std::FILE* err_;
  Clock clock_;
};

}  // namespace tarnwell
