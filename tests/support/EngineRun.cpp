// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/EngineRun.h"

#include <algorithm>

#include "reception/RecordingReader.h"

namespace tarnwell::test {

bool ReadRecordingSamples(const std::string& path, std::vector<std::int16_t>& samples) {
  RecordingReader reader;
  std::string error;
  if (!reader.Open(path, error)) return false;
  samples.clear();
  std::int16_t chunk[8192];
  while (const std::size_t got = reader.Read(chunk, std::size(chunk))) samples.insert(samples.end(), chunk, chunk + got);
  return true;
}

EngineRunResult RunEngine(const std::vector<std::int16_t>& samples, const EngineRunOptions& options) {
  EngineRunResult r;
  r.Engine = std::make_unique<ReceptionEngine>();
  ReceptionEngine& e = *r.Engine;
  e.State.SpectrumOn = 0;
  e.Settings.RpmIndex = options.LinesPerMinute == 60 ? 1 : 0;
  e.Settings.SyncLengthIndex = options.SyncLengthIndex;
  e.Settings.RestartSweepAtEnd = false;
  e.DeriveLineParameters();
  e.Settings.RobustReception = options.Robust;
  if (options.HavePpm) e.Robust.Lines.SetManualClockPpm(options.Ppm);
  if (options.ManualStart) {
    e.Controls.Press(Button::Button2, true, true);
    r.StartSeconds = 0;
    r.Starts = 1;
  } else {
    e.Controls.Press(Button::Button3, true, true);
  }

  std::int16_t buffer[kBufferSamples];
  for (std::size_t at = 0; at < samples.size(); at += kBufferSamples) {
    const std::size_t n = std::min<std::size_t>(kBufferSamples, samples.size() - at);
    std::copy_n(samples.data() + at, n, buffer);
    std::fill(buffer + n, buffer + kBufferSamples, std::int16_t{0});
    const bool was = e.State.Sweeping != 0;
    e.ProcessSamples(buffer);
    const double now = static_cast<double>(at + n) / kSampleRateHz;
    if (!was && e.State.Sweeping) {
      ++r.Starts;
      if (r.StartSeconds < 0) r.StartSeconds = now;
    }
    if (was && !e.State.Sweeping && r.StopSeconds < 0) r.StopSeconds = now;
  }
  r.Lines = e.State.LineCount;
  return r;
}

}  // namespace tarnwell::test
