// SPDX-License-Identifier: GPL-3.0-or-later
// The program's options: the accepted forms and the mistakes that must stop
// the program before any window opens.

#include <QTest>

#include "app/CommandLine.h"

using namespace tarnwell;

// Feeds argument lists to ParseCommandLine and checks either the fields it fills in or the error
// it reports. Qt Test pairs a slot with the one of the same name ending in _data: the latter
// builds a table, and the former runs once per row, fetching the columns by name. Accepted rows
// spell out the expected fields, while refused rows give a piece of text the error must contain.
// The tests share no state, since each run starts with a fresh CommandLine and error string.
class CommandLineTest : public QObject {
  Q_OBJECT

 private slots:
  void accepted_data();
  void accepted();
  void refused_data();
  void refused();
  void autoControlAndScreenshot();
  void inputOfThisRun_data();
  void inputOfThisRun();
};

// The values of a row must follow the order and the types of these columns, as Qt Test matches
// them by position. A new column therefore needs a value in each row.
void CommandLineTest::accepted_data() {
  QTest::addColumn<QStringList>("arguments");
  QTest::addColumn<QString>("input");
  QTest::addColumn<double>("speed");
  QTest::addColumn<QString>("dump");
  QTest::addColumn<double>("quitAfter");
  QTest::addColumn<bool>("help");
  QTest::addColumn<QString>("dataFile");
  QTest::addColumn<bool>("version");
  // No arguments at all: this row pins the defaults that the other rows repeat for options they do
  // not give, such as speed 1.0 and quit time -1.
  QTest::newRow("none") << QStringList{} << "" << 1.0 << "" << -1.0 << false << "" << false;
  QTest::newRow("recording at pace")
      << QStringList{"--input", "a b.wav", "--speed", "2.5"} << "a b.wav" << 2.5 << "" << -1.0 << false << "" << false;
  QTest::newRow("dump and timed exit")
      << QStringList{"--dump-capture", "/tmp/d.raw", "--quit-after", "15"} << "" << 1.0 << "/tmp/d.raw" << 15.0
      << false << "" << false;
  // Zero is a real quit time and must stay distinct from -1, which stands for no timed exit.
  QTest::newRow("exit at once") << QStringList{"--quit-after", "0"} << "" << 1.0 << "" << 0.0 << false << "" << false;
  // The highest values still accepted; the refused table holds values beyond the same two limits.
  QTest::newRow("fastest and latest")
      << QStringList{"--input", "a.wav", "--speed", "1000", "--quit-after", "1000000"} << "a.wav" << 1000.0 << ""
      << 1000000.0 << false << "" << false;
  QTest::newRow("help") << QStringList{"-h"} << "" << 1.0 << "" << -1.0 << true << "" << false;
  QTest::newRow("version") << QStringList{"--version"} << "" << 1.0 << "" << -1.0 << false << "" << true;
  QTest::newRow("data file") << QStringList{"/home/op/charts/0312 a.orv"} << "" << 1.0 << "" << -1.0 << false
                             << "/home/op/charts/0312 a.orv" << false;
  QTest::newRow("data file after options")
      << QStringList{"--quit-after", "5", "chart.orv"} << "" << 1.0 << "" << 5.0 << false << "chart.orv" << false;
  // After "--" a leading dash no longer marks an option, so the argument is taken as the data
  // file.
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
  // The program name goes first, as in a real argument list. On failure QVERIFY2 prints the
  // parser's message and leaves the function, so the comparisons below see just a successful
  // parse.
  QVERIFY2(ParseCommandLine(QStringList{"tarnwell"} + arguments, result, error), qPrintable(error));
  QCOMPARE(result.InputPath, input);
  QCOMPARE(result.Speed, speed);
  QCOMPARE(result.DumpCapturePath, dump);
  QCOMPARE(result.QuitAfterSeconds, quitAfter);
  QCOMPARE(result.Help, help);
  QCOMPARE(result.DataFilePath, dataFile);
  QCOMPARE(result.Version, version);
}

