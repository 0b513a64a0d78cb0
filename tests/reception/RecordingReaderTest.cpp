// SPDX-License-Identifier: GPL-3.0-or-later
#include "reception/RecordingReader.h"

#include <gtest/gtest.h>

#include <limits>
#include <sndfile.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "support/FaxSignalGenerator.h"

namespace tarnwell {
namespace {

// Writes small sound files to the temporary directory, opens them with the recording reader and
// checks the samples that come out as 16-bit mono at 22050 Hz. Good inputs are drained through
// ReadAll and judged by count, frequency, level or exact values; bad ones must make Open fail with
// a message that names the file. A file has to be completely written and closed before the reader
// opens it, and Open comes before Read. Tests delete their files at the end, and some reuse one
// name for several rounds.
constexpr double kPi = 3.14159265358979323846;

// Per process, so that runs in other build folders at the same time do not collide.
std::string TempPath(const std::string& name) {
  return ::testing::TempDir() + "recreader-" + std::to_string(::getpid()) + "-" + name;
}

// Drains the reader until Read returns 0. The last read may fill only part of the buffer, so just
// the n samples it reports are appended.
std::vector<std::int16_t> ReadAll(RecordingReader& reader, std::size_t chunk) {
  std::vector<std::int16_t> all;
  std::vector<std::int16_t> buffer(chunk);
  std::size_t n;
  while ((n = reader.Read(buffer.data(), chunk)) > 0) all.insert(all.end(), buffer.begin(), buffer.begin() + n);
  return all;
}

// Frequency from the upward zero crossings between the first and the last one.
double MeasuredFrequencyHz(const std::vector<std::int16_t>& s, std::size_t from, std::size_t to) {
  std::size_t first = 0, last = 0, crossings = 0;
  for (std::size_t n = from + 1; n < to; ++n) {
    // A zero counts as the upper side, so a wave that passes exactly through zero gives one
    // crossing and not two.
    if (s[n - 1] < 0 && s[n] >= 0) {
      if (crossings == 0) first = n;
      last = n;
      ++crossings;
    }
  }
  // A single crossing bounds no full period, and the division below would be by zero.
  if (crossings < 2) return 0.0;
  // N crossings enclose N - 1 periods. Over the roughly 26460 samples measured here, an error of
  // one sample shifts a 1000 Hz result by about 0.04 Hz, well inside the tolerance of 0.5.
  return (crossings - 1) * 22050.0 / static_cast<double>(last - first);
}

double PeakInMiddle(const std::vector<std::int16_t>& s) {
  int peak = 0;
  // The outer quarters are left out, so that disturbances at the ends of a resampled signal do not
  // count as its peak. Widening to int gives -32768 a magnitude that fits.
  for (std::size_t n = s.size() / 4; n < 3 * s.size() / 4; ++n) peak = std::max(peak, std::abs(int{s[n]}));
  return peak;
}

struct SourceCase {
  int RateHz;
  int Channels;
};

class RecordingReaderSources : public ::testing::TestWithParam<SourceCase> {};

// Channel 0 carries the tone at twice the wanted amplitude and the other
// channels its echo scaled so that the mean is exactly the tone: taking one
// channel or summing instead of averaging changes the amplitude.
TEST_P(RecordingReaderSources, ToneComesOutAt22050MonoWithLengthFrequencyAndLevel) {
  const SourceCase c = GetParam();
  const double seconds = 1.5;
  const double toneHz = 1000.0;
  const double amplitude = 8000.0;
  // The fraction is cut: 1.5 s at 11025 Hz is 16537 frames, not 16537.5, which the duration and
  // length tolerances below allow for.
  const std::size_t frames = static_cast<std::size_t>(seconds * c.RateHz);
  std::vector<std::int16_t> interleaved(frames * c.Channels);
  for (std::size_t f = 0; f < frames; ++f) {
    const double v = amplitude * std::sin(2 * kPi * toneHz * f / c.RateHz);
    // With three channels the shares are 2v, v/2 and v/2, which add up to 3v; with two they are 2v
    // and 0. Channel 0 peaks at 16000, still within 16 bits.
    for (int ch = 0; ch < c.Channels; ++ch) {
      // Channel 0 twice the tone, the rest share what is left of channels × tone.
      const double share = c.Channels == 1 ? v : (ch == 0 ? 2 * v : v * (c.Channels - 2) / (c.Channels - 1));
      interleaved[f * c.Channels + ch] = static_cast<std::int16_t>(std::lround(share));
    }
  }
  const std::string path = TempPath("tone-" + std::to_string(c.RateHz) + "-" + std::to_string(c.Channels) + ".wav");
  std::string error;
  ASSERT_TRUE(test::WriteWav(path, interleaved.data(), frames, c.RateHz, c.Channels, error)) << error;

  RecordingReader reader;
  ASSERT_TRUE(reader.Open(path, error)) << error;
  EXPECT_EQ(reader.SourceRateHz(), c.RateHz);
  EXPECT_EQ(reader.SourceChannels(), c.Channels);
  EXPECT_NEAR(reader.DurationSeconds(), seconds, 1e-3);
  const std::vector<std::int16_t> out = ReadAll(reader, 2205);
  EXPECT_NEAR(static_cast<double>(out.size()), seconds * 22050, 2.0);
  EXPECT_NEAR(MeasuredFrequencyHz(out, out.size() / 10, out.size() * 9 / 10), toneHz, 0.5);
  EXPECT_NEAR(PeakInMiddle(out), amplitude, amplitude * 0.01);
  std::remove(path.c_str());
}

// Covers the unchanged rate, two higher rates that must be reduced and two lower ones that must be
// raised.
INSTANTIATE_TEST_SUITE_P(RatesAndChannels, RecordingReaderSources,
                         ::testing::Values(SourceCase{22050, 1}, SourceCase{44100, 2}, SourceCase{48000, 1},
                                           SourceCase{11025, 2}, SourceCase{8000, 3}),
                         [](const auto& info) {
                           // Google Test accepts only letters, digits and underscores in these
                           // names, and they must differ, so rate and channels are joined as in
                           // 44100Hz2ch.
                           return std::to_string(info.param.RateHz) + "Hz" + std::to_string(info.param.Channels) + "ch";
                         });

TEST(RecordingReader, SameRateMonoPassesSamplesThroughUnchanged) {
  std::vector<std::int16_t> samples(30000);
  // 7919 is odd, so the 30000 values all differ and spread over the 16-bit range. A lost, repeated
  // or altered sample therefore breaks the comparison.
  for (std::size_t n = 0; n < samples.size(); ++n) samples[n] = static_cast<std::int16_t>((n * 7919) % 65536 - 32768);
  const std::string path = TempPath("exact.wav");
  std::string error;
  ASSERT_TRUE(test::WriteWav(path, samples.data(), samples.size(), 22050, 1, error)) << error;
  RecordingReader reader;
  ASSERT_TRUE(reader.Open(path, error)) << error;
  // 30000 is not a multiple of 4096, so the last read is a short one of 1328 samples.
  EXPECT_EQ(ReadAll(reader, 4096), samples);
  std::remove(path.c_str());
}

// The resampler is streamed; however the caller slices its reads, the output
// must be the same samples.
TEST(RecordingReader, OutputDoesNotDependOnReadSizes) {
  const std::size_t frames = 20000;
  std::vector<std::int16_t> samples(frames);
  // The pitch rises steadily, so a sample lost or repeated between two reads changes what follows.
  for (std::size_t n = 0; n < frames; ++n) samples[n] = static_cast<std::int16_t>(9000 * std::sin(n * 0.05 + n * n * 1e-6));
  const std::string path = TempPath("slices.wav");
  std::string error;
  ASSERT_TRUE(test::WriteWav(path, samples.data(), frames, 44100, 1, error)) << error;

  std::vector<std::int16_t> reference;
  // The first size is larger than the whole output of about 10000 samples, and its result becomes
  // the reference. Sizes 1, 7 and 2205 then place the read boundaries differently, each with a
  // newly opened reader.
  for (std::size_t chunk : {std::size_t{100000}, std::size_t{1}, std::size_t{7}, std::size_t{2205}}) {
    RecordingReader reader;
    ASSERT_TRUE(reader.Open(path, error)) << error;
    const std::vector<std::int16_t> out = ReadAll(reader, chunk);
    if (reference.empty()) {
      reference = out;
      EXPECT_NEAR(static_cast<double>(out.size()), frames / 2.0, 2.0);
    } else {
      EXPECT_EQ(out, reference) << "chunk " << chunk;
    }
  }
  std::remove(path.c_str());
}

TEST(RecordingReader, FloatSamplesAreRoundedAndClipped) {
  const std::string path = TempPath("float.wav");
  SF_INFO info{};
  info.samplerate = 22050;
  info.channels = 1;
  info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  ASSERT_NE(file, nullptr);
  // Full scale is 32768, so the first four values stand for 1.5, -1.5, 2.4 and -0.6 steps and show
  // rounding to the nearest, not cutting. The values of 1.5 and -1.5 lie beyond full scale and
  // must stop at the limits.
  const float values[] = {1.5f / 32768, -1.5f / 32768, 2.4f / 32768, -0.6f / 32768, 1.5f, -1.5f, 32767.4f / 32768};
  ASSERT_EQ(sf_writef_float(file, values, 7), 7);
  // Closing completes the header and data on disk; the reader must not open the file earlier.
  sf_close(file);

  RecordingReader reader;
  std::string error;
  ASSERT_TRUE(reader.Open(path, error)) << error;
  const std::vector<std::int16_t> expected = {2, -2, 2, -1, 32767, -32768, 32767};
  EXPECT_EQ(ReadAll(reader, 16), expected);
  std::remove(path.c_str());
}

// Float files can hold NaN and infinities (a damaged file once crashed the
// reader): NaN reads as silence, infinities clip, also through the resampler.
TEST(RecordingReader, NanAndInfinityInFloatFilesAreSilenceAndClipped) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // At 22050 Hz the samples need no resampling, at 48000 Hz they pass through the resampler.
  for (const int rate : {22050, 48000}) {
    SCOPED_TRACE(rate);
    const std::string path = TempPath("nan.wav");
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(file, nullptr);
    std::vector<float> values(4800, 0.25f);
    values[100] = nan;
    values[101] = inf;
    values[102] = -inf;
    ASSERT_EQ(sf_writef_float(file, values.data(), static_cast<sf_count_t>(values.size())),
              static_cast<sf_count_t>(values.size()));
    sf_close(file);

    RecordingReader reader;
    std::string error;
    ASSERT_TRUE(reader.Open(path, error)) << error;
    const std::vector<std::int16_t> out = ReadAll(reader, 1000);
    std::remove(path.c_str());
    // For 48000 Hz this is 4800 * 22050 / 48000 = 2205 samples.
    const double expectedCount = 4800.0 * 22050 / rate;
    EXPECT_NEAR(static_cast<double>(out.size()), expectedCount, 2.0);
    // Exact positions can be checked only without resampling, which blends neighbouring samples.
    // 0.25 of full scale is 8192, and sample 99 shows that the NaN after it does not spread.
    if (rate == 22050) {
      EXPECT_EQ(out[99], 8192);
      EXPECT_EQ(out[100], 0);
      EXPECT_EQ(out[101], 32767);
      EXPECT_EQ(out[102], -32768);
    }
  }
}

// A header that claims an absurd rate (a damaged file made the reader ask
// for most of a gigabyte) is refused with the rate in the message.
TEST(RecordingReader, RatesOutsideTheReadableRangeAreRefused) {
  // The values sit on both sides of each limit: 1000 and 384000 are still readable, 999 and 384001
  // are not.
  for (const int rate : {1, 999, 1000, 384000, 384001}) {
    SCOPED_TRACE(rate);
    const std::string path = TempPath("rate.wav");
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(file, nullptr);
    const std::vector<short> samples(100, 1000);
    ASSERT_EQ(sf_writef_short(file, samples.data(), 100), 100);
    sf_close(file);

    RecordingReader reader;
    std::string error;
    const bool readable = rate >= 1000 && rate <= 384000;
    EXPECT_EQ(reader.Open(path, error), readable) << error;
    if (!readable) {
      EXPECT_NE(error.find(path), std::string::npos) << error;
      EXPECT_NE(error.find(std::to_string(rate) + " Hz"), std::string::npos) << error;
    }
    std::remove(path.c_str());
  }
}

// Content holds the raw bytes of the file, except that "<empty wav>" is a marker for a valid WAV
// file with no frames.
struct RefusalCase {
  const char* Name;
  const char* Content;  // nullptr: do not create the file
  const char* Reason;   // words the message must hold besides the path
};

class RecordingReaderRefusal : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(RecordingReaderRefusal, MessageNamesTheFile) {
  const RefusalCase c = GetParam();
  const std::string path = TempPath(std::string(c.Name) + ".wav");
  // The "missing" case relies on there being no file, so a leftover of the same name has to go
  // first.
  std::remove(path.c_str());
  if (c.Content != nullptr) {
    if (std::string(c.Content) == "<empty wav>") {
      std::string error;
      ASSERT_TRUE(test::WriteWav(path, nullptr, 0, 22050, 1, error)) << error;
    } else {
      // The temporary stream is destroyed at the end of the statement, which flushes and closes
      // the file before Open. Empty content still creates a file, of zero bytes.
      std::ofstream(path) << c.Content;
    }
  }
  RecordingReader reader;
  std::string error;
  EXPECT_FALSE(reader.Open(path, error));
  EXPECT_NE(error.find(path), std::string::npos) << error;
  EXPECT_NE(error.find(c.Reason), std::string::npos) << error;
  std::int16_t sample;
  // After a failed Open the reader must behave as at the end of a recording, so that a read loop
  // ends at once.
  EXPECT_EQ(reader.Read(&sample, 1), 0u);
  std::remove(path.c_str());
}

// The last two rows differ in kind: a file of zero bytes is no audio at all, while a valid header
// without samples is reported as empty.
INSTANTIATE_TEST_SUITE_P(BadInputs, RecordingReaderRefusal,
                         ::testing::Values(RefusalCase{"missing", nullptr, "Cannot open"},
                                           RefusalCase{"text", "This is a note, not a recording.\n", "not an audio file"},
                                           RefusalCase{"emptyfile", "", "not an audio file"},
                                           RefusalCase{"nosamples", "<empty wav>", "empty"}),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace tarnwell
