// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The record of the reception chain and of the receive-control flags and
// counters that several subsystems share. One instance per receiver; it is
// touched on the main thread only and never locked. Each group of fields has
// one owner that sets it: the reception chain its own fields, the receive
// controls the receive flags, the received picture the sweep counters.
// Everyone may read them; the last two groups cannot even be set elsewhere.
// Units: samples at 22050 Hz, line points (4000 per line), picture levels 0..255.

#include <cstddef>
#include <cstdint>
#include <string>

#include "picture/Rgb.h"
#include "reception/InputChoice.h"

namespace tarnwell {

constexpr int kSampleRateHz = 22050;      // capture rate, 16-bit mono
constexpr int kBufferSamples = 2205;      // one capture buffer, 0.1 s
constexpr int kBufferCount = 32;          // capture buffers in rotation
constexpr int kLinePoints = 4000;         // points of one received line
constexpr int kPointsPerBuffer = 800;     // line points made from one buffer
constexpr int kFilterTaps = 51;

// Indicator lamp colours of Panel2, Panel3 and Panel8.
enum class Lamp : std::uint8_t { Black, Aqua, Yellow, Red, Lime };
Rgb LampRgb(Lamp lamp);

class ReceiveControls;
class ReceivedPicture;

// Defined by the tests alone, which stand in for an owner now and then.
struct OwnedTestAccess;

// A field that everyone reads and only `Owner` sets.
template <class T, class Owner>
class Owned {
 public:
  constexpr Owned() = default;
  constexpr operator T() const { return value_; }

 private:
  friend Owner;
  friend OwnedTestAccess;
  constexpr Owned& operator=(T value) {
    value_ = value;
    return *this;
  }
  T value_{};
};

struct ToneResonator {
  double b0 = 0, a1 = 0, a2 = 0;  // coefficients
  double y1 = 0, y2 = 0;          // last two outputs
};

struct EnvelopeLowPass {
  double A1 = 0, A2 = 0, B0 = 0, B1 = 0, B2 = 0;
  double w1[2] = {0, 0};  // per channel (0: 300 Hz, 1: 450 Hz)
  double w2[2] = {0, 0};
};

struct ReceiverState {
  // The capture buffer the next pass takes.
  std::int32_t NextBufferIndex = 0;

  // Demodulator. Delay lines: index 0 newest, 50 oldest.
  double BandPassDelay[kFilterTaps] = {};
  double HilbertDelay[kFilterTaps] = {};
  double LowPassDelay[kFilterTaps] = {};
  double LastPhase = 0;
  double Work[kBufferSamples] = {};  // samples, then band-passed samples, then phases
  double DemodBuffer[kBufferSamples] = {};
  double SpectrumInput[kBufferSamples] = {};

  // Control tones: channel 0 start (300 Hz), channel 1 stop (450 Hz).
  ToneResonator Resonator[2];
  EnvelopeLowPass Envelope;
  double TonePeak[2] = {0, 0};
  std::int32_t StartToneCount = 0;
  std::int32_t StopToneCount = 0;

  // Line assembly and phasing.
  std::int32_t RpmDivider = 0;
  std::int32_t BuffersInLine = 0;
  std::uint8_t LineBuffer[kLinePoints] = {};
  std::uint8_t PrevRotated[kLinePoints] = {};
  std::uint8_t SyncPattern[kLinePoints] = {};
  std::int32_t SyncPos = 0;
  std::int32_t PrevSyncPos = 0;
  std::int32_t SyncWindow = 0;
  std::uint8_t SyncEnabled = 0;
  std::uint8_t SyncFound = 0;
  std::uint8_t PhasingLine = 0;
  std::uint8_t CaptureActive = 0;
  std::uint8_t CaptureLocked = 0;  // kept with the rest of the capture state
  std::int32_t CaptureCount = 0;
  std::int32_t LostCount = 0;
  std::int32_t MinWindowLevel = 0;
  double AvgDrift = 0;
  std::int32_t SyncTailLength = 0;
  std::int32_t SyncTailLevel = 0;

