// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ReceptionEngine.h"

#include <algorithm>
#include <cmath>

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
    if (Robust.Process(State, Settings, samples, *this) && State.Sweeping) {
      if (Chart.Enabled()) KeepChartLine(Robust.Line);
      Sweep.HandOver(Robust.Line);
    }
  } else {
    for (int n = 0; n < kBufferSamples; ++n) State.Work[n] = static_cast<double>(samples[n]);
    Demodulator::Process(State);
    ToneDetector::Process(State, Settings.ToneDetectTime, *this);
    if (LineAssembler::Process(State, Settings) && State.Sweeping) {
      if (Chart.Enabled()) KeepChartLine(State.LineBuffer);
      Sweep.HandOver(State.LineBuffer);
    }
  }
  samplesSeen_ += kBufferSamples;
  if (State.SpectrumOn) Spectrum.Update();
}

void ReceptionEngine::CollectCharts(bool keepAll) {
  keepWholeChart_ = keepAll;
  Chart.Enable();
  Robust.Lines.EnableChartCut();
  AutoSave.TakeChart = [this] {
    ChartBounds bounds;
    if (Settings.RobustReception) {
      // The picture begins after the phasing lines, or after the start
      // signal where there were none.
      bounds.PictureStart = std::max(Robust.Lines.PictureStartSample(), Robust.StartToneEndSample());
      bounds.StopOnset = Robust.StopOnsetSample();
    } else {
      // What came before it (the rest of the start signal) goes with the phasing lines.
      bounds.PictureStart = standardPhasingEnd_;
    }
    return Chart.Take(bounds, keepWholeChart_);
  };
}

void ReceptionEngine::KeepChartLine(const std::uint8_t* line) {
  // The first line of a picture: what was kept belongs to one saved or cleared.
  if (State.LineCount == 0) {
    Chart.Clear();
    standardPhasingEnd_ = -1.0;
  }
  if (Settings.RobustReception) {
    // Cut again from the measured line at the transmission's own width.
    const int width = ChartWidthForIoc(Robust.Ioc());
    Robust.Lines.CutLastLine(width, chartLine_);
    const double start = Robust.Lines.LastLineStartSample();
    const double period = Robust.Lines.PeriodSamples();
    // The grid runs through the newest phasing pulse, which begins the last
    // phasing line: the pulse that ends it runs on into the picture and is
    // seldom seen as one. The line that begins there is that phasing line
    // when it is black but for the pulse.
    const double pictureStart = Robust.Lines.PictureStartSample();
    const bool phasing = pictureStart >= 0 && std::fabs(start - pictureStart) < 0.5 * period &&
                         LooksLikePhasingLine(chartLine_, width);
    Chart.Add(chartLine_, width, start, period, phasing, false);
  } else {
    // The standard chain knows IOC 576 only, and its lines are its own points.
    const int width = ChartWidthForIoc(576);
    ShrinkLine(line, kLinePoints, chartLine_, width);
    const double period = State.RpmDivider == 2 ? 1.0 * kSampleRateHz : 0.5 * kSampleRateHz;
    const double start = static_cast<double>(samplesSeen_) - period;
    // The line handed over is aligned from the one before and this one, so
    // the line after the last phasing line seen still holds part of it.
    if (State.PhasingLine != 0) standardPhasingEnd_ = start + 2.0 * period;
    Chart.Add(chartLine_, width, start, period, State.PhasingLine != 0, State.StopToneCount > 0);
  }
}

void ReceptionEngine::AudioLost(std::int64_t samples) {
  samplesSeen_ += samples;
  // The standard chain knows nothing of time; the robust grid skips the gap.
  Robust.SkipSamples(samples);
}

void ReceptionEngine::SavePicture() { Saver.Save(); }

void ReceptionEngine::StartAction() { Controls.AutomaticStart(); }
void ReceptionEngine::StopAction() { Controls.AutomaticStop(); }

}  // namespace tarnwell
