// SPDX-License-Identifier: GPL-3.0-or-later
#include "netaudio/UdpAudioReceiver.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <mutex>

#include "reception/ReceiverState.h"
#include "reception/RecordingReader.h"

namespace tarnwell {

namespace {

// Larger than any UDP payload (65507 bytes).
constexpr std::size_t kDatagramBytes = 65536;
// Asked of the system for the socket, so that a burst waits there rather
// than being dropped while the thread is not scheduled; capped by the system.
constexpr int kSocketBufferBytes = 4 << 20;

// Receives 16-bit samples in UDP datagrams on a thread of its own and hands them, rate-converted,
// to a reader through a ring. Open binds the socket and starts the thread; Run receives, converts,
// pushes and then signals an eventfd; Read takes from the ring and waits on that eventfd, a cancel
// eventfd and a process-wide interrupt. While the thread runs it alone advances written_ and the
// reader alone advances read_, so the ring needs no lock as long as one reader takes at a time.
std::int64_t NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

std::string Reason(int error) { return std::strerror(error); }

// Why binding failed, in words an operator can act on.
std::string BindError(const std::string& where, int port, int error) {
  switch (error) {
    case EADDRINUSE:
      return "UDP port " + std::to_string(port) +
             " is already in use by another program; stop it or choose another port (and send to that one).";
    case EACCES:
      return "UDP port " + std::to_string(port) + " is reserved for the system; choose a port above 1023.";
    case EADDRNOTAVAIL:
      return "Cannot listen for UDP audio on " + where + ": that address is not one of this computer's (" +
             Reason(error) + ").";
    default:
      return "Cannot listen for UDP audio on " + where + " (" + Reason(error) + ").";
  }
}

// Non-blocking, so that draining an eventfd whose count is zero fails at once instead of waiting.
int MakeEventFd() { return ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC); }

// Readable once InterruptAllReads ran; made before the first receiver opens
// (so before any handler can want it) and kept for the life of the process.
std::atomic<int> g_interruptFd{-1};
std::once_flag g_interruptOnce;

void CloseFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// One read returns the whole count and resets it to zero, so several wakes collapse into one; the
// next read fails and ends the loop.
void DrainFd(int fd) {
  std::uint64_t count = 0;
  while (::read(fd, &count, sizeof count) == static_cast<ssize_t>(sizeof count)) {
  }
}

// A socket bound to `address`, or -1 with `error` (errno) set.
int BindSocket(const sockaddr* address, socklen_t length, int family, int& error) {
  const int fd = ::socket(family, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) {
    error = errno;
    return -1;
  }
  if (family == AF_INET6) {
    // Every address means IPv4 too: "localhost" may reach us either way.
    const int off = 0;
    ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &off, sizeof off);
  }
  if (::bind(fd, address, length) != 0) {
    error = errno;
    ::close(fd);
    return -1;
  }
  // Neither call's failure counts as an error of the socket: it is returned with whatever buffer
  // the system gave it.
  const int size = kSocketBufferBytes;
  // The forced size needs privileges; otherwise the system's cap applies.
  if (::setsockopt(fd, SOL_SOCKET, SO_RCVBUFFORCE, &size, sizeof size) != 0)
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
  return fd;
}

// Needed because binding to port 0 lets the system choose the port. Returns 0 when the port cannot
// be told.
int BoundPort(int fd) {
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) return 0;
  if (address.ss_family == AF_INET) return ntohs(reinterpret_cast<sockaddr_in*>(&address)->sin_port);
  if (address.ss_family == AF_INET6) return ntohs(reinterpret_cast<sockaddr_in6*>(&address)->sin6_port);
  return 0;
}

}  // namespace

// Used by the receiving thread alone once it runs, so nothing here is locked. The sample buffer
// has half as many entries as the datagram has bytes, two bytes making one sample.
struct UdpAudioReceiver::Work {
  MonoRateConverter converter;
  std::vector<unsigned char> datagram = std::vector<unsigned char>(kDatagramBytes);
  std::vector<std::int16_t> samples = std::vector<std::int16_t>(kDatagramBytes / 2);
};

UdpAudioReceiver::UdpAudioReceiver() = default;

UdpAudioReceiver::~UdpAudioReceiver() { Close(); }

