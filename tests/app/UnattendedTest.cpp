// SPDX-License-Identifier: GPL-3.0-or-later
// The main window on an unattended station: audio dropped at a full
// rotation is counted and shown without a box, a failed device is started
// again every 2 s while the picture stays, a chosen source that is missing
// and UDP audio that stops are said in the title while reception goes on,
// ending on a signal saves the picture being received when automatic saving
// is armed, passes (UDP audio's too) and signals wait for an operation
// under way, and a picture that cannot be saved waits without a box, its
// notice beside the input's.

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/MainWindow.h"
#include "app/ReceptionEngine.h"
#include "support/WindowTestSupport.h"
#include "support/OwnedAccess.h"

using namespace tarnwell;
using tarnwell::test::FakeSource;
using tarnwell::test::RecordingMessages;
using tarnwell::test::SourceProbe;

namespace {

struct Harness {
  // `adjust` changes the options before the window is made (the input).
  explicit Harness(const std::function<void(MainWindowOptions&)>& adjust = nullptr) {
    MainWindowOptions options;
    options.SettingsPath = "-";
    options.MakeSource = [this] { return std::make_unique<FakeSource>(probe); };
    if (adjust) adjust(options);
    options.PassTap = [this](const std::int16_t* samples, int count) {
      for (int i = 0; i < count; ++i) {
        if (samples[i] != static_cast<std::int16_t>(nextExpected++ % 30000)) ++outOfOrder;
      }
      passes += 1;
    };
    options.MessagesOverride = &messages;
    window = std::make_unique<TForm1>(std::move(options));
  }
  SourceProbe probe;
  RecordingMessages messages;
  int passes = 0;
  int outOfOrder = 0;
  int nextExpected = 0;
  std::unique_ptr<TForm1> window;
};

// A UDP socket on the loopback address: the port it got, or another
// program's port while it is kept open.
struct LoopbackPort {
  LoopbackPort() : fd(::socket(AF_INET, SOCK_DGRAM, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    port = ntohs(address.sin_port);
  }
  ~LoopbackPort() { Release(); }
  void Release() {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
  // Samples `first`.. as an SDR program sends them: 441 to a datagram.
  void Send(int first, int count) const {
    const int out = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<std::uint16_t>(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::vector<unsigned char> bytes;
    for (int at = first; at < first + count; at += 441) {
      bytes.clear();
      for (int i = at; i < std::min(at + 441, first + count); ++i) {
        const auto v = static_cast<std::uint16_t>(i % 30000);
        bytes.push_back(static_cast<unsigned char>(v & 0xff));
        bytes.push_back(static_cast<unsigned char>(v >> 8));
      }
      ::sendto(out, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    }
    ::close(out);
  }
  int fd;
  int port = 0;
};

InputChoice Udp(int port) {
  InputChoice input;
  input.Kind = InputKind::Udp;
  input.UdpAddress = "127.0.0.1:" + std::to_string(port);
  input.UdpRateHz = 22050;
  return input;
}

}  // namespace

class UnattendedTest : public QObject {
  Q_OBJECT

 private slots:
  void lostAudioIsCountedAndShownWithoutABox() {
    Harness h;
    QCOMPARE(h.window->windowTitle(), QStringLiteral("Tarnwell"));
    // 40 buffers before any pass runs: the rotation takes 32, 8 are dropped.
    h.probe.DeliverBuffers(40);
    QTRY_COMPARE(h.passes, 32);
    QCOMPARE(h.outOfOrder, 0);
    QCOMPARE(h.window->windowTitle(), QStringLiteral("Tarnwell - 音声欠落 0.8 秒"));
    QVERIFY(h.messages.errors.isEmpty());
    QVERIFY(h.probe.roomCalls > 0);  // the source is told when buffers came back
    // Audio that fits loses nothing more; the title stays as it is.
    h.nextExpected = h.probe.nextSample;
    h.probe.DeliverBuffers(10);
    QTRY_COMPARE(h.passes, 42);
    QCOMPARE(h.outOfOrder, 0);
    QCOMPARE(h.window->windowTitle(), QStringLiteral("Tarnwell - 音声欠落 0.8 秒"));
  }

  void failedDeviceIsStartedAgainAndThePictureStays() {
    Harness h;
    ReceptionEngine& e = h.window->Engine();
    QCOMPARE(h.probe.starts, 1);
    h.probe.DeliverBuffers(3);
    QTRY_COMPARE(h.passes, 3);
    test::Set(e.State.Sweeping, 1);
    test::Set(e.State.LineCount, 123);

    // The server goes away and is not back at the first retry.
    h.probe.failed = true;
    h.probe.startSucceeds = false;
    QTRY_VERIFY_WITH_TIMEOUT(h.window->windowTitle().contains(QStringLiteral("録音デバイス停止中")), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(h.probe.starts >= 3, 7000);  // tried again every 2 s
    QCOMPARE(e.State.LineCount, 123);
    QCOMPARE(e.State.Sweeping, 1);
    QVERIFY(h.messages.errors.isEmpty());

    // It comes back: the same source starts, the notice goes, passes go on
    // into the same picture.
    h.probe.startSucceeds = true;
    QTRY_COMPARE_WITH_TIMEOUT(h.window->windowTitle(), QStringLiteral("Tarnwell"), 5000);
    QVERIFY(!h.probe.failed);
    QVERIFY(!h.probe.destroyed);
    h.probe.DeliverBuffers(2);
    QTRY_COMPARE(h.passes, 5);
    QCOMPARE(h.outOfOrder, 0);
    QCOMPARE(e.State.Sweeping, 1);
  }

  void missingChosenSourceIsShownInTheTitle() {
    Harness h([](MainWindowOptions& options) {
      InputChoice input;
      input.Kind = InputKind::Source;
      input.SourceName = "sdr_out.monitor";
      options.Input = input;
    });
    h.probe.DeliverBuffers(2);
    QTRY_COMPARE(h.passes, 2);
    QCOMPARE(h.window->windowTitle(), QStringLiteral("Tarnwell"));
    h.probe.ChangeNotice(SourceNotice::ChosenSourceMissing);
    QTRY_COMPARE(h.window->windowTitle(),
                 QStringLiteral("Tarnwell - 入力ソース sdr_out.monitor が見つかりません・標準の入力デバイスで受信中"));
    // Reception goes on from the default input meanwhile.
    h.probe.DeliverBuffers(2);
    QTRY_COMPARE(h.passes, 4);
    h.probe.ChangeNotice(SourceNotice::None);
    QTRY_COMPARE(h.window->windowTitle(), QStringLiteral("Tarnwell"));
    QVERIFY(h.messages.errors.isEmpty());
  }

  // UDP audio from an SDR program that pauses: the title says that the
  // window waits, and the audio goes on, whole and in order, when it is back.
  void udpAudioThatStopsIsWaitedForAndGoesOn() {
    LoopbackPort port;
    port.Release();
    Harness h([&](MainWindowOptions& options) {
      options.MakeSource = nullptr;
      options.Input = Udp(port.port);
    });
    QVERIFY(h.window->CaptureOpen());
    const QString waiting =
        QStringLiteral("Tarnwell - UDP 127.0.0.1:%1 の音声待ち").arg(port.port);
    QTRY_COMPARE(h.window->windowTitle(), waiting);
    port.Send(0, 10 * 2205);
    QTRY_COMPARE(h.passes, 10);
    QTRY_COMPARE(h.window->windowTitle(), QStringLiteral("Tarnwell"));
    // The sender pauses for longer than the window waits quietly.
    QTRY_VERIFY_WITH_TIMEOUT(h.window->windowTitle() == waiting, 5000);
    port.Send(10 * 2205, 5 * 2205);
    QTRY_COMPARE(h.passes, 15);
    QTRY_COMPARE(h.window->windowTitle(), QStringLiteral("Tarnwell"));
    QCOMPARE(h.outOfOrder, 0);
    QVERIFY(h.messages.errors.isEmpty());
  }

  // A port another program holds: the start-up failure says why.
  void udpPortInUseIsReportedAtStart() {
    LoopbackPort taken;
    Harness h([&](MainWindowOptions& options) {
      options.MakeSource = nullptr;
      options.Input = Udp(taken.port);
    });
    QVERIFY(!h.window->CaptureOpen());
    h.window->show();
    QTRY_COMPARE(h.messages.errors.size(), 1);
    QVERIFY2(h.messages.errors[0].contains(QStringLiteral("録音デバイスをオープンできない")), qPrintable(h.messages.errors[0]));
    QVERIFY2(h.messages.errors[0].contains(QStringLiteral("already in use")), qPrintable(h.messages.errors[0]));
    QVERIFY(h.window->ClosedForStartupError());
  }

  void endingOnASignalSavesThePictureBeingReceived_data() {
    QTest::addColumn<bool>("autoSaveArmed");
    QTest::addColumn<bool>("sweeping");
    QTest::addColumn<int>("files");
    QTest::newRow("armed, receiving") << true << true << 1;
    QTest::newRow("not armed") << false << true << 0;
    QTest::newRow("armed, not receiving") << true << false << 0;
  }
  void endingOnASignalSavesThePictureBeingReceived() {
    QFETCH(bool, autoSaveArmed);
    QFETCH(bool, sweeping);
    QFETCH(int, files);
    QTemporaryDir folder;
    Harness h;
    ReceptionEngine& e = h.window->Engine();
    e.AutoSave.WorkFolder = folder.path().toStdString();
    e.AutoSave.NameHook = [] { return std::string("picture"); };
    test::Set(e.State.AutoControlArmed, 1);
    test::Set(e.State.AutoSaveArmed, autoSaveArmed ? 1 : 0);
    test::Set(e.State.Sweeping, sweeping ? 1 : 0);
    test::Set(e.State.LineCount, 40);
    h.window->show();
    h.window->EndOnSignal();
    QVERIFY(!h.window->isVisible());
    const QStringList written = QDir(folder.path()).entryList(QDir::Files);
    QCOMPARE(written.size(), files);
    if (files == 1) {
      QCOMPARE(written.at(0), QStringLiteral("picture.orv"));
      // Header (11 bytes) and the 40 lines received so far.
      QCOMPARE(QFileInfo(folder.filePath(written.at(0))).size(), 11 + 40 * 1500);
    }
    QVERIFY(h.messages.errors.isEmpty());
  }

  // Capture passes that arrive during an operation wait in the rotation and
  // run in order right after it; a termination signal that arrives then
  // waits too, so that the picture it saves holds every line received.
  void passesAndASignalWaitForTheOperationUnderWay() {
    QTemporaryDir folder;
    Harness h;
    ReceptionEngine& e = h.window->Engine();
    e.AutoSave.WorkFolder = folder.path().toStdString();
    e.AutoSave.NameHook = [] { return std::string("picture"); };
    h.window->show();
    h.probe.DeliverBuffers(2);
    QTRY_COMPARE(h.passes, 2);
    e.Controls.Press(Button::Button3, true);
    e.Controls.Press(Button::SpeedButton3, true, true);
    e.Controls.AutomaticStart();
    test::Set(e.State.LineCount, 40);

    {
      std::optional<OperationScope> operation = e.Controls.BeginOperation(LockKind::KeepAutomatic);
      QVERIFY(operation.has_value());
      h.probe.DeliverBuffers(3);
      h.window->EndOnSignal();
      // What the window would let through during the operation.
      QCoreApplication::processEvents();
      QCoreApplication::processEvents();
      QCOMPARE(h.passes, 2);
      QVERIFY(h.window->isVisible());
      QVERIFY(QDir(folder.path()).entryList(QDir::Files).isEmpty());
    }
    // Right after it: the three passes in order, then the signal's end.
    QCOMPARE(h.passes, 5);
    QCOMPARE(h.outOfOrder, 0);
    QVERIFY(!h.window->isVisible());
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList{QStringLiteral("picture.orv")});
    QVERIFY(h.messages.errors.isEmpty());
  }

  // UDP audio arrives on the receiver's own thread and wakes the window
  // through its wake: buffers completed during an operation wait in the
  // rotation however long events are let through, and run in order right
  // after it.
  void udpPassesWaitForTheOperationUnderWay() {
    LoopbackPort port;
    port.Release();
    Harness h([&](MainWindowOptions& options) {
      options.MakeSource = nullptr;
      options.Input = Udp(port.port);
    });
    QVERIFY(h.window->CaptureOpen());
    ReceptionEngine& e = h.window->Engine();
    port.Send(0, 4 * 2205);
    QTRY_COMPARE(h.passes, 4);
    {
      std::optional<OperationScope> operation = e.Controls.BeginOperation(LockKind::KeepAutomatic);
      QVERIFY(operation.has_value());
      port.Send(4 * 2205, 5 * 2205);
      // Far longer than the datagrams take to reach the rotation.
      QTest::qWait(1000);
      QCOMPARE(h.passes, 4);
    }
    QCOMPARE(h.passes, 9);
    QCOMPARE(h.outOfOrder, 0);
    QVERIFY(h.messages.errors.isEmpty());
  }

  // The notices of the input and of pictures waiting to be saved stand in
  // the title side by side, each going when its cause goes.
  void inputAndSaveNoticesShareTheTitle() {
    QTemporaryDir folder;
    Harness h([](MainWindowOptions& options) {
      InputChoice input;
      input.Kind = InputKind::Source;
      input.SourceName = "sdr_out.monitor";
      options.Input = input;
    });
    ReceptionEngine& e = h.window->Engine();
    const QString gone = folder.filePath(QStringLiteral("gone"));
    e.AutoSave.WorkFolder = gone.toStdString();
    e.AutoSave.NameHook = [] { return std::string("picture"); };
    h.window->show();
    const QString missing = QStringLiteral("入力ソース sdr_out.monitor が見つかりません・標準の入力デバイスで受信中");
    const QString waiting = QStringLiteral("自動保存できません・1 枚保留中");
    h.probe.ChangeNotice(SourceNotice::ChosenSourceMissing);
    QTRY_COMPARE(h.window->windowTitle(), QStringLiteral("Tarnwell - ") + missing);

    e.Controls.Press(Button::Button3, true);
    e.Controls.Press(Button::SpeedButton3, true, true);
    e.Controls.AutomaticStart();
    test::Set(e.State.SweepColumn, 10);
    test::Set(e.State.LineCount, 30);
    e.Controls.AutomaticStop();
    h.window->RefreshFromEngine();
    QCOMPARE(h.window->windowTitle(), QStringLiteral("Tarnwell - ") + missing + QStringLiteral(" - ") + waiting);

    h.probe.ChangeNotice(SourceNotice::None);
    QTRY_COMPARE(h.window->windowTitle(), QStringLiteral("Tarnwell - ") + waiting);
    QVERIFY(QDir().mkpath(gone));
    QVERIFY(e.Saver.RetryWaiting());
    h.window->RefreshFromEngine();
    QCOMPARE(h.window->windowTitle(), QStringLiteral("Tarnwell"));
    QVERIFY(h.messages.errors.isEmpty());
  }

  // A picture that cannot be saved opens no box that waits for a click:
  // the title says it waits, reception goes on, and once the folder takes
  // files again the picture is written and the notice goes.
  void failedAutomaticSaveIsShownInTheTitleAndReceptionGoesOn() {
    QTemporaryDir folder;
    Harness h;
    ReceptionEngine& e = h.window->Engine();
    const QString gone = folder.filePath(QStringLiteral("gone"));
    e.AutoSave.WorkFolder = gone.toStdString();
    e.AutoSave.NameHook = [] { return std::string("picture"); };
    h.window->show();
    e.Controls.Press(Button::Button3, true);
    e.Controls.Press(Button::SpeedButton3, true, true);
    e.Controls.AutomaticStart();
    test::Set(e.State.SweepColumn, 10);
    test::Set(e.State.LineCount, 30);
    e.Controls.AutomaticStop();
    h.window->RefreshFromEngine();

    QVERIFY(h.messages.errors.isEmpty());
    QVERIFY(h.messages.questions.isEmpty());
    QVERIFY(h.window->windowTitle().contains(QStringLiteral("1 枚保留中")));
    QCOMPARE(e.State.AutoControlArmed, 1);
    QCOMPARE(e.State.AutoSaveArmed, 1);
    h.probe.DeliverBuffers(2);
    QTRY_COMPARE(h.passes, 2);

    QVERIFY(QDir().mkpath(gone));
    QVERIFY(e.Saver.RetryWaiting());
    h.window->RefreshFromEngine();
    QCOMPARE(h.window->windowTitle(), QStringLiteral("Tarnwell"));
    QCOMPARE(QDir(gone).entryList(QDir::Files), QStringList{QStringLiteral("picture.orv")});
  }
};

QTEST_MAIN(UnattendedTest)
#include "UnattendedTest.moc"
