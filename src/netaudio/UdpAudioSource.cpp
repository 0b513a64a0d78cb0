// SPDX-License-Identifier: GPL-3.0-or-later
#include "netaudio/UdpAudioSource.h"

#include <algorithm>

#include "reception/ReceiverState.h"

namespace tarnwell {

// Moves received audio into the capture rotation. Tick runs on the receiver's thread and copies
// through chunk_ until the ring is empty or the rotation is full. Start sets the cycle, callback
// and chunk before Open creates that thread, and Stop joins it before clearing them, so these
// plain members need no lock.
UdpAudioSource::UdpAudioSource(UdpReceiverOptions options, int quietNoticeMs)
    : options_(std::move(options)), quietNoticeMs_(quietNoticeMs) {
  receiver_.OnTick = [this] { Tick(); };
}

UdpAudioSource::~UdpAudioSource() { Stop(); }

bool UdpAudioSource::Start(CaptureCycle& cycle, std::function<void()> onBufferReady, std::string& error) {
  Stop();
  chunk_.assign(kBufferSamples, 0);
  cycle_ = &cycle;
  onBufferReady_ = std::move(onBufferReady);
  // Nothing has come yet: say so from the start.
  notice_ = SourceNotice::WaitingForPackets;
  if (!receiver_.Open(options_, error)) {
    cycle_ = nullptr;
    onBufferReady_ = nullptr;
    notice_ = SourceNotice::None;
    return false;
  }
  return true;
}

void UdpAudioSource::Stop() {
  // Joins the receiver's thread: no Tick runs after this.
  receiver_.Close();
  cycle_ = nullptr;
  onBufferReady_ = nullptr;
  notice_ = SourceNotice::None;
}

void UdpAudioSource::RoomAvailable() {
  // Without the poke, samples held back for lack of room would wait for the next tick, up to
  // kTickMs.
  if (receiver_.Available() > 0) receiver_.Poke();
}

// On the receiver's thread: the only writer of the rotation.
void UdpAudioSource::Tick() {
  if (cycle_ == nullptr) return;
  int completed = 0;
  for (;;) {
    const std::size_t room = std::min(cycle_->FreeSamples(), chunk_.size());
    if (room == 0) break;
    const std::size_t n = receiver_.Take(chunk_.data(), room);
    if (n == 0) break;
    completed += cycle_->Deliver(chunk_.data(), n);
  }
  // QuietMs counts from Open at first, so the zero count keeps the notice up until a datagram
  // really arrives.
  const SourceNotice notice = receiver_.QuietMs() >= quietNoticeMs_ || receiver_.Datagrams() == 0
                                  ? SourceNotice::WaitingForPackets
                                  : SourceNotice::None;
  // A changed notice wakes the reader even when no buffer was completed.
  const bool changed = notice_.exchange(notice) != notice;
  if ((completed > 0 || changed) && onBufferReady_) onBufferReady_();
}

}  // namespace tarnwell
