// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The program's command-line options: a received-data file to open, a
// recording instead of the sound card, its pace, a sound-server source by
// name or UDP audio for this run, the list of sources, a dump of every processed
// sample, a timed exit for scripted runs, automatic control armed from the
// start, and a picture of the window at the timed exit. Main thread, before
// any window exists. Times in seconds.

#include <QString>
#include <QStringList>

namespace tarnwell {

// The largest pace of a recording: far beyond what a machine keeps up with,
// and still a sample count that fits its counters.
constexpr double kMaxSpeed = 1000.0;
// The latest timed exit, about eleven and a half days: a timer of the window
// system counts milliseconds in 32 bits.
constexpr double kMaxQuitAfterSeconds = 1000000.0;

struct CommandLine {
  QString InputPath;            // --input FILE
  double Speed = 1.0;           // --speed X, > 0 and at most kMaxSpeed
  QString DumpCapturePath;      // --dump-capture FILE
  double QuitAfterSeconds = -1; // --quit-after S, at most kMaxQuitAfterSeconds; negative: never
  bool AutoControl = false;     // --auto-control
  QString ScreenshotPath;       // --screenshot FILE.png, only with --quit-after
  bool Help = false;            // -h, --help
  QString DataFilePath;         // FILE.orv, the one argument that is no option
  bool Version = false;         // --version
  bool ListDevices = false;     // --list-devices
  QString DeviceName;           // --device NAME: a sound-server source for this run
  bool Udp = false;             // --udp [HOST:]PORT: UDP audio for this run
  QString UdpAddress;
  int UdpRateHz = 48000;        // --udp-rate HZ, only with --udp
};

// Parses the arguments (the program name first). Returns false with a
// readable `error` when an option is unknown, lacks its value or has a bad one.
bool ParseCommandLine(const QStringList& arguments, CommandLine& result, QString& error);

QString CommandLineUsage();

}  // namespace tarnwell
