// SPDX-License-Identifier: GPL-3.0-or-later
// The termination signals reach the event loop as Requested, one per signal,
// and the previous dispositions come back afterwards.

#include <QSignalSpy>
#include <QtTest>

#include <csignal>

#include "app/ShutdownSignals.h"

using tarnwell::ShutdownSignals;

class ShutdownSignalsTest : public QObject {
  Q_OBJECT

 private slots:
  void EachSignalReachesTheEventLoop_data() {
    QTest::addColumn<int>("signalNumber");
    QTest::newRow("SIGTERM") << SIGTERM;
    QTest::newRow("SIGINT") << SIGINT;
    QTest::newRow("SIGHUP") << SIGHUP;
  }
  void EachSignalReachesTheEventLoop() {
    QFETCH(int, signalNumber);
    ShutdownSignals signals_;
    QVERIFY(signals_.Installed());
    QSignalSpy spy(&signals_, &ShutdownSignals::Requested);
    // The process survives the signal: the handler only queues it.
    QCOMPARE(std::raise(signalNumber), 0);
    QCOMPARE(spy.count(), 0);  // nothing runs inside the handler
    QTRY_COMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toInt(), signalNumber);
  }

  void SignalsBeforeTheLoopRunsAreAllDelivered() {
    ShutdownSignals signals_;
    QSignalSpy spy(&signals_, &ShutdownSignals::Requested);
    std::raise(SIGHUP);
    std::raise(SIGTERM);
    QTRY_COMPARE(spy.count(), 2);
    QCOMPARE(spy.at(0).at(0).toInt(), SIGHUP);
    QCOMPARE(spy.at(1).at(0).toInt(), SIGTERM);
  }

  void PreviousDispositionsComeBack() {
    std::signal(SIGHUP, SIG_IGN);
    {
      ShutdownSignals signals_;
      struct sigaction now {};
      sigaction(SIGHUP, nullptr, &now);
      QVERIFY(now.sa_handler != SIG_IGN);
    }
    struct sigaction after {};
    sigaction(SIGHUP, nullptr, &after);
    QVERIFY(after.sa_handler == SIG_IGN);
    std::signal(SIGHUP, SIG_DFL);
    // A new instance after the first one is gone works again.
    ShutdownSignals again;
    QVERIFY(again.Installed());
  }
};

QTEST_GUILESS_MAIN(ShutdownSignalsTest)
#include "ShutdownSignalsTest.moc"
