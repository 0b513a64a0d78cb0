// SPDX-License-Identifier: GPL-3.0-or-later
// The command-line decoder end to end: generated fax audio (and the shared
// recording) in, data files out, through the built tarnwell-decode program.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "TarnwellVersion.h"
#include "storage/DataFile.h"
#include "support/DecoderRun.h"
#include "support/FileSizeLimit.h"
#include "support/FaxSignalGenerator.h"
#include "support/TestSupport.h"

namespace tarnwell {
namespace {

namespace fs = std::filesystem;
using test::FaxImage;
using test::FaxSignal;
using test::FaxSignalOptions;

using test::RunDecoder;
using test::RunResult;

// Drives the built decoder through its command line and judges it by exit code, printed text and
// written files. The usual path is to generate samples, write them as a WAV into a scratch folder,
// run the decoder and parse the picture lines it prints. Where the content matters, the data file
// is loaded into a LineStore and the chart is searched for in it by correlation. The signal
// generator has a test of its own, because expected times and rows are computed from its marks.
// Tests on the shared recording are skipped when its files are absent.
struct PrintedPicture {
  std::string Path;
  int Lines = 0;
  double Start = 0;
  double Stop = 0;
};

// The whole line has to match, so summary lines and hints drop out. "a.orv: 56 lines, 3.2 s to
// 31.2 s" gives path a.orv, 56 lines, start 3.2 and stop 31.2; the speed and IOC in brackets may
// be absent and are not kept.
std::vector<PrintedPicture> PrintedPictures(const std::string& out) {
  static const std::regex line(R"((.*\.(?:orv|png|jpg|bmp)): (\d+) lines, ([0-9.]+) s to ([0-9.]+) s( \(\d+ lpm, IOC \d+\))?)");
  std::vector<PrintedPicture> pictures;
  std::istringstream in(out);
  std::string text;
  std::smatch m;
  while (std::getline(in, text)) {
    if (std::regex_match(text, m, line)) {
      // The match refers into text, so its groups are copied out before the next getline
      // overwrites that string.
      pictures.push_back({m[1], std::stoi(m[2]), std::stod(m[3]), std::stod(m[4])});
    }
  }
  return pictures;
}

// The tests count on an "out" folder being in it already, as the decoder refuses an output folder
// that does not exist.
fs::path ScratchFolder() { return test::ScratchFolder("decode"); }

// False covers both a file that cannot be opened and a read that ends in anything but Loaded. Once
// opened, the file is closed on either result.
bool LoadPicture(const std::string& path, LineStore& store, PictureHeader& header) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return false;
  SilentProgress progress;
  const bool loaded = ReadDataFile(f, store, header, progress) == ReadResult::Loaded;
  std::fclose(f);
  return loaded;
}

// Removing the means and dividing by the spreads makes brightness and contrast irrelevant: 1, 2, 3
// against 10, 20, 30 gives 20 / sqrt(2 * 200) = 1. Both vectors must have the same length, since b
// is indexed by the size of a.
double Correlation(const std::vector<double>& a, const std::vector<double>& b) {
  const std::size_t n = a.size();
  double ma = 0, mb = 0;
  for (std::size_t i = 0; i < n; ++i) {
    ma += a[i];
    mb += b[i];
  }
  ma /= n;
  mb /= n;
  double sab = 0, saa = 0, sbb = 0;
  for (std::size_t i = 0; i < n; ++i) {
    sab += (a[i] - ma) * (b[i] - mb);
    saa += (a[i] - ma) * (a[i] - ma);
    sbb += (b[i] - mb) * (b[i] - mb);
  }
  // A flat input, such as blank rows, has no spread; 0 avoids the division by zero and never
  // counts as a match in FindPicture.
  return saa > 0 && sbb > 0 ? sab / std::sqrt(saa * sbb) : 0.0;
}

// Where the picture lies in the store: the row offset, the shift along the
// line (stored bytes) and the correlation of the stored rows with the
// transmitted ones there. A stored row byte j is line point floor(8j/3) of
// 4000 from the line start.
struct Placement {
  // Stays -1 when no row offset correlates above zero, which includes a store with fewer rows than
  // the image.
  int RowOffset = -1;
  int ByteShift = 0;
  double Correlation = 0.0;
};

// Searches in two passes, first for the best row offset with no shift, then for the best shift at
// that row only. That costs one comparison per offset plus 81 shifts instead of their product, but
// relies on the shift being small enough for the row to be recognised unshifted.
Placement FindPicture(const LineStore& store, int storedLines, const FaxImage& image,
                      const FaxSignalOptions& options) {
  constexpr int kMaxShift = 40;
  std::vector<double> expected;
  for (int y = 0; y < image.Height; ++y) {
    // Leaving kMaxShift bytes out at both ends keeps j + shift inside the row for every shift from
    // -40 to 40: the first j, 40, reaches from byte 0 to byte 80.
    for (int j = kMaxShift; j < kStoreColumns - kMaxShift; j += 3) {
      // The integer division does the rounding down: j = 40 gives 320 / 3 = 106, which is 0.0265
      // of the line.
      expected.push_back(test::PictureLineLevel(image, y, (8 * j / 3) / 4000.0, options));
    }
  }
  // Has to visit y and j in the same order as the loop above, because Correlation pairs the values
  // by index.
  auto correlationAt = [&](int offset, int shift) {
    std::vector<double> got;
    for (int y = 0; y < image.Height; ++y) {
      for (int j = kMaxShift; j < kStoreColumns - kMaxShift; j += 3) got.push_back(store.Row(offset + y)[j + shift]);
    }
    return Correlation(got, expected);
  };
  Placement best;
  for (int offset = 0; offset + image.Height <= storedLines; ++offset) {
    const double c = correlationAt(offset, 0);
    if (c > best.Correlation) best = {offset, 0, c};
  }
  // Without a row there is nothing to shift, and a negative offset must not reach store.Row.
  if (best.RowOffset < 0) return best;
  for (int shift = -kMaxShift; shift <= kMaxShift; ++shift) {
    const double c = correlationAt(best.RowOffset, shift);
    if (c > best.Correlation) {
      best.Correlation = c;
      best.ByteShift = shift;
    }
  }
  return best;
}

TEST(FaxSignalGenerator, PartsTimesAndNoiseLevel) {
  const FaxImage image = test::TestChart(100, 6);
  FaxSignalOptions options;
  options.ClockOffsetPpm = 1000.0;
  const FaxSignal s = test::GenerateFaxSignal(image, options);
  // A clock offset of 1000 ppm stretches each nominal second to 22072.05 samples, so all the marks
  // below scale with it.
  const double rate = 22050 * 1.001;
  EXPECT_NEAR(s.LineSamples, 0.5 * rate, 1e-6);
  EXPECT_NEAR(static_cast<double>(s.StartSignalBegin), 1.0 * rate, 1.0);
  EXPECT_NEAR(static_cast<double>(s.PhasingBegin), 6.0 * rate, 1.0);
  EXPECT_NEAR(static_cast<double>(s.PictureBegin), 16.0 * rate, 1.0);
  // Six lines of 0.5 s put the end 3 s after the beginning at 16 s.
  EXPECT_NEAR(static_cast<double>(s.PictureEnd), 19.0 * rate, 1.0);
  EXPECT_NEAR(static_cast<double>(s.Samples.size()), 26.5 * rate, 1.0);

  // Frequencies by zero crossings: the sync bar is black, the stretch after it
  // white, and the clock offset lowers both as the receiver hears them.
  auto frequency = [&](std::size_t from, std::size_t to) {
    int crossings = 0;
    std::size_t first = 0, last = 0;
    for (std::size_t n = from + 1; n < to; ++n) {
      if (s.Samples[n - 1] < 0 && s.Samples[n] >= 0) {
        if (crossings++ == 0) first = n;
        last = n;
      }
    }
    return (crossings - 1) * 22050.0 / static_cast<double>(last - first);
  };
  // The third picture line. The 20 ms sync bar ends about 441 samples in, so the windows below,
  // ending at 420 and starting at 460, stay clear of the change of tone.
  const std::size_t line = s.PictureBegin + static_cast<std::size_t>(2 * s.LineSamples);
  EXPECT_NEAR(frequency(line + 20, line + 420), 1500 / 1.001, 8.0);   // 0..19 ms: sync bar
  EXPECT_NEAR(frequency(line + 460, line + 960), 2300 / 1.001, 8.0);  // 20..45 ms: white
  EXPECT_EQ(s.Samples[100], 0);  // lead silence

  // With noise at 10 dB the added power is a tenth of the carrier's.
  options.ClockOffsetPpm = 0;
  options.SnrDb = 10.0;
  const FaxSignal noisy = test::GenerateFaxSignal(image, options);
  double noise = 0;
  std::size_t count = 0;
  // These samples lie inside the first second, before the start signal begins at about sample
  // 22050, so they hold noise alone.
  for (std::size_t n = 2000; n < 20000; ++n, ++count) noise += double(noisy.Samples[n]) * noisy.Samples[n];
  EXPECT_NEAR(10 * std::log10(options.Amplitude * options.Amplitude / 2 / (noise / count)), 10.0, 0.3);
}

struct EndToEndCase {
  const char* Name;
  int LinesPerMinute;
  // Whole milliseconds only: the generator gets the double, but --sync-ms gets it cast to int.
  double SyncMs;
  // INFINITY stands for a signal without noise.
  double SnrDb;
  double ClockOffsetPpm;
  double MinCorrelation;
};

class DecodeEndToEnd : public ::testing::TestWithParam<EndToEndCase> {};

// Two transmissions in one recording give two pictures, each holding the
// transmitted rows in place.
TEST_P(DecodeEndToEnd, TwoTransmissionsGiveTwoPicturesInPlace) {
  const EndToEndCase c = GetParam();
  const fs::path scratch = ScratchFolder();
  const FaxImage image = test::TestChart(240, 36);
  FaxSignalOptions options;
  options.LinesPerMinute = c.LinesPerMinute;
  options.SyncMs = c.SyncMs;
  options.SnrDb = c.SnrDb;
  options.ClockOffsetPpm = c.ClockOffsetPpm;
  options.PhasingLines = 10;
  const FaxSignal first = test::GenerateFaxSignal(image, options);
  options.NoiseSeed = 2;
  const FaxSignal second = test::GenerateFaxSignal(image, options);
  std::vector<std::int16_t> samples = first.Samples;
  // The second transmission follows directly, so its marks, which count from its own first sample,
  // need the length of the first added, as starts and stops do below.
  samples.insert(samples.end(), second.Samples.begin(), second.Samples.end());
  const std::string wav = (scratch / "twice.wav").string();
  std::string error;
  ASSERT_TRUE(test::WriteWav(wav, samples.data(), samples.size(), 22050, 1, error)) << error;

  std::vector<std::string> args = {"--format", "orv", "-o", (scratch / "out").string(), "--lpm", std::to_string(c.LinesPerMinute),
                                   "--sync-ms", std::to_string(static_cast<int>(c.SyncMs)), wav};
  const RunResult run = RunDecoder(args, scratch);
  ASSERT_EQ(run.ExitCode, 0) << run.Err;
  const std::vector<PrintedPicture> pictures = PrintedPictures(run.Out);
  ASSERT_EQ(pictures.size(), 2u) << run.Out;
  EXPECT_EQ(pictures[0].Path, (scratch / "out" / "twice-001.orv").string());
  EXPECT_EQ(pictures[1].Path, (scratch / "out" / "twice-002.orv").string());
  EXPECT_NE(run.Out.find("1 of 1 files decoded, 2 pictures"), std::string::npos) << run.Out;

  const double rate = 22050.0;
  const double toneDelaySeconds = 2.2;  // default detection time, 22 buffers
  const double starts[2] = {first.StartSignalBegin / rate, (first.Samples.size() + second.StartSignalBegin) / rate};
  const double stops[2] = {first.StopSignalBegin / rate, (first.Samples.size() + second.StopSignalBegin) / rate};
  for (int p = 0; p < 2; ++p) {
    SCOPED_TRACE(pictures[p].Path);
    EXPECT_NEAR(pictures[p].Start, starts[p] + toneDelaySeconds, 0.25);
    EXPECT_NEAR(pictures[p].Stop, stops[p] + toneDelaySeconds, 0.25);
    auto store = std::make_unique<LineStore>();
    PictureHeader header;
    ASSERT_TRUE(LoadPicture(pictures[p].Path, *store, header));
    EXPECT_EQ(header.LineCount, pictures[p].Lines);
    // Start signal after detection, phasing lines, picture, stop signal until detection.
    const double lineSeconds = 60.0 / c.LinesPerMinute;
    // Start and stop are both noticed late by the same detection time, so the delay cancels out
    // and the bare signal marks are enough here.
    const double expectedLines = (stops[p] - starts[p]) / lineSeconds;
    EXPECT_NEAR(header.LineCount, expectedLines, 3.0);
    const Placement place = FindPicture(*store, header.LineCount, image, options);
    // Puts the measured value into the test report, so that the margin to the limit can be seen on
    // a passing run as well.
    RecordProperty("picture" + std::to_string(p + 1) + "_correlation", std::to_string(place.Correlation));
    RecordProperty("picture" + std::to_string(p + 1) + "_shift", std::to_string(place.ByteShift));
    EXPECT_GT(place.Correlation, c.MinCorrelation);
    // The line starts at the sync bar: the picture is not moved along the line.
    EXPECT_LE(std::abs(place.ByteShift), 3);
    // The picture follows the start signal left after detection and the phasing lines.
    const int expectedOffset =
        static_cast<int>(std::lround((options.StartSeconds - toneDelaySeconds) / lineSeconds)) + options.PhasingLines;
    EXPECT_NEAR(place.RowOffset, expectedOffset, 2);
  }
}

// In the last case 80 ppm add up to 1.4 ms over the chart's 36 lines of 0.5 s, so rows timed by
// the clock alone would drift along the line. Its noise is why a slightly lower correlation is
// accepted.
INSTANTIATE_TEST_SUITE_P(Signals, DecodeEndToEnd,
                         ::testing::Values(EndToEndCase{"Clean120", 120, 20, INFINITY, 0.0, 0.95},
                                           EndToEndCase{"Clean60Sync10", 60, 10, INFINITY, 0.0, 0.95},
                                           EndToEndCase{"Noisy120ClockOffset", 120, 20, 12.0, 80.0, 0.93}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(Decode, ManualSweepEndsAtEndOfInput) {
  const fs::path scratch = ScratchFolder();
  const FaxImage image = test::TestChart(240, 30);
  FaxSignalOptions options;
  options.StartSeconds = 0.0;  // no start or stop signal at all
  options.StopSeconds = 0.0;
  const FaxSignal signal = test::GenerateFaxSignal(image, options);
  const std::string wav = (scratch / "nostart.wav").string();
  std::string error;
  ASSERT_TRUE(test::WriteWav(wav, signal.Samples.data(), signal.Samples.size(), 22050, 1, error)) << error;

  // Without a start signal the standard chain's automatic mode stores
  // nothing (the robust one starts on the phasing lines).
  RunResult run = RunDecoder({"--standard", "-o", (scratch / "out").string(), wav}, scratch);
  ASSERT_EQ(run.ExitCode, 0) << run.Err;
  EXPECT_TRUE(PrintedPictures(run.Out).empty()) << run.Out;
  EXPECT_TRUE(fs::is_empty(scratch / "out"));

  // Can use the same output folder, since the run before has just been shown to leave it empty.
  run = RunDecoder({"--manual", "--format", "orv", "-o", (scratch / "out").string(), wav}, scratch);
  ASSERT_EQ(run.ExitCode, 0) << run.Err;
  const std::vector<PrintedPicture> pictures = PrintedPictures(run.Out);
  ASSERT_EQ(pictures.size(), 1u) << run.Out;
  const double seconds = signal.Samples.size() / 22050.0;
  // Nothing in the signal starts or stops a manual sweep, so the picture has to span the recording
  // from its first sample to its end.
  EXPECT_DOUBLE_EQ(pictures[0].Start, 0.0);
  EXPECT_NEAR(pictures[0].Stop, seconds, 0.1);
  auto store = std::make_unique<LineStore>();
  PictureHeader header;
  ASSERT_TRUE(LoadPicture(pictures[0].Path, *store, header));
  EXPECT_NEAR(header.LineCount, seconds / 0.5, 2.0);
  // No start signal means no row to predict, so only the match itself and the position along the
  // line are checked.
  const Placement place = FindPicture(*store, header.LineCount, image, options);
  EXPECT_GT(place.Correlation, 0.95);
  EXPECT_LE(std::abs(place.ByteShift), 3);
}

// A full disk: the picture that cannot be saved is reported, the exit
// status says so, nothing half-written is left, and the hint meant for
// transmissions that never started is not given.
TEST(Decode, FullDiskIsReportedAndLeavesNoFile) {
  const fs::path scratch = ScratchFolder();
  const FaxSignal signal = test::GenerateFaxSignal(test::TestChart(240, 30), FaxSignalOptions{});
  const std::string wav = (scratch / "chart.wav").string();
  std::string error;
  ASSERT_TRUE(test::WriteWav(wav, signal.Samples.data(), signal.Samples.size(), 22050, 1, error)) << error;

  RunResult run;
  {
    // The limit lives only in this block. The recording, itself far larger than 2000 bytes, has to
    // be written before it, and the checks run after it has ended.
    test::FileSizeLimit limit(2000);  // the picture needs far more; the output lines fit
    run = RunDecoder({"-o", (scratch / "out").string(), wav}, scratch);
  }
  EXPECT_EQ(run.ExitCode, 1) << run.Out << run.Err;
  EXPECT_NE(run.Err.find("could not be saved"), std::string::npos) << run.Err;
  EXPECT_EQ(run.Out.find("try --robust"), std::string::npos) << run.Out;
  EXPECT_TRUE(fs::is_empty(scratch / "out"));
}

// A manual sweep that reaches the right edge (2280 lines) saves the full
// picture; it goes on into a new one unless told not to.
TEST(Decode, ManualSweepAtTheRightEdge) {
  const fs::path scratch = ScratchFolder();
  // 2280 lines of 0.5 s take 1140 s; the further 30 s leave about 60 lines for a second picture.
  const double seconds = 2280 * 0.5 + 30.0;
  // Silence will do, because a manual sweep stores lines whatever the signal holds.
  const std::vector<std::int16_t> quiet(static_cast<std::size_t>(seconds * 22050), 0);
  const std::string wav = (scratch / "long.wav").string();
  std::string error;
  ASSERT_TRUE(test::WriteWav(wav, quiet.data(), quiet.size(), 22050, 1, error)) << error;

  for (const bool restart : {true, false}) {
    SCOPED_TRACE(restart ? "restart" : "no restart");
    // Both passes expect to start from an empty folder, so the files of the first are cleared away
    // before the second.
    fs::remove_all(scratch / "out");
    fs::create_directories(scratch / "out");
    // The standard chain: a line every 0.5 s from the first buffer on.
    std::vector<std::string> args = {"--standard", "--manual", "--format", "orv", "-o", (scratch / "out").string(), wav};
    if (!restart) args.insert(args.begin(), "--no-restart");
    const RunResult run = RunDecoder(args, scratch);
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    const std::vector<PrintedPicture> pictures = PrintedPictures(run.Out);
    ASSERT_EQ(pictures.size(), restart ? 2u : 1u) << run.Out;
    EXPECT_EQ(pictures[0].Lines, 2279);  // the last row of a full store is not written
    // The time still includes the line that is not written: 1140 s, not 1139.5 s.
    EXPECT_NEAR(pictures[0].Stop, 2280 * 0.5, 0.2);
    // 2279 rows of 1500 bytes and 11 bytes besides make 3418511, so a missing or an extra row
    // would show.
    EXPECT_EQ(fs::file_size(pictures[0].Path), 11u + 2279u * 1500u);
    if (restart) {
      // Exactly equal, not just near: the new picture takes over at the moment the full one ends,
      // with no audio lost between them.
      EXPECT_DOUBLE_EQ(pictures[1].Start, pictures[0].Stop);
      EXPECT_NEAR(pictures[1].Stop, seconds, 0.1);
      EXPECT_NEAR(pictures[1].Lines, 60, 1);
    }
  }
}

struct BadRunCase {
  const char* Name;
  std::vector<std::string> Args;  // "@out" is the output folder, "@in" a good recording
  // In these cases 1 means that a recording could not be decoded and 2 that the command line
  // itself was refused.
  int ExitCode;
  const char* Message;
};

class DecodeRefuses : public ::testing::TestWithParam<BadRunCase> {};

TEST_P(DecodeRefuses, WithAClearMessage) {
  const BadRunCase c = GetParam();
  const fs::path scratch = ScratchFolder();
  std::ofstream(scratch / "note.txt") << "not a recording\n";
  std::ofstream(scratch / "afile") << "x";
  std::string error;
  // No samples at all, yet a proper WAV, so the decoder has to tell an empty recording from a file
  // that is not audio.
  ASSERT_TRUE(test::WriteWav((scratch / "empty.wav").string(), nullptr, 0, 22050, 1, error)) << error;
  // One second of silence is a valid recording, so where it is the only input a refusal must come
  // from the arguments.
  const std::vector<std::int16_t> quiet(22050, 0);
  ASSERT_TRUE(test::WriteWav((scratch / "quiet.wav").string(), quiet.data(), quiet.size(), 22050, 1, error));

  std::vector<std::string> args;
  // Paths are filled in here because the parameter list is built before a scratch folder exists.
  // Names such as @nothing.wav and @nowhere are deliberately never created.
  for (const std::string& a : c.Args) {
    if (a == "@out") {
      args.push_back((scratch / "out").string());
    } else if (a.rfind("@", 0) == 0) {
      args.push_back((scratch / a.substr(1)).string());
    } else {
      args.push_back(a);
    }
  }
  const RunResult run = RunDecoder(args, scratch);
  EXPECT_EQ(run.ExitCode, c.ExitCode) << run.Out << run.Err;
  EXPECT_NE(run.Err.find(c.Message), std::string::npos) << run.Err;
}

// Several numbers lie one step outside their range, such as 9 for 10 to 240, 51 for 1 to 50 and
// 1001 for -1000 to 1000. "5x" checks that trailing characters are not ignored, and "-1" after
// --tone-time that a leading minus is read as a value, not as another option.
INSTANTIATE_TEST_SUITE_P(
    Inputs, DecodeRefuses,
    ::testing::Values(
        BadRunCase{"TextFile", {"-o", "@out", "@note.txt"}, 1, "note.txt\" is not an audio file"},
        BadRunCase{"EmptyWav", {"-o", "@out", "@empty.wav"}, 1, "empty.wav\" is empty"},
        BadRunCase{"MissingInput", {"-o", "@out", "@nothing.wav"}, 1, "Cannot open the recording"},
        BadRunCase{"OneBadAmongGood", {"-o", "@out", "@quiet.wav", "@note.txt"}, 1, "note.txt"},
        BadRunCase{"MissingOutputFolder", {"-o", "@nowhere", "@quiet.wav"}, 2, "does not exist"},
        BadRunCase{"OutputIsAFile", {"-o", "@afile", "@quiet.wav"}, 2, "is not a folder"},
        BadRunCase{"NoOutputFolder", {"@quiet.wav"}, 2, "-o DIR"},
        BadRunCase{"NoInput", {"-o", "@out"}, 2, "No recording"},
        BadRunCase{"UnknownOption", {"--fast", "-o", "@out", "@quiet.wav"}, 2, "Unknown option \"--fast\""},
        BadRunCase{"Lpm", {"--lpm", "90", "-o", "@out", "@quiet.wav"}, 2, "--lpm wants 120 or 60"},
        BadRunCase{"SyncMs", {"--sync-ms=12", "-o", "@out", "@quiet.wav"}, 2, "--sync-ms wants one of"},
        BadRunCase{"SyncLevelLow", {"--sync-level", "9", "-o", "@out", "@quiet.wav"}, 2, "from 10 to 240"},
        BadRunCase{"SyncDetect", {"--sync-detect", "medium", "-o", "@out", "@quiet.wav"}, 2, "strict, normal"},
        BadRunCase{"LockCountHigh", {"--lock-count", "51", "-o", "@out", "@quiet.wav"}, 2, "from 1 to 50"},
        BadRunCase{"ReleaseNotNumber", {"--release-count", "5x", "-o", "@out", "@quiet.wav"}, 2, "from 1 to 50"},
        BadRunCase{"CaptureRange", {"--capture-range", "201", "-o", "@out", "@quiet.wav"}, 2, "from 10 to 200"},
        BadRunCase{"ToneTime", {"--tone-time", "-1", "-o", "@out", "@quiet.wav"}, 2, "from 0 to 50"},
        BadRunCase{"MissingValue", {"-o", "@out", "@quiet.wav", "--lpm"}, 2, "--lpm needs a value"},
        BadRunCase{"PpmTooLarge", {"--robust", "--ppm", "1001", "-o", "@out", "@quiet.wav"}, 2, "from -1000 to 1000"},
        BadRunCase{"PpmNotNumber", {"--robust", "--ppm=fast", "-o", "@out", "@quiet.wav"}, 2, "--ppm wants a number"},
        BadRunCase{"PpmMissingValue", {"-o", "@out", "@quiet.wav", "--robust", "--ppm"}, 2, "--ppm needs a value"},
        BadRunCase{"PpmWithStandard", {"--standard", "--ppm", "50", "-o", "@out", "@quiet.wav"}, 2,
                   "--ppm applies to the robust reception only"}),
    [](const auto& info) { return std::string(info.param.Name); });

// --version needs neither an output folder nor a recording, and names the
// version the build was made with.
TEST(Decode, VersionWithoutOtherArguments) {
  const fs::path scratch = ScratchFolder();
  const RunResult run = RunDecoder({"--version"}, scratch);
  EXPECT_EQ(run.ExitCode, 0) << run.Err;
  // The first line has to match in full, so extra text after the version number fails too.
  EXPECT_EQ(run.Out.substr(0, run.Out.find('\n')), std::string("tarnwell-decode ") + kVersion);
  EXPECT_NE(run.Out.find("GPL-3.0-or-later"), std::string::npos) << run.Out;
  EXPECT_EQ(run.Err, "");
}

TEST(Decode, RobustModeSaysWhenNoClockOffsetWasMeasured) {
  const fs::path scratch = ScratchFolder();
  const std::vector<std::int16_t> quiet(22050, 0);
  std::string error;
  const std::string wav = (scratch / "quiet.wav").string();
  ASSERT_TRUE(test::WriteWav(wav, quiet.data(), quiet.size(), 22050, 1, error)) << error;
  // Silence offers nothing to measure a clock offset on, and the decoder has to say so while still
  // ending with success.
  const RunResult plain = RunDecoder({"--robust", "-o", (scratch / "out").string(), wav}, scratch);
  EXPECT_EQ(plain.ExitCode, 0) << plain.Err;
  EXPECT_NE(plain.Out.find("clock offset not measured"), std::string::npos) << plain.Out;
  // A given offset needs no measurement, so the same silent recording now has to report that
  // value, sign included, marked as given.
  const RunResult given = RunDecoder({"--robust", "--ppm=-42.5", "-o", (scratch / "out").string(), wav}, scratch);
  EXPECT_EQ(given.ExitCode, 0) << given.Err;
  EXPECT_NE(given.Out.find("clock offset -42.5 ppm (given)"), std::string::npos) << given.Out;
}

TEST(Decode, AcceptsEveryOptionInRange) {
  const fs::path scratch = ScratchFolder();
  const std::vector<std::int16_t> quiet(22050, 0);
  std::string error;
  const std::string wav = (scratch / "quiet.wav").string();
  ASSERT_TRUE(test::WriteWav(wav, quiet.data(), quiet.size(), 22050, 1, error)) << error;
  // Most numbers sit right on a limit, such as 240, 1, 50, 10 and 0, to show that the ranges
  // include their ends. Both spellings, --lpm=60 and --sync-ms 50, are used.
  const RunResult run = RunDecoder({"--lpm=60", "--sync-ms", "50", "--sync-level", "240", "--sync-detect", "loose",
                                    "--lock-count", "1", "--release-count", "50", "--capture-range", "10",
                                    "--tone-time", "0", "--no-restart", "-o", (scratch / "out").string(), wav},
                                   scratch);
  EXPECT_EQ(run.ExitCode, 0) << run.Err;
  EXPECT_NE(run.Out.find("1 of 1 files decoded, 0 pictures, 1.0 s of audio"), std::string::npos) << run.Out;
}

// The shared recording from another transmitter: plain tones instead of
// swings, no sync bars, a clock 91 ppm off.
class SharedRecording : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string shared = test::SharedDir();
    // A skip in SetUp leaves this function at once and keeps the test body from running, so the
    // bodies can rely on wav_, chart_ and scratch_ being set.
    if (shared.empty()) GTEST_SKIP() << "no shared folder beside the project; the recording is not available";
    wav_ = shared + "/fixtures/chart_a_576_120_clean.wav";
    if (!fs::exists(wav_) || !test::ReadPgm(shared + "/fixtures/chart_a.pgm", chart_)) {
      GTEST_SKIP() << "fixtures/chart_a_576_120_clean.wav or chart_a.pgm missing from " << shared;
    }
    scratch_ = ScratchFolder();
  }
  std::string wav_;
  FaxImage chart_;
  fs::path scratch_;
};

TEST_F(SharedRecording, PlainTonesDoNotStartTheStandardChain) {
  const RunResult run = RunDecoder({"--standard", "-o", (scratch_ / "out").string(), wav_}, scratch_);
  // Finding no picture is not an error: the exit code stays 0, and only the printed lines and the
  // empty folder tell.
  ASSERT_EQ(run.ExitCode, 0) << run.Err;
  EXPECT_TRUE(PrintedPictures(run.Out).empty()) << run.Out;
  EXPECT_TRUE(fs::is_empty(scratch_ / "out"));
}

TEST_F(SharedRecording, StandardChainSuggestsTheRobustOne) {
  const RunResult run = RunDecoder({"--standard", "-o", (scratch_ / "out").string(), wav_}, scratch_);
  ASSERT_EQ(run.ExitCode, 0) << run.Err;
  EXPECT_NE(run.Out.find("try without --standard (or --manual)"), std::string::npos) << run.Out;
}

TEST_F(SharedRecording, RobustModeStartsByItselfAndPrintsTheClockOffset) {
  const RunResult run = RunDecoder({"--robust", "-o", (scratch_ / "out").string(), wav_}, scratch_);
  ASSERT_EQ(run.ExitCode, 0) << run.Err;
  const std::vector<PrintedPicture> pictures = PrintedPictures(run.Out);
  ASSERT_EQ(pictures.size(), 1u) << run.Out;
  EXPECT_NEAR(pictures[0].Start, 3.2, 0.3);
  // Measured on the phasing lines, with the uncertainty they vouch for;
  // the picture cannot move it further.
  static const std::regex clock(R"(clock offset \+(\d+\.\d) ± (\d+\.\d) ppm \(phasing\))");
  std::smatch m;
  ASSERT_TRUE(std::regex_search(run.Out, m, clock)) << run.Out;
  EXPECT_NEAR(std::stod(m[1]), 90.7, 2.0);
  // The error has to lie within the uncertainty printed, with a floor of 0.3 ppm: +90.9 ± 0.1 is
  // off by 0.2 and still passes.
  EXPECT_LE(std::fabs(std::stod(m[1]) - 90.7), std::max(std::stod(m[2]), 0.3)) << run.Out;
  // Caps the uncertainty, as a very large one would satisfy the check above whatever was measured.
  EXPECT_LT(std::stod(m[2]), 3.0);
  EXPECT_EQ(run.Out.find("try --robust"), std::string::npos) << run.Out;
}

TEST_F(SharedRecording, ManualLineMeansFollowTheChart) {
  const RunResult run = RunDecoder({"--manual", "--format", "orv", "-o", (scratch_ / "out").string(), wav_}, scratch_);
  ASSERT_EQ(run.ExitCode, 0) << run.Err;
  const std::vector<PrintedPicture> pictures = PrintedPictures(run.Out);
  ASSERT_EQ(pictures.size(), 1u) << run.Out;
  auto store = std::make_unique<LineStore>();
  PictureHeader header;
  ASSERT_TRUE(LoadPicture(pictures[0].Path, *store, header));
  EXPECT_NEAR(header.LineCount, 232.2 / 0.5, 2.0);

  // Rows are compared by their mean brightness, which hardly depends on where along the line a row
  // begins. That matters here: with no sync bars to follow, 91 ppm over 232 s move the picture by
  // about 21 ms, some 4 % of a line.
  std::vector<double> chartMeans(chart_.Height);
  for (int y = 0; y < chart_.Height; ++y) {
    double sum = 0;
    for (int x = 0; x < chart_.Width; ++x) sum += chart_.At(x, y);
    chartMeans[y] = sum / chart_.Width;
  }
  // Starts at the lowest value a correlation can have, so that even a poor match is recorded and
  // then fails on the limit below.
  double best = -1;
  int bestOffset = -1;
  for (int offset = 0; offset + chart_.Height <= header.LineCount; ++offset) {
    std::vector<double> lineMeans(chart_.Height);
    for (int y = 0; y < chart_.Height; ++y) {
      double sum = 0;
      for (int j = 0; j < kStoreColumns; ++j) sum += store->Row(offset + y)[j];
      lineMeans[y] = sum / kStoreColumns;
    }
    const double c = Correlation(lineMeans, chartMeans);
    if (c > best) {
      best = c;
      bestOffset = offset;
    }
  }
  RecordProperty("line_mean_correlation", std::to_string(best));
  EXPECT_GT(best, 0.9);
  // The picture begins 16.5 s in: 33 lines, give or take the line handed on late.
  EXPECT_NEAR(bestOffset, 33, 2);
}

}  // namespace
}  // namespace tarnwell
