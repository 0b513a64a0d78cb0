// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Synthetic facsimile audio for tests and benchmarks: a greyscale picture sent
// as 22050 Hz, 16-bit mono samples with start signal, phasing lines, sync bars
// and stop signal, optionally with noise and a sample-clock offset. Also small
// file helpers (WAV writer, PGM reader). Any thread; no shared state.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace tarnwell::test {

// Rows of levels 0 (black) .. 255 (white), top row first.
struct FaxImage {
  int Width = 0;
  int Height = 0;
  std::vector<std::uint8_t> Levels;  // Width * Height, row-major

  std::uint8_t At(int x, int y) const { return Levels[static_cast<std::size_t>(y) * Width + x]; }
};

struct FaxSignalOptions {
  int LinesPerMinute = 120;             // 120 or 60
  double LeadSilenceSeconds = 1.0;      // digital zero before everything
  double LeadCarrierSeconds = 0.0;      // then a steady carrier at LeadCarrierLevel
  int LeadCarrierLevel = 128;
  double StartSeconds = 5.0;            // black/white swing at StartSwingHz
  double StartSwingHz = 300.0;
  int PhasingLines = 20;
  double PhasingPulseFraction = 0.05;   // white pulse at each line start, share of the line
  double SyncMs = 20.0;                 // black bar at each picture line start; 0 for none
  double WhiteAfterSyncFraction = 0.05; // white after the bar, share of the line
  double StopSeconds = 5.0;             // black/white swing at StopSwingHz
  double StopSwingHz = 450.0;
  double TrailBlackSeconds = 2.0;       // black carrier after the stop signal
  double TrailSilenceSeconds = 0.5;
  double Amplitude = 16000.0;           // peak of the sub-carrier, in sample units
  // Added white Gaussian noise, signal power over noise power in the full
  // 11025 Hz band. Infinity: no noise.
  double SnrDb = std::numeric_limits<double>::infinity();
  std::uint64_t NoiseSeed = 1;
  // The receiver's sample clock runs fast by this much: every transmitted
  // second spans 22050 * (1 + ppm / 1e6) samples.
  double ClockOffsetPpm = 0.0;
  // The transmitter's lines are this much faster than the drum speed says
  // (each line lasts 1 / (1 + ppm / 1e6) of its nominal time), whatever the
  // sample clocks do; the start and stop signals keep their length.
  double LineRateOffsetPpm = 0.0;
  // Start and stop sent as plain audio tones at StartSwingHz and StopSwingHz
  // instead of black/white swings of the sub-carrier.
  bool PlainControlTones = false;
  // The phasing pulse centred on the line boundary (half at the end of one
  // line, half at the start of the next) instead of at the line start.
  bool PhasingPulseCentred = false;
  // Every audio frequency is this much higher (a receiver tuned off).
  double CarrierOffsetHz = 0.0;
};

// A transmission like the ones other programs send: no sync bar, a phasing
// pulse of 25 ms centred on the line boundary, start and stop as plain tones.
FaxSignalOptions BarlessOptions(int linesPerMinute);

struct FaxSignal {
  std::vector<std::int16_t> Samples;  // 22050 Hz mono
  // Sample indices where the parts begin (and the picture ends).
  std::size_t StartSignalBegin = 0;
  std::size_t PhasingBegin = 0;
  std::size_t PictureBegin = 0;
  std::size_t PictureEnd = 0;
  std::size_t StopSignalBegin = 0;
  double LineSamples = 0.0;  // one line at the receiver's clock
};

constexpr int kFaxSampleRateHz = 22050;

// Frequency of a level: 1500 Hz for 0 to 2300 Hz for 255.
double LevelFrequencyHz(double level);

// The level sent at a point of a picture line, `fraction` 0..1 from the line
// start: sync bar, white, then the row stretched over the rest.
double PictureLineLevel(const FaxImage& image, int row, double fraction, const FaxSignalOptions& options);

FaxSignal GenerateFaxSignal(const FaxImage& image, const FaxSignalOptions& options = {});

// Test chart: four grey levels (40..250, never as dark as a sync bar) in bars
// that move along the line every 8 rows, with a darker band whose position
// depends on the row, so rows and row order can be recognised.
FaxImage TestChart(int width, int height);

// Test chart with the detail that misleads a receiver: a grey wedge, black
// and white bars of 2 to 30 points across part of the line, a grid of thin
// lines, dark blocks that wander from row to row, and a band of fine
// stripes at the rhythm of the control signals.
FaxImage DetailChart(int width, int height);

// Writes interleaved 16-bit samples as a PCM WAV. False with `error` set on failure.
bool WriteWav(const std::string& path, const std::int16_t* samples, std::size_t frames, int rateHz,
              int channels, std::string& error);

// Reads an 8-bit binary PGM ("P5"). False on any other content.
bool ReadPgm(const std::string& path, FaxImage& image);

}  // namespace tarnwell::test
