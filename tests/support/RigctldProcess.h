// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// hamlib's rigctld with its dummy rig (model 1), started by a test on a free
// port with a private folder as its home and working folder, and stopped by
// its pid when the object goes. Header-only; main thread of a test.

#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <netinet/in.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

namespace tarnwell::test {

inline std::string FindOnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  std::size_t start = 0;
  while (start <= dirs.size()) {
    std::size_t colon = dirs.find(':', start);
    if (colon == std::string::npos) colon = dirs.size();
    const std::filesystem::path candidate = std::filesystem::path(dirs.substr(start, colon - start)) / program;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate.string();
    start = colon + 1;
  }
  return "";
}

// A TCP port nobody listens on now (the kernel's choice for port 0).
inline int FreeTcpPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof a;
  int port = 0;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length) == 0) {
    port = ntohs(a.sin_port);
  }
  ::close(fd);
  return port;
}

inline bool Listening(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<std::uint16_t>(port));
  const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  ::close(fd);
  return ok;
}

class Rigctld {
 public:
  // Starts it; Running() tells whether it listens. Nothing happens when
  // rigctld is not installed (Program() is then empty).
  explicit Rigctld(const std::filesystem::path& folder) : program_(FindOnPath("rigctld")) {
    if (program_.empty()) return;
    std::filesystem::create_directories(folder);
    port_ = FreeTcpPort();
    const std::string portText = std::to_string(port_);
    const std::string log = (folder / "rigctld.log").string();
    pid_ = ::fork();
    if (pid_ == 0) {
      if (::chdir(folder.c_str()) != 0) ::_exit(126);
      ::setenv("HOME", folder.c_str(), 1);
      if (std::freopen(log.c_str(), "w", stderr) == nullptr) ::_exit(126);
      if (std::freopen("/dev/null", "r", stdin) == nullptr) ::_exit(126);
      ::execl(program_.c_str(), "rigctld", "-m", "1", "-T", "127.0.0.1", "-t", portText.c_str(),
              static_cast<char*>(nullptr));
      ::_exit(127);
    }
    for (int i = 0; i < 100 && !Listening(port_); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ~Rigctld() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    int status = 0;
    for (int i = 0; i < 100; ++i) {
      if (::waitpid(pid_, &status, WNOHANG) == pid_) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, &status, 0);
  }
  Rigctld(const Rigctld&) = delete;
  Rigctld& operator=(const Rigctld&) = delete;

  const std::string& Program() const { return program_; }
  bool Running() const { return pid_ > 0 && Listening(port_); }
  int Port() const { return port_; }

 private:
  std::string program_;
  pid_t pid_ = -1;
  int port_ = 0;
};

}  // namespace tarnwell::test
