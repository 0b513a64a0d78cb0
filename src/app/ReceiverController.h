// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The running receiver behind the main window: it owns the ReceptionEngine,
// the capture device (the cycle of buffers and the audio source feeding it)
// and the settings file. It runs one processing pass per completed capture
// buffer, in rotation order, and tells the window after each pass; a device
// that fails is started again until it delivers. Main thread only; sources
// that run threads of their own reach it through a BufferReadyWake.

#include <QObject>
#include <QTimer>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/ReceptionEngine.h"
#include "reception/AudioSource.h"
#include "reception/BufferReadyWake.h"
#include "reception/CaptureCycle.h"
#include "reception/InputChoice.h"
#include "settings/SettingsFile.h"

namespace tarnwell {

struct ReceiverOptions {
  // A recording played instead of the sound card, at `InputSpeed` times real time.
  std::string InputPath;
  double InputSpeed = 1.0;
  // The input of this run instead of the stored one (a source by name, UDP
  // audio); not stored. Choosing in the input device dialog replaces it.
  std::optional<InputChoice> Input;
  // Makes the audio source instead of the sound card or InputPath (tests).
  std::function<std::unique_ptr<AudioSource>()> MakeSource;
  // Sees the samples of every pass, in pass order, before the engine does.
  std::function<void(const std::int16_t* samples, int count)> PassTap;
  // The settings file; empty means the program's own (beside the executable
  // or in the user's configuration folder). "-" means none (tests).
  std::string SettingsPath;
};

class ReceiverController : public QObject {
  Q_OBJECT

 public:
  explicit ReceiverController(ReceiverOptions options, QObject* parent = nullptr);
  ~ReceiverController() override;

  ReceptionEngine& Engine() { return *engine_; }

  // Reads the settings file into the engine; returns the stored window
  // position. Without a settings file, the defaults.
  StoredSettings LoadSettings();
  // Writes the settings file once; later calls do nothing. A file that cannot
  // be written is reported through the engine's message seam.
  void SaveSettings(int formX, int formY);
  // Adds what others keep in the settings file before it is written.
  std::function<void(StoredSettings&)> CompleteSettings;
  // The settings file in use, "" for none; known after LoadSettings.
  const std::string& SettingsFilePath() const { return settingsPath_; }

  void OpenCaptureDevice();
  void CloseCaptureDevice();
  bool CaptureOpen() const { return source_ != nullptr && cycle_.IsOpen(); }
  // The running audio source, null while the device is closed.
  const AudioSource* CaptureSource() const { return source_.get(); }

  // The input the device opens: this run's, else the stored one.
  InputChoice CurrentInput() const;
  // Makes `choice` the stored input (the UDP address and rate stay unless
  // the choice is UDP); the device is opened again by the caller.
  void ChooseInput(const InputChoice& choice);
  // Why the last OpenCaptureDevice failed, "" when it did not.
  const std::string& OpenError() const { return openError_; }

  // Saves the picture being received by the auto-save options, when
  // automatic saving is armed and lines have arrived; otherwise nothing.
  void SaveUnfinishedPicture();
  // The program is ending: pictures that wait for their folder get a last
  // try; those that still cannot be written are named on standard error.
  void LastTryForWaitingPictures();
  // Pictures that wait for a folder that can take them are tried again this
  // often while no picture is being received.
  static constexpr int kSaveRetryMs = 30000;

  // Runs a pass over every completed buffer, in rotation order; a call made
  // while a pass runs returns at once (the running loop picks the buffer up),
  // and so does one made while an operation runs (its end runs the passes).
  void ProcessBuffer();

  // Runs `action` now, or once the pass or operation under way has ended and
  // the passes that waited for it have run (a termination request, a close).
  void WhenIdle(std::function<void()> action);

  // Told after every pass, so that the window can show the new state.
  std::function<void()> AfterPass;
  // Told when capture audio was dropped because the rotation was full (the
  // reader fell more than 32 buffers behind): the samples lost in all since
  // the device opened. Never silent: the first loss is also written to
  // standard error.
  std::function<void(std::uint64_t lostSamples)> OnAudioLost;
  std::uint64_t LostSamples() const { return reportedLost_; }
  // Told when the open capture device fails (true) and when it delivers
  // again (false). While it is down the device is started again every
  // kRetryMs; the picture being received stays as it is.
  std::function<void(bool lost)> OnCaptureLost;
  bool CaptureLost() const { return captureLost_; }
  static constexpr int kRetryMs = 2000;
  // Told when what the operator should know about the running input
  // changes; `subject` names the chosen source or the UDP input.
  std::function<void(SourceNotice notice, const std::string& subject)> OnInputNotice;

 private:
  std::unique_ptr<AudioSource> MakeAudioSource();
  void NotifyBufferReady();
  void ReportLostAudio();
  void CheckCapture();
  void CheckNotice();
  std::string NoticeSubject() const;
  void RunDeferred();
  void RetryWaitingPictures();

  ReceiverOptions options_;
  std::unique_ptr<ReceptionEngine> engine_;
  CaptureCycle cycle_;
  std::unique_ptr<AudioSource> source_;
  std::array<std::int16_t, kBufferSamples> passSamples_{};
  bool inPass_ = false;
  std::vector<std::function<void()>> deferred_;
  bool runningDeferred_ = false;
  std::uint64_t reportedLost_ = 0;
  std::uint64_t lostEarlier_ = 0;
  bool captureLost_ = false;
  QTimer retryTimer_;  // lost while an earlier opening of the device ran
  BufferReadyWake wake_;
  SourceNotice shownNotice_ = SourceNotice::None;
  bool oddDatagramsReported_ = false;
  std::string openError_;
  QTimer saveRetryTimer_;
  std::string settingsPath_;
  bool settingsSaved_ = false;
};

}  // namespace tarnwell
