// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/FaxSignalGenerator.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <random>

#include "support/Gaussian.h"

namespace tarnwell::test {

namespace {

// Turns a greyscale picture into the sound of a facsimile transmission, and supplies pictures and
// file access for it. The generator first lays the parts end to end in transmitter seconds, then
// walks through the receiver's samples, finding for each one the part it falls in and the level
// sent there. The level sets a frequency, which advances a running phase; noise comes last, before
// rounding to 16 bits. Charts drawn here or read from a PGM file serve as input, and the WAV
// writer can store the resulting samples.
constexpr double kPi = 3.14159265358979323846;

// One stretch of the transmission, in transmitter seconds.
enum class PartKind { Silence, Carrier, StartSwing, Phasing, Picture, StopSwing, Black };

struct Part {
  PartKind Kind;
  double BeginSeconds;
  double EndSeconds;
};

double SwingLevel(double seconds, double swingHz) {
  const double cycles = seconds * swingHz;
  return cycles - std::floor(cycles) < 0.5 ? 255.0 : 0.0;
}

}  // namespace

double LevelFrequencyHz(double level) { return 1500.0 + level * 800.0 / 255.0; }

// At 120 lpm a 20 ms bar takes 0.04 of the line and the default white 0.05, leaving 0.91 for the
// row. Fraction 0.545 is then halfway through it, near the middle column. Without a bar the white
// strip is dropped too, and the row fills the whole line.
double PictureLineLevel(const FaxImage& image, int row, double fraction, const FaxSignalOptions& options) {
  const double lineSeconds = 60.0 / options.LinesPerMinute;
  const double syncFraction = options.SyncMs / 1000.0 / lineSeconds;
  const double whiteFraction = options.SyncMs > 0.0 ? options.WhiteAfterSyncFraction : 0.0;
  if (fraction < syncFraction) return 0.0;
  if (fraction < syncFraction + whiteFraction) return 255.0;
  const double picture = (fraction - syncFraction - whiteFraction) / (1.0 - syncFraction - whiteFraction);
  const int x = std::clamp(static_cast<int>(picture * image.Width), 0, image.Width - 1);
  return image.At(x, row);
}

FaxSignalOptions BarlessOptions(int linesPerMinute) {
  FaxSignalOptions o;
  o.LinesPerMinute = linesPerMinute;
  o.SyncMs = 0.0;
  o.PhasingPulseCentred = true;
  // 25 ms as a share of the line: 0.05 at 120 lpm, 0.025 at 60 lpm.
  o.PhasingPulseFraction = 0.025 / (60.0 / linesPerMinute);
  o.PlainControlTones = true;
  return o;
}

FaxSignal GenerateFaxSignal(const FaxImage& image, const FaxSignalOptions& options) {
  // At 120 lpm and +100 ppm a line lasts about 0.49995 s instead of 0.5 s.
  const double lineSeconds = 60.0 / options.LinesPerMinute / (1.0 + options.LineRateOffsetPpm * 1e-6);
  std::vector<Part> parts;
  double t = 0.0;
  // Each part begins exactly where the last one ended. A part of zero seconds may stay in the
  // list, as the sample loop steps over it.
  auto add = [&](PartKind kind, double seconds) {
    parts.push_back({kind, t, t + seconds});
    t += seconds;
  };
  add(PartKind::Silence, options.LeadSilenceSeconds);
  add(PartKind::Carrier, options.LeadCarrierSeconds);
  const double startBegin = t;
  add(PartKind::StartSwing, options.StartSeconds);
  const double phasingBegin = t;
  add(PartKind::Phasing, options.PhasingLines * lineSeconds);
  const double pictureBegin = t;
  add(PartKind::Picture, image.Height * lineSeconds);
  const double stopBegin = t;
  add(PartKind::StopSwing, options.StopSeconds);
  add(PartKind::Black, options.TrailBlackSeconds);
  add(PartKind::Silence, options.TrailSilenceSeconds);

  const double samplesPerSecond = kFaxSampleRateHz * (1.0 + options.ClockOffsetPpm * 1e-6);
  // Converts times counted from the very beginning, so rounding does not add up from part to part.
  auto toSample = [&](double seconds) { return static_cast<std::size_t>(std::llround(seconds * samplesPerSecond)); };

  FaxSignal signal;
  signal.StartSignalBegin = toSample(startBegin);
  signal.PhasingBegin = toSample(phasingBegin);
  signal.PictureBegin = toSample(pictureBegin);
  signal.PictureEnd = toSample(stopBegin);
  signal.StopSignalBegin = signal.PictureEnd;
  signal.LineSamples = lineSeconds * samplesPerSecond;

  const std::size_t total = toSample(t);
  signal.Samples.resize(total);
  const bool noisy = std::isfinite(options.SnrDb);
  // A sine of peak A has power A²/2. With amplitude 16000 and 20 dB, the noise power is 128000000
  // / 100, so sigma is about 1131.
  const double noiseSigma =
      noisy ? std::sqrt(options.Amplitude * options.Amplitude / 2.0 / std::pow(10.0, options.SnrDb / 10.0)) : 0.0;
  Gaussian noise(options.NoiseSeed);

  // Carried across all parts, so a change of frequency never makes the wave jump.
  double phase = 0.0;
  std::size_t partIndex = 0;
  for (std::size_t n = 0; n < total; ++n) {
    const double seconds = static_cast<double>(n) / samplesPerSecond;
    while (partIndex + 1 < parts.size() && seconds >= parts[partIndex].EndSeconds) ++partIndex;
    const Part& part = parts[partIndex];
    const double into = seconds - part.BeginSeconds;
    // Negative values are markers, not levels: -1 sends nothing, -2 the plain start tone, -3 the
    // plain stop tone. They are assigned as exact constants, which lets the code below compare
    // them with ==.
    double level = -1.0;  // silence
    switch (part.Kind) {
      case PartKind::Silence:
        break;
      case PartKind::Carrier:
        level = options.LeadCarrierLevel;
        break;
      case PartKind::StartSwing:
        level = options.PlainControlTones ? -2.0 : SwingLevel(into, options.StartSwingHz);
        break;
      case PartKind::StopSwing:
        level = options.PlainControlTones ? -3.0 : SwingLevel(into, options.StopSwingHz);
        break;
      case PartKind::Phasing: {
        const double lines = into / lineSeconds;
        const double f = lines - std::floor(lines);
        const double w = options.PhasingPulseFraction;
        // With a share of 0.05, the centred pulse is white below 0.025 and from 0.975 up, so it
        // straddles the line boundary.
        const bool pulse = options.PhasingPulseCentred ? (f < w / 2 || f >= 1.0 - w / 2) : f < w;
        level = pulse ? 255.0 : 0.0;
        break;
      }
      case PartKind::Picture: {
        const double lines = into / lineSeconds;
        // Rounding at the very end could give a row equal to Height; the last row is used instead.
        const int row = std::min(static_cast<int>(lines), image.Height - 1);
        level = PictureLineLevel(image, row, lines - std::floor(lines), options);
        break;
      }
      case PartKind::Black:
        level = 0.0;
        break;
    }
    double value = 0.0;
    if (level >= 0.0 || level < -1.5) {
      const double hz = level == -2.0   ? options.StartSwingHz
                        : level == -3.0 ? options.StopSwingHz
                                        : LevelFrequencyHz(level);
      // Phase advances by the transmitted frequency over one receiver sample.
      phase += 2.0 * kPi * (hz + options.CarrierOffsetHz) / samplesPerSecond;
      // Keeps the sine's argument small over long signals. At 2300 Hz a sample adds about a tenth
      // of a turn, so one subtraction is enough.
      if (phase > 2.0 * kPi) phase -= 2.0 * kPi;
      value = options.Amplitude * std::sin(phase);
    }
    if (noisy) value += noiseSigma * noise.Next();
    signal.Samples[n] = static_cast<std::int16_t>(std::clamp(std::lround(value), -32768L, 32767L));
  }
  return signal;
}

FaxImage TestChart(int width, int height) {
  FaxImage image;
  image.Width = width;
  image.Height = height;
  image.Levels.resize(static_cast<std::size_t>(width) * height);
  static constexpr std::uint8_t kBars[4] = {40, 110, 180, 250};
  for (int y = 0; y < height; ++y) {
    // The band moves 37 columns per row and wraps: at width 1000, row 28 starts it at 36. A band
    // reaching the right edge is cut off there, not continued at the left.
    const int bandStart = (y * 37) % width;
    for (int x = 0; x < width; ++x) {
      std::uint8_t level = kBars[(x * 4 / width + y / 8) % 4];
      if (x >= bandStart && x < bandStart + width / 10) level = 70;
      image.Levels[static_cast<std::size_t>(y) * width + x] = level;
    }
  }
  return image;
}

FaxImage DetailChart(int width, int height) {
  FaxImage image;
  image.Width = width;
  image.Height = height;
  image.Levels.assign(static_cast<std::size_t>(width) * height, 230);
  auto set = [&](int x, int y, std::uint8_t v) { image.Levels[static_cast<std::size_t>(y) * width + x] = v; };
  // Line points per image column.
  const double pointsPerColumn = 4000.0 / width;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const double point = x * pointsPerColumn;
      std::uint8_t v = 230;
      if (point < 600) {
        v = static_cast<std::uint8_t>(255 * (y % 50) / 49);  // wedge down the rows
      } else if (point < 1400) {
        // bars whose width grows along the line, 2 to 30 points
        const double width = 2 + (point - 600) / 800 * 28;
        v = static_cast<int>((point - 600) / width) % 2 ? 255 : 0;
      } else if (point < 2200) {
        v = (y % 12 == 0 || static_cast<int>(point) % 80 < 4) ? 0 : 240;  // grid
      } else if (point < 3000) {
        // As 7 leaves 1 modulo 6, the block moves one place along every 20 rows and returns to the
        // first after 120.
        const int block = (y / 20 * 7) % 6;
        v = static_cast<int>((point - 2200) / 133) == block ? 10 : 200;  // wandering dark block
      } else {
        // stripes at the start (26.7 points) and stop (17.8 points) rhythm
        const double period = y % 40 < 20 ? 8000.0 / 300 : 8000.0 / 450;
        // 4000 points in a 0.5 s line are 8000 points per second, so at 120 lpm the periods match
        // 300 and 450 Hz when the picture fills the line.
        v = std::fmod(point - 3000, period) < period / 2 ? 255 : 0;
      }
      set(x, y, v);
    }
  }
  return image;
}

