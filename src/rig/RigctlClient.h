// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A client of the rigctl network protocol (rigctld, and the SDR programs
// that speak it): one connection per job, line commands, every wait bounded
// by a timeout. Blocks its caller for at most a few timeouts, so the
// program and the station call it through RigWorker, off their main
// threads. Frequencies in Hz.

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace tarnwell {

// Where the receiver's control listens.
struct RigAddress {
  std::string Host;  // name or address; "" for none
  int Port = 4532;   // rigctld's own default

  bool operator==(const RigAddress&) const = default;
};

// "HOST:PORT", "[v6 address]:PORT", or "HOST" for the default port. False
// with `error` set otherwise.
bool ParseRigAddress(std::string_view text, RigAddress& address, std::string& error);
std::string FormatRigAddress(const RigAddress& address);

// A fax transmission's assigned frequency is the carrier's centre; in USB
// the dial sits 1.9 kHz below it, so that 1500..2300 Hz reach the audio.
constexpr std::int64_t kFaxDialOffsetHz = 1900;
std::int64_t DialHzForKhz(double assignedKhz);

struct RigOutcome {
  bool Ok = false;
  std::string Error;             // what went wrong, in one sentence
  std::int64_t FrequencyHz = 0;  // read back from the receiver
  std::string Mode;              // read back
};

// Sets mode USB and the dial to `dialHz`, then reads both back and checks
// them. `timeout` bounds the connection and every answer.
RigOutcome TuneUsb(const RigAddress& address, std::int64_t dialHz,
                   std::chrono::milliseconds timeout = std::chrono::milliseconds(3000));

// Reads the dial frequency and mode without changing anything.
RigOutcome ReadRig(const RigAddress& address, std::chrono::milliseconds timeout = std::chrono::milliseconds(3000));

// How far a read-back dial may be from the one set: receivers round to their
// tuning step.
constexpr std::int64_t kDialToleranceHz = 10;

}  // namespace tarnwell
