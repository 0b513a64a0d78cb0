// SPDX-License-Identifier: GPL-3.0-or-later
#include "rig/RigctlClient.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <vector>

namespace tarnwell {

namespace {

using Clock = std::chrono::steady_clock;

// Sets or reads a receiver's frequency and mode over a line-based TCP connection. TuneUsb and
// ReadRig each open a Connection of their own, send commands through Ask and return the first
// failure in the outcome's Error; the socket closes when they return. The socket is non-blocking,
// so waiting on it goes through poll against a steady-clock deadline. The time left is computed
// here and never falls below zero, because poll takes a negative timeout as endless.
int RemainingMs(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

// Owns one socket and the bytes received but not yet handed out as lines. Open must succeed before
// Ask is called, and each job uses a fresh object, so fd_ is set once.
class Connection {
 public:
  ~Connection() {
    if (fd_ >= 0) ::close(fd_);
  }

  bool Open(const RigAddress& address, std::chrono::milliseconds timeout, std::string& error) {
    timeout_ = timeout;
    const std::string where = FormatRigAddress(address);
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const std::string port = std::to_string(address.Port);
    if (const int rc = ::getaddrinfo(address.Host.c_str(), port.c_str(), &hints, &found); rc != 0) {
      error = "The receiver's address " + where + " cannot be resolved (" + ::gai_strerror(rc) + ").";
      return false;
    }
    std::string lastReason = "no address";
    // A name can resolve to several addresses, such as an IPv6 and an IPv4 one. They are tried in
    // order until one connects, each with the full timeout, and lastReason keeps the latest
    // failure for the message.
    for (addrinfo* a = found; a != nullptr; a = a->ai_next) {
      const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
      if (fd < 0) {
        lastReason = std::strerror(errno);
        continue;
      }
      if (ConnectWithin(fd, a, lastReason)) {
        fd_ = fd;
        break;
      }
      ::close(fd);
    }
    ::freeaddrinfo(found);
    if (fd_ < 0) {
      error = "No connection to the receiver at " + where + " (" + lastReason + ").";
      return false;
    }
    return true;
  }

  // Sends one command line and reads `lines` answer lines; an "RPRT n"
  // line ends the answer early (an error, or the answer to a set command).
  bool Ask(const std::string& command, int lines, std::vector<std::string>& answer, std::string& error) {
    answer.clear();
    const std::string line = command + "\n";
    // One deadline covers sending the command and waiting for all its answer lines, so an answer
    // that trickles in does not extend the wait.
    const auto deadline = Clock::now() + timeout_;
    std::size_t sent = 0;
    while (sent < line.size()) {
      // MSG_NOSIGNAL turns a broken connection into an error return instead of a SIGPIPE. send may
      // take only part of the line, hence the loop.
      const ssize_t n = ::send(fd_, line.data() + sent, line.size() - sent, MSG_NOSIGNAL);
      if (n > 0) {
        sent += static_cast<std::size_t>(n);
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && Wait(POLLOUT, deadline)) continue;
      error = "The receiver's control stopped taking commands (" + std::string(n < 0 ? std::strerror(errno) : "closed") + ").";
      return false;
    }
    while (static_cast<int>(answer.size()) < lines) {
      // TCP keeps no line boundaries, so complete lines are taken from buffer_ before more is
      // read. If "USB\n24" arrives, "USB" is an answer line and "24" stays until its line end
      // comes.
      const std::size_t eol = buffer_.find('\n');
      if (eol != std::string::npos) {
        std::string got = buffer_.substr(0, eol);
        buffer_.erase(0, eol + 1);
        if (!got.empty() && got.back() == '\r') got.pop_back();
        const bool report = got.rfind("RPRT ", 0) == 0;
        answer.push_back(std::move(got));
        if (report) break;
        continue;
      }
      char chunk[512];
      const ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
      if (n > 0) {
        buffer_.append(chunk, static_cast<std::size_t>(n));
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        if (Wait(POLLIN, deadline)) continue;
        error = "The receiver did not answer \"" + command + "\" within " + std::to_string(timeout_.count()) + " ms.";
        return false;
      }
      // Reached when recv returns 0, the peer's orderly close, and on errors other than an
      // interrupted or empty read.
      error = "The receiver's control closed the connection after \"" + command + "\".";
      return false;
    }
    return true;
  }

 private:
  // A non-blocking connect normally reports EINPROGRESS and completes later, which poll shows as
  // writability. On failure the caller closes fd, not this method.
  bool ConnectWithin(int fd, const addrinfo* a, std::string& reason) {
    if (::connect(fd, a->ai_addr, a->ai_addrlen) == 0) return true;
    if (errno != EINPROGRESS) {
      reason = std::strerror(errno);
      return false;
    }
    if (!Wait(POLLOUT, Clock::now() + timeout_, fd)) {
      reason = "no answer within " + std::to_string(timeout_.count()) + " ms";
      return false;
    }
    // poll also reports the socket as ready when connecting failed; only SO_ERROR tells the two
    // apart.
    int soError = 0;
    socklen_t length = sizeof soError;
    ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &soError, &length);
    if (soError != 0) {
      reason = std::strerror(soError);
      return false;
    }
    return true;
  }

  // While connecting, fd_ is not set yet, so the socket is passed in; otherwise fd_ is used. An
  // error or hang-up also counts as ready, and the caller's next socket call then finds out which
  // it was. After an interruption the time left is computed anew from the deadline.
  bool Wait(short events, Clock::time_point deadline, int fd = -1) {
    pollfd p{fd >= 0 ? fd : fd_, events, 0};
    for (;;) {
      const int rc = ::poll(&p, 1, RemainingMs(deadline));
      if (rc > 0) return true;
      if (rc == 0) return false;
      if (errno != EINTR) return false;
    }
  }

  int fd_ = -1;
  std::chrono::milliseconds timeout_{3000};
  std::string buffer_;
};

// "RPRT 0" is success; "RPRT -n" names hamlib's error number.
bool Accepted(const std::vector<std::string>& answer, const std::string& command, std::string& error) {
  if (answer.size() == 1 && answer[0] == "RPRT 0") return true;
  error = "The receiver refused \"" + command + "\"" + (answer.empty() ? std::string(".") : " (" + answer.back() + ").");
  return false;
}

// Asks for the frequency, then the mode. FrequencyHz is already filled in when the mode request
// fails, so callers must go by the returned result. The mode request reads two lines although only
// the first is used; an unread second one would be taken for the answer to the next command.
bool ReadBack(Connection& c, RigOutcome& out) {
  std::vector<std::string> answer;
  if (!c.Ask("f", 1, answer, out.Error)) return false;
  std::int64_t hz = 0;
  const std::string& f = answer[0];
  // Some servers answer "14070000.000000".
  double value = 0;
  const auto [end, ec] = std::from_chars(f.data(), f.data() + f.size(), value);
  // The whole line must be a number, so an "RPRT" error line fails here too. Writing !(value >= 0)
  // also refuses NaN, which from_chars accepts, and the upper bound refuses infinity and keeps
  // llround in range.
  if (ec != std::errc() || end != f.data() + f.size() || !(value >= 0) || value > 1e12) {
    out.Error = "The receiver answered \"" + f + "\" when asked for its frequency.";
    return false;
  }
  hz = std::llround(value);
  out.FrequencyHz = hz;
  if (!c.Ask("m", 2, answer, out.Error)) return false;
  if (answer[0].rfind("RPRT ", 0) == 0) {
    out.Error = "The receiver answered \"" + answer[0] + "\" when asked for its mode.";
    return false;
  }
  out.Mode = answer[0];
  return true;
}

}  // namespace

// Splits the text into host and port, then checks each. "[::1]:4532" gives host "::1" and port
// 4532; without a port the default of RigAddress stays. The caller's address is written only on
// success.
bool ParseRigAddress(std::string_view text, RigAddress& address, std::string& error) {
  RigAddress parsed;
  std::string_view host = text;
  std::string_view port;
  if (!text.empty() && text.front() == '[') {
    const std::size_t close = text.find(']');
    if (close == std::string_view::npos) {
      error = "\"" + std::string(text) + "\": the address in brackets is not closed.";
      return false;
    }
    host = text.substr(1, close - 1);
    const std::string_view rest = text.substr(close + 1);
    if (!rest.empty()) {
      if (rest.front() != ':') {
        error = "\"" + std::string(text) + "\" is not HOST:PORT.";
        return false;
      }
      port = rest.substr(1);
      // An empty port means that none was given. "-" marks a colon with nothing after it, so that
      // the number check below refuses it instead of falling back to the default.
      if (port.empty()) port = "-";
    }
  } else if (const std::size_t colon = text.rfind(':'); colon != std::string_view::npos) {
    // With several colons and no brackets, the last group could be part of the address or a port,
    // so the text is refused.
    if (text.find(':') != colon) {
      error = "\"" + std::string(text) + "\": write an IPv6 address in brackets, as [::1]:4532.";
      return false;
    }
    host = text.substr(0, colon);
    port = text.substr(colon + 1);
    if (port.empty()) port = "-";
  }
  if (host.empty()) {
    error = "\"" + std::string(text) + "\" names no host.";
    return false;
  }
  for (char c : host) {
    if (c <= ' ' || c == 0x7f) {
      error = "\"" + std::string(text) + "\" is not a host name.";
      return false;
    }
  }
  parsed.Host = std::string(host);
  if (!port.empty()) {
    int value = 0;
    const auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), value);
    if (ec != std::errc() || end != port.data() + port.size() || value < 1 || value > 65535) {
      error = "\"" + std::string(port) + "\" is not a port number (1 to 65535).";
      return false;
    }
    parsed.Port = value;
  }
  address = parsed;
  return true;
}

