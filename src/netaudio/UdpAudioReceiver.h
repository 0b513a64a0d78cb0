// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Receives audio as SDR programs send it over UDP: datagrams of raw 16-bit
// little-endian mono samples at a known rate, any number in a datagram. A
// thread of its own reads the socket, converts the samples to 22050 Hz as
// recordings are converted, and keeps them in a ring of about 24 s, so that
// a reader that is busy for a while (a picture being saved) loses nothing.
// When the datagrams stop the receiver waits; after kFlushAfterQuietMs of
// quiet what the converter still holds is passed on, and the audio goes on
// when datagrams come again.
// Threads: Open, Close and Cancel on the owner's thread (Cancel also from a
// signal handler); Read, Take and Available on one reading thread; the
// counters from any thread. OnTick runs on the receiving thread, which
// takes no signals, so that they reach the thread that waits in Read.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "reception/InputChoice.h"

namespace tarnwell {

struct UdpReceiverOptions {
  std::string Address;  // "[HOST:]PORT"; empty: kDefaultUdpPort on every local address
  int RateHz = kDefaultUdpRateHz;
  // Tests: the system chooses a free port on the address (Port() tells it).
  bool AnyFreePort = false;
};

class UdpAudioReceiver {
 public:
  static constexpr std::size_t kRingSamples = std::size_t{1} << 19;
  static constexpr int kFlushAfterQuietMs = 500;

  UdpAudioReceiver();
  ~UdpAudioReceiver();
  UdpAudioReceiver(const UdpAudioReceiver&) = delete;
  UdpAudioReceiver& operator=(const UdpAudioReceiver&) = delete;

  // Runs on the receiving thread after every look at the socket (at least
  // every kTickMs): where a capture source moves the samples on. Set before
  // Open.
  static constexpr int kTickMs = 100;
  std::function<void()> OnTick;

  // Listens on the address and starts the receiving thread. False with a
  // sentence in `error` naming the address: not an address, an unknown host,
  // an address of another computer, a port in use or reserved, a rate that
  // cannot be converted.
  bool Open(const UdpReceiverOptions& options, std::string& error);
  void Close();
  bool IsOpen() const { return thread_.joinable(); }

  // How a Read ended.
  enum class ReadEnd { Full, Idle, Interrupted };
  // Waits until `count` samples (22050 Hz) are there and takes them, or
  // until no datagram has come for `idleMs` (0: wait for ever; counted from
  // Open before the first one) and every sample received is taken, or until
  // Cancel or a caught signal interrupts the wait. Returns the samples taken.
  std::size_t Read(std::int16_t* out, std::size_t count, int idleMs, ReadEnd& end);
  // Takes up to `max` samples that are there now, without waiting.
  std::size_t Take(std::int16_t* out, std::size_t max);
  std::size_t Available() const;
  // Ends a Read that waits; async-signal-safe.
  void Cancel();
  // Ends every Read of every receiver, now and later: for the handler of a
  // signal that ends the program (a caught signal also ends the Read of the
  // thread it interrupts). Async-signal-safe.
  static void InterruptAllReads();
  // Wakes the receiving thread, which runs OnTick.
  void Poke();

  // The port listened on (the one the system chose when 0 was asked for).
  int Port() const { return port_; }
  // "UDP port 7355", "UDP 127.0.0.1:7355": the input in messages.
  const std::string& Label() const { return label_; }
  std::uint64_t Datagrams() const { return datagrams_.load(std::memory_order_relaxed); }
  // Datagrams with an odd number of bytes: the last byte of each is dropped.
  std::uint64_t OddDatagrams() const { return oddDatagrams_.load(std::memory_order_relaxed); }
  std::size_t LastOddBytes() const { return lastOddBytes_.load(std::memory_order_relaxed); }
  // Samples dropped because the ring was full (the reader fell behind by
  // more than kRingSamples).
  std::uint64_t DroppedSamples() const { return dropped_.load(std::memory_order_relaxed); }
  // Milliseconds since the last datagram, or since Open before the first.
  std::int64_t QuietMs() const;

  // The sentence for the first odd-sized datagram, for the owner to show.
  std::string OddDatagramText() const;

 private:
  void Run();
  void Push(const std::int16_t* samples, std::size_t count);
  bool SocketHasData() const;
  void Wake(int fd);

  int socket_ = -1;
  int pokeFd_ = -1;    // wakes the receiving thread
  int dataFd_ = -1;    // wakes a waiting Read
  int cancelFd_ = -1;  // ends a waiting Read
  std::atomic<bool> stop_{false};
  std::thread thread_;
  int rateHz_ = kDefaultUdpRateHz;
  int port_ = 0;
  std::string label_;

  // Single-producer single-consumer ring of 22050 Hz samples.
  std::vector<std::int16_t> ring_;
  std::atomic<std::uint64_t> written_{0};
  std::atomic<std::uint64_t> read_{0};

  std::atomic<std::uint64_t> datagrams_{0};
  std::atomic<std::uint64_t> oddDatagrams_{0};
  std::atomic<std::size_t> lastOddBytes_{0};
  std::atomic<std::uint64_t> dropped_{0};
  std::atomic<std::int64_t> lastDatagramNs_{0};
  // Everything received so far is in the ring, the converter's tail too.
  std::atomic<bool> tailPassed_{true};
  std::atomic<bool> busy_{false};  // datagrams between the socket and the ring
  // The receiving thread's own: converter and buffers, made by Open.
  struct Work;
  std::unique_ptr<Work> work_;
};

}  // namespace tarnwell
