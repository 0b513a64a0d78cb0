// SPDX-License-Identifier: GPL-3.0-or-later
// Recordings at other rates: a 44.1 or 48 kHz stereo copy of a recording
// (made with sox, as people make them) must give the picture the 22050 Hz
// original gives, level for level and with the line start in place, also
// when the copy carries interference above 11025 Hz that a poor converter
// folds back into the fax band.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "support/FaxSignalGenerator.h"
#include "support/ResampleCheck.h"

namespace tarnwell {
namespace {

std::string TempPath(const std::string& name) {
  return ::testing::TempDir() + "resample-" + std::to_string(::getpid()) + "-" + name;
}

// sox comes with scripts/setup; its converter is independent of ours.
bool SoxCopy(const std::string& from, const std::string& to, int rateHz, int channels) {
  const std::string command = "sox -D -q '" + from + "' -r " + std::to_string(rateHz) + " -c " +
                              std::to_string(channels) + " '" + to + "' 2>/dev/null";
  const int status = std::system(command.c_str());
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

struct SignalCase {
  const char* Name;
  double SnrDb;
  double ClockOffsetPpm;
  int LinesPerMinute;
};

class ResampledCopy : public ::testing::TestWithParam<SignalCase> {};

TEST_P(ResampledCopy, GivesThePictureOfTheOriginal) {
  const SignalCase c = GetParam();
  test::FaxSignalOptions options;
  options.SnrDb = c.SnrDb;
  options.ClockOffsetPpm = c.ClockOffsetPpm;
  options.LinesPerMinute = c.LinesPerMinute;
  const test::FaxSignal signal = test::GenerateFaxSignal(test::TestChart(800, 120), options);
  const std::string original = TempPath(std::string(c.Name) + "-22050.wav");
  std::string error;
  ASSERT_TRUE(test::WriteWav(original, signal.Samples.data(), signal.Samples.size(), 22050, 1, error)) << error;
  test::ReceivedStore reference;
  ASSERT_TRUE(test::ReceiveRecording(original, DefaultResamplerQuality(), reference, error)) << error;
  ASSERT_EQ(reference.Pictures, 1);
  ASSERT_GT(reference.Lines, 100);

  for (const int rate : {48000, 44100}) {
    SCOPED_TRACE(std::to_string(rate) + " Hz stereo");
    const std::string copy = TempPath(std::string(c.Name) + "-" + std::to_string(rate) + ".wav");
    ASSERT_TRUE(SoxCopy(original, copy, rate, 2)) << "sox could not make " << copy << " (scripts/setup installs sox)";
    test::ReceivedStore received;
    ASSERT_TRUE(test::ReceiveRecording(copy, DefaultResamplerQuality(), received, error)) << error;
    const test::StoreMatch match = test::CompareStores(reference, received);
    RecordProperty("correlation_" + std::to_string(rate), std::to_string(match.Correlation));
    EXPECT_EQ(match.PictureDifference, 0);
    EXPECT_EQ(match.LineDifference, 0);
    EXPECT_GE(match.Correlation, 0.999);
    EXPECT_LE(match.MaxLineStartShift, 1);

    // The same copy with strong interference at 20150 Hz, which folds onto
    // 1900 Hz, mid grey, in a converter that lets it through.
    const std::string noisy = TempPath(std::string(c.Name) + "-" + std::to_string(rate) + "-tone.wav");
    const double toneHz = 20150.0;
    ASSERT_TRUE(test::AddTone(copy, noisy, toneHz, 8000.0, error)) << error;
    ASSERT_TRUE(test::ReceiveRecording(noisy, DefaultResamplerQuality(), received, error)) << error;
    const test::StoreMatch withTone = test::CompareStores(reference, received);
    RecordProperty("correlation_tone_" + std::to_string(rate), std::to_string(withTone.Correlation));
    EXPECT_EQ(withTone.LineDifference, 0);
    EXPECT_GE(withTone.Correlation, 0.999);
    EXPECT_LE(withTone.MaxLineStartShift, 1);
    std::remove(noisy.c_str());
    std::remove(copy.c_str());
  }
  std::remove(original.c_str());
}

INSTANTIATE_TEST_SUITE_P(Signals, ResampledCopy,
                         ::testing::Values(SignalCase{"Clean120", INFINITY, 0.0, 120},
                                           SignalCase{"Noisy120ClockOffset", 12.0, 80.0, 120},
                                           SignalCase{"Noisy60", 8.0, -40.0, 60}),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace tarnwell
