/*
 * Passes each capture buffer through demodulation, tone detection, line assembly and the spectrum,
 * all sharing State. The tone detector receives the engine itself as its ToneActions, which
 * forwards start and stop to Controls. Output seams point at silent objects until SetSeams
 * replaces them.
 */
#include "reception/ReceptionEngine.h"

#include <algorithm>

#include "reception/Demodulator.h"
#include "reception/LineAssembler.h"

namespace tarnwell {

namespace {

class NoMessages : public Messages {
 public:
  void Beep() override {}
  void Error(std::string_view) override {}
  bool Confirm(std::string_view) override { return true; }
};

class NoText : public TextPainter {
 public:
  void DrawText(Bitmap24&, int, int, std::string_view, const FontSpec&, Rgb, Rgb) override {}
};

}  // namespace

ReceptionEngine::ReceptionEngine()
    : silentProgress_(std::make_unique<SilentProgress>()),
      silentMessages_(std::make_unique<NoMessages>()),
      silentText_(std::make_unique<NoText>()) {
  // The silent objects are declared last in the class, so Sweep, Spectrum and Controls are
  // constructed before these pointers are set.
  ProgressSeam = silentProgress_.get();
  MessagesSeam = silentMessages_.get();
  TextSeam = silentText_.get();
  InitialiseReceiverState(State);
  DeriveLineParameters();
  std::fill(std::begin(State.PrevRotated), std::end(State.PrevRotated), std::uint8_t{0});
  ToneDetector::Setup(State);
  Spectrum.BuildTables();
  DisplayBitmap.Fill(Rgb{0, 0, 0});
  SpectrumBitmap.Fill(Rgb{0, 0, 0});
}

ReceptionEngine::~ReceptionEngine() = default;

void ReceptionEngine::SetSeams(Progress* progress, Messages* messages, TextPainter* text) {
  // Null brings back the silent default; other pointers stay the caller's and must outlive their
  // use here.
  ProgressSeam = progress ? progress : silentProgress_.get();
  MessagesSeam = messages ? messages : silentMessages_.get();
  TextSeam = text ? text : silentText_.get();
}

void ReceptionEngine::DeriveLineParameters() {
  State.RpmDivider = RpmDividerFor(RpmIndex);
  // Needs the divider just computed, and neither value follows a later index change until this
  // runs again.
  State.SyncWindow = SyncWindowFor(SyncLengthIndex, State.RpmDivider);
}

void ReceptionEngine::ProcessSamples(const std::int16_t* samples) {
  for (int n = 0; n < kBufferSamples; ++n) State.Work[n] = static_cast<double>(samples[n]);
  Demodulator::Process(State);
  ToneDetector::Process(State, Settings.ToneDetectTime, *this);
  // Process stands first so that lines are assembled even while Sweeping is false.
  if (LineAssembler::Process(State, Settings) && State.Sweeping) {
    Sweep.HandOver(State.LineBuffer);
  }
  if (State.SpectrumOn) Spectrum.Update();
}

void ReceptionEngine::StartAction() { Controls.AutomaticStart(); }
void ReceptionEngine::StopAction() { Controls.AutomaticStop(); }

}  // namespace tarnwell
