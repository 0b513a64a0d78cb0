// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ReceiverController.h"

#include <QMetaObject>
#include <QSocketNotifier>

#include <algorithm>
#include <cstdio>

#include "netaudio/UdpAudioSource.h"
#include "picture/UiText.h"
#include "reception/FileAudioSource.h"
#include "reception/SoundServerCapture.h"
#include "reception/SoundServerQuery.h"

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
  // Buffers completed on the capture threads wake the event loop here. A
  // wake that arrives during an operation is drained all the same (or the
  // notifier would fire on every event let through); its buffers wait in the
  // rotation for the pass that the operation's end runs.
  if (wake_.Valid()) {
    auto* notifier = new QSocketNotifier(wake_.Fd(), QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, [this] {
      wake_.Drain();
      ProcessBuffer();
    });
  }
  // The passes that waited for an operation run right after it, in order.
  engine_->Controls.AfterOperation = [this] { ProcessBuffer(); };
  saveRetryTimer_.setInterval(kSaveRetryMs);
  connect(&saveRetryTimer_, &QTimer::timeout, this, [this] { WhenIdle([this] { RetryWaitingPictures(); }); });
  saveRetryTimer_.start();
}

void ReceiverController::RetryWaitingPictures() {
  ReceptionEngine& e = *engine_;
  // While a picture is being received its lines come first; the next save
  // tries the waiting ones anyway.
  if (e.Saver.Waiting() == 0 || e.State.Sweeping) return;
  e.Saver.RetryWaiting();
  if (AfterPass) AfterPass();
}

void ReceiverController::LastTryForWaitingPictures() {
  ReceptionEngine& e = *engine_;
  if (e.Saver.Waiting() == 0) return;
  e.Saver.RetryWaiting();
  if (const std::size_t lost = e.Saver.Waiting(); lost > 0)
    std::fprintf(stderr, "tarnwell: %zu picture(s) could not be saved into \"%s\" and are lost\n", lost,
                 e.AutoSave.WorkFolder.c_str());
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
  // A file from before sources were kept by name holds a device number: it
  // becomes that source's name; one that has gone opens the standard input
  // instead of ending the program at start-up.
  if (options_.InputPath.empty() && !options_.MakeSource && e.Settings.Input.Kind == InputKind::Standard &&
      e.Settings.WaveDeviceIndex > 0) {
    std::vector<SoundSource> sources;
    std::string error;
    const std::string name = ListSoundServerSources(sources, error)
                                 ? LegacySourceName(e.Settings.WaveDeviceIndex, sources)
                                 : std::string();
    if (name.empty()) {
      e.Settings.WaveDeviceIndex = 0;
    } else {
      e.Settings.Input.Kind = InputKind::Source;
      e.Settings.Input.SourceName = name;
    }
  }
  e.DeriveLineParameters();
  return stored;
}

void ReceiverController::SaveSettings(int formX, int formY) {
  if (settingsPath_.empty() || settingsSaved_) return;
  settingsSaved_ = true;
  ReceptionEngine& e = *engine_;
  StoredSettings values = CollectSettings(e.Settings, e.AutoSave.WorkFolder, formX, formY);
  if (CompleteSettings) CompleteSettings(values);
  const auto result = tarnwell::SaveSettings(settingsPath_, values);
  if (!result.Ok) {
    e.Window.MessagesSeam->Beep();
    e.Window.MessagesSeam->Error(SaveErrorText(result));
  }
}

InputChoice ReceiverController::CurrentInput() const { return options_.Input ? *options_.Input : engine_->Settings.Input; }

void ReceiverController::ChooseInput(const InputChoice& choice) {
  InputChoice& stored = engine_->Settings.Input;
  stored.Kind = choice.Kind;
  stored.SourceName = choice.Kind == InputKind::Source ? choice.SourceName : std::string();
  if (choice.Kind == InputKind::Udp) {
    stored.UdpAddress = choice.UdpAddress;
    stored.UdpRateHz = choice.UdpRateHz;
  }
  options_.Input.reset();
}

std::unique_ptr<AudioSource> ReceiverController::MakeAudioSource() {
  if (options_.MakeSource) return options_.MakeSource();
  if (!options_.InputPath.empty()) return std::make_unique<FileAudioSource>(options_.InputPath, options_.InputSpeed);
  const InputChoice input = CurrentInput();
  if (input.Kind == InputKind::Udp) {
    UdpReceiverOptions udp;
    udp.Address = input.UdpAddress;
    udp.RateHz = input.UdpRateHz;
    return std::make_unique<UdpAudioSource>(udp);
  }
  return std::make_unique<SoundServerCapture>(input.Kind == InputKind::Source ? input.SourceName : std::string());
}