bool UdpAudioReceiver::Open(const UdpReceiverOptions& options, std::string& error) {
  // An open receiver is closed before anything is checked, so a failed Open leaves it closed
  // rather than on its old socket.
  Close();
  std::string host;
  int port = 0;
  if (!SplitUdpAddress(options.Address, host, port, error)) return false;
  if (options.AnyFreePort) port = 0;
  std::call_once(g_interruptOnce, [] { g_interruptFd = MakeEventFd(); });
  auto work = std::make_unique<Work>();
  std::string rateError;
  // Opened before the socket, so that a rate the converter refuses leaves nothing to undo.
  if (!work->converter.Open(options.RateHz, rateError)) {
    error = "UDP audio at " + std::to_string(options.RateHz) + " Hz: " + rateError;
    return false;
  }

  int bindError = 0;
  std::string where = host.empty() ? "UDP port " + std::to_string(port) : host + ":" + std::to_string(port);
  if (host.empty()) {
    sockaddr_in6 any6{};
    any6.sin6_family = AF_INET6;
    any6.sin6_addr = in6addr_any;
    any6.sin6_port = htons(static_cast<std::uint16_t>(port));
    socket_ = BindSocket(reinterpret_cast<sockaddr*>(&any6), sizeof any6, AF_INET6, bindError);
    // Without IPv6 in the system, IPv4 alone.
    if (socket_ < 0 && (bindError == EAFNOSUPPORT || bindError == EADDRNOTAVAIL)) {
      // Other errors, such as a port in use, do not lead here and are reported as they are.
      sockaddr_in any4{};
      any4.sin_family = AF_INET;
      any4.sin_addr.s_addr = htonl(INADDR_ANY);
      any4.sin_port = htons(static_cast<std::uint16_t>(port));
      socket_ = BindSocket(reinterpret_cast<sockaddr*>(&any4), sizeof any4, AF_INET, bindError);
    }
  } else {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port);
    const int lookup = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &found);
    if (lookup != 0) {
      error = "Cannot listen for UDP audio on \"" + host + "\": no such host or address (" +
              ::gai_strerror(lookup) + ").";
      return false;
    }
    for (const addrinfo* a = found; a != nullptr && socket_ < 0; a = a->ai_next)
      socket_ = BindSocket(a->ai_addr, a->ai_addrlen, a->ai_family, bindError);
    ::freeaddrinfo(found);
  }
  if (socket_ < 0) {
    error = BindError(where, port, bindError);
    return false;
  }
  port_ = BoundPort(socket_);
  label_ = host.empty() ? "UDP port " + std::to_string(port_) : "UDP " + host + ":" + std::to_string(port_);
  pokeFd_ = MakeEventFd();
  dataFd_ = MakeEventFd();
  cancelFd_ = MakeEventFd();
  if (pokeFd_ < 0 || dataFd_ < 0 || cancelFd_ < 0) {
    error = "Cannot listen for UDP audio on " + label_ + " (" + Reason(errno) + ").";
    // The thread does not run yet, so this only releases the descriptors and the work buffers.
    Close();
    return false;
  }
  rateHz_ = options.RateHz;
  ring_.assign(kRingSamples, 0);
  // All of this is set before the thread starts, and starting it makes the values visible there.
  written_ = 0;
  read_ = 0;
  datagrams_ = 0;
  oddDatagrams_ = 0;
  lastOddBytes_ = 0;
  dropped_ = 0;
  // Quiet time counts from the opening, so a Read also waits its idle time for a first datagram.
  lastDatagramNs_ = NowNs();
  // The converter has taken in nothing yet, so there is no tail to flush or to wait for.
  tailPassed_ = true;
  work_ = std::move(work);
  stop_ = false;
  // The thread is born with every signal blocked; they go to the others.
  sigset_t all, previous;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &previous);
  thread_ = std::thread([this] { Run(); });
  // The new thread has inherited the full mask by now, so the caller's own can return. A caught
  // signal can then break the poll in Read, which takes EINTR as a request to end.
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  return true;
}

void UdpAudioReceiver::Close() {
  if (thread_.joinable()) {
    // Set before the wake, so that the thread finds it when its poll returns; without the wake it
    // could sleep on for up to a tick.
    stop_ = true;
    Wake(pokeFd_);
    thread_.join();
  }
  // Closed only after the join, because the thread polls and reads these descriptors. The ring
  // stays, so samples already pushed can still be taken.
  CloseFd(socket_);
  CloseFd(pokeFd_);
  CloseFd(dataFd_);
  CloseFd(cancelFd_);
  work_.reset();
}

