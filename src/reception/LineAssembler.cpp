// SPDX-License-Identifier: GPL-3.0-or-later
#include "reception/LineAssembler.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace tarnwell {

namespace {

constexpr std::uint8_t kWhite = 255;

int Wrap(int p) {
  p %= kLinePoints;
  return p < 0 ? p + kLinePoints : p;
}

Lamp CapturedLamp(const ReceiverState& s) { return s.CaptureLocked ? Lamp::Aqua : Lamp::Yellow; }

// Level v + 128 truncated toward zero and clamped to 0..255; anything that is
// not a number counts as black.
std::uint8_t ToLevel(double v) {
  const double x = v + 128;
  if (!(x >= 0.0)) return 0;
  if (x >= 255.0) return 255;
  return static_cast<std::uint8_t>(static_cast<int>(x));
}

void FormSyncPattern(ReceiverState& s, int threshold) {
  for (int k = 0; k < kLinePoints; ++k) s.SyncPattern[k] = s.LineBuffer[k] > threshold ? kWhite : 0;
}

// Phasing line: one white pulse of 101..399 points in an otherwise black line.
// Returns the start of the last white run measured through `start`.
bool IsPhasingLine(const ReceiverState& s, int& start) {
  const std::uint8_t* pattern = s.SyncPattern;
  const std::uint8_t* firstWhite = std::find(pattern, pattern + kLinePoints, kWhite);
  if (firstWhite == pattern + kLinePoints) return false;
  if (std::find(pattern, pattern + kLinePoints, 0) == pattern + kLinePoints) return false;

  int p = static_cast<int>(firstWhite - pattern);
  start = p;
  bool wrapped = false;
  int white = 0;
  int black = 0;
  auto advance = [&] {
    if (++p == kLinePoints) {
      p = 0;
      wrapped = true;
    }
  };
  while (pattern[p] == kWhite) {
    ++white;
    advance();
  }
  while (pattern[p] != kWhite) {
    ++black;
    advance();
  }
  // A line that begins in white: its first run may be the tail of a pulse that
  // started near the end, so the second white run is measured too.
  if (!wrapped) {
    start = p;
    while (pattern[p] == kWhite) {
      ++white;
      advance();
    }
  }
  return white + black > 3980 && white + black < 4020 && white > 100 && white < 400;
}

void HandlePhasingLine(ReceiverState& s) {
  s.Panel2 = Lamp::Aqua;
  if (s.CaptureCount == 1) {
    s.CaptureActive = 1;
    s.PrevSyncPos = s.SyncPos;
    s.Panel3 = CapturedLamp(s);
    s.CaptureCount = 2;
  } else if (s.CaptureCount <= 5) {
    s.CaptureCount = s.CaptureCount + 1;
  } else {
    s.AvgDrift = (s.SyncPos - s.PrevSyncPos + s.AvgDrift) * 0.5;
    const int d = static_cast<int>(s.AvgDrift);
    s.Panel3 = std::abs(d) >= 2 ? Lamp::Red : CapturedLamp(s);
    s.PrevSyncPos = s.SyncPos;
  }
  s.LostCount = 0;
}

// Earliest candidate with the lowest window mean whose tail is mostly white.
// The window and tail sums slide along the candidates (they are consecutive
// positions), which gives the same integer sums as adding each one up afresh.
void SearchSyncBar(ReceiverState& s, const ReceptionSettings& settings) {
  const std::uint8_t* pattern = s.SyncPattern;
  const int window = std::max(1, s.SyncWindow);
  const int tail = std::max(1, s.SyncTailLength);
  int first = 0;
  int count = kLinePoints;
  if (s.CaptureActive) {
    first = Wrap(s.PrevSyncPos - settings.SyncCaptureRange);
    // Beyond one full turn a candidate repeats and cannot win again.
    count = std::clamp(settings.SyncCaptureRange + window, 0, kLinePoints);
  }
  s.MinWindowLevel = 255;
  s.SyncPos = 0;

  long windowSum = 0;
  for (int k = 0; k < window; ++k) windowSum += pattern[Wrap(first + k)];
  long tailSum = 0;
  for (int k = 0; k < tail; ++k) tailSum += pattern[Wrap(first + window + k)];

  int i = first;
  for (int c = 0; c < count; ++c) {
    const int m = static_cast<int>(windowSum / window);
    if (m < s.MinWindowLevel) {
      const int t = static_cast<int>(tailSum / tail);
      if (t > s.SyncTailLevel) {
        s.MinWindowLevel = m;
        s.SyncPos = i;
      }
    }
    windowSum += pattern[Wrap(i + window)] - pattern[i];
    tailSum += pattern[Wrap(i + window + tail)] - pattern[Wrap(i + window)];
    i = i + 1 == kLinePoints ? 0 : i + 1;
  }
}

void TrackSyncBar(ReceiverState& s, const ReceptionSettings& settings) {
  s.SyncFound = s.MinWindowLevel < settings.SyncDetectLimit ? 1 : 0;
  if (s.CaptureActive) {
    // A jump outside the capture range, either way round the line, is no detection.
    const int d = std::abs(s.SyncPos - s.PrevSyncPos);
    if (d > settings.SyncCaptureRange && d < kLinePoints - settings.SyncCaptureRange) s.SyncFound = 0;
  }
  if (s.SyncFound) {
    if (s.CaptureCount == 1) {
      s.CaptureActive = 1;
      s.PrevSyncPos = s.SyncPos;
      s.Panel3 = CapturedLamp(s);
      s.CaptureCount = 2;
    } else if (s.CaptureCount < settings.LockCount) {
      s.CaptureCount = s.CaptureCount + 1;
      s.Panel3 = CapturedLamp(s);
    } else {
      s.AvgDrift = (s.SyncPos - s.PrevSyncPos + s.AvgDrift) * 0.5;
      const int d = static_cast<int>(s.AvgDrift);
      if (std::abs(d) >= 2) {
        s.Panel3 = Lamp::Red;
      } else {
        s.Panel3 = Lamp::Aqua;
        s.CaptureLocked = 1;
      }
    }
    s.LostCount = 0;
    s.Panel2 = Lamp::Lime;
    return;
  }
  // Missed: keep the last alignment.
  s.SyncPos = s.PrevSyncPos;
  if (s.LostCount >= settings.FullLockReleaseCount && s.CaptureLocked) {
    s.CaptureActive = 0;
    s.CaptureLocked = 0;
    s.Panel3 = Lamp::Black;
  } else if (s.LostCount >= settings.LockCount && !s.CaptureLocked) {
    s.CaptureActive = 0;
    s.Panel3 = Lamp::Black;
  } else {
    s.CaptureActive = 1;
    s.LostCount = s.LostCount + 1;
    s.Panel3 = CapturedLamp(s);
  }
  s.Panel2 = Lamp::Black;
  s.CaptureCount = 0;
}

// The finished line is the end of the previous line from its start followed
// by the beginning of this one, so every line is handed on one line late.
void AlignLine(ReceiverState& s) {
  const int shift = Wrap(s.SyncPos);
  std::uint8_t rotated[kLinePoints];
  std::memcpy(rotated, s.LineBuffer + shift, kLinePoints - shift);
  std::memcpy(rotated + (kLinePoints - shift), s.LineBuffer, shift);
  std::memcpy(s.LineBuffer, s.PrevRotated, kLinePoints - shift);
  std::memcpy(s.LineBuffer + (kLinePoints - shift), rotated + (kLinePoints - shift), shift);
  std::memcpy(s.PrevRotated, rotated, kLinePoints);
  s.PrevSyncPos = s.SyncPos;
  s.BuffersInLine = 0;
}

void CompleteLine(ReceiverState& s, const ReceptionSettings& settings) {
  if (s.SyncEnabled) {
    FormSyncPattern(s, settings.SyncLevelThreshold);
    int start = 0;
    s.PhasingLine = IsPhasingLine(s, start) ? 1 : 0;
    if (s.PhasingLine) {
      s.SyncPos = start;
      HandlePhasingLine(s);
    } else {
      SearchSyncBar(s, settings);
      TrackSyncBar(s, settings);
    }
  }
  AlignLine(s);
}

}  // namespace

