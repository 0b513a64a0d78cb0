// SPDX-License-Identifier: GPL-3.0-or-later
// The decoder's picture output: one generated recording decoded into every
// format, each file read back by an independent reader and compared with the
// picture built from the received-data file of the same recording.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "picture/LineStore.h"
#include "picture/Palette.h"
#include "storage/DataFile.h"
#include "storage/ExportPicture.h"
#include "support/FaxSignalGenerator.h"
#include "support/ImageReadBack.h"

namespace tarnwell {
namespace {

namespace fs = std::filesystem;

// Runs the built decoder as a child process on one generated chart recording and checks the
// picture files it writes. The suite setup writes the WAV, decodes it once to received data and
// loads those rows into a shared store. Each picture case then decodes the same WAV, reads the
// file back and compares it with a bitmap built from the stored rows. Runs must follow one
// another, because each overwrites the same two capture files in the scratch folder.
struct Decoded {
  int ExitCode = -1;
  std::string Out;
  std::string Err;
  std::vector<std::pair<std::string, int>> Pictures;  // path, lines
};

Decoded Decode(const std::vector<std::string>& args, const fs::path& scratch) {
  // Single quotes stop the shell from interpreting an argument; a quote inside closes the string,
  // adds an escaped quote and reopens it, so it's becomes 'it'\''s'.
  auto quote = [](const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
  };
  std::string command = quote(TARNWELL_DECODE_EXE);
  for (const std::string& a : args) {
    command += ' ';
    command += quote(a);
  }
  command += " >";
  command += quote((scratch / "stdout.txt").string());
  command += " 2>";
  command += quote((scratch / "stderr.txt").string());
  Decoded d;
  const int status = std::system(command.c_str());
  // std::system returns a wait status, not an exit code, so it has to be unpacked; an abnormal end
  // gives -1, which no test expects.
  d.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  auto slurp = [](const fs::path& p) {
    std::ifstream in(p);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  };
  d.Out = slurp(scratch / "stdout.txt");
  d.Err = slurp(scratch / "stderr.txt");
  // "PATH: N lines, A s to B s"
  std::istringstream in(d.Out);
  std::string text;
  while (std::getline(in, text)) {
    // Searching from the right keeps a path that itself contains ": " whole. Lines without a
    // number after the colon are skipped.
    const std::size_t colon = text.rfind(": ");
    int lines = 0;
    if (colon != std::string::npos && std::sscanf(text.c_str() + colon + 2, "%d lines,", &lines) == 1) {
      d.Pictures.emplace_back(text.substr(0, colon), lines);
    }
  }
  return d;
}

class DecodePictures : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    scratch_ = new fs::path(fs::path(::testing::TempDir()) / ("decode-pictures-" + std::to_string(::getpid())));
    fs::remove_all(*scratch_);
    fs::create_directories(*scratch_);
    test::FaxSignalOptions options;
    options.PhasingLines = 10;
    const test::FaxSignal signal = test::GenerateFaxSignal(test::TestChart(240, 36), options);
    std::string error;
    ASSERT_TRUE(test::WriteWav(Wav(), signal.Samples.data(), signal.Samples.size(), 22050, 1, error)) << error;

    // The received data of the same recording: the yardstick.
    fs::create_directories(*scratch_ / "orv");
    const Decoded d = Decode({"--format", "orv", "-o", (*scratch_ / "orv").string(), Wav()}, *scratch_);
    ASSERT_EQ(d.ExitCode, 0) << d.Err;
    ASSERT_EQ(d.Pictures.size(), 1u) << d.Out;
    store_ = new LineStore;
    std::FILE* f = std::fopen(d.Pictures[0].first.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    SilentProgress silent;
    ASSERT_EQ(ReadDataFile(f, *store_, header_, silent), ReadResult::Loaded);
    std::fclose(f);
  }
  static void TearDownTestSuite() {
    // The folder goes first, since its path is read through the pointer deleted below.
    fs::remove_all(*scratch_);
    delete store_;
    delete scratch_;
  }
  static std::string Wav() { return (*scratch_ / "chart.wav").string(); }