void UdpAudioReceiver::Wake(int fd) {
  if (fd < 0) return;
  // errno is kept, so that a signal handler calling this does not disturb the code it broke into.
  // The write's result does not matter: it fails with a full count only when the descriptor is
  // readable anyway.
  const int savedErrno = errno;
  const std::uint64_t one = 1;
  [[maybe_unused]] const ssize_t n = ::write(fd, &one, sizeof one);
  errno = savedErrno;
}

// Ends one waiting Read, which drains the descriptor; with no Read waiting, it stays pending for
// the next one that has to wait.
void UdpAudioReceiver::Cancel() { Wake(cancelFd_); }

// Reaches every receiver of the process through the one shared descriptor. Before the first Open
// has made it, the call does nothing.
void UdpAudioReceiver::InterruptAllReads() {
  const int fd = g_interruptFd.load();
  if (fd < 0) return;
  const int savedErrno = errno;
  const std::uint64_t one = 1;
  [[maybe_unused]] const ssize_t n = ::write(fd, &one, sizeof one);
  errno = savedErrno;
}
// Cuts the thread's poll short, so that OnTick runs now rather than at the next tick.
void UdpAudioReceiver::Poke() { Wake(pokeFd_); }

std::int64_t UdpAudioReceiver::QuietMs() const {
  return (NowNs() - lastDatagramNs_.load(std::memory_order_relaxed)) / 1000000;
}

std::string UdpAudioReceiver::OddDatagramText() const {
  return label_ + ": a datagram of " + std::to_string(LastOddBytes()) +
         " bytes is no whole number of 16-bit samples; the last byte of such datagrams is dropped "
         "(the sender should send 16-bit mono).";
}

void UdpAudioReceiver::Push(const std::int16_t* samples, std::size_t count) {
  const std::uint64_t w = written_.load(std::memory_order_relaxed);
  // Pairs with the release in Take: slots counted as free have been fully copied out.
  const std::uint64_t r = read_.load(std::memory_order_acquire);
  // The counters only grow, so their difference is the fill level: written 10 and read 4 leave 6
  // samples waiting. When the room runs out, the newest samples are dropped and counted.
  const std::size_t room = ring_.size() - static_cast<std::size_t>(w - r);
  const std::size_t n = std::min(room, count);
  // The mask turns a running counter into a ring index, which works only while kRingSamples is a
  // power of two.
  for (std::size_t i = 0; i < n; ++i) ring_[static_cast<std::size_t>(w + i) & (kRingSamples - 1)] = samples[i];
  // Published after the copy, so that the reader never sees a count ahead of its samples.
  written_.store(w + n, std::memory_order_release);
  if (n < count) dropped_.fetch_add(count - n, std::memory_order_relaxed);
}

void UdpAudioReceiver::Run() {
  Work& work = *work_;
  while (!stop_.load()) {
    pollfd fds[2] = {{socket_, POLLIN, 0}, {pokeFd_, POLLIN, 0}};
    // The timeout keeps the quiet check and OnTick going when no datagram arrives.
    const int ready = ::poll(fds, 2, kTickMs);
    if (stop_.load()) break;
    bool pushed = false;
    if (ready > 0 && (fds[0].revents & POLLIN) != 0) {
      // Marked before the datagrams leave the socket, so that a Read never
      // sees them in neither place.
      busy_.store(true);
      // Everything that waits at the socket, then back to the poll.
      for (;;) {
        const ssize_t got = ::recv(socket_, work.datagram.data(), work.datagram.size(), MSG_DONTWAIT);
        // Usually the socket is simply empty. A datagram without payload gives 0, not an error: it
        // is counted and renews the quiet time but makes no samples.
        if (got < 0) break;
        lastDatagramNs_.store(NowNs(), std::memory_order_relaxed);
        tailPassed_.store(false, std::memory_order_relaxed);
        datagrams_.fetch_add(1, std::memory_order_relaxed);
        const std::size_t bytes = static_cast<std::size_t>(got);
        if (bytes % 2 != 0) {
          lastOddBytes_.store(bytes, std::memory_order_relaxed);
          oddDatagrams_.fetch_add(1, std::memory_order_relaxed);
        }
        // Rounds down: 5 bytes give 2 samples and the fifth byte is left out.
        const std::size_t count = bytes / 2;
        for (std::size_t i = 0; i < count; ++i) {
          const auto low = static_cast<std::uint16_t>(work.datagram[2 * i]);
          const auto high = static_cast<std::uint16_t>(work.datagram[2 * i + 1]);
          // Low byte first, whatever the machine's own order: 0x34 0x12 becomes 0x1234, and 0xFF
          // 0xFF becomes -1.
          work.samples[i] = static_cast<std::int16_t>(static_cast<std::uint16_t>(low | (high << 8)));
        }
        if (count == 0) continue;
        const std::size_t made = work.converter.Process(work.samples.data(), count);
        Push(work.converter.Output(), made);
        pushed = true;
      }
      // Cleared only after the pushes, since until then samples may be neither at the socket nor
      // in the ring.
      busy_.store(false);
    }
    if (ready > 0 && (fds[1].revents & POLLIN) != 0) DrainFd(pokeFd_);
    // The sender paused or stopped: what the filter holds back belongs to
    // the audio before the pause, so it goes out now rather than later.
    if (!tailPassed_.load(std::memory_order_relaxed) && QuietMs() >= kFlushAfterQuietMs) {
      const std::size_t made = work.converter.Flush();
      Push(work.converter.Output(), made);
      // Stored after the push, so that a Read which sees the flag also finds the tail in the ring.
      tailPassed_.store(true, std::memory_order_release);
      pushed = true;
    }
    // One wake serves the whole batch, as the reader takes all it can hold.
    if (pushed) Wake(dataFd_);
    if (OnTick) OnTick();
  }
}

