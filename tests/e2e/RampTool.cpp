// SPDX-License-Identifier: GPL-3.0-or-later
// Test tool of the end-to-end capture test: writes the test clip (a ramp of
// every int16 value from -32768 up, 22050 Hz mono WAV) and checks that a raw
// int16 capture dump holds that ramp exactly once, whole and in order.
// Silence around the ramp is allowed. For sound servers that resample (and
// so cannot pass samples unchanged) it writes a tone and checks that the
// capture holds it at the same frequency and length.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr int kRateHz = 22050;
constexpr std::size_t kRampSamples = 65536;

std::int16_t RampAt(std::size_t i) { return static_cast<std::int16_t>(static_cast<int>(i) - 32768); }

void PutLe(std::vector<unsigned char>& out, std::uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

int WriteWav(const char* path, const std::vector<std::int16_t>& samples) {
  std::vector<unsigned char> wav;
  const std::uint32_t dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
  wav.insert(wav.end(), {'R', 'I', 'F', 'F'});
  PutLe(wav, 36 + dataBytes, 4);
  wav.insert(wav.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  PutLe(wav, 16, 4);
  PutLe(wav, 1, 2);           // PCM
  PutLe(wav, 1, 2);           // mono
  PutLe(wav, kRateHz, 4);
  PutLe(wav, kRateHz * 2, 4);  // bytes per second
  PutLe(wav, 2, 2);           // block
  PutLe(wav, 16, 2);          // bits
  wav.insert(wav.end(), {'d', 'a', 't', 'a'});
  PutLe(wav, dataBytes, 4);
  for (std::int16_t v : samples) PutLe(wav, static_cast<std::uint16_t>(v), 2);
  FILE* f = std::fopen(path, "wb");
  if (f == nullptr || std::fwrite(wav.data(), 1, wav.size(), f) != wav.size() || std::fclose(f) != 0) {
    std::fprintf(stderr, "cannot write %s\n", path);
    return 1;
  }
  return 0;
}

int Write(const char* path) {
  std::vector<std::int16_t> ramp(kRampSamples);
  for (std::size_t i = 0; i < kRampSamples; ++i) ramp[i] = RampAt(i);
  return WriteWav(path, ramp);
}

constexpr double kToneSeconds = 3.0;
constexpr double kToneAmplitude = 12000.0;
constexpr double kMaxHoleMs = 150.0;

int WriteTone(const char* path, double hz) {
  std::vector<std::int16_t> tone(static_cast<std::size_t>(kToneSeconds * kRateHz));
  for (std::size_t i = 0; i < tone.size(); ++i)
    tone[i] = static_cast<std::int16_t>(std::lround(kToneAmplitude * std::sin(2.0 * M_PI * hz * i / kRateHz)));
  return WriteWav(path, tone);
}

bool ReadDump(const char* path, std::vector<std::int16_t>& dump) {
  FILE* f = std::fopen(path, "rb");
  if (f == nullptr) {
    std::fprintf(stderr, "FAIL: no capture dump %s\n", path);
    return false;
  }
  unsigned char b[2];
  while (std::fread(b, 1, 2, f) == 2) dump.push_back(static_cast<std::int16_t>(b[0] | (b[1] << 8)));
  std::fclose(f);
  return true;
}

// The tone must be there as long as it was played and at its frequency,
// measured in samples of 22050 Hz: a capture at the wrong rate shifts both.
int CheckTone(const char* path, double hz, double toleranceHz) {
  std::vector<std::int16_t> dump;
  if (!ReadDump(path, dump)) return 1;
  std::size_t first = dump.size(), last = 0;
  for (std::size_t i = 0; i < dump.size(); ++i) {
    if (std::abs(dump[i]) > kToneAmplitude / 2) {
      first = std::min(first, i);
      last = i;
    }
  }
  if (first >= last) {
    std::printf("FAIL: no tone in the dump (%zu samples)\n", dump.size());
    return 1;
  }
  const double seconds = static_cast<double>(last - first) / kRateHz;
  // A hole inside the tone: audio replaced by silence. A busy machine makes
  // PipeWire's graph miss a cycle or two now and then (holes of 43 or 85 ms,
  // seen with parecord as well), so short holes are only reported; the
  // program itself never adds silence, and audio it drops shortens the tone.
  std::size_t longestQuiet = 0, quietAt = 0, run = 0;
  for (std::size_t i = first; i <= last; ++i) {
    run = std::abs(dump[i]) > kToneAmplitude / 2 ? 0 : run + 1;
    if (run > longestQuiet) {
      longestQuiet = run;
      quietAt = i + 1 - run;
    }
  }
  const double holeMs = 1000.0 * static_cast<double>(longestQuiet) / kRateHz;
  if (longestQuiet > static_cast<std::size_t>(3 * kRateHz / hz)) {
    std::printf("%s: a hole of %.1f ms inside the tone, %.3f s into the capture (tone %.3f s long, played %.3f s)\n",
                holeMs > kMaxHoleMs ? "FAIL" : "note", holeMs, static_cast<double>(quietAt) / kRateHz, seconds,
                kToneSeconds);
    if (holeMs > kMaxHoleMs) return 1;
  }
  // Rising zero crossings, interpolated, away from the ends where a
  // resampler's filter rings in and out.
  const std::size_t margin = kRateHz / 5;
  double firstCrossing = -1, lastCrossing = -1;
  int crossings = 0;
  for (std::size_t i = first + margin; i + 1 < last - margin; ++i) {
    if (dump[i] < 0 && dump[i + 1] >= 0) {
      const double t = i + static_cast<double>(-dump[i]) / (dump[i + 1] - dump[i]);
      if (firstCrossing < 0) firstCrossing = t;
      lastCrossing = t;
      ++crossings;
    }
  }
  if (crossings < 100) {
    std::printf("FAIL: only %d cycles of the tone found\n", crossings);
    return 1;
  }
  const double measured = (crossings - 1) / (lastCrossing - firstCrossing) * kRateHz;
  std::printf("tone: %.3f Hz over %.3f s from %.3f s into the capture, ending %.3f s before its end (played %.3f Hz "
              "over %.3f s)\n",
              measured, seconds, static_cast<double>(first) / kRateHz,
              static_cast<double>(dump.size() - 1 - last) / kRateHz, hz, kToneSeconds);
  if (std::fabs(measured - hz) > toleranceHz) {
    std::printf("FAIL: the tone arrived at %.3f Hz, not %.1f +- %.1f Hz\n", measured, hz, toleranceHz);
    return 1;
  }
  if (std::fabs(seconds - kToneSeconds) > 0.1) {
    std::printf("FAIL: the tone lasted %.3f s in the capture, not %.1f s\n", seconds, kToneSeconds);
    return 1;
  }
  std::printf("ok: the tone arrived at the right frequency and length\n");
  return 0;
}

int Check(const char* path) {
  std::vector<std::int16_t> dump;
  if (!ReadDump(path, dump)) return 1;
  std::printf("dump: %zu samples (%.2f s, %zu buffers of 2205%s)\n", dump.size(), dump.size() / double(kRateHz),
              dump.size() / 2205, dump.size() % 2205 == 0 ? "" : ", NOT whole buffers");
  // Where the ramp starts: -32768 followed by -32767. Exactly one start.
  std::vector<std::size_t> starts;
  for (std::size_t i = 0; i + 1 < dump.size(); ++i) {
    if (dump[i] == -32768 && dump[i + 1] == -32767) starts.push_back(i);
  }
  if (starts.size() != 1) {
    std::printf("FAIL: the ramp starts %zu times in the dump (expected once)\n", starts.size());
    return 1;
  }
  const std::size_t at = starts[0];
  std::printf("ramp starts at sample %zu (%.3f s into the capture)\n", at, at / double(kRateHz));
  for (std::size_t i = 0; i < kRampSamples; ++i) {
    if (at + i >= dump.size()) {
      std::printf("FAIL: the dump ends %zu samples into the ramp\n", i);
      return 1;
    }
    if (dump[at + i] != RampAt(i)) {
      std::printf("FAIL: ramp sample %zu is %d, expected %d (lost or repeated audio)\n", i, dump[at + i], RampAt(i));
      return 1;
    }
  }
  // Everything outside the ramp must be near silence: no stray copy of a piece of it.
  std::size_t loud = 0;
  for (std::size_t i = 0; i < dump.size(); ++i) {
    if ((i < at || i >= at + kRampSamples) && (dump[i] > 64 || dump[i] < -64)) ++loud;
  }
  if (loud != 0) {
    std::printf("FAIL: %zu samples outside the ramp are not silence\n", loud);
    return 1;
  }
  std::printf("ok: the whole ramp (%zu samples) once, in order\n", kRampSamples);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "write") == 0) return Write(argv[2]);
  if (argc == 3 && std::strcmp(argv[1], "check") == 0) return Check(argv[2]);
  if (argc == 4 && std::strcmp(argv[1], "tone") == 0) return WriteTone(argv[2], std::atof(argv[3]));
  if (argc == 5 && std::strcmp(argv[1], "check-tone") == 0)
    return CheckTone(argv[2], std::atof(argv[3]), std::atof(argv[4]));
  std::fprintf(stderr,
               "usage: %s write CLIP.wav | check DUMP.raw | tone CLIP.wav HZ | check-tone DUMP.raw HZ TOLERANCE_HZ\n",
               argv[0]);
  return 2;
}
