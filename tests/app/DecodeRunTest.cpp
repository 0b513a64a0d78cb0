// SPDX-License-Identifier: GPL-3.0-or-later
// tarnwell-decode as a whole program: several recordings at once (-j) and
// live audio on standard input, through the built executable.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/DecoderRun.h"
#include "support/FaxSignalGenerator.h"

namespace tarnwell {
namespace {

namespace fs = std::filesystem;

using test::Quote;
using test::RunDecoder;
using test::RunResult;
using test::Slurp;

std::string Command(const std::vector<std::string>& args) { return test::DecoderCommand(args); }
fs::path ScratchFolder() { return test::ScratchFolder("decoderun"); }

// `count` short transmissions one after the other, 22050 Hz mono.
std::vector<std::int16_t> Transmissions(int count, int rows) {
  test::FaxSignalOptions options;
  options.PhasingLines = 6;
  std::vector<std::int16_t> samples;
  for (int i = 0; i < count; ++i) {
    options.NoiseSeed = static_cast<std::uint64_t>(i + 1);
    const test::FaxSignal s = test::GenerateFaxSignal(test::TestChart(240, rows), options);
    samples.insert(samples.end(), s.Samples.begin(), s.Samples.end());
  }
  return samples;
}

std::string WriteRecording(const fs::path& path, const std::vector<std::int16_t>& samples) {
  std::string error;
  EXPECT_TRUE(test::WriteWav(path.string(), samples.data(), samples.size(), 22050, 1, error)) << error;
  return path.string();
}

// The output without the closing summary, whose time differs from run to run.
std::string WithoutSummary(const std::string& out) {
  const std::size_t last = out.rfind(" files decoded, ");
  if (last == std::string::npos) return out;
  return out.substr(0, out.rfind('\n', last) + 1);
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The first recording is the longest, so with several threads the others
// finish first; their lines must still follow its lines, and an unreadable
// recording in the middle stops nothing.
TEST(DecodeJobs, OutputPerRecordingInTheOrderGivenWhateverFinishesFirst) {
  const fs::path scratch = ScratchFolder();
  const std::string longer = WriteRecording(scratch / "a-long.wav", Transmissions(3, 60));
  const std::string shorter = WriteRecording(scratch / "b-short.wav", Transmissions(1, 12));
  std::ofstream(scratch / "c-note.wav") << "not a recording\n";
  const std::string other = WriteRecording(scratch / "d-other.wav", Transmissions(2, 12));
  const std::vector<std::string> inputs = {longer, shorter, (scratch / "c-note.wav").string(), other,
                                           (scratch / "e-missing.wav").string()};

  std::string serialOut;
  std::string serialErr;
  std::vector<std::string> serialFiles;
  for (const char* jobs : {"1", "4"}) {
    SCOPED_TRACE(std::string("-j ") + jobs);
    fs::remove_all(scratch / "out");
    fs::create_directories(scratch / "out");
    // The standard chain: one line of output per picture, nothing else.
    std::vector<std::string> args = {"--standard", "--format", "orv", "-j", jobs, "-o", (scratch / "out").string()};
    args.insert(args.end(), inputs.begin(), inputs.end());
    const RunResult run = RunDecoder(args, scratch);
    EXPECT_EQ(run.ExitCode, 1) << run.Err;  // unreadable recordings, as with one thread
    EXPECT_NE(run.Out.find("3 of 5 files decoded, 6 pictures"), std::string::npos) << run.Out;

    const std::vector<std::string> lines = Lines(WithoutSummary(run.Out));
    ASSERT_EQ(lines.size(), 6u) << run.Out;
    const char* expectedStems[] = {"a-long-001", "a-long-002", "a-long-003", "b-short-001", "d-other-001",
                                   "d-other-002"};
    for (std::size_t i = 0; i < lines.size(); ++i) {
      EXPECT_EQ(lines[i].rfind((scratch / "out" / expectedStems[i]).string() + ".orv: ", 0), 0u) << lines[i];
    }
    const std::vector<std::string> errors = Lines(run.Err);
    ASSERT_EQ(errors.size(), 2u) << run.Err;
    EXPECT_NE(errors[0].find("c-note.wav"), std::string::npos);
    EXPECT_NE(errors[1].find("e-missing.wav"), std::string::npos);

    std::vector<std::string> files;
    for (const char* stem : expectedStems) files.push_back(Slurp(scratch / "out" / (std::string(stem) + ".orv")));
    if (serialFiles.empty()) {
      serialOut = WithoutSummary(run.Out);
      serialErr = run.Err;
      serialFiles = files;
    } else {
      // Threads change nothing but the time taken.
      EXPECT_EQ(WithoutSummary(run.Out), serialOut);
      EXPECT_EQ(run.Err, serialErr);
      EXPECT_TRUE(files == serialFiles);
    }
  }
}

// A WAV stream as a program writes it while recording: the lengths in the
// header are unknown, so they say "as much as there is".
std::string StreamHeader(int rateHz) {
  std::string h = "RIFF\xff\xff\xff\xffWAVEfmt ";
  auto put32 = [&h](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) h += static_cast<char>((v >> (8 * i)) & 0xff);
  };
  auto put16 = [&h](std::uint16_t v) {
    h += static_cast<char>(v & 0xff);
    h += static_cast<char>(v >> 8);
  };
  put32(16);
  put16(1);  // PCM
  put16(1);  // mono
  put32(static_cast<std::uint32_t>(rateHz));
  put32(static_cast<std::uint32_t>(rateHz) * 2);
  put16(2);
  put16(16);
  h += "data\xff\xff\xff\xff";
  return h;
}

std::string Bytes(const std::vector<std::int16_t>& samples) {
  std::string bytes;
  for (std::int16_t s : samples) {
    bytes += static_cast<char>(static_cast<std::uint16_t>(s) & 0xff);
    bytes += static_cast<char>(static_cast<std::uint16_t>(s) >> 8);
  }
  return bytes;
}

// Live: the first picture is written and announced while the stream is still
// open, before the second transmission has even been sent.
TEST(DecodeStandardInput, WavStreamPicturesAreWrittenAsTheyEnd) {
  const fs::path scratch = ScratchFolder();
  const std::vector<std::int16_t> first = Transmissions(1, 20);
  const std::vector<std::int16_t> second = Transmissions(1, 30);
  const std::string command = Command({"--format", "orv", "-o", (scratch / "out").string(), "-"}) + " >" +
                              Quote((scratch / "stdout.txt").string()) + " 2>" +
                              Quote((scratch / "stderr.txt").string());
  std::FILE* pipe = ::popen(command.c_str(), "w");
  ASSERT_NE(pipe, nullptr);
  const std::string header = StreamHeader(22050);
  std::fwrite(header.data(), 1, header.size(), pipe);
  const std::string firstBytes = Bytes(first);
  std::fwrite(firstBytes.data(), 1, firstBytes.size(), pipe);
  std::fflush(pipe);

  bool announced = false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!announced && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    announced = Slurp(scratch / "stdout.txt").find(".orv: ") != std::string::npos;
  }
  EXPECT_TRUE(announced) << "no picture while the stream was open";

