// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The sound card as an audio source: Qt Multimedia in pull mode, 22050 Hz
// mono int16, re-blocked into the CaptureCycle. Main thread only; Qt
// delivers the data there, so the callback runs on the main thread too.
// It never reads more than the rotation has room for: after a stall of the
// main thread the sound server holds the backlog (seconds to minutes), and
// the rest is read as passes hand buffers back.

#include <QObject>
#include <QPointer>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "reception/AudioSource.h"

class QAudioDevice;
class QAudioSource;
class QIODevice;

namespace tarnwell {

// The input the sound server uses by default (device number 0). Falls back
// to Qt's default input when the server does not answer or names a source
// that Qt does not list.
QAudioDevice SystemDefaultInput();

class QtAudioSource : public QObject, public AudioSource {
 public:
  // `waveDeviceIndex`: 0 = the system's default input, n = the n-th entry of
  // QMediaDevices::audioInputs().
  explicit QtAudioSource(int waveDeviceIndex);
  ~QtAudioSource() override;

  bool Start(CaptureCycle& cycle, std::function<void()> onBufferReady, std::string& error) override;
  void Stop() override;
  void RoomAvailable() override;
  bool Failed() const override { return failed_; }

  // True while audio is being delivered; false after Stop or after the
  // device failed while running.
  bool IsDelivering() const { return delivering_; }
  // Description of the device the last successful Start opened.
  const std::string& OpenedDeviceName() const { return openedDeviceName_; }

 private:
  void ReadAvailable();
  void OnStateChanged();
  void Detach();

  int waveDeviceIndex_;
  QAudioSource* source_ = nullptr;
  QPointer<QIODevice> io_;
  CaptureCycle* cycle_ = nullptr;
  std::function<void()> onBufferReady_;
  bool delivering_ = false;
  bool failed_ = false;  // set when the device failed while delivering, cleared by a good Start
  std::string openedDeviceName_;
  int readDepth_ = 0;  // > 0 while ReadAvailable runs (callbacks may re-enter)
  std::vector<char> readBytes_;
  std::vector<std::int16_t> samples_;
  std::size_t carryBytes_ = 0;  // an odd byte left over from the last read
  bool waitingForRoom_ = false;  // reading stopped at a full rotation
  // Cleared by the destructor, so a callback that destroyed this source
  // stops the loop that called it.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tarnwell
