// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A recording as an audio source: read as 22050 Hz mono int16 and delivered
// into the CaptureCycle at `speed` times real time, paced by a main-thread
// timer against elapsed time; silence follows the end. Main thread only.

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "reception/AudioSource.h"
#include "reception/RecordingReader.h"

namespace tarnwell {

class FileAudioSource : public QObject, public AudioSource {
 public:
  FileAudioSource(std::string path, double speed);
  ~FileAudioSource() override;

  bool Start(CaptureCycle& cycle, std::function<void()> onBufferReady, std::string& error) override;
  void Stop() override;

  bool AtEnd() const { return atEnd_; }  // the recording is used up; silence now
  std::uint64_t DeliveredSamples() const { return delivered_; }

 private:
  void Tick();

  std::string path_;
  double speed_;
  RecordingReader reader_;
  QTimer timer_;
  QElapsedTimer clock_;
  CaptureCycle* cycle_ = nullptr;
  std::function<void()> onBufferReady_;
  bool running_ = false;
  bool atEnd_ = false;
  std::uint64_t delivered_ = 0;
  std::uint64_t generation_ = 0;  // counts Starts: a restart inside a callback ends the old tick
  std::vector<std::int16_t> chunk_;
  // Cleared by the destructor, so a callback that destroyed this source
  // stops the loop that called it.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tarnwell
