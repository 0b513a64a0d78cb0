// SPDX-License-Identifier: GPL-3.0-or-later
// UDP audio as SDR programs send it, over the loopback address: every sample
// once and in order whatever the datagram sizes; odd-sized datagrams; the
// same samples as a recording at the same rate; pauses of the sender; the
// ways a wait ends; the errors an operator meets; the capture source over it.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "netaudio/UdpAudioReceiver.h"
#include "netaudio/UdpAudioSource.h"
#include "reception/CaptureCycle.h"
#include "reception/RecordingReader.h"
#include "support/FaxSignalGenerator.h"

namespace tarnwell {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::int16_t RampAt(std::size_t i) { return static_cast<std::int16_t>(static_cast<int>(i % 60001) - 30000); }

std::vector<std::int16_t> Ramp(std::size_t count) {
  std::vector<std::int16_t> v(count);
  for (std::size_t i = 0; i < count; ++i) v[i] = RampAt(i);
  return v;
}

// Sends datagrams to 127.0.0.1:port from a socket of its own.
class Sender {
 public:
  explicit Sender(int port) : fd_(::socket(AF_INET, SOCK_DGRAM, 0)) {
    to_.sin_family = AF_INET;
    to_.sin_port = htons(static_cast<std::uint16_t>(port));
    to_.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  }
  ~Sender() { ::close(fd_); }
  void Bytes(const std::vector<unsigned char>& bytes) {
    ASSERT_EQ(::sendto(fd_, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&to_), sizeof to_),
              static_cast<ssize_t>(bytes.size()));
  }
  // Little-endian samples, `perDatagram` at a time (the last one shorter),
  // pausing now and then so that the kernel's buffer never overflows.
  void Samples(const std::int16_t* samples, std::size_t count, std::size_t perDatagram) {
    std::vector<unsigned char> bytes;
    std::size_t sent = 0;
    for (std::size_t at = 0; at < count; at += perDatagram) {
      const std::size_t n = std::min(perDatagram, count - at);
      bytes.clear();
      for (std::size_t i = 0; i < n; ++i) {
        const auto v = static_cast<std::uint16_t>(samples[at + i]);
        bytes.push_back(static_cast<unsigned char>(v & 0xff));
        bytes.push_back(static_cast<unsigned char>(v >> 8));
      }
      Bytes(bytes);
      sent += n;
      if (sent >= 8192) {
        sent = 0;
        std::this_thread::sleep_for(2ms);
      }
    }
  }

 private:
  int fd_;
  sockaddr_in to_{};
};

UdpReceiverOptions LoopbackOptions(int rateHz) {
  UdpReceiverOptions options;
  options.Address = "127.0.0.1:7355";
  options.RateHz = rateHz;
  options.AnyFreePort = true;
  return options;
}

// Reads until `count` samples or the sender has been quiet for `idleMs`.
std::vector<std::int16_t> ReadAll(UdpAudioReceiver& receiver, std::size_t count, int idleMs = 1500) {
  std::vector<std::int16_t> out(count);
  UdpAudioReceiver::ReadEnd end = UdpAudioReceiver::ReadEnd::Full;
  out.resize(receiver.Read(out.data(), count, idleMs, end));
  return out;
}

TEST(UdpAudioReceiver, EverySampleOnceInOrderWhateverTheDatagramSize) {
  const std::vector<std::int16_t> ramp = Ramp(50000);
  for (std::size_t perDatagram : {std::size_t{1}, std::size_t{441}, std::size_t{800}, std::size_t{16000}}) {
    SCOPED_TRACE(perDatagram);
    UdpAudioReceiver receiver;
    std::string error;
    ASSERT_TRUE(receiver.Open(LoopbackOptions(22050), error)) << error;
    EXPECT_GT(receiver.Port(), 0);
    EXPECT_EQ(receiver.Label(), "UDP 127.0.0.1:" + std::to_string(receiver.Port()));
    Sender sender(receiver.Port());
    const std::size_t count = perDatagram == 1 ? 3000 : ramp.size();
    sender.Samples(ramp.data(), count, perDatagram);
    const std::vector<std::int16_t> got = ReadAll(receiver, count);
    ASSERT_EQ(got.size(), count);
    EXPECT_TRUE(std::equal(got.begin(), got.end(), ramp.begin()));
    EXPECT_EQ(receiver.OddDatagrams(), 0u);
    EXPECT_EQ(receiver.DroppedSamples(), 0u);
  }
}

