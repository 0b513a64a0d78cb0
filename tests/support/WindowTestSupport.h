// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Fakes for window tests: an audio source driven by the test and a message
// seam that records what it was asked. Main thread only.

#include <QStringList>

#include <functional>
#include <memory>
#include <string>

#include "picture/Messages.h"
#include "reception/AudioSource.h"
#include "reception/CaptureCycle.h"
#include "reception/ReceiverState.h"

namespace tarnwell::test {

// What a FakeSource saw; outlives the source, which the window destroys.
struct SourceProbe {
  bool startSucceeds = true;
  CaptureCycle* cycle = nullptr;
  std::function<void()> bufferReady;  // the window's notification, kept after Stop
  int starts = 0;
  int stops = 0;
  bool destroyed = false;
  bool failed = false;  // what Failed() answers; a good Start clears it
  int roomCalls = 0;    // RoomAvailable calls
  int nextSample = 0;  // value of the next sample delivered
  SourceNotice notice = SourceNotice::None;  // what Notice() answers

  // The source's notice changes; it wakes the reader as a source does.
  void ChangeNotice(SourceNotice changed) {
    notice = changed;
    bufferReady();
  }

  // Fills `count` buffers with consecutive sample values (the running sample
  // number modulo 30000), then notifies once per completed buffer.
  void DeliverBuffers(int count) {
    std::vector<std::int16_t> samples(static_cast<std::size_t>(count) * kBufferSamples);
    for (auto& s : samples) s = static_cast<std::int16_t>(nextSample++ % 30000);
    const int completed = cycle->Deliver(samples.data(), samples.size());
    for (int i = 0; i < completed; ++i) bufferReady();
  }
};

class FakeSource : public AudioSource {
 public:
  explicit FakeSource(SourceProbe& probe) : probe_(probe) {}
  ~FakeSource() override { probe_.destroyed = true; }

  bool Start(CaptureCycle& cycle, std::function<void()> onBufferReady, std::string& error) override {
    ++probe_.starts;
    if (!probe_.startSucceeds) {
      error = "no such device";
      return false;
    }
    probe_.cycle = &cycle;
    probe_.bufferReady = std::move(onBufferReady);
    probe_.failed = false;
    return true;
  }
  void Stop() override { ++probe_.stops; }
  void RoomAvailable() override { ++probe_.roomCalls; }
  bool Failed() const override { return probe_.failed; }
  SourceNotice Notice() const override { return probe_.notice; }

 private:
  SourceProbe& probe_;
};

class RecordingMessages : public Messages {
 public:
  void Beep() override { ++beeps; }
  void Error(std::string_view text) override { errors << QString::fromUtf8(text.data(), text.size()); }
  bool Confirm(std::string_view text) override {
    questions << QString::fromUtf8(text.data(), text.size());
    return answer;
  }

  int beeps = 0;
  QStringList errors;
  QStringList questions;
  bool answer = true;
};

}  // namespace tarnwell::test
