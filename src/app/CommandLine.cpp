// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/CommandLine.h"

#include <cmath>
#include <string>

#include "reception/InputChoice.h"

namespace tarnwell {

namespace {

// Turns the argument list into a CommandLine in two stages. The loop takes one argument at a time,
// checks each value by itself and stores it; only then are the options checked against each other,
// so their order on the command line does not matter. The first failure ends the parse with a
// message, and the result may then be partly filled. This helper serves the options that take a
// fractional number: it refuses infinities and NaN and leaves the target alone unless the text
// passes.
bool ParsePositive(const QString& text, double& value, bool allowZero, double maximum) {
  bool ok = false;
  const double v = text.toDouble(&ok);
  if (!ok || !std::isfinite(v) || v < 0 || (v == 0 && !allowZero) || v > maximum) return false;
  value = v;
  return true;
}

}  // namespace

// The limits in this text are typed in, not taken from the constants, so a change to kMaxSpeed,
// kMaxQuitAfterSeconds or the UDP rate range has to be made here too.
QString CommandLineUsage() {
  return QStringLiteral(
      "Usage: tarnwell [--input FILE [--speed X] | --device NAME |\n"
      "                 --udp [HOST:]PORT [--udp-rate HZ]] [--auto-control] [--dump-capture FILE]\n"
      "                [--quit-after SECONDS [--screenshot FILE.png]] [FILE.orv]\n"
      "       tarnwell --list-devices\n"
      "  FILE.orv              open a saved received-data file at start-up\n"
      "  --input FILE          receive from a recording instead of the sound card\n"
      "  --speed X             play the recording X times faster than real time\n"
      "                        (default 1, at most 1000)\n"
      "  --list-devices        list the sound server's capture sources, monitors of\n"
      "                        playback devices included: name TAB description\n"
      "  --device NAME         receive from the sound-server source NAME this time (as\n"
      "                        --list-devices names it; SDR program audio: the monitor\n"
      "                        of the device it plays to); while it is missing the\n"
      "                        default input is used and the title says so\n"
      "  --udp [HOST:]PORT     receive UDP audio as SDR programs send it (raw 16-bit\n"
      "                        little-endian mono) on PORT (gqrx, SDR++: 7355), on\n"
      "                        every local address or HOST's\n"
      "  --udp-rate HZ         sample rate of the UDP audio, 1000..384000 (default 48000)\n"
      "  --dump-capture FILE   append every processed sample to FILE (raw int16, little-endian)\n"
      "  --auto-control        arm automatic control at start, as its button does:\n"
      "                        the start signal starts a picture, the stop signal ends it\n"
      "  --quit-after SECONDS  close the main window after that time (at most 1000000)\n"
      "  --screenshot FILE     save a PNG picture of the main window to FILE just\n"
      "                        before --quit-after closes it\n"
      "  -h, --help            show this help\n"
      "  --version             show the version and licence\n");
}

bool ParseCommandLine(const QStringList& arguments, CommandLine& result, QString& error) {
  // Clears what an earlier parse may have left, so options not given have their defaults.
  result = CommandLine{};
  // These two flags record that the option was present. The stored value cannot tell: "--speed 1"
  // leaves the same 1.0 as no option at all.
  bool speedGiven = false;
  bool udpRateGiven = false;
  bool optionsEnded = false;
  // Starts at 1 to pass over the program name.
  for (qsizetype i = 1; i < arguments.size(); ++i) {
    const QString& option = arguments[i];
    // "--" lets a file name that begins with "-" through.
    if (!optionsEnded && option == QLatin1String("--")) {
      optionsEnded = true;
      continue;
    }
    // A lone "-" counts as a file name, and so does everything after "--". An empty argument also
    // comes here, since it does not begin with "-".
    if (optionsEnded || !option.startsWith(QLatin1Char('-')) || option == QLatin1String("-")) {
      if (!result.DataFilePath.isEmpty()) {
        error = QStringLiteral("only one data file can be opened, not also \"%1\"").arg(option);
        return false;
      }
      // An empty name has to be refused because an empty DataFilePath means that no file was
      // given, which the test for a second file relies on.
      if (option.isEmpty()) {
        error = QStringLiteral("the data file name is empty");
        return false;
      }
      result.DataFilePath = option;
      continue;
    }
    if (option == QLatin1String("-h") || option == QLatin1String("--help")) {
      // The loop goes on after --help, so a mistake elsewhere on the line is still reported as an
      // error.
      result.Help = true;
      continue;
    }
    if (option == QLatin1String("--version")) {
      result.Version = true;
      continue;
    }
    if (option == QLatin1String("--auto-control")) {
      result.AutoControl = true;
      continue;
    }
    if (option == QLatin1String("--list-devices")) {
      result.ListDevices = true;
      continue;
    }
    // Every option listed here needs a branch below. One without a branch would fall into the last
    // else and be read as --quit-after.
    const bool takesValue = option == QLatin1String("--input") || option == QLatin1String("--speed") ||
                            option == QLatin1String("--dump-capture") || option == QLatin1String("--quit-after") ||
                            option == QLatin1String("--screenshot") || option == QLatin1String("--device") ||
                            option == QLatin1String("--udp") || option == QLatin1String("--udp-rate");
    if (!takesValue) {
      error = QStringLiteral("unknown option: %1").arg(option);
      return false;
    }
    if (i + 1 >= arguments.size()) {
      error = QStringLiteral("option %1 needs a value").arg(option);
      return false;
    }
    // The next argument is taken whatever it looks like, even with a leading "-". "--quit-after
    // -5" therefore fails on its range, not as an unknown option.
    const QString value = arguments[++i];
    if (option == QLatin1String("--input")) {
      if (value.isEmpty()) {
        error = QStringLiteral("--input needs a file name");
        return false;
      }
      result.InputPath = value;
    } else if (option == QLatin1String("--speed")) {
      if (!ParsePositive(value, result.Speed, false, kMaxSpeed)) {
        // The user's text is filled in last, so a "%1" typed in it is not taken for a place
        // marker.
        error = QStringLiteral("--speed must be a number above 0 and at most %1, not \"%2\"").arg(kMaxSpeed).arg(value);
        return false;
      }
      speedGiven = true;
    } else if (option == QLatin1String("--dump-capture")) {
      if (value.isEmpty()) {
        error = QStringLiteral("--dump-capture needs a file name");
        return false;
      }
      result.DumpCapturePath = value;
    } else if (option == QLatin1String("--device")) {
      if (value.isEmpty()) {
        error = QStringLiteral("--device needs a source name (tarnwell --list-devices lists them)");
        return false;
      }
      result.DeviceName = value;
    } else if (option == QLatin1String("--udp")) {
      std::string host, reason;
      int port = 0;
      // The host and port are split off only to check the address; the result keeps the text as
      // given. For an empty value the message is fixed here and the reason is not used.
      if (!SplitUdpAddress(value.toStdString(), host, port, reason) || value.isEmpty()) {
        error = QStringLiteral("--udp wants [HOST:]PORT: %1")
                    .arg(value.isEmpty() ? QStringLiteral("the port is missing") : QString::fromStdString(reason));
        return false;
      }
      result.Udp = true;
      result.UdpAddress = value;
    } else if (option == QLatin1String("--udp-rate")) {
      bool ok = false;
      const int rate = value.toInt(&ok);
      if (!ok || rate < kMinUdpRateHz || rate > kMaxUdpRateHz) {
        error = QStringLiteral("--udp-rate must be a whole number of hertz from %1 to %2, not \"%3\"")
                    .arg(kMinUdpRateHz)
                    .arg(kMaxUdpRateHz)
                    .arg(value);
        return false;
      }
      result.UdpRateHz = rate;
      udpRateGiven = true;
    } else if (option == QLatin1String("--screenshot")) {
      if (value.isEmpty()) {
        error = QStringLiteral("--screenshot needs a file name");
        return false;
      }
      result.ScreenshotPath = value;
    } else {
      // Zero is allowed here, unlike for --speed. Negative numbers are refused, which leaves the
      // default of -1 as the sign that no timed exit was asked for.
      if (!ParsePositive(value, result.QuitAfterSeconds, true, kMaxQuitAfterSeconds)) {
        error = QStringLiteral("--quit-after must be a number of seconds up to %1, not \"%2\"")
                    .arg(kMaxQuitAfterSeconds, 0, 'f', 0)
                    .arg(value);
        return false;
      }
    }
  }
  if (speedGiven && result.InputPath.isEmpty()) {
    error = QStringLiteral("--speed applies only to a recording given with --input");
    return false;
  }
  // Counts kinds of input, not options: a repeated --input replaces the earlier path and still
  // counts as one.
  const int inputs = (result.InputPath.isEmpty() ? 0 : 1) + (result.DeviceName.isEmpty() ? 0 : 1) + (result.Udp ? 1 : 0);
  if (inputs > 1) {
    error = QStringLiteral("--input, --device and --udp each choose the input; give one of them");
    return false;
  }
  if (udpRateGiven && !result.Udp) {
    error = QStringLiteral("--udp-rate applies only to UDP audio given with --udp");
    return false;
  }
  // The picture is taken at the timed exit; without one it would never be.
  if (!result.ScreenshotPath.isEmpty() && result.QuitAfterSeconds < 0) {
    // A negative time means that --quit-after was absent. "--quit-after 0" passes.
    error = QStringLiteral("--screenshot needs --quit-after, which says when to take it");
    return false;
  }
  return true;
}

}  // namespace tarnwell
