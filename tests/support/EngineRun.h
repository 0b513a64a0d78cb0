// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Feeds audio through a whole receiver, in process, as an operator would run
// it: automatic control armed (the control signals start and stop the
// picture) or the sweep started by hand, with the robust reception mode on or
// off. Any thread; one receiver per call.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/ReceptionEngine.h"

namespace tarnwell::test {

struct EngineRunOptions {
  bool Robust = false;
  bool ManualStart = false;   // sweep from the first buffer instead of the start signal
  int LinesPerMinute = 120;
  int SyncLengthIndex = 3;    // 20 ms
  bool HavePpm = false;
  double Ppm = 0.0;
};

struct EngineRunResult {
  std::unique_ptr<ReceptionEngine> Engine;  // the picture is in Engine->Picture.Store
  int Lines = 0;                            // lines stored
  double StartSeconds = -1;                 // when the sweep started; -1 never
  double StopSeconds = -1;                  // when it stopped; -1 never (ran to the end)
  int Starts = 0;                           // sweeps started
};

// The whole recording as 22050 Hz mono samples; false when it cannot be read.
bool ReadRecordingSamples(const std::string& path, std::vector<std::int16_t>& samples);

EngineRunResult RunEngine(const std::vector<std::int16_t>& samples, const EngineRunOptions& options);

}  // namespace tarnwell::test
