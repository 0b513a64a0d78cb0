// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// UDP audio from an SDR program as the receiver's audio source: the
// receiver's thread moves the converted samples into the capture rotation,
// never more than it has room for (the rest waits in the receiver's ring),
// and wakes the reader for every completed buffer. While no datagram comes
// the Notice says so; the audio goes on when they return. Start, Stop and
// RoomAvailable on the owner's thread; `onBufferReady` runs on the
// receiver's thread.

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "netaudio/UdpAudioReceiver.h"
#include "reception/AudioSource.h"

namespace tarnwell {

class UdpAudioSource : public AudioSource {
 public:
  // After this long without a datagram the Notice says that none arrive.
  static constexpr int kQuietNoticeMs = 2000;

  explicit UdpAudioSource(UdpReceiverOptions options, int quietNoticeMs = kQuietNoticeMs);
  ~UdpAudioSource() override;

  bool Start(CaptureCycle& cycle, std::function<void()> onBufferReady, std::string& error) override;
  void Stop() override;
  void RoomAvailable() override;
  SourceNotice Notice() const override { return notice_.load(); }

  const UdpAudioReceiver& Receiver() const { return receiver_; }

 private:
  void Tick();

  UdpReceiverOptions options_;
  int quietNoticeMs_;
  UdpAudioReceiver receiver_;
  CaptureCycle* cycle_ = nullptr;
  std::function<void()> onBufferReady_;
  std::vector<std::int16_t> chunk_;
  std::atomic<SourceNotice> notice_{SourceNotice::None};
};

}  // namespace tarnwell
