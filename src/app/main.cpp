// SPDX-License-Identifier: GPL-3.0-or-later
// The program: parses the options, creates the main window and then the
// progress window, and runs the event loop until the main window closes.

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QIcon>
#include <QMessageBox>
#include <QSaveFile>
#include <QTimer>
#include <QtEndian>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <thread>
#include <vector>

#include "TarnwellVersion.h"
#include "app/CommandLine.h"
#include "app/MainWindow.h"
#include "app/ShutdownSignals.h"
#include "app/VersionText.h"
#include "reception/SoundServerQuery.h"
#include "windowing/InterfaceLanguage.h"
#include "windowing/ProgressWindow.h"

namespace {

void PrintError(const QString& text) {
  std::fprintf(stderr, "tarnwell: %s\n", text.toLocal8Bit().constData());
}

// Test only: TARNWELL_TEST_STALL="AT:SECONDS[,AT:SECONDS...]" blocks the main
// thread for SECONDS, AT seconds after the capture device opened, the way a
// slow printer driver or file system would. Unset, nothing happens.
void ScheduleTestStalls(QObject* context) {
  const QString stalls = qEnvironmentVariable("TARNWELL_TEST_STALL");
  if (stalls.isEmpty()) return;
  for (const QString& item : stalls.split(u',', Qt::SkipEmptyParts)) {
    const QStringList parts = item.split(u':');
    bool atOk = false, lengthOk = false;
    const double at = parts.value(0).toDouble(&atOk);
    const double seconds = parts.value(1).toDouble(&lengthOk);
    if (parts.size() != 2 || !atOk || !lengthOk || at < 0 || seconds <= 0) {
      PrintError(QStringLiteral("TARNWELL_TEST_STALL: \"%1\" is not AT:SECONDS; ignored").arg(item));
      continue;
    }
    QTimer::singleShot(static_cast<int>(at * 1000), context, [seconds] {
      PrintError(QStringLiteral("test stall of the main thread for %1 s").arg(seconds));
      std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    });
  }
}

// --auto-control: the automatic control button pressed as soon as reception
// has started and the button can be pressed, as an operator would.
void PressAutoControl(tarnwell::TForm1& form1) {
  auto* button = form1.findChild<QAbstractButton*>(QStringLiteral("Button3"));
  if (!button) return;
  auto* poll = new QTimer(&form1);
  poll->setInterval(20);
  QObject::connect(poll, &QTimer::timeout, poll, [button, poll] {
    if (!button->isEnabled() || !button->isVisible()) return;
    if (!button->isChecked()) button->click();
    poll->deleteLater();
  });
  poll->start();
}

// --list-devices: every capture source, one a line, for --device.
int ListDevices() {
  std::vector<tarnwell::SoundSource> sources;
  std::string error;
  if (!tarnwell::ListSoundServerSources(sources, error)) {
    PrintError(QString::fromStdString(error));
    return 1;
  }
  for (const tarnwell::SoundSource& source : sources)
    std::printf("%s\t%s\n", source.Name.c_str(), source.Description.c_str());
  return 0;
}

int Run(QApplication& app, const tarnwell::CommandLine& options) {
  // Opened once; every pass appends its samples; closed (and flushed) after
  // the main window, when the last pass has run.
  QFile dump;
  std::vector<std::int16_t> littleEndian(tarnwell::kBufferSamples);
  tarnwell::MainWindowOptions windowOptions;
  if (!options.DumpCapturePath.isEmpty()) {
    dump.setFileName(options.DumpCapturePath);
    if (!dump.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
      PrintError(QStringLiteral("cannot write %1: %2").arg(options.DumpCapturePath, dump.errorString()));
      return 2;
    }
    windowOptions.PassTap = [&dump, &littleEndian](const std::int16_t* samples, int count) {
      qToLittleEndian<std::int16_t>(samples, count, littleEndian.data());
      dump.write(reinterpret_cast<const char*>(littleEndian.data()), count * qint64{sizeof(std::int16_t)});
    };
  }
  windowOptions.InputPath = options.InputPath.toStdString();
  windowOptions.InputSpeed = options.Speed;
  if (!options.DeviceName.isEmpty() || options.Udp) {
    tarnwell::InputChoice input;
    input.Kind = options.Udp ? tarnwell::InputKind::Udp : tarnwell::InputKind::Source;
    input.SourceName = options.DeviceName.toStdString();
    input.UdpAddress = options.UdpAddress.toStdString();
    input.UdpRateHz = options.UdpRateHz;
    windowOptions.Input = input;
  }
  windowOptions.DataFilePath = options.DataFilePath.toStdString();

  tarnwell::TForm1 form1(std::move(windowOptions));
  // A child of the main window: it lives exactly as long.
  auto* form2 = new tarnwell::TForm2(&form1);
  form1.SetProgressWindow(form2);
  QObject::connect(&form1, &tarnwell::TForm1::Closed, &app, &QCoreApplication::quit, Qt::QueuedConnection);
  bool screenshotFailed = false;
  if (options.QuitAfterSeconds >= 0) {
    QTimer::singleShot(static_cast<int>(options.QuitAfterSeconds * 1000), &form1,
                       [&form1, &options, &screenshotFailed] {
      if (!options.ScreenshotPath.isEmpty()) {
        // Written whole or not at all: a failed write leaves no half picture.
        QSaveFile file(options.ScreenshotPath);
        if (!file.open(QIODevice::WriteOnly) || !form1.grab().save(&file, "PNG") || !file.commit()) {
          PrintError(QStringLiteral("cannot write the screenshot %1: %2").arg(options.ScreenshotPath, file.errorString()));
          screenshotFailed = true;
        }
      }
      form1.close();
    });
  }
  // A terminal, a logout or a service manager ends the program as the exit
  // button does, through the event loop.
  tarnwell::ShutdownSignals shutdownSignals;
  if (!shutdownSignals.Installed()) PrintError(QStringLiteral("cannot catch termination signals; they end the program at once"));
  QObject::connect(&shutdownSignals, &tarnwell::ShutdownSignals::Requested, &form1, [&form1](int signalNumber) {
    PrintError(QStringLiteral("signal %1 received, ending").arg(signalNumber));
    form1.EndOnSignal();
  });
  form1.show();
  if (options.AutoControl) PressAutoControl(form1);
  ScheduleTestStalls(&form1);
  const int result = app.exec();
  if (dump.isOpen()) dump.flush();
  // A run that could not receive at all does not end as a success.
  return form1.ClosedForStartupError() || screenshotFailed ? 1 : result;
}

}  // namespace

