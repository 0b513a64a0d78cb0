// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/EngineRun.h"

#include <algorithm>
#include <optional>

#include "reception/RecordingReader.h"

namespace tarnwell::test {

// Plays a recording through one complete receiver and reports what came in. The engine is
// configured, the optional save hook installed and the start mode chosen before the first buffer
// goes in. Each buffer is then processed in turn, and changes of State.Sweeping around that call
// give the start and stop times. When every picture is kept, the save hook copies the store and
// clears it, so one run can collect several transmissions.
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
  double now = 0.0;
  double sweepStart = -1;
  // Copies LineCount rows as one block from row 0, which relies on the store holding its rows back
  // to back. It has to run before the picture is cleared.
  auto keep = [&](double stopSeconds) {
    KeptPicture picture;
    picture.Lines = e.State.LineCount;
    const std::uint8_t* rows = e.Picture.Store.Row(0);
    picture.Rows.assign(rows, rows + static_cast<std::size_t>(picture.Lines) * kStoreColumns);
    picture.StartSeconds = sweepStart;
    picture.StopSeconds = stopSeconds;
    if (e.Settings.RobustReception) {
      picture.ClockText = e.Robust.ClockText();
      picture.ClockPpm = e.Robust.Lines.ClockOffsetPpm();
    }
    r.Pictures.push_back(std::move(picture));
  };
  if (options.KeepEveryPicture) {
    // Instead of writing a file: keep the picture, then clear for the next.
    e.Controls.SavePicture = [&] {
      std::optional<OperationScope> operation = e.Controls.BeginOperation(LockKind::KeepAutomatic);
      // Without an operation granted, nothing is copied or cleared.
      if (!operation) return;
      keep(now);
      e.Picture.Clear(false, 0);
      operation->OfferAutoSave();
    };
  }
  if (options.ManualStart) {
    e.Controls.Press(Button::Button2, true, true);
    // Then automatic control, as an operator who joined a chart under way
    // would: the stop signal ends it and the next start begins another.
    if (options.KeepEveryPicture) {
      e.Controls.Press(Button::Button3, true, true);
      e.Controls.Press(Button::SpeedButton3, true, true);
    }
    // The loop below notices only off-to-on changes across ProcessSamples, so a sweep begun by
    // hand is entered here.
    r.StartSeconds = 0;
    r.Starts = 1;
    sweepStart = 0;
  } else {
    e.Controls.Press(Button::Button3, true, true);
    if (options.KeepEveryPicture) e.Controls.Press(Button::SpeedButton3, true, true);
  }

  std::int16_t buffer[kBufferSamples];
  for (std::size_t at = 0; at < samples.size(); at += kBufferSamples) {
    const std::size_t n = std::min<std::size_t>(kBufferSamples, samples.size() - at);
    std::copy_n(samples.data() + at, n, buffer);
    std::fill(buffer + n, buffer + kBufferSamples, std::int16_t{0});
    const bool was = e.State.Sweeping != 0;
    // Set before ProcessSamples because a save made during that call reads it as the stop time. It
    // marks the end of the real samples, padding excluded, so times are known only to one buffer.
    now = static_cast<double>(at + n) / kSampleRateHz;
    e.ProcessSamples(buffer);
    if (!was && e.State.Sweeping) {
      ++r.Starts;
      if (r.StartSeconds < 0) r.StartSeconds = now;
      sweepStart = now;
    }
    if (was && !e.State.Sweeping && r.StopSeconds < 0) r.StopSeconds = now;
  }
  r.Lines = e.State.LineCount;
  if (options.KeepEveryPicture && e.State.Sweeping && e.State.LineCount > 0) keep(-1);
  return r;
}

}  // namespace tarnwell::test
