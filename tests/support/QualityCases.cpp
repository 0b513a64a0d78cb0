// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/QualityCases.h"

#include <cmath>
#include <limits>
#include <memory>

#include "support/CorpusCases.h"
#include "support/EngineRun.h"
#include "support/FaxSignalGenerator.h"
#include "support/HfChannel.h"
#include "support/WeatherChart.h"

namespace tarnwell::test {

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();
// A clean transmission's chart at its own width: the goal.
constexpr double kCleanChartGoal = 0.98;
// The shared recording's transmitter: 5512 samples a line at 11025 Hz instead of 5512.5.
constexpr double kFixturePpm = 0.5 / 5512.0 * 1e6;

// The shared recording, or a generated transmission of the same habits (no
// bar, centred phasing pulse, plain tones, +91 ppm) when it is not there.
struct Fixture {
  std::vector<std::int16_t> Samples;
  FaxImage Chart;
  ExpectedPicture Expected;
  SentImage Source;  // each row over one whole line
  bool Shared = false;
  double PictureBeginSeconds = 16.5;  // where the chart's first row begins
  double LineSeconds = 0.5 / (1.0 + kFixturePpm * 1e-6);
};

std::shared_ptr<const Fixture> LoadFixture(const std::string& sharedDir) {
  auto f = std::make_shared<Fixture>();
  if (!sharedDir.empty() && ReadPgm(sharedDir + "/fixtures/chart_a.pgm", f->Chart) &&
      ReadRecordingSamples(sharedDir + "/fixtures/chart_a_576_120_clean.wav", f->Samples)) {
    f->Shared = true;
  } else {
    f->Chart = WeatherChart(1809, 400);
    FaxSignalOptions o = BarlessOptions(120);
    o.LineRateOffsetPpm = kFixturePpm;
    const FaxSignal signal = GenerateFaxSignal(f->Chart, o);
    f->Samples = signal.Samples;
    f->PictureBeginSeconds = static_cast<double>(signal.PictureBegin) / kFaxSampleRateHz;
  }
  f->Expected = ExpectWholeLineRows(f->Chart);
  f->Source = SentImage{f->Chart, BarlessOptions(120)};
  return f;
}

// Rows first .. last - 1 of an image.
FaxImage Rows(const FaxImage& image, int first, int last) {
  FaxImage part;
  part.Width = image.Width;
  part.Height = last - first;
  part.Levels.assign(image.Levels.begin() + static_cast<std::ptrdiff_t>(first) * image.Width,
                     image.Levels.begin() + static_cast<std::ptrdiff_t>(last) * image.Width);
  return part;
}

QualityTransmission Generated(const FaxImage& image, const FaxSignalOptions& o) {
  QualityTransmission t;
  t.Samples = GenerateFaxSignal(image, o).Samples;
  t.Pictures.push_back(ExpectGenerated(image, o));
  t.Sources.push_back(SentImage{image, o});
  t.TruePpm.push_back(o.LineRateOffsetPpm + o.ClockOffsetPpm);
  return t;
}

void AddSharedRecordingCases(std::vector<QualityCase>& cases, const std::string& sharedDir) {
  const auto fixture = LoadFixture(sharedDir);
  const std::string base = fixture->Shared ? "shared recording" : "stand-in for the shared recording";
  auto through = [fixture](const HfChannelOptions& channel) {
    return [fixture, channel] {
      QualityTransmission t;
      t.Samples = PassHfChannel(fixture->Samples, channel);
      t.Pictures.push_back(fixture->Expected);
      t.Sources.push_back(fixture->Source);
      t.TruePpm.push_back(kFixturePpm + channel.ClockPpm);
      return t;
    };
  };
  auto add = [&](const std::string& name, double goal, std::function<QualityTransmission()> make,
                 const std::string& group = "", double clockGoal = 0.0) {
    QualityCase c;
    c.Name = base + ", " + name;
    c.Group = group;
    c.Goal = goal;
    c.ClockGoalPpm = clockGoal;
    c.StandardManual = true;  // plain tones: today's chain hears no start
    c.Make = std::move(make);
    cases.push_back(std::move(c));
  };

  add("clean", 0.97, [fixture] {
    QualityTransmission t;
    t.Samples = fixture->Samples;
    t.Pictures.push_back(fixture->Expected);
    t.Sources.push_back(fixture->Source);
    t.TruePpm.push_back(kFixturePpm);
    return t;
  });
  cases.back().ChartGoal = kCleanChartGoal;
  HfChannelOptions noisy;
  noisy.SnrDb = 10.0;
  add("10 dB SNR in 3 kHz", 0.95, through(noisy));
  noisy.NoiseBandHz = 11025.0;
  add("10 dB SNR (whole band)", 0.95, through(noisy));
  for (double offset : {30.0, -30.0, 60.0, -60.0, 100.0, -100.0}) {
    HfChannelOptions mistuned;
    mistuned.OffsetHz = offset;
    char name[64];
    std::snprintf(name, sizeof name, "receiver %+.0f Hz off", offset);
    add(name, std::fabs(offset) <= 60.0 ? 0.95 : 0.0, through(mistuned));
  }

  // The goals are set with the noise counted over the whole band, as the
  // fax generator counts it; the same paths with the noise counted in 3 kHz
  // (5.6 dB more of it) are shown beside them.
  struct Fading {
    const char* Name;
    HfChannelOptions (*Make)(double, std::uint64_t);
    double SnrDb;
    double SpreadHz;  // 0: the condition's own
    double NoiseBandHz;
    double Goal;
    double ClockGoal;
  };
  const Fading fadings[] = {
      {"moderate fading (1 ms, 0.5 Hz, 20 dB)", ModerateChannel, 20.0, 0.0, 11025.0, 0.88, 5.0},
      {"disturbed fading (2 ms, 1 Hz, 15 dB)", DisturbedChannel, 15.0, 0.0, 11025.0, 0.82, 0.0},
      {"disturbed fading at 10 dB", DisturbedChannel, 10.0, 0.0, 11025.0, 0.72, 0.0},
      {"disturbed fading with 2 Hz spread (15 dB)", DisturbedChannel, 15.0, 2.0, 11025.0, 0.0, 0.0},
      {"moderate fading, 20 dB in 3 kHz", ModerateChannel, 20.0, 0.0, 3000.0, 0.0, 0.0},
      {"disturbed fading, 15 dB in 3 kHz", DisturbedChannel, 15.0, 0.0, 3000.0, 0.0, 0.0},
  };
  for (const Fading& f : fadings) {
    for (std::uint64_t seed = 1; seed <= 5; ++seed) {
      HfChannelOptions channel = f.Make(f.SnrDb, seed);
      channel.NoiseBandHz = f.NoiseBandHz;
      if (f.SpreadHz > 0) channel.SpreadHz = f.SpreadHz;
      add(std::string(f.Name) + ", seed " + std::to_string(seed), f.Goal, through(channel), f.Name, f.ClockGoal);
    }
  }

  // Joined 100 s into the transmission: no start signal, no phasing; the
  // operator starts the sweep.
  {
    QualityCase c;
    c.Name = base + ", joined in the middle (sweep started by hand)";
    c.ManualStart = true;
    c.StandardManual = true;
    c.JudgeShift = false;  // nothing says where the line starts
    c.Goal = 0.95;
    c.Make = [fixture] {
      QualityTransmission t;
      const auto from = static_cast<std::size_t>(100.0 * kFaxSampleRateHz);
      t.Samples.assign(fixture->Samples.begin() + static_cast<std::ptrdiff_t>(from), fixture->Samples.end());
      // The first whole row after the join, and one to spare.
      const int first = static_cast<int>(std::ceil((100.0 - fixture->PictureBeginSeconds) / fixture->LineSeconds)) + 1;
      const FaxImage rest = Rows(fixture->Chart, first, fixture->Chart.Height);
      t.Pictures.push_back(ExpectWholeLineRows(rest));
      t.Sources.push_back(SentImage{rest, fixture->Source.Options});
      t.TruePpm.push_back(kFixturePpm);
      return t;
    };
    cases.push_back(std::move(c));
  }

  // Two senders: the recording, then after a pause a transmitter with sync
  // bars and swings but no phasing lines, its clock 80 ppm fast.
  {
    QualityCase c;
    c.Name = base + ", then a second sender without phasing (bar, +80 ppm)";
    c.Goal = 0.95;
    c.StandardManual = true;
    c.Make = [fixture] {
      QualityTransmission t;
      t.Samples = fixture->Samples;
      t.Pictures.push_back(fixture->Expected);
      t.Sources.push_back(fixture->Source);
      t.TruePpm.push_back(kFixturePpm);
      t.Samples.insert(t.Samples.end(), 3 * kFaxSampleRateHz, 0);
      const FaxImage second = WeatherChart(1809, 300);
      FaxSignalOptions o;
      o.PhasingLines = 0;
      o.LineRateOffsetPpm = 80.0;
      const FaxSignal signal = GenerateFaxSignal(second, o);
      t.Samples.insert(t.Samples.end(), signal.Samples.begin(), signal.Samples.end());
      t.Pictures.push_back(ExpectGenerated(second, o));
      t.Sources.push_back(SentImage{second, o});
      t.TruePpm.push_back(80.0);
      return t;
    };
    cases.push_back(std::move(c));
  }

  // Other drum speeds and IOC 288, sent the way the recording's transmitter
  // sends (plain tones, centred phasing pulse), with nothing set for them.
  const FaxImage chart = fixture->Chart;
  for (int lpm : {60, 90, 240}) {
    QualityCase c;
    c.Name = std::to_string(lpm) + " lpm, no bar, plain tones, +50 ppm (drum speed not given)";
    c.Goal = lpm == 60 ? 0.95 : 0.90;
    c.StandardLpm = lpm == 60 ? 60 : 120;
    c.StandardManual = true;
    c.Make = [chart, lpm] {
      FaxSignalOptions o = BarlessOptions(lpm);
      o.LineRateOffsetPpm = 50.0;
      return Generated(chart, o);
    };
    cases.push_back(std::move(c));
  }
  for (bool plain : {false, true}) {
    QualityCase c;
    c.Name = std::string("IOC 288, 675 Hz start as ") + (plain ? "a plain tone" : "a swing") + ", no bar, -120 ppm";
    c.Goal = 0.95;
    c.StandardManual = true;
    c.Make = [chart, plain] {
      FaxSignalOptions o = BarlessOptions(120);
      o.PlainControlTones = plain;
      o.StartSwingHz = 675.0;
      o.LineRateOffsetPpm = -120.0;
      QualityTransmission t = Generated(HalfWidth(chart), o);
      t.Sources.back().Ioc = 288;
      return t;
    };
    cases.push_back(std::move(c));
  }
}

// A check set that no tuning looked at: a weather chart, with and without
// bars, through fading paths of seeds of its own.
void AddWeatherChartCases(std::vector<QualityCase>& cases) {
  const FaxImage weather = WeatherChart(1809, 360);
  for (std::uint64_t seed = 11; seed <= 13; ++seed) {
    QualityCase c;
    c.Name = "weather chart, no bar, plain tones, +60 ppm, moderate fading, seed " + std::to_string(seed);
    c.Group = "weather chart, moderate fading";
    c.Goal = 0.85;
    c.ClockGoalPpm = 5.0;
    c.StandardManual = true;
    c.Make = [weather, seed] {
      FaxSignalOptions o = BarlessOptions(120);
      o.LineRateOffsetPpm = 60.0;
      QualityTransmission t = Generated(weather, o);
      HfChannelOptions channel = ModerateChannel(20.0, seed);
      channel.NoiseBandHz = 11025.0;
      t.Samples = PassHfChannel(t.Samples, channel);
      return t;
    };
    cases.push_back(std::move(c));
  }
  for (std::uint64_t seed = 21; seed <= 23; ++seed) {
    QualityCase c;
    c.Name = "weather chart, sync bar, swings, -70 ppm, disturbed fading, seed " + std::to_string(seed);
    c.Group = "weather chart, bar, disturbed fading";
    c.Goal = 0.82;
    c.Make = [weather, seed] {
      FaxSignalOptions o;
      o.LineRateOffsetPpm = -70.0;
      QualityTransmission t = Generated(weather, o);
      HfChannelOptions channel = DisturbedChannel(15.0, seed);
      channel.NoiseBandHz = 11025.0;
      t.Samples = PassHfChannel(t.Samples, channel);
      return t;
    };
    cases.push_back(std::move(c));
  }
}

// The generated transmissions the table has always had: no bar (plain
// tones, centred pulse) or a 20 ms bar with swings, at 120 and 60 lpm; noise
// here is measured over the whole 11025 Hz band.
void AddGeneratedCases(std::vector<QualityCase>& cases, const FaxImage& chart) {
  for (int lpm : {120, 60}) {
    struct Case {
      const char* Name;
      double Ppm;
      double OffsetHz;
      double SnrDb;
    };
    const Case barless[] = {{"clean", 0, 0, kInfinity},       {"-300 ppm", -300, 0, kInfinity},
                            {"-100 ppm", -100, 0, kInfinity}, {"+100 ppm", 100, 0, kInfinity},
                            {"+300 ppm", 300, 0, kInfinity},  {"carrier +30 Hz", 0, 30, kInfinity},
                            {"10 dB SNR (whole band), +100 ppm", 100, 0, 10.0}};
    const std::string speed = std::to_string(lpm) + " lpm, ";
    for (const Case& k : barless) {
      QualityCase c;
      c.Name = "no bar, " + speed + k.Name;
      c.Goal = 0.95;
      if (std::string(k.Name) == "clean") c.ChartGoal = kCleanChartGoal;
      c.StandardLpm = lpm;
      c.StandardManual = true;
      c.Make = [chart, k, lpm] {
        FaxSignalOptions o = BarlessOptions(lpm);
        o.LineRateOffsetPpm = k.Ppm;
        o.SnrDb = k.SnrDb;
        // A mistuned receiver's plain tones are still plain tones.
        o.CarrierOffsetHz = k.OffsetHz;
        return Generated(chart, o);
      };
      cases.push_back(std::move(c));
    }
    const FaxImage detail = DetailChart(1800, lpm == 120 ? 200 : 100);
    {
      QualityCase c;
      c.Name = "no bar, " + speed + "fine bars, grid and tone-rate stripes";
      c.Goal = 0.95;
      c.StandardLpm = lpm;
      c.StandardManual = true;
      c.Make = [detail, lpm] { return Generated(detail, BarlessOptions(lpm)); };
      cases.push_back(std::move(c));
    }
    for (double snr : {kInfinity, 10.0}) {
      const std::string noise = std::isfinite(snr) ? "10 dB SNR (whole band)" : "clean";
      for (bool fine : {false, true}) {
        QualityCase c;
        c.Name = "sync bar, " + speed + (fine ? "fine bars and grid, " : "+100 ppm, ") + noise;
        if (!std::isfinite(snr)) c.ChartGoal = kCleanChartGoal;
        // Judged against today's chain, which follows the bar too.
        c.StandardLpm = lpm;
        const FaxImage image = fine ? detail : chart;
        c.Make = [image, lpm, snr] {
          FaxSignalOptions o;
          o.LinesPerMinute = lpm;
          o.SnrDb = snr;
          o.LineRateOffsetPpm = 100;
          return Generated(image, o);
        };
        cases.push_back(std::move(c));
      }
    }
  }
}

}  // namespace