std::string ReceiverController::NoticeSubject() const {
  if (const auto* udp = dynamic_cast<const UdpAudioSource*>(source_.get())) return udp->Receiver().Label();
  return CurrentInput().SourceName;
}

void ReceiverController::CheckNotice() {
  const SourceNotice notice = source_ ? source_->Notice() : SourceNotice::None;
  if (notice != shownNotice_) {
    const SourceNotice before = shownNotice_;
    shownNotice_ = notice;
    const std::string subject = NoticeSubject();
    // For the log of an unattended station, as the title says it.
    if (notice == SourceNotice::ChosenSourceMissing) {
      std::fprintf(stderr, "tarnwell: the source \"%s\" is not there; recording from the default source meanwhile\n",
                   subject.c_str());
    } else if (notice == SourceNotice::WaitingForPackets) {
      std::fprintf(stderr, "tarnwell: waiting for audio on %s\n", subject.c_str());
    } else if (before == SourceNotice::ChosenSourceMissing && source_) {
      std::fprintf(stderr, "tarnwell: recording from the source \"%s\", which is there now\n", subject.c_str());
    } else if (before == SourceNotice::WaitingForPackets && source_) {
      std::fprintf(stderr, "tarnwell: audio arrives on %s\n", subject.c_str());
    }
    if (OnInputNotice) OnInputNotice(notice, subject);
  }
  // A sender set to another sample format: said once, the audio goes on.
  const auto* udp = dynamic_cast<const UdpAudioSource*>(source_.get());
  if (udp != nullptr && !oddDatagramsReported_ && udp->Receiver().OddDatagrams() > 0) {
    oddDatagramsReported_ = true;
    std::fprintf(stderr, "tarnwell: %s\n", udp->Receiver().OddDatagramText().c_str());
  }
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
  openError_.clear();
  source_ = MakeAudioSource();
  std::string reason;
  if (source_ && source_->Start(cycle_, [this] { NotifyBufferReady(); }, reason)) {
    retryTimer_.start();
    CheckNotice();
    return;
  }
  source_.reset();
  cycle_.Close();
  openError_ = reason.empty() ? DeviceOpenError() : reason;
  std::fprintf(stderr, "tarnwell: %s\n", openError_.c_str());
  s.StartupErrorPending = 1;
  if (!options_.InputPath.empty() && !options_.MakeSource) {
    s.StartupErrorText = RecordingOpenError(options_.InputPath, reason);
  } else {
    s.StartupErrorText = DeviceOpenError();
    // UDP input fails for reasons the operator can mend (a port in use, an
    // unknown host): they are said with it.
    if (!options_.MakeSource && CurrentInput().Kind == InputKind::Udp && !reason.empty())
      s.StartupErrorText += "\n" + reason;
  }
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
  CheckNotice();
}

void ReceiverController::SaveUnfinishedPicture() { engine_->Controls.SaveBeforeEnding(); }

void ReceiverController::WhenIdle(std::function<void()> action) {
  deferred_.push_back(std::move(action));
  RunDeferred();
}

void ReceiverController::RunDeferred() {
  // Not inside a pass or an operation: the action waits for their end.
  if (inPass_ || engine_->Controls.Busy() || runningDeferred_) return;
  runningDeferred_ = true;
  while (!deferred_.empty() && !inPass_ && !engine_->Controls.Busy()) {
    std::function<void()> action = std::move(deferred_.front());
    deferred_.erase(deferred_.begin());
    action();
  }
  runningDeferred_ = false;
}

// Called by the audio source for every completed buffer, maybe on its own
// thread; the pass itself runs later from the event loop, never inside the
// source's delivery. The wake allocates nothing and locks nothing.
void ReceiverController::NotifyBufferReady() {
  if (wake_.Valid()) {
    wake_.Notify();
  } else {
    QMetaObject::invokeMethod(this, &ReceiverController::ProcessBuffer, Qt::QueuedConnection);
  }
}

void ReceiverController::ProcessBuffer() {
  // Long operations let events through; a notification that arrives then
  // must not start a pass inside the operation (which may be rewriting the
  // store) or inside a running pass. Its buffer stays in the rotation: the
  // end of the operation, or the running loop below, takes it, so every
  // buffer is processed once, in rotation order, however the notifications
  // were bunched or skipped.
  if (inPass_ || engine_->Controls.Busy()) return;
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
  CheckNotice();
  RunDeferred();
}

void ReceiverController::CheckCapture() {
  // Restarting the device waits for the operation under way.
  if (!source_ || !source_->Failed() || engine_->Controls.Busy()) return;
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
