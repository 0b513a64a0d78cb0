// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ReceptionEngine.h"

#include <algorithm>

#include "reception/Demodulator.h"
#include "reception/LineAssembler.h"
#include "views/RedrawView.h"

namespace tarnwell {

ReceptionEngine::ReceptionEngine() {
  InitialiseReceiverState(State);
  DeriveLineParameters();
  std::fill(std::begin(State.PrevRotated), std::end(State.PrevRotated), std::uint8_t{0});
  ToneDetector::Setup(State);
  Spectrum.BuildTables();
  SpectrumBitmap.Fill(Rgb{0, 0, 0});
  Sweep.OnEndOfSweep = [this] { Controls.EndOfSweep(); };
  Controls.SavePicture = [this] { SavePicture(); };
  // Display row y shows points 8 (499 - y) to 8 (499 - y) + 7 of the lines.
  Views.RobustLineStart = [this](int y) {
    if (!Settings.RobustReception) return false;
    Robust.Lines.MoveLineStart(8 * (kDisplayHeight - 1 - y) + 4);
    return true;
  };
  // A loaded picture is shown whole; its reading filled the bar's first half.
  Storage.RedrawWholePicture = [this] {
    ProgressFrom secondHalf(*Window.ProgressSeam, 50);
    RedrawView(Picture, secondHalf);
  };
}

ReceptionEngine::~ReceptionEngine() = default;

void ReceptionEngine::ProcessSamples(const std::int16_t* samples) {
  if (Settings.RobustReception) {
    // The robust mode demodulates by itself; the standard demodulator runs
    // only for the spectrum monitor's band-passed samples.
    if (State.SpectrumOn) {
      for (int n = 0; n < kBufferSamples; ++n) State.Work[n] = static_cast<double>(samples[n]);
      Demodulator::Process(State);
    }
    if (Robust.Process(State, Settings, samples, *this) && State.Sweeping) Sweep.HandOver(Robust.Line);
  } else {
    for (int n = 0; n < kBufferSamples; ++n) State.Work[n] = static_cast<double>(samples[n]);
    Demodulator::Process(State);
    ToneDetector::Process(State, Settings.ToneDetectTime, *this);
    if (LineAssembler::Process(State, Settings) && State.Sweeping) {
      Sweep.HandOver(State.LineBuffer);
    }
  }
  if (State.SpectrumOn) Spectrum.Update();
}

void ReceptionEngine::AudioLost(std::int64_t samples) {
  // The standard chain knows nothing of time; the robust grid skips the gap.
  Robust.SkipSamples(samples);
}

void ReceptionEngine::SavePicture() { Saver.Save(); }

void ReceptionEngine::StartAction() { Controls.AutomaticStart(); }
void ReceptionEngine::StopAction() { Controls.AutomaticStop(); }

}  // namespace tarnwell
