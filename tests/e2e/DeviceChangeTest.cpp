// SPDX-License-Identifier: GPL-3.0-or-later
// The main window on a real sound server: it opens the server's default
// input, the input device dialog moves the running capture to another input
// (by name, monitors included) and back while the rest of the reception
// state stays, a stored source name opens that source or, when it is gone,
// the default one with a note in the title, and a device number of an older
// settings file becomes the name of the input it meant. The end-to-end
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
#include "reception/InputDeviceDialog.h"
#include "reception/SoundServerCapture.h"
#include "reception/SoundServerQuery.h"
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

  // The server's name of the source recorded from.
  QString OpenedDevice() const {
    const auto* source = dynamic_cast<const SoundServerCapture*>(window->CaptureSource());
    return source != nullptr ? QString::fromStdString(source->RecordingSourceName()) : QString();
  }
  bool Delivering() const {
    const auto* source = dynamic_cast<const SoundServerCapture*>(window->CaptureSource());
    return source != nullptr && !source->Failed();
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
  InputChoice input;
};

// Opens the dialog through SpeedButton2 (it runs modally), clicks the row
// captioned `caption` and "デバイス選択" while it is up, notes what it shows
// and cancels it.
Choice ChooseDevice(Harness& h, const QString& caption) {
  Choice choice;
  QTimer::singleShot(0, h.window.get(), [&] {
    auto* dialog = h.window->findChild<TForm9*>();
    if (dialog == nullptr) return;
    choice.dialogFound = dialog->isVisible();
    auto* list = dialog->findChild<QTableWidget*>(QStringLiteral("ListView1"));
    auto* select = dialog->findChild<QPushButton*>(QStringLiteral("Button1"));
    int row = -1;
    // The first row of that caption, as the first source of it is taken below.
    for (int r = 0; list != nullptr && r < list->rowCount() && row < 0; ++r)
      if (list->item(r, 0)->text() == caption) row = r;
    if (list != nullptr && select != nullptr && row >= 0) {
      choice.rowFound = true;
      QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row, 0)).center());
      choice.selectEnabled = select->isEnabled();
      QTest::mouseClick(select, Qt::LeftButton);
      for (int r = 0; r < list->rowCount(); ++r) choice.marks << list->item(r, 1)->text();
    }
    choice.openedDevice = h.OpenedDevice();
    choice.delivering = h.Delivering();
    choice.waveDeviceIndex = h.window->Engine().Settings.WaveDeviceIndex;
    choice.input = h.window->Engine().Settings.Input;
    dialog->reject();
  });
  QTest::mouseClick(h.window->findChild<QPushButton*>(QStringLiteral("SpeedButton2")), Qt::LeftButton);
  return choice;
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
    std::string error;
    QVERIFY2(ListSoundServerSources(sources_, error), error.c_str());
    int number = 0;  // among the inputs that are no monitors, as older settings files counted
    for (std::size_t i = 0; i < sources_.size(); ++i) {
      const SoundSource& s = sources_[i];
      const QString description = QString::fromStdString(s.Description);
      if (!s.Monitor) ++number;
      if (description == defaultInput_) defaultName_ = QString::fromStdString(s.Name);
      if (description == otherInput_) {
        otherName_ = QString::fromStdString(s.Name);
        otherNumber_ = number;
        otherRow_ = static_cast<int>(i) + 1;
      }
      if (s.Monitor && monitorName_.isEmpty()) {
        monitorName_ = QString::fromStdString(s.Name);
        monitorCaption_ = description;
      }
    }
    QVERIFY2(!defaultName_.isEmpty() && !otherName_.isEmpty(), "both inputs must be listed");
    QVERIFY2(!monitorName_.isEmpty(), "the monitors of the null sinks must be listed");
    QCOMPARE(QString::fromStdString(SoundServerDefaultSource()), defaultName_);
    QVERIFY(dir_.isValid());
  }

  void opensTheServersDefaultInput() {
    Harness h;
    QVERIFY(h.window->CaptureOpen());
    QCOMPARE(h.OpenedDevice(), defaultName_);
    QCOMPARE(h.window->Engine().Settings.WaveDeviceIndex, 0);
    QCOMPARE(h.window->Engine().Settings.Input.Kind, InputKind::Standard);
    QVERIFY(h.PassesContinue());
  }

  void dialogMovesTheCaptureToTheChosenSourceAndBack() {
    Harness h;
    h.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(h.window.get()));
    QVERIFY(h.PassesContinue());
    QCOMPARE(h.OpenedDevice(), defaultName_);

    // Reception state that a device change must leave alone.
    ReceptionEngine& engine = h.window->Engine();
    test::Set(engine.State.LineCount, 321);
    test::Set(engine.State.SweepColumn, 45);
    engine.Settings.SyncLevelThreshold = 77;
    engine.Settings.ToneDetectTime = 9;

    const Choice toOther = ChooseDevice(h, otherInput_);
    QVERIFY(toOther.dialogFound);
    QVERIFY(toOther.rowFound);
    QVERIFY(toOther.selectEnabled);
    QCOMPARE(toOther.waveDeviceIndex, otherRow_);
    QCOMPARE(toOther.input.Kind, InputKind::Source);
    QCOMPARE(QString::fromStdString(toOther.input.SourceName), otherName_);
    QCOMPARE(toOther.openedDevice, otherName_);
    QVERIFY(toOther.delivering);
    QCOMPARE(toOther.marks.count(QStringLiteral(" ○")), 1);
    QCOMPARE(toOther.marks.indexOf(QStringLiteral(" ○")), otherRow_);
    QVERIFY(h.window->CaptureOpen());
    QVERIFY(h.PassesContinue());
    QCOMPARE(engine.State.LineCount, 321);
    QCOMPARE(engine.State.SweepColumn, 45);
    QCOMPARE(engine.Settings.SyncLevelThreshold, 77);
    QCOMPARE(engine.Settings.ToneDetectTime, 9);

    // A monitor, as audio that an SDR program plays is taken.
    const Choice toMonitor = ChooseDevice(h, monitorCaption_);
    QVERIFY(toMonitor.rowFound);
    QCOMPARE(toMonitor.openedDevice, monitorName_);
    QVERIFY(h.PassesContinue());

    const Choice back = ChooseDevice(h, QStringLiteral("標準の入力デバイス"));
    QVERIFY(back.dialogFound);
    QCOMPARE(back.waveDeviceIndex, 0);
    QCOMPARE(back.input.Kind, InputKind::Standard);
    QCOMPARE(back.openedDevice, defaultName_);
    QCOMPARE(back.marks.indexOf(QStringLiteral(" ○")), 0);
    QVERIFY(h.PassesContinue());
    QCOMPARE(engine.State.LineCount, 321);
    QVERIFY(h.messages.errors.isEmpty());
  }

  // What a settings file holds at the start: a source by name; one that is
  // gone (the default meanwhile, said in the title); a device number of an
  // older file, which becomes the name of the input it counted; a number
  // past the list.
  void storedInputAtStart_data() {
    QTest::addColumn<QString>("source");
    QTest::addColumn<int>("number");  // -1: the other input's number
    QTest::addColumn<bool>("expectOther");
    QTest::addColumn<bool>("expectMissing");
    QTest::newRow("the other input by name") << "@other" << 0 << true << false;
    QTest::newRow("a source that is gone") << "gone_sink.monitor" << 0 << false << true;
    QTest::newRow("the other input's old number") << "" << -1 << true << false;
    QTest::newRow("an old number past the list") << "" << 1000 << false << false;
  }

  void storedInputAtStart() {
    QFETCH(QString, source);
    QFETCH(int, number);
    QFETCH(bool, expectOther);
    QFETCH(bool, expectMissing);
    StoredSettings stored;
    stored.SourceName = (source == QLatin1String("@other") ? otherName_ : source).toStdString();
    stored.WaveDeviceIndex = number < 0 ? otherNumber_ : number;
    const std::string path = dir_.filePath(QStringLiteral("stored%1.ini").arg(QTest::currentDataTag())).toStdString();
    std::ofstream(path, std::ios::binary) << FormatSettings(stored);

    Harness h(path);
    QVERIFY(h.window->CaptureOpen());
    QCOMPARE(h.OpenedDevice(), expectOther ? otherName_ : defaultName_);
    const InputChoice& input = h.window->Engine().Settings.Input;
    QCOMPARE(input.Kind, expectOther || expectMissing ? InputKind::Source : InputKind::Standard);
    if (expectOther) QCOMPARE(QString::fromStdString(input.SourceName), otherName_);
    if (number > 0) QCOMPARE(h.window->Engine().Settings.WaveDeviceIndex, 0);
    QCOMPARE(h.window->windowTitle().contains(QStringLiteral("gone_sink.monitor")), expectMissing);
    QVERIFY(h.PassesContinue());
    QVERIFY(h.messages.errors.isEmpty());
  }

 private:
  QString defaultInput_;
  QString otherInput_;
  std::vector<SoundSource> sources_;
  QString defaultName_;
  QString otherName_;
  int otherNumber_ = 0;
  int otherRow_ = 0;
  QString monitorName_;
  QString monitorCaption_;
  QTemporaryDir dir_;
};

QTEST_MAIN(DeviceChangeTest)
#include "DeviceChangeTest.moc"
