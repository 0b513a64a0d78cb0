// SPDX-License-Identifier: GPL-3.0-or-later
// tarnwell-decode on UDP audio, as an SDR program sends it over the loopback
// address several times faster than real time: the same pictures as the
// recording gives; the run ends when the datagrams stop or a signal comes
// (caught in-process, or a termination signal to the program), the picture
// being received saved first; the errors on the command line.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <pthread.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "app/DecodeOptions.h"
#include "app/RecordingDecoder.h"
#include "support/DecoderRun.h"
#include "support/FaxSignalGenerator.h"
#include "support/UdpSender.h"

namespace tarnwell {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::Quote;
using test::RunDecoder;
using test::RunResult;
using test::FreeUdpPort;
using test::SendPaced;
using test::Slurp;
using test::WaitForText;

// Two short transmissions one after the other, 22050 Hz mono.
std::vector<std::int16_t> Transmissions() {
  test::FaxSignalOptions options;
  options.PhasingLines = 6;
  std::vector<std::int16_t> samples;
  for (int i = 0; i < 2; ++i) {
    options.NoiseSeed = static_cast<std::uint64_t>(i + 1);
    const test::FaxSignal s = test::GenerateFaxSignal(test::TestChart(240, 12 + 6 * i), options);
    samples.insert(samples.end(), s.Samples.begin(), s.Samples.end());
  }
  return samples;
}

std::vector<std::int16_t> ReadRaw(const fs::path& path) {
  const std::string bytes = Slurp(path);
  std::vector<std::int16_t> samples(bytes.size() / 2);
  for (std::size_t i = 0; i < samples.size(); ++i)
    samples[i] = static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                                                      (static_cast<unsigned char>(bytes[2 * i + 1]) << 8)));
  return samples;
}

// The SDR program's 48 kHz audio over UDP, sent eight times faster than
// real time, gives byte for byte the pictures of the same audio as a 48 kHz
// recording; the run ends by itself when the datagrams stop.
TEST(DecodeUdp, SamePicturesAsTheRecordingAt48kHz) {
  const fs::path scratch = test::ScratchFolder("decodeudp");
  fs::create_directories(scratch / "udp");
  const std::vector<std::int16_t> samples = Transmissions();
  std::string error;
  ASSERT_TRUE(test::WriteWav((scratch / "chart22.wav").string(), samples.data(), samples.size(), 22050, 1, error))
      << error;
  const std::string sox = "sox -D -q " + Quote((scratch / "chart22.wav").string()) + " -r 48000 " +
                          Quote((scratch / "chart.wav").string()) + " && sox -D -q " +
                          Quote((scratch / "chart.wav").string()) + " -t raw " +
                          Quote((scratch / "chart48.raw").string());
  ASSERT_EQ(std::system(sox.c_str()), 0) << "sox is needed (scripts/setup installs it)";
  RunResult run = RunDecoder({"--format", "orv", "-o", (scratch / "out").string(), (scratch / "chart.wav").string()}, scratch);
  ASSERT_EQ(run.ExitCode, 0) << run.Err;
  ASSERT_NE(run.Out.find("2 pictures"), std::string::npos) << run.Out;

  const int port = FreeUdpPort();
  const std::string command =
      test::DecoderCommand({"--format", "orv", "--udp", "127.0.0.1:" + std::to_string(port), "--udp-timeout", "2", "--names", "number",
                            "-o", (scratch / "udp").string()}) +
      " </dev/null >" + Quote((scratch / "udp.out").string()) + " 2>" + Quote((scratch / "udp.err").string());
  std::atomic<int> status{-1};
  std::thread decoder([&] { status = std::system(command.c_str()); });
  ASSERT_TRUE(WaitForText(scratch / "udp.err", "listening for audio on UDP 127.0.0.1:" + std::to_string(port), 30s))
      << Slurp(scratch / "udp.err");
  const auto sendStart = std::chrono::steady_clock::now();
  const std::vector<std::int16_t> at48 = ReadRaw(scratch / "chart48.raw");
  SendPaced(port, at48, 48000, 8.0, 800);
  const double sendSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - sendStart).count();
  decoder.join();
  ASSERT_TRUE(WIFEXITED(status.load()) && WEXITSTATUS(status.load()) == 0) << Slurp(scratch / "udp.err");
  // Bounded: the audio lasts about 45 s; sent at eight times its pace.
  EXPECT_LT(sendSeconds, 45.0 / 8.0 + 3.0);

  const std::string out = Slurp(scratch / "udp.out");
  EXPECT_NE(out.find("UDP audio: 2 pictures"), std::string::npos) << out;
  for (const char* number : {"001", "002"}) {
    SCOPED_TRACE(number);
    const std::string fromFile = Slurp(scratch / "out" / (std::string("chart-") + number + ".orv"));
    const std::string fromUdp = Slurp(scratch / "udp" / (std::string("udp-") + number + ".orv"));
    ASSERT_FALSE(fromFile.empty());
    EXPECT_TRUE(fromUdp == fromFile) << "sizes " << fromUdp.size() << " and " << fromFile.size();
  }
}