bool LineAssembler::Process(ReceiverState& s, const ReceptionSettings& settings) {
  // Keep the last sample of each bin: point k takes sample (2205 k + 2204) / 800.
  for (int n = 0; n < kBufferSamples; ++n) s.DemodBuffer[n * kPointsPerBuffer / kBufferSamples] = s.DemodBuffer[n];

  const int divider = s.RpmDivider == 2 ? 2 : 1;
  const int points = kPointsPerBuffer / divider;
  const int buffersPerLine = 5 * divider;
  // A line under assembly never runs past the end of the line buffer.
  if (s.BuffersInLine < 0 || s.BuffersInLine >= buffersPerLine) s.BuffersInLine = 0;

  std::uint8_t* out = s.LineBuffer + s.BuffersInLine * points;
  if (divider == 1) {
    for (int i = 0; i < points; ++i) out[i] = ToLevel(s.DemodBuffer[i]);
  } else {
    for (int i = 0; i < points; ++i) out[i] = ToLevel((s.DemodBuffer[2 * i] + s.DemodBuffer[2 * i + 1]) * 0.5);
  }

  s.BuffersInLine = s.BuffersInLine + 1;
  if (s.BuffersInLine != buffersPerLine) return false;
  CompleteLine(s, settings);
  return true;
}

void LineAssembler::ManualSync(ReceiverState& s, int y) {
  // Reduced fully, so a row outside the display still names a line point.
  s.PrevSyncPos = Wrap(s.SyncPos + 8 * (500 - y));
  s.CaptureActive = 1;
  s.SyncEnabled = 1;
}

void LineAssembler::SyncButtonDown(ReceiverState& s) {
  s.SyncEnabled = 1;
  s.SyncFound = 0;
  s.CaptureLocked = 0;
}

void LineAssembler::SyncButtonUp(ReceiverState& s) {
  s.SyncEnabled = 0;
  s.CaptureActive = 0;
  s.CaptureCount = 0;
  s.LostCount = 0;
  s.Panel3 = Lamp::Black;
  s.Panel2 = Lamp::Black;
}

void LineAssembler::SyncLengthChanged(ReceiverState& s, std::int32_t syncWindow) {
  s.SyncWindow = std::max<std::int32_t>(1, syncWindow);
  // The acquisition starts again from searching, with sync on.
  SyncButtonUp(s);
  s.SyncFound = 0;
  s.CaptureLocked = 0;
  s.SyncEnabled = 1;
}

void LineAssembler::DrumSpeedChanged(ReceiverState& s, std::int32_t rpmDivider, std::int32_t syncWindow) {
  s.RpmDivider = rpmDivider;
  s.SyncWindow = std::max<std::int32_t>(1, syncWindow);
  s.SyncFound = 0;
  s.CaptureLocked = 0;
  s.BuffersInLine = 0;
}

}  // namespace tarnwell
