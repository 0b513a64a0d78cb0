// SPDX-License-Identifier: GPL-3.0-or-later
// Test tool of the end-to-end SDR tests: plays the part of an SDR program
// that sends its audio as UDP datagrams (raw 16-bit little-endian mono at the
// recording's own rate, paced at a chosen multiple of real time), and checks
// that a raw capture dump holds a recording's samples exactly, once.
//   tarnwell_e2e_sdr send FILE.wav HOST PORT SPEED [SAMPLES_PER_DATAGRAM]
//   tarnwell_e2e_sdr contains DUMP.raw FILE.wav
//   tarnwell_e2e_sdr freeport        (a UDP port on 127.0.0.1 free right now)

#include <arpa/inet.h>
#include <netdb.h>
#include <sndfile.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

bool ReadWav(const char* path, std::vector<std::int16_t>& samples, int& rateHz) {
  SF_INFO info{};
  SNDFILE* file = sf_open(path, SFM_READ, &info);
  if (file == nullptr) {
    std::fprintf(stderr, "FAIL: cannot read %s (%s)\n", path, sf_strerror(nullptr));
    return false;
  }
  if (info.channels != 1) {
    std::fprintf(stderr, "FAIL: %s has %d channels; SDR programs send mono\n", path, info.channels);
    sf_close(file);
    return false;
  }
  samples.resize(static_cast<std::size_t>(info.frames));
  samples.resize(static_cast<std::size_t>(sf_read_short(file, samples.data(), info.frames)));
  rateHz = info.samplerate;
  sf_close(file);
  return true;
}

int Send(const char* path, const char* host, const char* port, double speed, std::size_t perDatagram) {
  std::vector<std::int16_t> samples;
  int rateHz = 0;
  if (!ReadWav(path, samples, rateHz)) return 1;
  addrinfo hints{};
  hints.ai_socktype = SOCK_DGRAM;
  addrinfo* to = nullptr;
  if (::getaddrinfo(host, port, &hints, &to) != 0 || to == nullptr) {
    std::fprintf(stderr, "FAIL: unknown address %s:%s\n", host, port);
    return 1;
  }
  const int fd = ::socket(to->ai_family, SOCK_DGRAM, 0);
  const auto start = std::chrono::steady_clock::now();
  std::vector<unsigned char> bytes;
  std::size_t datagrams = 0;
  for (std::size_t at = 0; at < samples.size(); at += perDatagram) {
    const std::size_t n = std::min(perDatagram, samples.size() - at);
    bytes.clear();
    for (std::size_t i = 0; i < n; ++i) {
      const auto v = static_cast<std::uint16_t>(samples[at + i]);
      bytes.push_back(static_cast<unsigned char>(v & 0xff));
      bytes.push_back(static_cast<unsigned char>(v >> 8));
    }
    if (::sendto(fd, bytes.data(), bytes.size(), 0, to->ai_addr, to->ai_addrlen) < 0) {
      std::fprintf(stderr, "FAIL: sending to %s:%s: %s\n", host, port, std::strerror(errno));
      return 1;
    }
    ++datagrams;
    // Paced like a program that sends as it plays, `speed` times faster.
    const auto due = start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                 std::chrono::duration<double>(static_cast<double>(at + n) / rateHz / speed));
    std::this_thread::sleep_until(due);
  }
  ::close(fd);
  ::freeaddrinfo(to);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("sent %zu samples at %d Hz in %zu datagrams in %.2f s\n", samples.size(), rateHz, datagrams, seconds);
  return 0;
}

int Contains(const char* dumpPath, const char* wavPath) {
  std::vector<std::int16_t> wav;
  int rateHz = 0;
  if (!ReadWav(wavPath, wav, rateHz) || wav.empty()) return 1;
  std::vector<std::int16_t> dump;
  if (FILE* f = std::fopen(dumpPath, "rb")) {
    unsigned char b[2];
    while (std::fread(b, 1, 2, f) == 2) dump.push_back(static_cast<std::int16_t>(b[0] | (b[1] << 8)));
    std::fclose(f);
  }
  // Compared from the recording's first loud sample on: its leading
  // silence cannot be told from the silence before it.
  std::size_t lead = 0;
  while (lead < wav.size() && std::abs(wav[lead]) < 1000) ++lead;
  if (lead == wav.size()) {
    std::printf("FAIL: %s is silent\n", wavPath);
    return 1;
  }
  const std::size_t length = wav.size() - lead;
  std::vector<std::size_t> found;
  for (std::size_t at = 0; at + length <= dump.size(); ++at) {
    if (dump[at] != wav[lead]) continue;
    if (std::equal(wav.begin() + static_cast<std::ptrdiff_t>(lead), wav.end(),
                   dump.begin() + static_cast<std::ptrdiff_t>(at)))
      found.push_back(at);
  }
  if (found.size() != 1) {
    std::printf("FAIL: the recording (%zu samples) is in the dump (%zu samples) %zu times, not once\n", wav.size(),
                dump.size(), found.size());
    return 1;
  }
  std::printf("ok: the recording is in the dump once, whole, its sound from %.3f s on\n", found[0] / 22050.0);
  return 0;
}

int FreePort() {
  const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
    return 1;
  std::printf("%d\n", ntohs(address.sin_port));
  ::close(fd);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if ((argc == 6 || argc == 7) && std::strcmp(argv[1], "send") == 0)
    return Send(argv[2], argv[3], argv[4], std::atof(argv[5]),
                argc == 7 ? static_cast<std::size_t>(std::atol(argv[6])) : 800);
  if (argc == 4 && std::strcmp(argv[1], "contains") == 0) return Contains(argv[2], argv[3]);
  if (argc == 2 && std::strcmp(argv[1], "freeport") == 0) return FreePort();
  std::fprintf(stderr,
               "usage: %s send FILE.wav HOST PORT SPEED [SAMPLES_PER_DATAGRAM] | contains DUMP.raw FILE.wav | freeport\n",
               argv[0]);
  return 2;
}
