#pragma once
// The whole receiver without windows: reception state and settings, the line
// store, the two bitmaps, the receive controls, and ProcessSamples, the
// processing pass over one capture buffer. The program owns one; tests and
// the command-line decoder make their own. Main thread only, never locked.

#include <cstdint>
#include <functional>
#include <memory>

#include "display/Bitmap24.h"
#include "display/Messages.h"
#include "display/Progress.h"
#include "display/ReceiveControls.h"
#include "display/SpectrumMonitor.h"
#include "display/SweepDisplay.h"
#include "display/TextPainter.h"
#include "reception/ReceiverState.h"
#include "reception/ToneDetector.h"
#include "storage/AutoSave.h"
#include "storage/LineStore.h"

namespace tarnwell {

constexpr int kDisplayWidth = 760;
constexpr int kDisplayHeight = 500;
constexpr int kSpectrumWidth = 100;
constexpr int kSpectrumHeight = 106;

class ReceptionEngine : private ToneActions {
 public:
  ReceptionEngine();
  ReceptionEngine(const ReceptionEngine&) = delete;
  ReceptionEngine& operator=(const ReceptionEngine&) = delete;
  ~ReceptionEngine() override;

  // Derives RpmDivider and SyncWindow from the two combo-box selections.
  void DeriveLineParameters();

  // One processing pass over 2205 samples: demodulate, control tones, line
  // assembly and hand-over, spectrum. Never throws, allocates nothing.
  void ProcessSamples(const std::int16_t* samples);

  ReceiverState State;
  ReceptionSettings Settings;
  LineStore Store;
  Bitmap24 DisplayBitmap{kDisplayWidth, kDisplayHeight};
  Bitmap24 SpectrumBitmap{kSpectrumWidth, kSpectrumHeight};

  // Selections of the drum-speed and sync-length combo boxes.
  int RpmIndex = 0;
  int SyncLengthIndex = 3;

  // Colour settings and view state that clears and loads reset.
  std::int32_t ColourType = 0;
  bool ColourInvert = false;
  int ZoomLevel = 0;
  int ViewOriginX = 0;
  int ViewOriginY = 0;
  bool UprightView = false;
  int UprightOffset = 0;

  AutoSaveOptions AutoSave;

  SweepDisplay Sweep{*this};
  SpectrumMonitor Spectrum{*this};
  ReceiveControls Controls{*this};

  // Seams to the window layer; the defaults do nothing (and answer Yes).
  Progress* ProgressSeam;
  Messages* MessagesSeam;
  TextPainter* TextSeam;
  std::function<void()> ShowDisplay;   // DisplayBitmap changed and is to be shown
  std::function<void()> ShowSpectrum;  // SpectrumBitmap likewise

  void SetSeams(Progress* progress, Messages* messages, TextPainter* text);

 private:
  void StartAction() override;
  void StopAction() override;

  std::unique_ptr<Progress> silentProgress_;
  std::unique_ptr<Messages> silentMessages_;
  std::unique_ptr<TextPainter> silentText_;
};

}  // namespace tarnwell
