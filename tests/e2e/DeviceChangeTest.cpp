// SPDX-License-Identifier: GPL-3.0-or-later
// The main window on a real sound server: it opens the server's default
// input, the input device dialog moves the running capture to another input
// and back while the rest of the reception state stays, and a stored device
// number that is no longer listed opens the default input. The end-to-end
// script runs this under its private server and names the two inputs; the
// test skips without them.

#include <QApplication>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/MainWindow.h"
#include "support/WindowTestSupport.h"
#include "reception/AudioSources.h"
#include "reception/InputDeviceDialog.h"
#include "reception/QtAudioSource.h"
#include "app/ReceptionEngine.h"
#include "settings/SettingsFile.h"
#include "support/OwnedAccess.h"

using namespace tarnwell;
using tarnwell::test::RecordingMessages;

namespace {

// A main window on the sound card, counting its processing passes.
struct Harness {
  explicit Harness(std::string settingsPath = "-") {
    MainWindowOptions options;
    options.SettingsPath = std::move(settingsPath);
    options.MessagesOverride = &messages;
    options.PassTap = [this](const std::int16_t*, int) { ++passes; };
    window = std::make_unique<TForm1>(std::move(options));
  }

  QString OpenedDevice() const {
    const auto* source = dynamic_cast<const QtAudioSource*>(window->CaptureSource());
    return source != nullptr ? QString::fromStdString(source->OpenedDeviceName()) : QString();
  }
  bool Delivering() const {
    const auto* source = dynamic_cast<const QtAudioSource*>(window->CaptureSource());
    return source != nullptr && source->IsDelivering();
  }
  // Passes keep coming: the opened device really delivers audio.
  bool PassesContinue() {
    const int seen = passes;
    return QTest::qWaitFor([&] { return passes >= seen + 3; }, 5000);
  }

  RecordingMessages messages;
  int passes = 0;
  std::unique_ptr<TForm1> window;
};

// What the dialog showed after one device choice.
struct Choice {
  bool dialogFound = false;
  bool rowFound = false;
  bool selectEnabled = false;  // "デバイス選択" could be pressed after the click on the row
  QStringList marks;           // the second column, row by row
  QString openedDevice;
  bool delivering = false;
  int waveDeviceIndex = -1;
};

// Opens the dialog through SpeedButton2 (it runs modally), clicks `row` and
// "デバイス選択" while it is up, notes what it shows and cancels it.
Choice ChooseDevice(Harness& h, int row) {
  Choice choice;
  QTimer::singleShot(0, h.window.get(), [&] {
    auto* dialog = h.window->findChild<TForm9*>();
    if (dialog == nullptr) return;
    choice.dialogFound = dialog->isVisible();
    auto* list = dialog->findChild<QTableWidget*>(QStringLiteral("ListView1"));
    auto* select = dialog->findChild<QPushButton*>(QStringLiteral("Button1"));
    if (list != nullptr && select != nullptr && row < list->rowCount()) {
      choice.rowFound = true;
      QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row, 0)).center());
      choice.selectEnabled = select->isEnabled();
      QTest::mouseClick(select, Qt::LeftButton);
      for (int r = 0; r < list->rowCount(); ++r) choice.marks << list->item(r, 1)->text();
    }
    choice.openedDevice = h.OpenedDevice();
    choice.delivering = h.Delivering();
    choice.waveDeviceIndex = h.window->Engine().Settings.WaveDeviceIndex;
    dialog->reject();
  });
  QTest::mouseClick(h.window->findChild<QPushButton*>(QStringLiteral("SpeedButton2")), Qt::LeftButton);
  return choice;
}

QStringList MarksFor(int rows, int marked) {
  QStringList marks;
  for (int r = 0; r < rows; ++r) marks << (r == marked ? QStringLiteral(" ○") : QStringLiteral(" "));
  return marks;
}

}  // namespace

class DeviceChangeTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    defaultInput_ = qEnvironmentVariable("TARNWELL_E2E_DEFAULT_INPUT");
    otherInput_ = qEnvironmentVariable("TARNWELL_E2E_OTHER_INPUT");
    if (defaultInput_.isEmpty() || otherInput_.isEmpty())
      QSKIP("needs the end-to-end sound server (TARNWELL_E2E_DEFAULT_INPUT, TARNWELL_E2E_OTHER_INPUT)");
    const std::vector<std::string> names = InputDeviceNames();
    deviceCount_ = static_cast<int>(names.size());
    for (int i = 0; i < deviceCount_; ++i) {
      const QString name = QString::fromStdString(names[static_cast<std::size_t>(i)]);
      if (name == defaultInput_) defaultRow_ = i + 1;
      if (name == otherInput_) otherRow_ = i + 1;
    }
    QVERIFY2(defaultRow_ > 0 && otherRow_ > 0, "both inputs must be listed");
    // Listed first, the default would be found even by a wrong lookup.
    QVERIFY2(otherRow_ < defaultRow_, "the server's default input must not be listed first");
    QVERIFY(dir_.isValid());
  }

  void opensTheServersDefaultInput() {
    Harness h;
    QVERIFY(h.window->CaptureOpen());
    QCOMPARE(h.OpenedDevice(), defaultInput_);
    QCOMPARE(h.window->Engine().Settings.WaveDeviceIndex, 0);
    QVERIFY(h.PassesContinue());
  }

  void dialogMovesTheCaptureToTheChosenDeviceAndBack() {
    Harness h;
    h.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(h.window.get()));
    QVERIFY(h.PassesContinue());
    QCOMPARE(h.OpenedDevice(), defaultInput_);

    // Reception state that a device change must leave alone.
    ReceptionEngine& engine = h.window->Engine();
    test::Set(engine.State.LineCount, 321);
    test::Set(engine.State.SweepColumn, 45);
    engine.Settings.SyncLevelThreshold = 77;
    engine.Settings.ToneDetectTime = 9;

    const Choice toOther = ChooseDevice(h, otherRow_);
    QVERIFY(toOther.dialogFound);
    QVERIFY(toOther.rowFound);
    QVERIFY(toOther.selectEnabled);
    QCOMPARE(toOther.waveDeviceIndex, otherRow_);
    QCOMPARE(toOther.openedDevice, otherInput_);
    QVERIFY(toOther.delivering);
    QCOMPARE(toOther.marks, MarksFor(deviceCount_ + 1, otherRow_));
    QVERIFY(h.window->CaptureOpen());
    QCOMPARE(h.OpenedDevice(), otherInput_);
    QVERIFY(h.PassesContinue());
    QCOMPARE(engine.State.LineCount, 321);
    QCOMPARE(engine.State.SweepColumn, 45);
    QCOMPARE(engine.Settings.SyncLevelThreshold, 77);
    QCOMPARE(engine.Settings.ToneDetectTime, 9);
    QVERIFY(h.messages.errors.isEmpty());

    const Choice back = ChooseDevice(h, 0);
    QVERIFY(back.dialogFound);
    QCOMPARE(back.waveDeviceIndex, 0);
    QCOMPARE(back.openedDevice, defaultInput_);
    QCOMPARE(back.marks, MarksFor(deviceCount_ + 1, 0));
    QVERIFY(h.PassesContinue());
    QCOMPARE(engine.State.LineCount, 321);
    QCOMPARE(engine.State.SweepColumn, 45);
    QVERIFY(h.messages.errors.isEmpty());
  }

  // The stored number: the decoy's own number opens it; anything not on
  // the list opens the default input and is stored as 0.
  void storedDeviceNumberAtStart_data() {
    QTest::addColumn<int>("offset");  // from the device count; below 0 means "the other input"
    QTest::addColumn<bool>("expectOther");
    QTest::newRow("the other input") << -1 << true;
    QTest::newRow("one past the list") << 1 << false;
    QTest::newRow("far past the list") << 1000 << false;
  }

  void storedDeviceNumberAtStart() {
    QFETCH(int, offset);
    QFETCH(bool, expectOther);
    StoredSettings stored;
    stored.WaveDeviceIndex = offset < 0 ? otherRow_ : deviceCount_ + offset;
    const std::string path = dir_.filePath(QStringLiteral("device%1.ini").arg(offset)).toStdString();
    std::ofstream(path, std::ios::binary) << FormatSettings(stored);

    Harness h(path);
    QVERIFY(h.window->CaptureOpen());
    QCOMPARE(h.OpenedDevice(), expectOther ? otherInput_ : defaultInput_);
    QCOMPARE(h.window->Engine().Settings.WaveDeviceIndex, expectOther ? otherRow_ : 0);
    QVERIFY(h.PassesContinue());
    QVERIFY(h.messages.errors.isEmpty());
  }

 private:
  QString defaultInput_;
  QString otherInput_;
  int deviceCount_ = 0;
  int defaultRow_ = 0;
  int otherRow_ = 0;
  QTemporaryDir dir_;
};

QTEST_MAIN(DeviceChangeTest)
#include "DeviceChangeTest.moc"
