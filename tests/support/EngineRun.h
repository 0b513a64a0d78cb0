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
  // Automatic saving armed: every picture is kept (in Pictures) and the next
  // transmission can start another one. With ManualStart, automatic control
  // is armed once the sweep runs.
  bool KeepEveryPicture = false;
};

// A picture as it stood when it was saved.
struct KeptPicture {
  std::vector<std::uint8_t> Rows;  // Lines rows of kStoreColumns levels
  int Lines = 0;
  double StartSeconds = -1;  // when its sweep started
  double StopSeconds = -1;   // when it stopped; -1: the recording ended first
  // Robust mode: the clock offset in use at the end ("" none) and its value.
  std::string ClockText;
  double ClockPpm = 0.0;
};

struct EngineRunResult {
  std::unique_ptr<ReceptionEngine> Engine;  // the picture is in Engine->Picture.Store
  int Lines = 0;                            // lines stored
  double StartSeconds = -1;                 // when the sweep started; -1 never
  double StopSeconds = -1;                  // when it stopped; -1 never (ran to the end)
  int Starts = 0;                           // sweeps started
  std::vector<KeptPicture> Pictures;        // with KeepEveryPicture, in order
};

// The whole recording as 22050 Hz mono samples; false when it cannot be read.
bool ReadRecordingSamples(const std::string& path, std::vector<std::int16_t>& samples);

EngineRunResult RunEngine(const std::vector<std::int16_t>& samples, const EngineRunOptions& options);

}  // namespace tarnwell::test
