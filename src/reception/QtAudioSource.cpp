// SPDX-License-Identifier: GPL-3.0-or-later
#include "reception/QtAudioSource.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSource>
#include <QIODevice>
#include <QList>
#include <QMediaDevices>

#include <algorithm>
#include <cstring>

#include "reception/AudioSources.h"
#include "reception/FileAudioSource.h"
#include "reception/SoundServerDefault.h"
#include "reception/ReceiverState.h"

namespace tarnwell {

namespace {
// Bytes Qt hands over per delivery (the server's fragment size): 0.4 s. On a
// busy machine PipeWire's graph misses cycles, and with 0.1 s the capture got
// holes of silence from it several times as often; much larger values stall
// start() on some sound servers.
constexpr qsizetype kDeliveryBytes = 4 * 4410;
// Bytes taken from the device per read call.
constexpr std::size_t kReadBytes = 16384;

QAudioDevice DeviceByIndex(int waveDeviceIndex) {
  if (waveDeviceIndex == 0) return SystemDefaultInput();
  const QList<QAudioDevice> inputs = QMediaDevices::audioInputs();
  if (waveDeviceIndex < 0 || waveDeviceIndex > inputs.size()) return QAudioDevice();
  return inputs.at(waveDeviceIndex - 1);
}
}  // namespace

QAudioDevice SystemDefaultInput() {
  // Qt's own default is merely the first listed input on PulseAudio, so ask
  // the server; its source name is what Qt uses as the device id.
  const std::string name = SoundServerDefaultSource();
  if (!name.empty()) {
    const QByteArray id = QByteArray::fromStdString(name);
    for (const QAudioDevice& device : QMediaDevices::audioInputs())
      if (device.id() == id) return device;
  }
  return QMediaDevices::defaultAudioInput();
}

QtAudioSource::QtAudioSource(int waveDeviceIndex) : waveDeviceIndex_(waveDeviceIndex) {}

QtAudioSource::~QtAudioSource() {
  *alive_ = false;
  Stop();
}

bool QtAudioSource::Start(CaptureCycle& cycle, std::function<void()> onBufferReady, std::string& error) {
  Stop();
  const QAudioDevice device = DeviceByIndex(waveDeviceIndex_);
  if (device.isNull()) {
    error = waveDeviceIndex_ == 0 ? "There is no default capture device."
                                  : "Capture device " + std::to_string(waveDeviceIndex_) + " does not exist.";
    return false;
  }
  QAudioFormat format;
  format.setSampleRate(kSampleRateHz);
  format.setChannelCount(1);
  format.setSampleFormat(QAudioFormat::Int16);

  readBytes_.assign(kReadBytes + 1, 0);
  samples_.assign(kReadBytes / 2 + 1, 0);
  carryBytes_ = 0;
  waitingForRoom_ = false;
  cycle_ = &cycle;
  onBufferReady_ = std::move(onBufferReady);

  source_ = new QAudioSource(device, format);
  source_->setBufferSize(kDeliveryBytes);
  QIODevice* io = source_->start();
  if (io == nullptr || source_->error() != QAudio::NoError || source_->state() == QAudio::StoppedState) {
    error = "The capture device \"" + device.description().toStdString() + "\" cannot be opened.";
    Stop();
    return false;
  }
  io_ = io;
  openedDeviceName_ = device.description().toStdString();
  delivering_ = true;
  failed_ = false;
  connect(io, &QIODevice::readyRead, this, &QtAudioSource::ReadAvailable);
  connect(source_, &QAudioSource::stateChanged, this, &QtAudioSource::OnStateChanged);
  return true;
}

void QtAudioSource::Stop() {
  delivering_ = false;
  Detach();
  if (source_ != nullptr) {
    source_->stop();
    // Deleting the source from inside its own delivery is unsafe; defer it then.
    if (readDepth_ > 0) {
      source_->deleteLater();
    } else {
      delete source_;
    }
    source_ = nullptr;
  }
  cycle_ = nullptr;
  onBufferReady_ = nullptr;
}

void QtAudioSource::Detach() {
  if (io_ != nullptr) disconnect(io_, nullptr, this, nullptr);
  if (source_ != nullptr) disconnect(source_, nullptr, this, nullptr);
  io_ = nullptr;
}

void QtAudioSource::OnStateChanged() {
  if (source_ == nullptr) return;
  // The device went away (sound server gone, device unplugged): stop
  // delivering and leave the program running; the owner starts again.
  if (source_->state() == QAudio::StoppedState && source_->error() != QAudio::NoError) {
    delivering_ = false;
    failed_ = true;
    Detach();
  }
}

void QtAudioSource::ReadAvailable() {
  if (!delivering_ || io_ == nullptr) return;
  const std::shared_ptr<bool> alive = alive_;
  ++readDepth_;
  for (;;) {
    if (!delivering_ || io_ == nullptr) break;
    // Whatever does not fit stays queued at the server, where nothing is lost.
    const std::size_t roomBytes = cycle_->FreeSamples() * 2;
    if (roomBytes <= carryBytes_) {
      waitingForRoom_ = true;
      break;
    }
    const std::size_t want = std::min(kReadBytes, roomBytes - carryBytes_);
    const qint64 got = io_->read(readBytes_.data() + carryBytes_, static_cast<qint64>(want));
    if (got <= 0) break;
    const std::size_t total = carryBytes_ + static_cast<std::size_t>(got);
    const std::size_t count = total / 2;
    std::memcpy(samples_.data(), readBytes_.data(), count * 2);
    carryBytes_ = total % 2;
    if (carryBytes_ != 0) readBytes_[0] = readBytes_[total - 1];
    const int completed = cycle_->Deliver(samples_.data(), count);
    for (int i = 0; i < completed; ++i) {
      // A pass may let events through; Stop or even destruction can happen
      // inside it.
      if (onBufferReady_) onBufferReady_();
      if (!*alive) return;
      if (!delivering_) break;
    }
  }
  --readDepth_;
}

void QtAudioSource::RoomAvailable() {
  if (!waitingForRoom_ || !delivering_) return;
  waitingForRoom_ = false;
  // Later, from the event loop: the reader is in the middle of its pass.
  QMetaObject::invokeMethod(this, &QtAudioSource::ReadAvailable, Qt::QueuedConnection);
}

std::unique_ptr<AudioSource> MakeDeviceSource(int waveDeviceIndex) {
  return std::make_unique<QtAudioSource>(waveDeviceIndex);
}

std::unique_ptr<AudioSource> MakeFileSource(const std::string& path, double speed) {
  return std::make_unique<FileAudioSource>(path, speed);
}

std::vector<std::string> InputDeviceNames() {
  std::vector<std::string> names;
  for (const QAudioDevice& device : QMediaDevices::audioInputs()) names.push_back(device.description().toStdString());
  return names;
}

}  // namespace tarnwell
