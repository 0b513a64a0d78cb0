// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The whole receiver without windows: every subsystem put together. It owns
// the reception state and settings, the received picture, the spectrum
// bitmap, the sweep display, the spectrum monitor, the receive controls and
// the auto-save options, and runs ProcessSamples, the processing pass over
// one capture buffer. The program, the command-line decoder and the tests
// each make their own. Main thread only (or one thread per receiver), never
// locked.

#include <cstdint>

#include "display/ReceiveControls.h"
#include "display/ReceivedPicture.h"
#include "display/SpectrumMonitor.h"
#include "display/SweepDisplay.h"
#include "picture/Bitmap24.h"
#include "picture/Dimensions.h"
#include "picture/Seams.h"
#include "reception/ReceiverState.h"
#include "reception/RobustReception.h"
#include "reception/ToneDetector.h"
#include "storage/AutoSave.h"
#include "storage/ChartRows.h"
#include "storage/StorageControls.h"
#include "views/ViewControls.h"

namespace tarnwell {

class ReceptionEngine : private ToneActions {
 public:
  ReceptionEngine();
  ReceptionEngine(const ReceptionEngine&) = delete;
  ReceptionEngine& operator=(const ReceptionEngine&) = delete;
  ~ReceptionEngine() override;

  // RpmDivider and SyncWindow from the two combo-box selections in Settings.
  void DeriveLineParameters() { tarnwell::DeriveLineParameters(State, Settings); }

  // One processing pass over kBufferSamples samples: demodulate, control
  // tones, line assembly and hand-over, spectrum. Never throws, allocates
  // nothing.
  void ProcessSamples(const std::int16_t* samples);

  // The capture lost `samples` of audio before the next buffer (counted by
  // the capture cycle).
  void AudioLost(std::int64_t samples);

  // Saves the finished picture by the auto-save options and clears for the
  // next one (what the stop signal and the end of the sweep run).
  void SavePicture();

  // Keeps every line of the pictures at the transmission's own width as
  // well, for auto save's chart kind; `keepAll`: with the phasing lines and
  // what follows the stop signal.
  void CollectCharts(bool keepAll);

  ReceiverState State;
  ReceptionSettings Settings;
  // The window layer; silent until the program sets it.
  Seams Window;
  ReceivedPicture Picture{State, Window};
  Bitmap24 SpectrumBitmap{kSpectrumWidth, kSpectrumHeight};
  AutoSaveOptions AutoSave;
  // Runs instead of the standard tone detector and line assembler while
  // Settings.RobustReception is set.
  RobustReception Robust;

  SweepDisplay Sweep{State, Picture, Window};
  SpectrumMonitor Spectrum{State, SpectrumBitmap, Window};
  ReceiveControls Controls{State, Settings, Picture, Sweep, Window};
  StorageControls Storage{State, Picture, Controls, Window};
  // Writes finished pictures by the AutoSave options; pictures it could not
  // write wait in it.
  AutoSaver Saver{State, Picture, Controls, Window, AutoSave};
  ViewControls Views{State, Picture, Controls, Window};
  // The lines of the picture being received at full width (CollectCharts).
  ChartRows Chart;

 private:
  void KeepChartLine(const std::uint8_t* line);

  void StartAction() override;
  void StopAction() override;

  bool keepWholeChart_ = false;
  std::int64_t samplesSeen_ = 0;  // raw samples processed, for the standard chain's lines
  // The standard chain: where the last line it took for a phasing line
  // ended, raw samples; -1 none in this picture.
  double standardPhasingEnd_ = -1.0;
  std::uint8_t chartLine_[ChartRows::kMaxWidth] = {};
};

}  // namespace tarnwell