// A signal while the picture is being received: the wait ends and the
// picture is saved with the lines that came, as at the end of a recording.
TEST(DecodeUdp, CaughtSignalEndsTheRunAndSavesThePictureBeingReceived) {
  const fs::path scratch = test::ScratchFolder("decodeudp");
  test::FaxSignalOptions signalOptions;
  signalOptions.PhasingLines = 6;
  const test::FaxSignal transmission = test::GenerateFaxSignal(test::TestChart(240, 40), signalOptions);
  // Up to the middle of the picture: no stop signal comes.
  const std::vector<std::int16_t> half(transmission.Samples.begin(),
                                       transmission.Samples.begin() +
                                           static_cast<std::ptrdiff_t>((transmission.PictureBegin + transmission.PictureEnd) / 2));

  DecodeOptions options;
  options.Udp = true;
  const int port = FreeUdpPort();
  options.UdpAddress = "127.0.0.1:" + std::to_string(port);
  options.UdpRateHz = 22050;
  options.OutputFolder = (scratch / "out").string();
  options.Names = DecodeOptions::Naming::Number;
  options.Format = AutoSaveKind::DataFile;
  const RecordingDecoder decoder(options);

  struct sigaction quiet {};
  quiet.sa_handler = [](int) {};
  sigemptyset(&quiet.sa_mask);
  struct sigaction previous {};
  ASSERT_EQ(::sigaction(SIGUSR1, &quiet, &previous), 0);
  std::atomic<bool> listening{false};
  std::atomic<bool> done{false};
  DecodeResult result;
  std::thread run([&] {
    result = decoder.DecodeUdp(nullptr, [&](const std::string& line) {
      if (line.find("listening") != std::string::npos) listening = true;
    });
    done = true;
  });
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  while (!listening && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(10ms);
  ASSERT_TRUE(listening);
  SendPaced(port, half, 22050, 20.0, 441);
  std::this_thread::sleep_for(300ms);
  // As a terminal or a service manager would, until the run has ended (a
  // signal that comes between two waits finds nobody waiting).
  while (!done && std::chrono::steady_clock::now() < deadline) {
    pthread_kill(run.native_handle(), SIGUSR1);
    std::this_thread::sleep_for(100ms);
  }
  run.join();
  ::sigaction(SIGUSR1, &previous, nullptr);

  ASSERT_TRUE(result.Readable) << result.Error;
  ASSERT_EQ(result.Pictures.size(), 1u);
  EXPECT_GT(result.Pictures[0].Lines, 10);
  EXPECT_TRUE(fs::exists(result.Pictures[0].Path)) << result.Pictures[0].Path;
  EXPECT_EQ(fs::path(result.Pictures[0].Path).filename(), "udp-001.orv");
}

// The program on UDP audio that waits for ever, signalled in the middle of
// a picture while no datagram comes: the wait ends, the picture received so
// far is written and the program ends with status 0, for each of the
// signals a service manager, a terminal or a logout sends.
TEST(DecodeUdp, TerminationSignalsWriteThePictureBeingReceived) {
  test::FaxSignalOptions signalOptions;
  signalOptions.PhasingLines = 6;
  const test::FaxSignal transmission = test::GenerateFaxSignal(test::TestChart(240, 40), signalOptions);
  const std::vector<std::int16_t> half(transmission.Samples.begin(),
                                       transmission.Samples.begin() +
                                           static_cast<std::ptrdiff_t>((transmission.PictureBegin + transmission.PictureEnd) / 2));
  for (const int signalNumber : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(signalNumber);
    const fs::path scratch = test::ScratchFolder("decodeudp");
    const int port = FreeUdpPort();
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      std::freopen("/dev/null", "r", stdin);
      std::freopen((scratch / "stdout.txt").c_str(), "w", stdout);
      std::freopen((scratch / "stderr.txt").c_str(), "w", stderr);
      const std::string address = "127.0.0.1:" + std::to_string(port);
      ::execl(TARNWELL_DECODE_EXE, TARNWELL_DECODE_EXE, "--format", "orv", "--udp", address.c_str(), "--udp-rate", "22050",
              "--udp-timeout", "0", "--names", "number", "-o", scratch.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    const bool listening = WaitForText(scratch / "stderr.txt", "listening for audio", 30s);
    if (listening) {
      SendPaced(port, half, 22050, 20.0, 441);
      // Every datagram is taken in; the decoder waits for the next one.
      std::this_thread::sleep_for(1s);
    }
    ASSERT_EQ(::kill(pid, signalNumber), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(listening) << test::Slurp(scratch / "stderr.txt");
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status << "\n"
                                                               << Slurp(scratch / "stderr.txt");
    const std::string printed = Slurp(scratch / "stdout.txt");
    EXPECT_NE(printed.find("UDP audio: 1 pictures"), std::string::npos) << printed;
    const std::size_t named = printed.find("udp-001.orv: ");
    ASSERT_NE(named, std::string::npos) << printed;
    // As many lines as the in-process run keeps from the same half.
    EXPECT_GT(std::atoi(printed.c_str() + named + 13), 10) << printed;
    const std::string picture = Slurp(scratch / "udp-001.orv");
    ASSERT_GT(picture.size(), 11u);
    EXPECT_EQ(picture.compare(0, 7, "OrvFax2"), 0);
  }
}

TEST(DecodeUdp, RefusesWithAClearMessage) {
  const fs::path scratch = test::ScratchFolder("decodeudp");
  std::string wav = (scratch / "quiet.wav").string();
  const std::vector<std::int16_t> quiet(22050, 0);
  std::string error;
  ASSERT_TRUE(test::WriteWav(wav, quiet.data(), quiet.size(), 22050, 1, error));
  // A port another program holds.
  const int taken = ::socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(taken, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  socklen_t length = sizeof address;
  ::getsockname(taken, reinterpret_cast<sockaddr*>(&address), &length);
  const std::string takenAddress = "127.0.0.1:" + std::to_string(ntohs(address.sin_port));
  const std::string freeAddress = "127.0.0.1:" + std::to_string(FreeUdpPort());

  const struct {
    const char* what;
    std::vector<std::string> args;
    int exitCode;
    const char* says;
  } cases[] = {
      {"recordings too", {"--udp", "7355", wav}, 2, "give no recordings"},
      {"rate without udp", {"--udp-rate", "44100", wav}, 2, "add --udp"},
      {"timeout without udp", {"--udp-timeout", "5", wav}, 2, "add --udp"},
      {"port out of range", {"--udp", "70000"}, 2, "no UDP port"},
      {"no port", {"--udp="}, 2, "the port is missing"},
      {"rate out of range", {"--udp", "7355", "--udp-rate", "500"}, 2, "from 1000 to 384000"},
      {"port in use", {"--udp", takenAddress, "--udp-timeout", "1"}, 1, "already in use"},
      {"unknown host", {"--udp", "no-such-host.invalid:7355", "--udp-timeout", "1"}, 1, "no such host"},
      {"nothing arrives", {"--udp", freeAddress, "--udp-timeout", "1"}, 1, "No audio arrived on UDP"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> args = {"-o", (scratch / "out").string()};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const RunResult r = RunDecoder(args, scratch);
    EXPECT_EQ(r.ExitCode, c.exitCode) << r.Out << r.Err;
    EXPECT_NE(r.Err.find(c.says), std::string::npos) << r.Err;
    EXPECT_TRUE(fs::is_empty(scratch / "out"));
  }
  ::close(taken);
}

}  // namespace
}  // namespace tarnwell