TEST(UdpAudioReceiver, OddSizedDatagramsLoseTheirLastByteAndAreReported) {
  UdpAudioReceiver receiver;
  std::string error;
  ASSERT_TRUE(receiver.Open(LoopbackOptions(22050), error)) << error;
  Sender sender(receiver.Port());
  // 0x0201, then 0x0403 and a stray byte, then one byte alone, then 0x0605.
  sender.Bytes({0x01, 0x02});
  sender.Bytes({0x03, 0x04, 0xee});
  sender.Bytes({0xdd});
  sender.Bytes({});
  sender.Bytes({0x05, 0x06});
  const std::vector<std::int16_t> got = ReadAll(receiver, 3);
  EXPECT_EQ(got, (std::vector<std::int16_t>{0x0201, 0x0403, 0x0605}));
  EXPECT_EQ(receiver.Datagrams(), 5u);
  EXPECT_EQ(receiver.OddDatagrams(), 2u);
  const std::string text = receiver.OddDatagramText();
  EXPECT_NE(text.find(receiver.Label()), std::string::npos) << text;
  EXPECT_NE(text.find("16-bit"), std::string::npos) << text;
}

// An SDR program's 48 kHz audio gives the very samples that the same audio
// gives as a 48 kHz recording: same converter, same setting, and the
// converter's tail comes out when the sender pauses.
TEST(UdpAudioReceiver, RatesConvertedExactlyAsRecordingsAre) {
  for (int rate : {48000, 44100, 8000}) {
    SCOPED_TRACE(rate);
    std::vector<std::int16_t> audio(static_cast<std::size_t>(rate) * 3);
    for (std::size_t i = 0; i < audio.size(); ++i)
      audio[i] = static_cast<std::int16_t>(12000.0 * std::sin(2.0 * 3.14159265358979 * 1900.0 * i / rate) +
                                           static_cast<double>(RampAt(i)) / 8.0);
    const fs::path wav = fs::path(::testing::TempDir()) / ("udp-rate-" + std::to_string(::getpid()) + ".wav");
    std::string error;
    ASSERT_TRUE(test::WriteWav(wav.string(), audio.data(), audio.size(), rate, 1, error)) << error;
    RecordingReader reader;
    ASSERT_TRUE(reader.Open(wav.string(), error)) << error;
    std::vector<std::int16_t> expected(audio.size() * 22050 / static_cast<std::size_t>(rate) + 1000);
    expected.resize(reader.Read(expected.data(), expected.size()));
    fs::remove(wav);

    UdpAudioReceiver receiver;
    ASSERT_TRUE(receiver.Open(LoopbackOptions(rate), error)) << error;
    Sender sender(receiver.Port());
    sender.Samples(audio.data(), audio.size(), static_cast<std::size_t>(rate) / 60);
    const std::vector<std::int16_t> got = ReadAll(receiver, expected.size() + 100);
    ASSERT_EQ(got.size(), expected.size());
    EXPECT_TRUE(got == expected);
  }
}

// The sender pauses (the SDR program paused): the receiver waits, what
// came before the pause is all there, and the rest follows when it goes on.
TEST(UdpAudioReceiver, PausedSenderIsWaitedForAndGoesOn) {
  UdpAudioReceiver receiver;
  std::string error;
  ASSERT_TRUE(receiver.Open(LoopbackOptions(48000), error)) << error;
  Sender sender(receiver.Port());
  const std::vector<std::int16_t> ramp = Ramp(96000);
  sender.Samples(ramp.data(), 48000, 1000);
  std::this_thread::sleep_for(std::chrono::milliseconds(UdpAudioReceiver::kFlushAfterQuietMs + 400));
  // Everything of the first second is out, the converter's tail included.
  const std::size_t firstHalf = receiver.Available();
  EXPECT_EQ(firstHalf, 22050u);
  EXPECT_GE(receiver.QuietMs(), UdpAudioReceiver::kFlushAfterQuietMs);
  sender.Samples(ramp.data() + 48000, 48000, 1000);
  const std::vector<std::int16_t> got = ReadAll(receiver, 44100);
  EXPECT_EQ(got.size(), 44100u);
  EXPECT_LT(receiver.QuietMs(), 1500);
}