std::string FormatRigAddress(const RigAddress& a) {
  // A colon in the host marks an IPv6 address; with brackets the result can be read by
  // ParseRigAddress again.
  const bool v6 = a.Host.find(':') != std::string::npos;
  return (v6 ? "[" + a.Host + "]" : a.Host) + ":" + std::to_string(a.Port);
}

// Rounded to whole hertz before the offset is taken off: 13882.5 kHz becomes 13882500 Hz, and the
// dial goes to 13880600 Hz.
std::int64_t DialHzForKhz(double assignedKhz) { return std::llround(assignedKhz * 1000.0) - kFaxDialOffsetHz; }

RigOutcome TuneUsb(const RigAddress& address, std::int64_t dialHz, std::chrono::milliseconds timeout) {
  // Ok starts out false and is set only at the end, so each early return reports a failure.
  RigOutcome out;
  Connection c;
  if (!c.Open(address, timeout, out.Error)) return out;
  std::vector<std::string> answer;
  // The mode first: some receivers move the dial when the mode changes.
  // Passband 0 keeps the receiver's own for the mode.
  const std::string mode = "M USB 0";
  if (!c.Ask(mode, 1, answer, out.Error) || !Accepted(answer, mode, out.Error)) return out;
  const std::string frequency = "F " + std::to_string(dialHz);
  if (!c.Ask(frequency, 1, answer, out.Error) || !Accepted(answer, frequency, out.Error)) return out;
  if (!ReadBack(c, out)) return out;
  // For a dial of 13880600 Hz, a reading of 13880610 passes and 13880611 fails.
  if (std::llabs(out.FrequencyHz - dialHz) > kDialToleranceHz) {
    out.Error = "The receiver reports " + std::to_string(out.FrequencyHz) + " Hz after being set to " +
                std::to_string(dialHz) + " Hz.";
    return out;
  }
  if (out.Mode != "USB") {
    out.Error = "The receiver reports mode " + out.Mode + " after being set to USB.";
    return out;
  }
  out.Ok = true;
  return out;
}

RigOutcome ReadRig(const RigAddress& address, std::chrono::milliseconds timeout) {
  RigOutcome out;
  Connection c;
  if (!c.Open(address, timeout, out.Error)) return out;
  out.Ok = ReadBack(c, out);
  return out;
}

}  // namespace tarnwell
