// SPDX-License-Identifier: GPL-3.0-or-later
#include "reception/ReceiverState.h"

namespace tarnwell {

Rgb LampRgb(Lamp lamp) {
  switch (lamp) {
    case Lamp::Aqua: return {0, 255, 255};
    case Lamp::Yellow: return {255, 255, 0};
    case Lamp::Red: return {255, 0, 0};
    case Lamp::Lime: return {0, 255, 0};
    case Lamp::Black: break;
  }
  return {0, 0, 0};
}

// Both bounds are inclusive, and the result lies in the range only if Min is not above Max.
std::int32_t HeldIn(std::int32_t value, OfferedRange range) {
  return value < range.Min ? range.Min : value > range.Max ? range.Max : value;
}

void HoldInOfferedRanges(ReceptionSettings& s) {
  s.SyncLevelThreshold = HeldIn(s.SyncLevelThreshold, kSyncLevelThresholdRange);
  s.SyncDetectLimit = HeldIn(s.SyncDetectLimit, kSyncDetectLimitRange);
  s.LockCount = HeldIn(s.LockCount, kLockCountRange);
  s.FullLockReleaseCount = HeldIn(s.FullLockReleaseCount, kFullLockReleaseCountRange);
  s.SyncCaptureRange = HeldIn(s.SyncCaptureRange, kSyncCaptureRangeRange);
  s.ToneDetectTime = HeldIn(s.ToneDetectTime, kToneDetectTimeRange);
  s.Input.UdpRateHz = HeldIn(s.Input.UdpRateHz, kUdpRateRange);
  // No upper bound is applied here, because the number of inputs depends on the machine;
  // DeviceByIndex yields a null device for a number past the list.
  if (s.WaveDeviceIndex < 0) s.WaveDeviceIndex = 0;
}

std::int32_t RpmDividerFor(int rpmIndex) { return rpmIndex == 1 ? 2 : 1; }

std::int32_t SyncWindowFor(int syncLengthIndex, std::int32_t rpmDivider) {
  if (rpmDivider < 1) rpmDivider = 1;
  // An index outside the list would give a zero window, and the sync search
  // divides by it: fall back to the default "20 msec".
  if (syncLengthIndex < 0 || syncLengthIndex > 9) syncLengthIndex = 3;
  // At 120 rpm a line of 4000 points lasts 500 ms, so 8 points are 1 ms: index 0 gives 64 (8 ms),
  // index 3 gives 160 (20 ms). At 60 rpm the divider 2 makes that 80 points, still 20 ms.
  const std::int32_t w = syncLengthIndex == 0 ? 64 : 40 * syncLengthIndex + 40;
  const std::int32_t window = w / rpmDivider;
  return window < 1 ? 1 : window;
}

void DeriveLineParameters(ReceiverState& s, const ReceptionSettings& settings) {
  // Set first, since the window below is computed from it.
  s.RpmDivider = RpmDividerFor(settings.RpmIndex);
  s.SyncWindow = SyncWindowFor(settings.SyncLengthIndex, s.RpmDivider);
}

void InitialiseReceiverState(ReceiverState& s) {
  // Replacing the whole record also clears the Owned fields, whose single-value assignment is
  // private to their owners.
  s = ReceiverState{};
  s.NextBufferIndex = 0;
  s.SyncEnabled = 1;
  s.SpectrumOn = 1;
  s.CaptureLocked = 0;
  s.FirstActivationDone = 0;
  s.StartupErrorPending = 0;
  s.MinWindowLevel = 255;
  s.AvgDrift = 0;
  s.SyncTailLength = 8;
  s.SyncTailLevel = 128;
  s.RpmDivider = 1;
  s.SyncWindow = 160;
}

}  // namespace tarnwell
