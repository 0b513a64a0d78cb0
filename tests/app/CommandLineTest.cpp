// SPDX-License-Identifier: GPL-3.0-or-later
// The program's options: the accepted forms and the mistakes that must stop
// the program before any window opens.

#include <QTest>

#include "app/CommandLine.h"

using namespace tarnwell;

class CommandLineTest : public QObject {
  Q_OBJECT

 private slots:
  void accepted_data();
  void accepted();
  void refused_data();
  void refused();
  void autoControlAndScreenshot();
};

void CommandLineTest::accepted_data() {
  QTest::addColumn<QStringList>("arguments");
  QTest::addColumn<QString>("input");
  QTest::addColumn<double>("speed");
  QTest::addColumn<QString>("dump");
  QTest::addColumn<double>("quitAfter");
  QTest::addColumn<bool>("help");
  QTest::addColumn<QString>("dataFile");
  QTest::addColumn<bool>("version");
  QTest::newRow("none") << QStringList{} << "" << 1.0 << "" << -1.0 << false << "" << false;
  QTest::newRow("recording at pace")
      << QStringList{"--input", "a b.wav", "--speed", "2.5"} << "a b.wav" << 2.5 << "" << -1.0 << false << "" << false;
  QTest::newRow("dump and timed exit")
      << QStringList{"--dump-capture", "/tmp/d.raw", "--quit-after", "15"} << "" << 1.0 << "/tmp/d.raw" << 15.0
      << false << "" << false;
  QTest::newRow("exit at once") << QStringList{"--quit-after", "0"} << "" << 1.0 << "" << 0.0 << false << "" << false;
  QTest::newRow("fastest and latest")
      << QStringList{"--input", "a.wav", "--speed", "1000", "--quit-after", "1000000"} << "a.wav" << 1000.0 << ""
      << 1000000.0 << false << "" << false;
  QTest::newRow("help") << QStringList{"-h"} << "" << 1.0 << "" << -1.0 << true << "" << false;
  QTest::newRow("version") << QStringList{"--version"} << "" << 1.0 << "" << -1.0 << false << "" << true;
  QTest::newRow("data file") << QStringList{"/home/op/charts/0312 a.orv"} << "" << 1.0 << "" << -1.0 << false
                             << "/home/op/charts/0312 a.orv" << false;
  QTest::newRow("data file after options")
      << QStringList{"--quit-after", "5", "chart.orv"} << "" << 1.0 << "" << 5.0 << false << "chart.orv" << false;
  QTest::newRow("name beginning with a dash")
      << QStringList{"--", "-odd.orv"} << "" << 1.0 << "" << -1.0 << false << "-odd.orv" << false;
}

void CommandLineTest::accepted() {
  QFETCH(QStringList, arguments);
  QFETCH(QString, input);
  QFETCH(double, speed);
  QFETCH(QString, dump);
  QFETCH(double, quitAfter);
  QFETCH(bool, help);
  QFETCH(QString, dataFile);
  QFETCH(bool, version);
  CommandLine result;
  QString error;
  QVERIFY2(ParseCommandLine(QStringList{"tarnwell"} + arguments, result, error), qPrintable(error));
  QCOMPARE(result.InputPath, input);
  QCOMPARE(result.Speed, speed);
  QCOMPARE(result.DumpCapturePath, dump);
  QCOMPARE(result.QuitAfterSeconds, quitAfter);
  QCOMPARE(result.Help, help);
  QCOMPARE(result.DataFilePath, dataFile);
  QCOMPARE(result.Version, version);
}

void CommandLineTest::refused_data() {
  QTest::addColumn<QStringList>("arguments");
  QTest::addColumn<QString>("mentions");
  QTest::newRow("unknown option") << QStringList{"--sped", "2"} << "--sped";
  QTest::newRow("two data files") << QStringList{"a.orv", "b.orv"} << "b.orv";
  QTest::newRow("empty data file name") << QStringList{""} << "empty";
  QTest::newRow("missing value") << QStringList{"--input"} << "--input";
  QTest::newRow("zero speed") << QStringList{"--input", "a.wav", "--speed", "0"} << "--speed";
  QTest::newRow("negative speed") << QStringList{"--input", "a.wav", "--speed", "-2"} << "--speed";
  QTest::newRow("speed not a number") << QStringList{"--input", "a.wav", "--speed", "fast"} << "fast";
  QTest::newRow("speed without recording") << QStringList{"--speed", "2"} << "--input";
  QTest::newRow("negative quit time") << QStringList{"--quit-after", "-1"} << "--quit-after";
  QTest::newRow("quit time not finite") << QStringList{"--quit-after", "inf"} << "--quit-after";
  // Beyond these the sample counter and the window system's timer overflow.
  QTest::newRow("speed too high") << QStringList{"--input", "a.wav", "--speed", "1e300"} << "at most 1000";
  QTest::newRow("quit time too late") << QStringList{"--quit-after", "2147484"} << "up to 1000000";
  QTest::newRow("empty dump name") << QStringList{"--dump-capture", ""} << "--dump-capture";
  QTest::newRow("screenshot never taken") << QStringList{"--screenshot", "w.png"} << "--quit-after";
  QTest::newRow("empty screenshot name") << QStringList{"--quit-after", "5", "--screenshot", ""} << "--screenshot";
}

void CommandLineTest::refused() {
  QFETCH(QStringList, arguments);
  QFETCH(QString, mentions);
  CommandLine result;
  QString error;
  QVERIFY(!ParseCommandLine(QStringList{"tarnwell"} + arguments, result, error));
  QVERIFY2(error.contains(mentions), qPrintable(error));
}

// Both off unless asked for; the screenshot goes with the timed exit in
// either order, and a file named like an option after --screenshot is a name.
void CommandLineTest::autoControlAndScreenshot() {
  CommandLine result;
  QString error;
  QVERIFY2(ParseCommandLine({"tarnwell", "--input", "c.wav"}, result, error), qPrintable(error));
  QVERIFY(!result.AutoControl);
  QVERIFY(result.ScreenshotPath.isEmpty());
  QVERIFY2(ParseCommandLine({"tarnwell", "--screenshot", "--w.png", "--auto-control", "--quit-after", "9"}, result, error),
           qPrintable(error));
  QVERIFY(result.AutoControl);
  QCOMPARE(result.ScreenshotPath, QStringLiteral("--w.png"));
  QCOMPARE(result.QuitAfterSeconds, 9.0);
  QVERIFY(result.DataFilePath.isEmpty());
}

QTEST_GUILESS_MAIN(CommandLineTest)
#include "CommandLineTest.moc"
