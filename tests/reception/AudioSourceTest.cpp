// SPDX-License-Identifier: GPL-3.0-or-later
// The audio sources against a real CaptureCycle: the recording source's
// order, silence, pacing and failures; capture from the sound server by
// source name (needs a server; the end-to-end test runs this program with
// one), and asking a server that is not there.

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QtTest>

#include <sndfile.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "reception/CaptureCycle.h"
#include "reception/FileAudioSource.h"
#include "reception/SoundServerCapture.h"
#include "reception/SoundServerQuery.h"

using namespace tarnwell;

namespace {

constexpr int kBuffer = 2205;
constexpr int kRateHz = 22050;

std::int16_t RampAt(int i) { return static_cast<std::int16_t>((i % 60000) - 30000); }

bool WriteRampWav(const QString& path, int samples) {
  SF_INFO info{};
  info.samplerate = kRateHz;
  info.channels = 1;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  SNDFILE* f = sf_open(path.toStdString().c_str(), SFM_WRITE, &info);
  if (f == nullptr) return false;
  std::vector<std::int16_t> ramp(static_cast<std::size_t>(samples));
  for (int i = 0; i < samples; ++i) ramp[static_cast<std::size_t>(i)] = RampAt(i);
  const sf_count_t written = sf_write_short(f, ramp.data(), samples);
  sf_close(f);
  return written == samples;
}

// Collects every buffer the source reports, as the program's pass would.
struct Collector {
  CaptureCycle cycle;
  std::vector<std::int16_t> samples;
  int callbacks = 0;
  std::function<void()> Callback() {
    return [this] {
      ++callbacks;
      if (const std::int16_t* buffer = cycle.NextCompleted()) {
        samples.insert(samples.end(), buffer, buffer + kBuffer);
        cycle.HandBack();
      }
    };
  }
};

// For sources on a thread of their own: counts the wakes; the test's own
// thread reads the rotation.
struct ThreadedCollector {
  CaptureCycle cycle;
  std::atomic<int> callbacks{0};
  std::function<void()> Callback() {
    return [this] { ++callbacks; };
  }
};

std::unique_ptr<AudioSource> MakeFileSource(const std::string& path, double speed) {
  return std::make_unique<FileAudioSource>(path, speed);
}

}  // namespace

class AudioSourceTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { QVERIFY(dir_.isValid()); }

  void fileDeliversEverySampleInOrderThenSilence() {
    // Not a whole number of buffers, so one buffer holds the end and silence.
    const int length = 30 * kBuffer + 1000;
    const QString path = dir_.filePath("ramp.wav");
    QVERIFY(WriteRampWav(path, length));
    Collector c;
    QVERIFY(c.cycle.Open());
    auto source = MakeFileSource(path.toStdString(), 50.0);
    std::string error;
    QVERIFY2(source->Start(c.cycle, c.Callback(), error), error.c_str());
    const std::size_t wanted = static_cast<std::size_t>(length) + 5 * kBuffer;
    QTRY_VERIFY_WITH_TIMEOUT(c.samples.size() >= wanted, 20000);
    source->Stop();
    QCOMPARE(c.cycle.LostSamples(), std::uint64_t{0});
    QCOMPARE(c.samples.size() % kBuffer, std::size_t{0});
    for (int i = 0; i < length; ++i) {
      if (c.samples[static_cast<std::size_t>(i)] != RampAt(i)) {
        QFAIL(qPrintable(QString("sample %1 is %2, expected %3").arg(i).arg(c.samples[i]).arg(RampAt(i))));
      }
    }
    for (std::size_t i = static_cast<std::size_t>(length); i < c.samples.size(); ++i) {
      if (c.samples[i] != 0) QFAIL(qPrintable(QString("sample %1 after the end is %2, not silence").arg(i).arg(c.samples[i])));
    }
  }

  void filePacedByElapsedTime() {
    const QString path = dir_.filePath("pace.wav");
    QVERIFY(WriteRampWav(path, 10 * kRateHz));
    Collector c;
    QVERIFY(c.cycle.Open());
    FileAudioSource source(path.toStdString(), 1.0);
    QElapsedTimer clock;
    clock.start();
    std::string error;
    QVERIFY2(source.Start(c.cycle, c.Callback(), error), error.c_str());
    QTRY_VERIFY_WITH_TIMEOUT(c.samples.size() >= 3 * kBuffer, 10000);
    // At real time, never more than the elapsed audio (plus one tick's chunk)
    // has been delivered: the recording is not poured in at once.
    const double allowed = static_cast<double>(clock.nsecsElapsed()) * 1e-9 * kRateHz + 4410;
    QVERIFY2(static_cast<double>(source.DeliveredSamples()) <= allowed,
             qPrintable(QString("%1 samples delivered, at most %2 due").arg(source.DeliveredSamples()).arg(allowed)));
    QVERIFY(!source.AtEnd());
  }

  void fileStartFailures_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("create");
    QTest::addColumn<double>("speed");
    QTest::newRow("missing file") << "no-such-recording.wav" << false << 1.0;
    QTest::newRow("not audio") << "notes.wav" << true << 1.0;
    QTest::newRow("zero speed") << "ok.wav" << true << 0.0;
    QTest::newRow("negative speed") << "ok.wav" << true << -2.0;
    QTest::newRow("NaN speed") << "ok.wav" << true << std::numeric_limits<double>::quiet_NaN();
  }

  void fileStartFailures() {
    QFETCH(QString, name);
    QFETCH(bool, create);
    QFETCH(double, speed);
    const QString path = dir_.filePath(name);
    if (create && name == "ok.wav") QVERIFY(WriteRampWav(path, kBuffer));
    if (create && name != "ok.wav") {
      QFile f(path);
      QVERIFY(f.open(QIODevice::WriteOnly));
      f.write("this is a text file, not a recording\n");
    }
    Collector c;
    QVERIFY(c.cycle.Open());
    auto source = MakeFileSource(path.toStdString(), speed);
    std::string error;
    QVERIFY(!source->Start(c.cycle, c.Callback(), error));
    QVERIFY2(QString::fromStdString(error).contains(path), error.c_str());
    QTest::qWait(100);
    QCOMPARE(c.callbacks, 0);
  }

  void fileNoCallbackAfterStop() {
    const QString path = dir_.filePath("stop.wav");
    QVERIFY(WriteRampWav(path, 20 * kBuffer));
    Collector c;
    QVERIFY(c.cycle.Open());
    auto source = MakeFileSource(path.toStdString(), 50.0);
    std::string error;
    QVERIFY(source->Start(c.cycle, c.Callback(), error));
    QTRY_VERIFY_WITH_TIMEOUT(c.callbacks > 0, 10000);
    source->Stop();
    source->Stop();
    const int seen = c.callbacks;
    QTest::qWait(200);
    QCOMPARE(c.callbacks, seen);
  }

  void fileDestroyedInsideItsCallback() {
    // A pass may close the device (device change, window closing) while the
    // source is still delivering a burst of buffers.
    const QString path = dir_.filePath("burst.wav");
    QVERIFY(WriteRampWav(path, 40 * kBuffer));
    CaptureCycle cycle;
    QVERIFY(cycle.Open());
    std::unique_ptr<AudioSource> source = MakeFileSource(path.toStdString(), 2000.0);
    int callbacks = 0;
    std::string error;
    QVERIFY(source->Start(cycle, [&] {
      ++callbacks;
      source.reset();
    }, error));
    QTRY_VERIFY_WITH_TIMEOUT(source == nullptr, 10000);
    QTest::qWait(100);
    QCOMPARE(callbacks, 1);
  }

  // Capture from the sound server (needs one; the end-to-end test runs this
  // program with its private server): the default source, and every listed
  // source by its name, monitors included.
  void serverSourcesOpenByName() {
    std::vector<SoundSource> sources;
    std::string error;
    if (!ListSoundServerSources(sources, error) || sources.empty())
      QSKIP("no sound server here; the end-to-end test runs this with one");
    const std::string standard = SoundServerDefaultSource();
    QVERIFY(!standard.empty());
    bool monitorSeen = false;
    std::vector<std::string> names{""};
    for (const SoundSource& source : sources) names.push_back(source.Name);
    for (const std::string& name : names) {
      ThreadedCollector c;
      QVERIFY(c.cycle.Open());
      SoundServerCapture capture(name);
      QVERIFY2(capture.Start(c.cycle, c.Callback(), error), error.c_str());
      QCOMPARE(QString::fromStdString(capture.RecordingSourceName()), QString::fromStdString(name.empty() ? standard : name));
      QCOMPARE(capture.Notice(), SourceNotice::None);
      QVERIFY(!capture.Failed());
      // Audio flows: whole buffers, even from a monitor of a silent sink.
      QTRY_VERIFY_WITH_TIMEOUT(c.cycle.CompletedCount() >= 2, 10000);
      capture.Stop();
      monitorSeen = monitorSeen || name.ends_with(".monitor");
    }
    QVERIFY2(monitorSeen, "the monitors of playback devices must be listed");
  }

  // A name the server does not list records from the default source and
  // says so; the server's own name for it is reported.
  void serverMissingSourceUsesTheDefault() {
    std::vector<SoundSource> sources;
    std::string error;
    if (!ListSoundServerSources(sources, error)) QSKIP("no sound server here; the end-to-end test runs this with one");
    ThreadedCollector c;
    QVERIFY(c.cycle.Open());
    SoundServerCapture capture("no_such_sink.monitor");
    QVERIFY2(capture.Start(c.cycle, c.Callback(), error), error.c_str());
    QCOMPARE(capture.Notice(), SourceNotice::ChosenSourceMissing);
    QCOMPARE(QString::fromStdString(capture.RecordingSourceName()), QString::fromStdString(SoundServerDefaultSource()));
    QTRY_VERIFY_WITH_TIMEOUT(c.cycle.CompletedCount() >= 1, 10000);
    capture.Stop();
  }

  // After Stop no callback comes, and the rotation keeps what it had.
  void serverCaptureStops() {
    std::vector<SoundSource> sources;
    std::string error;
    if (!ListSoundServerSources(sources, error)) QSKIP("no sound server here; the end-to-end test runs this with one");
    ThreadedCollector c;
    QVERIFY(c.cycle.Open());
    SoundServerCapture capture("");
    QVERIFY2(capture.Start(c.cycle, c.Callback(), error), error.c_str());
    QTRY_VERIFY_WITH_TIMEOUT(c.callbacks.load() >= 2, 10000);
    capture.Stop();
    capture.Stop();
    const int seen = c.callbacks.load();
    QTest::qWait(600);
    QCOMPARE(c.callbacks.load(), seen);
  }

  // Asking the sound server never hangs the caller: no server at all, and
  // a socket that takes the connection but never answers.
  void serverDefaultSourceWithoutAnAnsweringServer_data() {
    QTest::addColumn<bool>("silentListener");
    QTest::newRow("no server") << false;
    QTest::newRow("server never answers") << true;
  }

  void serverDefaultSourceWithoutAnAnsweringServer() {
    QFETCH(bool, silentListener);
    const QString socketPath = dir_.filePath(silentListener ? "silent" : "absent");
    int listener = -1;
    if (silentListener) {
      listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
      QVERIFY(listener >= 0);
      sockaddr_un address{};
      address.sun_family = AF_UNIX;
      const QByteArray native = socketPath.toLocal8Bit();
      QVERIFY(static_cast<std::size_t>(native.size()) < sizeof(address.sun_path));
      std::memcpy(address.sun_path, native.constData(), static_cast<std::size_t>(native.size()));
      QCOMPARE(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
      QCOMPARE(::listen(listener, 4), 0);
    }
    const QByteArray saved = qgetenv("PULSE_SERVER");
    const bool hadServer = qEnvironmentVariableIsSet("PULSE_SERVER");
    qputenv("PULSE_SERVER", "unix:" + socketPath.toLocal8Bit());
    QElapsedTimer timer;
    timer.start();
    const std::string name = SoundServerDefaultSource(300);
    const qint64 elapsedMs = timer.elapsed();
    std::vector<SoundSource> sources{{"left", "over", false}};
    std::string error;
    timer.restart();
    const bool listed = ListSoundServerSources(sources, error, 300);
    const qint64 listMs = timer.elapsed();
    // The capture says why it cannot start.
    CaptureCycle cycle;
    QVERIFY(cycle.Open());
    SoundServerCapture capture("");
    std::string captureError;
    const bool started = capture.Start(cycle, [] {}, captureError);
    if (hadServer) {
      qputenv("PULSE_SERVER", saved);
    } else {
      qunsetenv("PULSE_SERVER");
    }
    if (listener >= 0) ::close(listener);
    QCOMPARE(QString::fromStdString(name), QString());
    QVERIFY2(elapsedMs < 1500, QByteArray::number(elapsedMs).constData());
    if (silentListener) QVERIFY2(elapsedMs >= 250, "gave up before the time allowed");
    QVERIFY(!listed);
    QVERIFY2(error.find("No sound server answers") != std::string::npos, error.c_str());
    QVERIFY2(listMs < 1500, QByteArray::number(listMs).constData());
    QVERIFY(!started);
    QVERIFY2(captureError.find("No sound server answers") != std::string::npos, captureError.c_str());
  }

 private:
  QTemporaryDir dir_;
};

QTEST_GUILESS_MAIN(AudioSourceTest)
#include "AudioSourceTest.moc"