  // Receive control, set by the receive controls only: a sweep runs,
  // automatic start/stop and automatic saving are armed, an operation runs.
  Owned<std::uint8_t, ReceiveControls> Sweeping;
  Owned<std::uint8_t, ReceiveControls> AutoControlArmed;
  Owned<std::uint8_t, ReceiveControls> AutoSaveArmed;
  Owned<std::uint8_t, ReceiveControls> Busy;
  // The sweep's place in the picture, set by the received picture only:
  // display column, lines gathered in it, next LineStore row, and whether
  // the picture was loaded from a file.
  Owned<std::int32_t, ReceivedPicture> SweepColumn;
  Owned<std::int32_t, ReceivedPicture> LinesInColumn;
  Owned<std::int32_t, ReceivedPicture> LineCount;
  Owned<std::uint8_t, ReceivedPicture> PictureLoaded;
  std::uint8_t SpectrumOn = 0;

  // Start-up.
  std::uint8_t StartupErrorPending = 0;
  std::string StartupErrorText;
  std::uint8_t FirstActivationDone = 0;

  // Indicator lamps: sync detected, sync captured, control signal.
  Lamp Panel2 = Lamp::Black;
  Lamp Panel3 = Lamp::Black;
  Lamp Panel8 = Lamp::Black;
};

// Reception settings held beside the state (stored in the settings file).
struct ReceptionSettings {
  std::int32_t SyncLevelThreshold = 20;   // 10..240
  std::int32_t SyncDetectLimit = 30;      // 10, 30 or 50
  std::int32_t LockCount = 5;             // 1..50
  std::int32_t FullLockReleaseCount = 10; // 1..50
  std::int32_t SyncCaptureRange = 20;     // 10..200 line points
  std::int32_t ToneDetectTime = 20;       // 0..50 buffers
  // The row last chosen in the input device dialog, 0 the standard input.
  // Written by older versions as the n-th input that is no monitor; such a
  // number becomes a name at start-up (ReceiverController::LoadSettings).
  std::int32_t WaveDeviceIndex = 0;
  // The input chosen in the input device dialog, by kind and name; the
  // UDP address and rate are kept whatever the kind, for the dialog's row.
  InputChoice Input;
  // Selections of the drum-speed and sync-length combo boxes.
  int RpmIndex = 0;                       // 0: 120 rpm, 1: 60 rpm
  int SyncLengthIndex = 3;                // 8, 10, 15, 20, ... 50 ms
  bool RestartSweepAtEnd = true;          // go on into a new picture at the right edge
  // Robust reception: line start and period measured from phasing lines or
  // bars, start/stop as swings or plain tones, levels from phasing. Off: the
  // standard chain, unchanged.
  bool RobustReception = false;
};

// The ranges the detail settings offer. A value from anywhere else (a
// settings file) is held inside them before reception uses it: the line
// assembler's arithmetic is sized for them.
struct OfferedRange {
  std::int32_t Min;
  std::int32_t Max;
};
constexpr OfferedRange kSyncLevelThresholdRange{10, 240};
constexpr OfferedRange kSyncDetectLimitRange{10, 50};
constexpr OfferedRange kLockCountRange{1, 50};
constexpr OfferedRange kFullLockReleaseCountRange{1, 50};
constexpr OfferedRange kSyncCaptureRangeRange{10, 200};  // in steps of 10 in the dialog
constexpr OfferedRange kToneDetectTimeRange{0, 50};
// What --udp-rate takes: the rates the converter handles.
constexpr OfferedRange kUdpRateRange{kMinUdpRateHz, kMaxUdpRateHz};
std::int32_t HeldIn(std::int32_t value, OfferedRange range);
// Every value of `settings` held inside its range (the UDP rate too); the
// device number not below 0.
void HoldInOfferedRanges(ReceptionSettings& settings);

// Drum speed and sync length from the two combo-box selections.
// rpmIndex 1 is 60 rpm, anything else 120 rpm. The sync window never drops
// below 1 point, whatever index it is given.
std::int32_t RpmDividerFor(int rpmIndex);
std::int32_t SyncWindowFor(int syncLengthIndex, std::int32_t rpmDivider);

// RpmDivider and SyncWindow from the two selections.
void DeriveLineParameters(ReceiverState& s, const ReceptionSettings& settings);

// Sets the construction-time start values of every field.
void InitialiseReceiverState(ReceiverState& s);

}  // namespace tarnwell