  // Static, because gtest builds a new fixture object for each test while the recording and its
  // rows are made once and shared.
  static fs::path* scratch_;
  static LineStore* store_;
  static PictureHeader header_;
};

fs::path* DecodePictures::scratch_ = nullptr;
LineStore* DecodePictures::store_ = nullptr;
PictureHeader DecodePictures::header_;

TEST_F(DecodePictures, EveryFormatSizeAndTurnReadsBackAsTheReceivedPicture) {
  struct Case {
    std::vector<std::string> Args;
    const char* Extension;
    const char* Format;
    int Size;
    bool Turned;
    // PNG and BMP are lossless, so 0.0 demands equal pixels; JPEG changes them slightly and gets
    // some room.
    double MaxMeanDifference;
  };
  const Case cases[] = {
      {{"--format", "png"}, ".png", "PNG", 1, false, 0.0},
      {{"--format=bmp", "--size", "3"}, ".bmp", "BMP3", 3, false, 0.0},
      {{"--format", "png", "--size=2", "--turn"}, ".png", "PNG", 2, true, 0.0},
      {{"--turn", "--format", "jpg", "--size", "3"}, ".jpg", "JPEG", 3, true, 3.0},
  };
  // Guards the yardstick: with hardly any received rows, the comparisons below would prove little.
  ASSERT_GT(header_.LineCount, 40);
  int run = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Extension << " size " << c.Size << (c.Turned ? " turned" : ""));
    // A folder per case lets each run be expected to write chart-001, whatever the earlier ones
    // left behind.
    const fs::path out = *scratch_ / ("out" + std::to_string(++run));
    fs::create_directories(out);
    std::vector<std::string> args = c.Args;
    args.insert(args.end(), {"-o", out.string(), Wav()});
    const Decoded d = Decode(args, *scratch_);
    ASSERT_EQ(d.ExitCode, 0) << d.Err;
    ASSERT_EQ(d.Pictures.size(), 1u) << d.Out;
    EXPECT_EQ(d.Pictures[0].first, (out / (std::string("chart-001") + c.Extension)).string());
    EXPECT_EQ(d.Pictures[0].second, header_.LineCount);

    SilentProgress silent;
    // Size and turn are the ones asked for on the command line, so the width and height checks
    // below cover scaling and turning too.
    const Bitmap24 expected =
        BuildExportBitmap(store_->Row(0), header_.LineCount, c.Size, c.Turned, Monotone, false, 100, silent);
    const test::ReadBackImage image = test::ReadImageBack(d.Pictures[0].first);
    ASSERT_TRUE(image.Ok) << image.Error;
    EXPECT_EQ(image.Format, c.Format);
    EXPECT_EQ(image.Width, expected.Width());
    EXPECT_EQ(image.Height, expected.Height());
    EXPECT_LE(test::MeanDifference(image, expected), c.MaxMeanDifference);
  }
}

TEST_F(DecodePictures, PictureOptionsWithoutAPictureFormatAreRefused) {
  struct Case {
    std::vector<std::string> Args;
    const char* Message;
  };
  // The first two combine a picture option with no picture format, the --size one by leaving
  // --format out; the others give a value that is not accepted, such as 4 for a range of 1 to 3.
  const Case cases[] = {
      {{"--size", "2"}, "--size applies to pictures only"},
      {{"--turn", "--format", "orv"}, "--turn applies to pictures only"},
      {{"--format", "gif"}, "--format wants orv, png, jpg or bmp"},
      {{"--format", "png", "--size", "4"}, "--size wants a whole number from 1 to 3"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.Args;
    args.insert(args.end(), {"-o", scratch_->string(), Wav()});
    const Decoded d = Decode(args, *scratch_);
    EXPECT_EQ(d.ExitCode, 2) << c.Message;
    EXPECT_NE(d.Err.find(c.Message), std::string::npos) << d.Err;
  }
}

}  // namespace
}  // namespace tarnwell