bool WriteWav(const std::string& path, const std::int16_t* samples, std::size_t frames, int rateHz,
              int channels, std::string& error) {
  SF_INFO info{};
  info.samplerate = rateHz;
  info.channels = channels;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  if (file == nullptr) {
    error = "cannot create " + path + ": " + sf_strerror(nullptr);
    return false;
  }
  const sf_count_t written = sf_writef_short(file, samples, static_cast<sf_count_t>(frames));
  // Closed before either result is judged, so the file is released on both paths and a failure
  // while finishing it also counts.
  const bool closed = sf_close(file) == 0;
  if (written != static_cast<sf_count_t>(frames) || !closed) {
    error = "cannot write " + path;
    return false;
  }
  return true;
}

bool ReadPgm(const std::string& path, FaxImage& image) {
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  int width = 0, height = 0, maxValue = 0;
  // A rejected header leaves the image untouched. Comment lines inside the header are not skipped,
  // so they make the read fail.
  if (!(in >> magic >> width >> height >> maxValue) || magic != "P5" || maxValue != 255 || width <= 0 ||
      height <= 0) {
    return false;
  }
  in.get();  // the single white space before the pixels
  image.Width = width;
  image.Height = height;
  image.Levels.resize(static_cast<std::size_t>(width) * height);
  in.read(reinterpret_cast<char*>(image.Levels.data()), static_cast<std::streamsize>(image.Levels.size()));
  // When the pixel data is too short, the result is false but the image already has its new size.
  return static_cast<std::size_t>(in.gcount()) == image.Levels.size();
}

}  // namespace tarnwell::test