TEST(UdpAudioReceiver, WaitEndsWhenIdleCancelledOrInterrupted) {
  UdpAudioReceiver receiver;
  std::string error;
  ASSERT_TRUE(receiver.Open(LoopbackOptions(22050), error)) << error;
  std::vector<std::int16_t> out(1000);
  UdpAudioReceiver::ReadEnd end = UdpAudioReceiver::ReadEnd::Full;

  // Idle: nothing at all for the time given, counted from the start.
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(receiver.Read(out.data(), out.size(), 700, end), 0u);
  EXPECT_EQ(end, UdpAudioReceiver::ReadEnd::Idle);
  EXPECT_GE(std::chrono::steady_clock::now() - started, 690ms);

  // Idle after some audio: what came is handed out first.
  Sender sender(receiver.Port());
  const std::vector<std::int16_t> ramp = Ramp(300);
  sender.Samples(ramp.data(), ramp.size(), 100);
  EXPECT_EQ(receiver.Read(out.data(), out.size(), 700, end), 300u);
  EXPECT_EQ(end, UdpAudioReceiver::ReadEnd::Idle);

  // Cancelled from another thread while waiting without a limit.
  std::thread canceller([&] {
    std::this_thread::sleep_for(200ms);
    receiver.Cancel();
  });
  EXPECT_EQ(receiver.Read(out.data(), out.size(), 0, end), 0u);
  EXPECT_EQ(end, UdpAudioReceiver::ReadEnd::Interrupted);
  canceller.join();

  // A caught signal interrupts the thread that waits (the receiving thread
  // takes none, so it lands here).
  struct sigaction quiet {};
  quiet.sa_handler = [](int) {};
  sigemptyset(&quiet.sa_mask);
  struct sigaction previous {};
  ASSERT_EQ(::sigaction(SIGUSR1, &quiet, &previous), 0);
  const pthread_t reader = pthread_self();
  std::thread signaller([reader] {
    std::this_thread::sleep_for(200ms);
    pthread_kill(reader, SIGUSR1);
  });
  EXPECT_EQ(receiver.Read(out.data(), out.size(), 0, end), 0u);
  EXPECT_EQ(end, UdpAudioReceiver::ReadEnd::Interrupted);
  signaller.join();
  ::sigaction(SIGUSR1, &previous, nullptr);
}

TEST(UdpAudioReceiver, ErrorsAnOperatorMeets) {
  // The port already taken by another program.
  const int taken = ::socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(taken, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  socklen_t length = sizeof address;
  ASSERT_EQ(::getsockname(taken, reinterpret_cast<sockaddr*>(&address), &length), 0);
  const std::string port = std::to_string(ntohs(address.sin_port));

  const struct {
    const char* what;
    std::string address;
    int rate;
    const char* says;
  } cases[] = {
      {"port in use", "127.0.0.1:" + port, 48000, "already in use"},
      {"unknown host", "no-such-host.invalid:7355", 48000, "no such host"},
      {"another computer's address", "192.0.2.1:7355", 48000, "not one of this computer's"},
      {"reserved port", "127.0.0.1:1", 48000, "reserved"},
      {"no address", "7355:7355:1", 48000, "IPv6"},
      {"rate too low", "127.0.0.1:7355", 999, "999 Hz"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (std::string(c.what) == "reserved port" && ::geteuid() == 0) continue;  // root may take it
    UdpAudioReceiver receiver;
    UdpReceiverOptions options;
    options.Address = c.address;
    options.RateHz = c.rate;
    std::string error;
    EXPECT_FALSE(receiver.Open(options, error));
    EXPECT_FALSE(receiver.IsOpen());
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
  }
  ::close(taken);
}

// The capture source: whole buffers into the rotation, the rest waiting in
// the ring while the rotation is full, and the notice while nothing comes.
TEST(UdpAudioSource, FillsTheRotationWaitsForRoomAndSaysWhenNothingComes) {
  CaptureCycle cycle;
  ASSERT_TRUE(cycle.Open());
  UdpAudioSource source(LoopbackOptions(22050), 600);
  std::atomic<int> wakes{0};
  std::string error;
  ASSERT_TRUE(source.Start(cycle, [&] { ++wakes; }, error)) << error;
  EXPECT_EQ(source.Notice(), SourceNotice::WaitingForPackets);

  // 40 buffers: eight more than the rotation holds.
  const std::vector<std::int16_t> ramp = Ramp(40 * 2205);
  Sender sender(source.Receiver().Port());
  sender.Samples(ramp.data(), ramp.size(), 1024);
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  while (cycle.CompletedCount() < 32 && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(10ms);
  ASSERT_EQ(cycle.CompletedCount(), 32);
  EXPECT_EQ(source.Notice(), SourceNotice::None);
  EXPECT_GE(wakes.load(), 1);

  std::vector<std::int16_t> got;
  while (got.size() < ramp.size() && std::chrono::steady_clock::now() < deadline + 5s) {
    if (const std::int16_t* buffer = cycle.NextCompleted()) {
      got.insert(got.end(), buffer, buffer + 2205);
      cycle.HandBack();
      source.RoomAvailable();
    } else {
      std::this_thread::sleep_for(5ms);
    }
  }
  EXPECT_TRUE(got == ramp);
  EXPECT_EQ(cycle.LostSamples(), 0u);

  // Quiet for longer than the notice time: waiting again.
  const int seen = wakes.load();
  std::this_thread::sleep_for(900ms);
  EXPECT_EQ(source.Notice(), SourceNotice::WaitingForPackets);
  EXPECT_GT(wakes.load(), seen);
  source.Stop();
  EXPECT_EQ(source.Notice(), SourceNotice::None);
}

}  // namespace
}  // namespace tarnwell
