// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Records from the sound server (PulseAudio, or PipeWire through its
// PulseAudio service) on a thread of its own: 22050 Hz mono 16-bit as the
// server converts it, cut into the capture rotation. It never takes more
// than the rotation has room for, so after a stall of the reader the server
// holds the backlog and nothing is lost. A source chosen by name that is
// not there (an SDR program's playback device not created yet, a USB sound
// card unplugged) is replaced by the server's default source, and recording
// moves back to the chosen one by itself when it appears again.
// Start, Stop and RoomAvailable on the owner's thread; `onBufferReady` runs
// on the capture thread (or inside Start); Notice, Failed and
// RecordingSourceName from any thread.

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "reception/AudioSource.h"

namespace tarnwell {

class SoundServerCapture : public AudioSource {
 public:
  // `sourceName` empty: the server's default source, followed when it changes.
  explicit SoundServerCapture(std::string sourceName);
  ~SoundServerCapture() override;

  // Connects and starts recording. False with a sentence in `error` when no
  // server answers or it refuses to record.
  bool Start(CaptureCycle& cycle, std::function<void()> onBufferReady, std::string& error) override;
  void Stop() override;
  void RoomAvailable() override;
  // The server went away; Start again to resume.
  bool Failed() const override { return failed_.load(); }
  SourceNotice Notice() const override { return notice_.load(); }

  const std::string& ChosenSourceName() const { return chosenName_; }
  // The source recorded from now: the chosen one, or the server's default
  // while the chosen one is missing ("" until the server names it).
  std::string RecordingSourceName() const;

 private:
  struct Session;
  friend struct Session;
  void Run();
  void SetRecordingName(const std::string& name);

  std::string chosenName_;
  std::unique_ptr<Session> session_;
  std::thread thread_;
  std::atomic<bool> quit_{false};
  std::atomic<bool> failed_{false};
  std::atomic<bool> waitingForRoom_{false};
  std::atomic<bool> roomFreed_{false};
  std::atomic<SourceNotice> notice_{SourceNotice::None};
  mutable std::mutex nameMutex_;  // guards recordingName_ only
  std::string recordingName_;
};

}  // namespace tarnwell