  const std::string secondBytes = Bytes(second);
  std::fwrite(secondBytes.data(), 1, secondBytes.size(), pipe);
  const int status = ::pclose(pipe);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << Slurp(scratch / "stderr.txt");

  const std::string out = Slurp(scratch / "stdout.txt");
  EXPECT_NE(out.find("1 of 1 files decoded, 2 pictures"), std::string::npos) << out;
  // Named by local date and time, as the receiver's own auto save names them.
  static const std::regex name(R"(\d{12}(-\d+)?\.orv)");
  int pictures = 0;
  for (const auto& entry : fs::directory_iterator(scratch / "out")) {
    ++pictures;
    EXPECT_TRUE(std::regex_match(entry.path().filename().string(), name)) << entry.path();
  }
  EXPECT_EQ(pictures, 2);
}

// Headerless samples at the recording's own rate give exactly the picture of
// the file; at 48 kHz (made with sox, as a receiver program would send) the
// same number of lines.
TEST(DecodeStandardInput, RawSamplesAtTheirRate) {
  const fs::path scratch = ScratchFolder();
  const std::vector<std::int16_t> samples = Transmissions(1, 40);
  const std::string wav = WriteRecording(scratch / "chart.wav", samples);
  RunResult run = RunDecoder({"--format", "orv", "-o", (scratch / "out").string(), wav}, scratch);
  ASSERT_EQ(run.ExitCode, 0) << run.Err;
  const std::string fromFile = Slurp(scratch / "out" / "chart-001.orv");
  ASSERT_FALSE(fromFile.empty()) << run.Out;

  std::ofstream(scratch / "chart.raw", std::ios::binary) << Bytes(samples);
  run = RunDecoder({"--format", "orv", "--raw-rate", "22050", "--names", "number", "-o", (scratch / "out").string(), "-"}, scratch,
            (scratch / "chart.raw").string());
  ASSERT_EQ(run.ExitCode, 0) << run.Err;
  EXPECT_EQ(Slurp(scratch / "out" / "stdin-001.orv"), fromFile);

  fs::remove_all(scratch / "out");
  fs::create_directories(scratch / "out");
  const std::string sox = "sox -D -q " + Quote(wav) + " -r 48000 -t raw -e signed -b 16 -L " +
                          Quote((scratch / "chart48.raw").string());
  ASSERT_EQ(std::system(sox.c_str()), 0) << "sox is needed (scripts/setup installs it)";
  run = RunDecoder({"--format", "orv", "--raw-rate=48000", "--names=number", "-o", (scratch / "out").string(), "-"}, scratch,
            (scratch / "chart48.raw").string());
  ASSERT_EQ(run.ExitCode, 0) << run.Err;
  const std::string at48 = Slurp(scratch / "out" / "stdin-001.orv");
  EXPECT_EQ(at48.size(), fromFile.size()) << run.Out;
}

struct BadCase {
  const char* Name;
  std::vector<std::string> Args;  // "@out" is the output folder
  const char* Stdin;              // content of standard input
  int ExitCode;
  const char* Message;
};

class DecodeRunRefuses : public ::testing::TestWithParam<BadCase> {};

TEST_P(DecodeRunRefuses, WithAClearMessage) {
  const BadCase c = GetParam();
  const fs::path scratch = ScratchFolder();
  std::ofstream(scratch / "stdin.bin", std::ios::binary) << c.Stdin;
  const std::vector<std::int16_t> quiet(22050, 0);
  const std::string wav = WriteRecording(scratch / "quiet.wav", quiet);
  std::vector<std::string> args;
  for (const std::string& a : c.Args) args.push_back(a == "@out" ? (scratch / "out").string() : a == "@in" ? wav : a);
  const RunResult run = RunDecoder(args, scratch, (scratch / "stdin.bin").string());
  EXPECT_EQ(run.ExitCode, c.ExitCode) << run.Out << run.Err;
  EXPECT_NE(run.Err.find(c.Message), std::string::npos) << run.Err;
  EXPECT_TRUE(fs::is_empty(scratch / "out"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DecodeRunRefuses,
    ::testing::Values(
        BadCase{"JobsZero", {"-j", "0", "-o", "@out", "@in"}, "", 2, "--jobs wants a whole number from 1 to 256"},
        BadCase{"JobsGlued", {"-jx", "-o", "@out", "@in"}, "", 2, "--jobs wants"},
        BadCase{"StdinTwice", {"-o", "@out", "-", "-"}, "", 2, "can be read only once"},
        BadCase{"RawRateWithoutStdin", {"--raw-rate", "8000", "-o", "@out", "@in"}, "", 2, "\"-\" is not among"},
        BadCase{"RawRateTooLow", {"--raw-rate", "999", "-o", "@out", "-"}, "", 2, "from 1000 to 384000"},
        BadCase{"Names", {"--names", "date", "-o", "@out", "@in"}, "", 2, "--names wants time or number"},
        BadCase{"NotAWavStream", {"-o", "@out", "-"}, "some text, not audio", 1, "--raw-rate"},
        BadCase{"EmptyStdin", {"-o", "@out", "-"}, "", 1, "standard input"},
        BadCase{"EmptyRawStdin", {"--raw-rate", "22050", "-o", "@out", "-"}, "", 1, "before any audio"}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(DecodeJobs, AcceptsTheForms) {
  const fs::path scratch = ScratchFolder();
  const std::string wav = WriteRecording(scratch / "quiet.wav", std::vector<std::int16_t>(22050, 0));
  for (const std::vector<std::string>& form :
       {std::vector<std::string>{"-j", "2"}, {"-j3"}, {"--jobs=1"}, {"--jobs", "256"}}) {
    std::vector<std::string> args = form;
    args.insert(args.end(), {"-o", (scratch / "out").string(), wav, wav});
    const RunResult run = RunDecoder(args, scratch);
    EXPECT_EQ(run.ExitCode, 0) << form[0] << ": " << run.Err;
    EXPECT_NE(run.Out.find("2 of 2 files decoded"), std::string::npos) << run.Out;
  }
}

// Waits up to a minute for `text` to appear in the file at `path`.
bool AppearsIn(const fs::path& path, const std::string& text) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < deadline) {
    if (Slurp(path).find(text) != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

// The output folder goes away while a picture is saved and comes back later:
// the picture waits, is written once the folder is there again, and the
// transmissions after it are received and written as well.
TEST(DecodeStandardInput, PicturesWaitWhileTheOutputFolderIsGone) {
  const fs::path scratch = ScratchFolder();
  const fs::path out = scratch / "out";
  const std::string command = Command({"--format", "orv", "--raw-rate", "22050", "--names", "number", "-o", out.string(), "-"}) +
                              " >" + Quote((scratch / "stdout.txt").string()) + " 2>" +
                              Quote((scratch / "stderr.txt").string());
  std::FILE* pipe = ::popen(command.c_str(), "w");
  ASSERT_NE(pipe, nullptr);
  // The folder was there when the program started; now it is gone.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  fs::remove_all(out);
  const std::string first = Bytes(Transmissions(1, 20));
  std::fwrite(first.data(), 1, first.size(), pipe);
  std::fflush(pipe);
  EXPECT_TRUE(AppearsIn(scratch / "stderr.txt", "cannot write")) << Slurp(scratch / "stderr.txt");

  fs::create_directories(out);
  const std::string second = Bytes(Transmissions(1, 30));
  std::fwrite(second.data(), 1, second.size(), pipe);
  const int status = ::pclose(pipe);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << Slurp(scratch / "stderr.txt");

  const std::string printed = Slurp(scratch / "stdout.txt");
  EXPECT_NE(printed.find("1 of 1 files decoded, 2 pictures"), std::string::npos) << printed;
  // The first picture kept its place in the order.
  EXPECT_NE(printed.find("stdin-001.orv: "), std::string::npos) << printed;
  EXPECT_LT(printed.find("stdin-001.orv: "), printed.find("stdin-002.orv: ")) << printed;
  const std::string firstFile = Slurp(out / "stdin-001.orv");
  const std::string secondFile = Slurp(out / "stdin-002.orv");
  ASSERT_GT(firstFile.size(), 11u);
  ASSERT_GT(secondFile.size(), 11u);
  EXPECT_EQ(firstFile.compare(0, 7, "OrvFax2"), 0);
  // 20 and 30 rows of the chart: the second picture is the longer one.
  EXPECT_LT(firstFile.size(), secondFile.size());
}

// A termination signal in the middle of a picture, with standard input still
// open and silent: the picture received so far is written and the program
// ends with status 0.
TEST(DecodeStandardInput, TerminationSignalWritesThePictureBeingReceived) {
  const fs::path scratch = ScratchFolder();
  int input[2];
  ASSERT_EQ(::pipe(input), 0);
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::dup2(input[0], STDIN_FILENO);
    ::close(input[0]);
    ::close(input[1]);
    std::freopen((scratch / "stdout.txt").c_str(), "w", stdout);
    std::freopen((scratch / "stderr.txt").c_str(), "w", stderr);
    ::execl(TARNWELL_DECODE_EXE, TARNWELL_DECODE_EXE, "--format", "orv", "--raw-rate", "22050", "--names", "number", "-o",
            (scratch / "out").c_str(), "-", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(input[0]);
  // The start of a transmission: the start signal, phasing and some rows.
  const std::string samples = Bytes(Transmissions(1, 60));
  const std::string half = samples.substr(0, samples.size() / 2);
  ASSERT_EQ(::write(input[1], half.data(), half.size()), static_cast<ssize_t>(half.size()));
  // Every sample is taken in before the signal comes.
  std::this_thread::sleep_for(std::chrono::seconds(2));
  ASSERT_EQ(::kill(pid, SIGTERM), 0);

  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ::close(input[1]);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status << "\n"
                                                             << Slurp(scratch / "stderr.txt");
  const std::string printed = Slurp(scratch / "stdout.txt");
  EXPECT_NE(printed.find("stdin-001.orv: "), std::string::npos) << printed;
  const std::string picture = Slurp(scratch / "out" / "stdin-001.orv");
  // Half of the transmission holds some 40 lines after the phasing.
  ASSERT_GT(picture.size(), 11u + 20u * 1500u) << "fewer lines than were sent";
  EXPECT_EQ(picture.compare(0, 7, "OrvFax2"), 0);
}

// A termination signal while standard input floods in faster than it is
// decoded (the copy into the decoder's pipe waits for room): the run ends
// normally, not killed by a write into a pipe that nobody reads any more.
TEST(DecodeStandardInput, TerminationSignalWhileTheInputFloodsInEndsNormally) {
  const fs::path scratch = ScratchFolder();
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    if (!std::freopen("/dev/zero", "r", stdin) || !std::freopen((scratch / "stdout.txt").c_str(), "w", stdout) ||
        !std::freopen((scratch / "stderr.txt").c_str(), "w", stderr))
      ::_exit(126);
    ::execl(TARNWELL_DECODE_EXE, TARNWELL_DECODE_EXE, "--raw-rate", "22050", "-o", (scratch / "out").c_str(), "-",
            static_cast<char*>(nullptr));
    ::_exit(127);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  ASSERT_EQ(::kill(pid, SIGTERM), 0);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status) << "\n" << Slurp(scratch / "stderr.txt");
  EXPECT_EQ(WEXITSTATUS(status), 0) << Slurp(scratch / "stderr.txt");
  EXPECT_NE(Slurp(scratch / "stderr.txt").find("ended by signal 15"), std::string::npos);
}

}  // namespace
}  // namespace tarnwell
