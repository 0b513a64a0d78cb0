// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The SDR program's part in tests of UDP audio: a free port on the loopback
// address, and samples sent to it as raw 16-bit little-endian mono
// datagrams at a chosen multiple of real time. Also a wait for a program's
// output to say something. Header-only.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/DecoderRun.h"

namespace tarnwell::test {

// A port that nobody listens on right now.
inline int FreeUdpPort() {
  const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(fd);
  return ntohs(address.sin_port);
}

// Sends 16-bit little-endian mono samples to 127.0.0.1:port in datagrams of
// `perDatagram`, paced at `speed` times real time for `rateHz`.
inline void SendPaced(int port, const std::vector<std::int16_t>& samples, int rateHz, double speed,
                      std::size_t perDatagram) {
  const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(static_cast<std::uint16_t>(port));
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const auto start = std::chrono::steady_clock::now();
  std::vector<unsigned char> bytes;
  for (std::size_t at = 0; at < samples.size(); at += perDatagram) {
    const std::size_t n = std::min(perDatagram, samples.size() - at);
    bytes.clear();
    for (std::size_t i = 0; i < n; ++i) {
      const auto v = static_cast<std::uint16_t>(samples[at + i]);
      bytes.push_back(static_cast<unsigned char>(v & 0xff));
      bytes.push_back(static_cast<unsigned char>(v >> 8));
    }
    ::sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    const auto due = start + std::chrono::duration<double>(static_cast<double>(at + n) / rateHz / speed);
    std::this_thread::sleep_until(std::chrono::time_point_cast<std::chrono::steady_clock::duration>(due));
  }
  ::close(fd);
}

// Whether `file` holds `text` within `limit`.
inline bool WaitForText(const std::filesystem::path& file, const std::string& text, std::chrono::seconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    if (Slurp(file).find(text) != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

}  // namespace tarnwell::test