FaxImage HalfWidth(const FaxImage& image) {
  FaxImage half;
  half.Width = (image.Width + 1) / 2;
  half.Height = image.Height;
  half.Levels.resize(static_cast<std::size_t>(half.Width) * half.Height);
  for (int y = 0; y < half.Height; ++y) {
    for (int x = 0; x < half.Width; ++x) {
      const int a = image.At(2 * x, y);
      const int b = image.At(std::min(2 * x + 1, image.Width - 1), y);
      half.Levels[static_cast<std::size_t>(y) * half.Width + x] = static_cast<std::uint8_t>((a + b + 1) / 2);
    }
  }
  return half;
}

ExpectedPicture ExpectChart(const SentImage& sent, int width) { return ExpectGenerated(sent.Image, sent.Options, width); }

std::vector<QualityCase> QualityCases(const std::string& sharedDir) {
  std::vector<QualityCase> cases;
  AddSharedRecordingCases(cases, sharedDir);
  AddWeatherChartCases(cases);
  FaxImage chart;
  if (sharedDir.empty() || !ReadPgm(sharedDir + "/fixtures/chart_a.pgm", chart)) chart = DetailChart(1800, 400);
  AddGeneratedCases(cases, chart);
  AddCorpusCases(cases);
  return cases;
}

}  // namespace tarnwell::test
