// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where capture audio comes from: the sound card (Qt Multimedia) or a
// recording played in at a chosen pace. A source delivers 22050 Hz mono
// 16-bit samples into the CaptureCycle and calls `onBufferReady` once per
// completed buffer. Every source here delivers on the main thread (Qt pull
// mode, or a timer), so nothing is locked.

#include <functional>
#include <string>

#include "reception/CaptureCycle.h"

namespace tarnwell {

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
};

}  // namespace tarnwell