// The second column is a fragment rather than the full message, so the wording can change as long
// as the offending option, value or limit is still named.
void CommandLineTest::refused_data() {
  QTest::addColumn<QStringList>("arguments");
  QTest::addColumn<QString>("mentions");
  QTest::newRow("unknown option") << QStringList{"--sped", "2"} << "--sped";
  // The second name is the one reported, since the first was acceptable by itself.
  QTest::newRow("two data files") << QStringList{"a.orv", "b.orv"} << "b.orv";
  QTest::newRow("empty data file name") << QStringList{""} << "empty";
  QTest::newRow("missing value") << QStringList{"--input"} << "--input";
  QTest::newRow("zero speed") << QStringList{"--input", "a.wav", "--speed", "0"} << "--speed";
  QTest::newRow("negative speed") << QStringList{"--input", "a.wav", "--speed", "-2"} << "--speed";
  QTest::newRow("speed not a number") << QStringList{"--input", "a.wav", "--speed", "fast"} << "fast";
  // The error has to name the option that is absent, not the one that was given.
  QTest::newRow("speed without recording") << QStringList{"--speed", "2"} << "--input";
  QTest::newRow("negative quit time") << QStringList{"--quit-after", "-1"} << "--quit-after";
  // Number conversion can accept "inf" as a double, so a test for negative values alone would let
  // it pass.
  QTest::newRow("quit time not finite") << QStringList{"--quit-after", "inf"} << "--quit-after";
  // Beyond these the sample counter and the window system's timer overflow.
  QTest::newRow("speed too high") << QStringList{"--input", "a.wav", "--speed", "1e300"} << "at most 1000";
  // 2147484 s are 2147484000 ms, just over the 2147483647 that a 32-bit signed int can hold.
  QTest::newRow("quit time too late") << QStringList{"--quit-after", "2147484"} << "up to 1000000";
  QTest::newRow("empty dump name") << QStringList{"--dump-capture", ""} << "--dump-capture";
  QTest::newRow("screenshot never taken") << QStringList{"--screenshot", "w.png"} << "--quit-after";
  QTest::newRow("empty screenshot name") << QStringList{"--quit-after", "5", "--screenshot", ""} << "--screenshot";
  QTest::newRow("empty device name") << QStringList{"--device", ""} << "--list-devices";
  QTest::newRow("udp without port") << QStringList{"--udp", ""} << "port is missing";
  QTest::newRow("udp port out of range") << QStringList{"--udp", "70000"} << "70000";
  // Without brackets the colons of the IPv6 address cannot be told from the one before the port.
  QTest::newRow("udp address without brackets") << QStringList{"--udp", "::1:7355"} << "brackets";
  QTest::newRow("udp rate too low") << QStringList{"--udp", "7355", "--udp-rate", "999"} << "--udp-rate";
  // The number must take up the whole value: "48k" may not be read as 48.
  QTest::newRow("udp rate not a number") << QStringList{"--udp", "7355", "--udp-rate", "48k"} << "48k";
  QTest::newRow("udp rate without udp") << QStringList{"--udp-rate", "44100"} << "--udp";
  // This row and the next combine two sources of sound, which one run cannot have.
  QTest::newRow("device and udp") << QStringList{"--device", "a.monitor", "--udp", "7355"} << "give one";
  QTest::newRow("recording and device") << QStringList{"--input", "a.wav", "--device", "a.monitor"} << "give one";
}

void CommandLineTest::refused() {
  QFETCH(QStringList, arguments);
  QFETCH(QString, mentions);
  CommandLine result;
  QString error;
  QVERIFY(!ParseCommandLine(QStringList{"tarnwell"} + arguments, result, error));
  // Checking the text as well catches a row that is refused for some reason other than the one it
  // is meant to test.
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
  // The screenshot comes before the quit time it depends on, so that dependency can be judged only
  // once the whole list has been read.
  QVERIFY2(ParseCommandLine({"tarnwell", "--screenshot", "--w.png", "--auto-control", "--quit-after", "9"}, result, error),
           qPrintable(error));
  QVERIFY(result.AutoControl);
  QCOMPARE(result.ScreenshotPath, QStringLiteral("--w.png"));
  QCOMPARE(result.QuitAfterSeconds, 9.0);
  // Shows that "--w.png" was used up as the value of --screenshot and not also taken as a data
  // file.
  QVERIFY(result.DataFilePath.isEmpty());
}

// --device and --udp choose the input of this run; --list-devices asks.
void CommandLineTest::inputOfThisRun_data() {
  QTest::addColumn<QStringList>("arguments");
  QTest::addColumn<QString>("device");
  QTest::addColumn<bool>("udp");
  QTest::addColumn<QString>("address");
  QTest::addColumn<int>("rate");
  QTest::addColumn<bool>("list");
  QTest::newRow("a monitor") << QStringList{"--device", "sdr_out.monitor"} << "sdr_out.monitor" << false << ""
                             << 48000 << false;
  QTest::newRow("udp port") << QStringList{"--udp", "7355"} << "" << true << "7355" << 48000 << false;
  // The rate stands before --udp here, so needing --udp must not depend on the order. The address
  // is expected back as typed, host and port in one string.
  QTest::newRow("udp host, port and rate") << QStringList{"--udp-rate", "44100", "--udp", "127.0.0.1:7400"} << ""
                                           << true << "127.0.0.1:7400" << 44100 << false;
  QTest::newRow("udp on IPv6") << QStringList{"--udp", "[::1]:7355"} << "" << true << "[::1]:7355" << 48000 << false;
  QTest::newRow("list") << QStringList{"--list-devices"} << "" << false << "" << 48000 << true;
}

void CommandLineTest::inputOfThisRun() {
  QFETCH(QStringList, arguments);
  QFETCH(QString, device);
  QFETCH(bool, udp);
  QFETCH(QString, address);
  QFETCH(int, rate);
  QFETCH(bool, list);
  CommandLine result;
  QString error;
  QVERIFY2(ParseCommandLine(QStringList{"tarnwell"} + arguments, result, error), qPrintable(error));
  QCOMPARE(result.DeviceName, device);
  QCOMPARE(result.Udp, udp);
  QCOMPARE(result.UdpAddress, address);
  QCOMPARE(result.UdpRateHz, rate);
  QCOMPARE(result.ListDevices, list);
  // None of these rows names a recording, so the input path must stay empty whichever source was
  // chosen.
  QVERIFY(result.InputPath.isEmpty());
}

// Runs under a QCoreApplication, so the test needs no display.
QTEST_GUILESS_MAIN(CommandLineTest)
#include "CommandLineTest.moc"