bool UdpAudioReceiver::SocketHasData() const {
  // A timeout of 0 only looks; the datagram stays for the receiving thread.
  pollfd fd{socket_, POLLIN, 0};
  return ::poll(&fd, 1, 0) > 0 && (fd.revents & POLLIN) != 0;
}

std::size_t UdpAudioReceiver::Available() const {
  return static_cast<std::size_t>(written_.load(std::memory_order_acquire) - read_.load(std::memory_order_relaxed));
}

std::size_t UdpAudioReceiver::Take(std::int16_t* out, std::size_t max) {
  // The ring has no storage before the first successful Open, so there is nothing to index.
  if (ring_.empty()) return 0;
  const std::uint64_t r = read_.load(std::memory_order_relaxed);
  const std::size_t n = std::min(max, Available());
  for (std::size_t i = 0; i < n; ++i) out[i] = ring_[static_cast<std::size_t>(r + i) & (kRingSamples - 1)];
  // Released after the copy, so that Push cannot overwrite a slot still being read.
  read_.store(r + n, std::memory_order_release);
  return n;
}

// Blocks until count samples are there or a reason to stop comes up, and returns what it has by
// then. An idleMs of 0 or less turns the idle end off, and a count of 0 is Full at once.
std::size_t UdpAudioReceiver::Read(std::int16_t* out, std::size_t count, int idleMs, ReadEnd& end) {
  std::size_t taken = 0;
  for (;;) {
    taken += Take(out + taken, count - taken);
    if (taken == count) {
      end = ReadEnd::Full;
      return taken;
    }
    if (!IsOpen()) {
      end = ReadEnd::Idle;
      return taken;
    }
    // Idle only once the converter's tail has been passed on and taken, and
    // no datagram waits at the socket for the receiving thread.
    if (idleMs > 0 && QuietMs() >= idleMs && tailPassed_.load(std::memory_order_acquire) && Available() == 0 &&
        !SocketHasData() && !busy_.load()) {
      end = ReadEnd::Idle;
      return taken;
    }
    // The interruption stays readable: every later Read ends at once too.
    pollfd fds[3] = {{dataFd_, POLLIN, 0}, {cancelFd_, POLLIN, 0}, {g_interruptFd.load(), POLLIN, 0}};
    // The tick bounds the wait because growing quiet signals no descriptor; the idle test has to
    // be repeated.
    const int ready = ::poll(fds, 3, kTickMs);
    if (ready < 0 && errno == EINTR) {
      // A caught signal (a request to end) ends the wait.
      end = ReadEnd::Interrupted;
      // Picks up samples that were pushed during the wait, so an interruption does not leave them
      // behind.
      return taken + Take(out + taken, count - taken);
    }
    if (ready > 0 && ((fds[1].revents & POLLIN) != 0 || (fds[2].revents & POLLIN) != 0)) {
      if ((fds[1].revents & POLLIN) != 0) DrainFd(cancelFd_);
      end = ReadEnd::Interrupted;
      return taken + Take(out + taken, count - taken);
    }
    // Drained before the next Take: a push that falls between the two makes the descriptor
    // readable again, so no wake is lost.
    if (ready > 0 && (fds[0].revents & POLLIN) != 0) DrainFd(dataFd_);
  }
}

}  // namespace tarnwell
