// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The command line of tarnwell-station: listing a schedule's next
// transmissions, or following it with a receiver. Plain C++, any thread.

#include <string>
#include <vector>

#include "reception/InputChoice.h"
#include "rig/RigctlClient.h"
#include "schedule/UtcTime.h"
#include "storage/AutoSave.h"

namespace tarnwell {

struct StationOptions {
  bool Help = false;
  bool Version = false;
  bool List = false;                // --list: print the next transmissions and end
  std::string SchedulePath;         // --schedule FILE
  bool HaveAt = false;              // --at: the station's clock starts there
  UtcSeconds At = 0;
  int Next = 10;                    // --next N: transmissions listed
  std::string StationText;          // --station TEXT: part of the stations' names
  double Khz = 0.0;                 // --khz F: the frequency to receive on; 0 each map's first
  bool HaveRig = false;             // --rig HOST:PORT
  RigAddress Rig;
  std::string OutputFolder;         // -o DIR
  std::string Input;                // "-" for standard input; "" the sound server or UDP audio
  int RawRateHz = 0;                // --raw-rate: standard input is headerless
  std::string Device;               // --device NAME: a sound-server source; "" the default one
  bool Udp = false;                 // --udp [HOST:]PORT: UDP audio from an SDR program
  std::string UdpAddress;
  int UdpRateHz = kDefaultUdpRateHz;  // --udp-rate HZ
  bool DataFile = false;            // --orv: the received-data file beside each picture
  // --format chart|png|jpg|bmp; --size or --turn alone: png
  AutoSaveKind Format = AutoSaveKind::Chart;
  bool KeepAll = false;             // --keep-all: the chart with phasing lines and what follows the stop
  int PictureSize = 1;              // --size 1|2|3
  bool Turned = false;              // --turn
  bool Robust = true;               // --standard: the standard chain
  int LinesPerMinute = 120;         // --lpm
};

// Parses the arguments after the program name. False with `error` (one
// sentence) on a bad command line.
bool ParseStationOptions(const std::vector<std::string>& args, StationOptions& options, std::string& error);

// The --help text.
std::string StationUsage();

}  // namespace tarnwell
