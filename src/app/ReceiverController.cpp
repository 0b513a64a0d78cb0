// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ReceiverController.h"

#include <QMetaObject>

#include <algorithm>
#include <cstdio>

#include "reception/AudioSources.h"
#include "picture/UiText.h"

namespace tarnwell {

namespace {

std::string DeviceOpenError() { return UiText::tr("録音デバイスをオープンできないためプログラムの実行ができません"); }
std::string BufferError() { return UiText::tr("バッファを確保できないためプログラムの実行ができません"); }

std::string RecordingOpenError(const std::string& path, const std::string& reason) {
  std::string text = WithArgument(UiText::tr("録音ファイル %1 を読み込めないためプログラムの実行ができません"), path);
  if (!reason.empty()) text += "\n" + reason;
  return text;
}

}  // namespace

ReceiverController::ReceiverController(ReceiverOptions options, QObject* parent)
    : QObject(parent), options_(std::move(options)), engine_(std::make_unique<ReceptionEngine>()) {
  retryTimer_.setInterval(kRetryMs);
  connect(&retryTimer_, &QTimer::timeout, this, &ReceiverController::CheckCapture);
}

ReceiverController::~ReceiverController() {
  // The device first, so that no buffer is processed once the engine is gone.
  CloseCaptureDevice();
}

StoredSettings ReceiverController::LoadSettings() {
  if (options_.SettingsPath == "-") return StoredSettings{};
  settingsPath_ = options_.SettingsPath.empty() ? SettingsPathForThisProgram() : options_.SettingsPath;
  const StoredSettings stored = tarnwell::LoadSettings(settingsPath_);
  ReceptionEngine& e = *engine_;
  ApplySettings(stored, e.Settings, e.AutoSave.WorkFolder);
  // A stored device that has gone away opens the standard input instead of
  // ending the program at start-up.
  if (options_.InputPath.empty() && !options_.MakeSource)
    e.Settings.WaveDeviceIndex = UsableDeviceIndex(e.Settings.WaveDeviceIndex, InputDeviceNames().size());
  e.DeriveLineParameters();
  return stored;
}

void ReceiverController::SaveSettings(int formX, int formY) {
  if (settingsPath_.empty() || settingsSaved_) return;
  settingsSaved_ = true;
  ReceptionEngine& e = *engine_;
  const auto result = tarnwell::SaveSettings(settingsPath_, CollectSettings(e.Settings, e.AutoSave.WorkFolder, formX, formY));
  if (!result.Ok) {
    e.Window.MessagesSeam->Beep();
    e.Window.MessagesSeam->Error(SaveErrorText(result));
  }
}

std::unique_ptr<AudioSource> ReceiverController::MakeAudioSource() {
  if (options_.MakeSource) return options_.MakeSource();
  if (!options_.InputPath.empty()) return MakeFileSource(options_.InputPath, options_.InputSpeed);
  return MakeDeviceSource(engine_->Settings.WaveDeviceIndex);
}

void ReceiverController::OpenCaptureDevice() {
  if (CaptureOpen()) return;
  ReceiverState& s = engine_->State;
  // Opening starts the rotation's count afresh; the total is kept here.
  lostEarlier_ += cycle_.LostSamples();
  if (!cycle_.Open()) {
    s.StartupErrorPending = 1;
    s.StartupErrorText = BufferError();
    return;
  }
  s.NextBufferIndex = 0;
  source_ = MakeAudioSource();
  std::string reason;
  if (source_ && source_->Start(cycle_, [this] { NotifyBufferReady(); }, reason)) {
    retryTimer_.start();
    return;
  }
  source_.reset();
  cycle_.Close();
  s.StartupErrorPending = 1;
  s.StartupErrorText = options_.InputPath.empty() || options_.MakeSource ? DeviceOpenError()
                                                                          : RecordingOpenError(options_.InputPath, reason);
}

void ReceiverController::CloseCaptureDevice() {
  retryTimer_.stop();
  if (captureLost_) {
    captureLost_ = false;
    if (OnCaptureLost) OnCaptureLost(false);
  }
  if (!source_ && !cycle_.IsOpen()) return;
  if (source_) {
    source_->Stop();
    source_.reset();
  }
  cycle_.Close();
  engine_->State.NextBufferIndex = 0;
}

void ReceiverController::SaveUnfinishedPicture() {
  ReceiverState& s = engine_->State;
  if (!s.Sweeping || !s.AutoSaveArmed || s.LineCount == 0) return;
  s.Sweeping = 0;
  engine_->SavePicture();
}

// Called by the audio source for every completed buffer; the pass itself
// runs later from the event loop, never inside the source's delivery.
void ReceiverController::NotifyBufferReady() {
  QMetaObject::invokeMethod(this, &ReceiverController::ProcessBuffer, Qt::QueuedConnection);
}

void ReceiverController::ProcessBuffer() {
  // Long operations inside a pass let events through; a notification that
  // arrives then must not start a second pass inside the first. The loop
  // below takes its buffer instead, so every buffer is processed once, in
  // rotation order, however the notifications were bunched or skipped.
  if (inPass_) return;
  inPass_ = true;
  while (cycle_.IsOpen()) {
    const std::int16_t* buffer = cycle_.NextCompleted();
    if (buffer == nullptr) break;
    std::copy_n(buffer, kBufferSamples, passSamples_.begin());
    cycle_.HandBack();
    engine_->State.NextBufferIndex = cycle_.NextBufferIndex();
    if (options_.PassTap) options_.PassTap(passSamples_.data(), kBufferSamples);
    engine_->ProcessSamples(passSamples_.data());
    if (AfterPass) AfterPass();
  }
  inPass_ = false;
  if (source_) source_->RoomAvailable();
  ReportLostAudio();
}

void ReceiverController::CheckCapture() {
  if (!source_ || !source_->Failed()) return;
  if (!captureLost_) {
    captureLost_ = true;
    std::fprintf(stderr, "tarnwell: the sound input failed; trying again every %d s\n", kRetryMs / 1000);
    if (OnCaptureLost) OnCaptureLost(true);
  }
  // The same device again; the rotation and the picture stay as they are.
  std::string reason;
  if (!source_->Start(cycle_, [this] { NotifyBufferReady(); }, reason)) return;
  captureLost_ = false;
  std::fprintf(stderr, "tarnwell: the sound input is back\n");
  if (OnCaptureLost) OnCaptureLost(false);
}

void ReceiverController::ReportLostAudio() {
  const std::uint64_t lost = lostEarlier_ + cycle_.LostSamples();
  if (lost <= reportedLost_) return;
  if (reportedLost_ == 0)
    std::fprintf(stderr, "tarnwell: capture audio lost: %.1f s could not be taken in time\n",
                 static_cast<double>(lost) / kSampleRateHz);
  // The gap came after the buffers the rotation held, all processed by now:
  // the robust grid steps over it there.
  engine_->AudioLost(static_cast<std::int64_t>(lost - reportedLost_));
  reportedLost_ = lost;
  if (OnAudioLost) OnAudioLost(lost);
}

}  // namespace tarnwell
