// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where capture audio comes from: the sound server, UDP datagrams from an
// SDR program, or a recording played in at a chosen pace. A source delivers
// 22050 Hz mono 16-bit samples into the CaptureCycle and calls
// `onBufferReady` once per completed buffer and whenever its Notice changes.
// A source may deliver on a thread of its own (sound server, network); it
// then calls `onBufferReady` on that thread, and the owner turns it into a
// queued call of its reader (BufferReadyWake) without locking anything.
// Start, Stop and RoomAvailable are called by the owner, on one thread.

#include <cstdint>
#include <functional>
#include <string>

#include "reception/CaptureCycle.h"

namespace tarnwell {

// What the operator should know about a running input.
enum class SourceNotice : std::uint8_t {
  None,
  ChosenSourceMissing,  // the source chosen by name is not there; the standard input is used meanwhile
  WaitingForPackets,    // no UDP audio is arriving
};

class AudioSource {
 public:
  virtual ~AudioSource() = default;
  // Starts delivering into `cycle` (already open). Returns false and a
  // readable reason when the device or file cannot be opened.
  virtual bool Start(CaptureCycle& cycle, std::function<void()> onBufferReady, std::string& error) = 0;
  // Stops delivering; no callback runs after it returns. Safe to call twice.
  virtual void Stop() = 0;
  // Told by the reader after it handed buffers back. A source that stopped
  // reading because the rotation was full (its server holds the backlog)
  // reads on from here; one that cannot hold audio back ignores it.
  virtual void RoomAvailable() {}
  // True when the device failed while delivering (the sound server went
  // away, the device was unplugged). Start again to resume; until then
  // nothing is delivered.
  virtual bool Failed() const { return false; }
  // Any thread.
  virtual SourceNotice Notice() const { return SourceNotice::None; }
};

}  // namespace tarnwell