int main(int argc, char** argv) {
  // The options are checked before a display is needed, so that a typing
  // error is reported even where no window can open.
  QStringList arguments;
  for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
  tarnwell::CommandLine options;
  QString error;
  if (!tarnwell::ParseCommandLine(arguments, options, error)) {
    PrintError(error);
    std::fputs(tarnwell::CommandLineUsage().toLocal8Bit().constData(), stderr);
    return 2;
  }
  if (options.Help) {
    std::fputs(tarnwell::CommandLineUsage().toLocal8Bit().constData(), stdout);
    return 0;
  }
  if (options.Version) {
    std::fputs(tarnwell::VersionText("tarnwell").c_str(), stdout);
    return 0;
  }
  if (options.ListDevices) return ListDevices();

  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Tarnwell"));
  QApplication::setApplicationDisplayName(QStringLiteral("Tarnwell"));
  QApplication::setApplicationVersion(QString::fromLatin1(tarnwell::kVersion));
  // Lets the desktop match the window to the installed entry and its icon.
  QGuiApplication::setDesktopFileName(QStringLiteral("tarnwell"));
  const QIcon icon = QIcon::fromTheme(QStringLiteral("tarnwell"));
  if (!icon.isNull()) QApplication::setWindowIcon(icon);
  if (!tarnwell::InstallInterfaceLanguage(QLocale::system())) {
    PrintError(QStringLiteral("the English texts cannot be loaded; the interface stays Japanese"));
  }
  try {
    return Run(app, options);
  } catch (const std::exception& e) {
    QMessageBox::critical(nullptr, QApplication::applicationDisplayName(), QString::fromLocal8Bit(e.what()));
    return 1;
  }
}
