// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/CorpusCases.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include "support/ChartCorpus.h"
#include "support/HfChannel.h"

namespace tarnwell::test {

namespace {

constexpr int kWidth = 1809;
constexpr int kRows = 300;
// Rows sent before a late receiver joins.
constexpr int kJoinedAfterRows = 60;
// Clocks of the senders, taken in turn.
constexpr double kPpms[] = {-300.0, -180.0, -60.0, 0.0, 60.0, 180.0, 300.0};
constexpr double kCleanGoal = 0.95;
constexpr double kCleanChartGoal = 0.98;
constexpr double kPhasingClockGoalPpm = 2.0;
constexpr double kPictureClockGoalPpm = 10.0;
constexpr double kJoinedGoal = 0.95;

FaxImage RowsFrom(const FaxImage& image, int first) {
  FaxImage part;
  part.Width = image.Width;
  part.Height = image.Height - first;
  part.Levels.assign(image.Levels.begin() + static_cast<std::ptrdiff_t>(first) * image.Width, image.Levels.end());
  return part;
}

QualityTransmission Send(const FaxImage& image, const FaxSignalOptions& o, int ioc) {
  QualityTransmission t;
  t.Samples = GenerateFaxSignal(image, o).Samples;
  t.Pictures.push_back(ExpectGenerated(image, o));
  t.Sources.push_back(SentImage{image, o, ioc});
  t.TruePpm.push_back(o.LineRateOffsetPpm + o.ClockOffsetPpm);
  return t;
}

std::string PpmText(double ppm) {
  char text[24];
  std::snprintf(text, sizeof text, "%+.0f ppm", ppm);
  return text;
}

// How the i-th chart is sent when clean: four transmitters' habits in turn.
struct Habit {
  const char* Name;
  int Lpm;
  bool Bar;
  int Ioc;
};
constexpr Habit kHabits[] = {
    {"phasing, plain tones, no bar, 120 lpm", 120, false, 576},
    {"phasing, swings, bar, 120 lpm", 120, true, 576},
    {"phasing, plain tones, no bar, 60 lpm", 60, false, 576},
    {"IOC 288, phasing, 675 Hz start, no bar, 120 lpm", 120, false, 288},
};

FaxSignalOptions HabitOptions(const Habit& h, double ppm) {
  FaxSignalOptions o = h.Bar ? FaxSignalOptions{} : BarlessOptions(h.Lpm);
  o.LinesPerMinute = h.Lpm;
  if (h.Ioc == 288) o.StartSwingHz = 675.0;
  o.LineRateOffsetPpm = ppm;
  return o;
}

void AddClean(std::vector<QualityCase>& cases, const std::shared_ptr<const std::vector<CorpusChart>>& corpus) {
  for (std::size_t i = 0; i < corpus->size(); ++i) {
    const Habit& h = kHabits[i % std::size(kHabits)];
    const double ppm = kPpms[i % std::size(kPpms)];
    QualityCase c;
    c.Name = "corpus: " + (*corpus)[i].Name + ", " + h.Name + ", " + PpmText(ppm);
    c.Goal = kCleanGoal;
    c.ChartGoal = kCleanChartGoal;
    c.ClockGoalPpm = kPhasingClockGoalPpm;
    c.StandardLpm = h.Lpm;
    c.StandardManual = !h.Bar;  // plain tones and 675 Hz: today's chain hears no start
    c.Make = [corpus, i, h, ppm] {
      const FaxImage& image = (*corpus)[i].Image;
      return Send(h.Ioc == 288 ? HalfWidth(image) : image, HabitOptions(h, ppm), h.Ioc);
    };
    cases.push_back(std::move(c));
  }
}

// Without phasing lines: bars alone tell the clock, or the receiver joins in
// the middle of a barless transmission and only the picture can tell. A
// chart with nothing upright in it cannot tell: sent on time, it must come
// out straight with the nominal rate standing.
void AddWithoutPhasing(std::vector<QualityCase>& cases, const std::shared_ptr<const std::vector<CorpusChart>>& corpus) {
  for (std::size_t i = 0; i < corpus->size(); ++i) {
    const CorpusChart& chart = (*corpus)[i];
    const bool joined = i % 2 == 1;
    const double ppm = joined && !chart.VerticalStructure ? 0.0 : kPpms[(i + 3) % std::size(kPpms)];
    QualityCase c;
    c.StandardLpm = 120;
    if (!joined) {
      c.Name = "corpus: " + chart.Name + ", no phasing, swings, bar, 120 lpm, " + PpmText(ppm);
      c.Goal = kCleanGoal;
      c.ChartGoal = kCleanChartGoal;
      c.ClockGoalPpm = kPhasingClockGoalPpm;
      c.Make = [corpus, i, ppm] {
        FaxSignalOptions o;
        o.PhasingLines = 0;
        o.LineRateOffsetPpm = ppm;
        return Send((*corpus)[i].Image, o, 576);
      };
    } else {
      c.Name = "corpus: " + chart.Name + ", joined in the middle, no bar, 120 lpm, " + PpmText(ppm);
      c.ManualStart = true;
      c.StandardManual = true;
      c.JudgeShift = false;  // nothing says where the line starts
      c.Goal = kJoinedGoal;
      c.ChartGoal = kJoinedGoal;
      c.ClockGoalPpm = chart.VerticalStructure ? kPictureClockGoalPpm : 0.0;
      c.NominalExpected = !chart.VerticalStructure;
      c.Make = [corpus, i, ppm] {
        const FaxImage& image = (*corpus)[i].Image;
        FaxSignalOptions o = BarlessOptions(120);
        o.LineRateOffsetPpm = ppm;
        const FaxSignal signal = GenerateFaxSignal(image, o);
        // Joined a little into a row; the first whole row after it is expected.
        const auto from = signal.PictureBegin + static_cast<std::size_t>((kJoinedAfterRows + 0.4) * signal.LineSamples);
        QualityTransmission t;
        t.Samples.assign(signal.Samples.begin() + static_cast<std::ptrdiff_t>(from), signal.Samples.end());
        const FaxImage rest = RowsFrom(image, kJoinedAfterRows + 1);
        t.Pictures.push_back(ExpectGenerated(rest, o));
        t.Sources.push_back(SentImage{rest, o, 576});
        t.TruePpm.push_back(ppm);
        return t;
      };
    }
    cases.push_back(std::move(c));
  }
}

// A third of the charts each through the moderate and the disturbed path,
// one group each (judged by its median).
void AddFading(std::vector<QualityCase>& cases, const std::shared_ptr<const std::vector<CorpusChart>>& corpus) {
  struct Condition {
    const char* Group;
    HfChannelOptions (*Make)(double, std::uint64_t);
    double SnrDb;
    double Goal;
    std::size_t Remainder;
    bool Bar;
  };
  const Condition conditions[] = {
      {"corpus, moderate fading (1 ms, 0.5 Hz, 20 dB), phasing, plain tones, no bar", ModerateChannel, 20.0, 0.88, 0,
       false},
      {"corpus, disturbed fading (2 ms, 1 Hz, 15 dB), phasing, swings, bar", DisturbedChannel, 15.0, 0.82, 1, true},
  };
  for (const Condition& k : conditions) {
    for (std::size_t i = k.Remainder; i < corpus->size(); i += 3) {
      const double ppm = kPpms[(i + 5) % std::size(kPpms)];
      const std::uint64_t seed = 100 + i;
      QualityCase c;
      c.Name = "corpus: " + (*corpus)[i].Name + ", " + PpmText(ppm) + ", " + k.Group + ", seed " + std::to_string(seed);
      c.Group = k.Group;
      c.Goal = k.Goal;
      c.ClockGoalPpm = 5.0;
      c.StandardManual = !k.Bar;
      c.Make = [corpus, i, ppm, seed, k] {
        FaxSignalOptions o = k.Bar ? FaxSignalOptions{} : BarlessOptions(120);
        o.LineRateOffsetPpm = ppm;
        QualityTransmission t = Send((*corpus)[i].Image, o, 576);
        HfChannelOptions channel = k.Make(k.SnrDb, seed);
        channel.NoiseBandHz = 11025.0;
        t.Samples = PassHfChannel(t.Samples, channel);
        return t;
      };
      cases.push_back(std::move(c));
    }
  }
}

}  // namespace

void AddCorpusCases(std::vector<QualityCase>& cases) {
  const auto corpus = std::make_shared<const std::vector<CorpusChart>>(ChartCorpus(kWidth, kRows));
  AddClean(cases, corpus);
  AddWithoutPhasing(cases, corpus);
  AddFading(cases, corpus);
}

}  // namespace tarnwell::test
