// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The command line of tarnwell-decode: options with their ranges and defaults,
// parsed into one record. Plain C++, any thread.

#include <string>
#include <vector>

#include "storage/AutoSave.h"

namespace tarnwell {

struct DecodeOptions {
  bool Help = false;
  bool Version = false;
  bool Manual = false;           // sweep from the first buffer instead of the start signal
  int LinesPerMinute = 120;      // 120 or 60
  int SyncMs = 20;               // one of the offered sync bar lengths
  int SyncLevel = 20;            // SyncLevelThreshold, 10..240
  int SyncDetect = 30;           // SyncDetectLimit: 10, 30 or 50
  int LockCount = 5;             // 1..50
  int ReleaseCount = 10;         // FullLockReleaseCount, 1..50
  int CaptureRange = 20;         // SyncCaptureRange, 10..200 line points
  int ToneTime = 20;             // ToneDetectTime, 0..50 buffers
  bool RestartSweep = true;      // go on into a new picture at the end of the sweep
  bool Robust = true;            // robust reception mode; --standard: the standard chain
  bool HavePpm = false;          // --ppm given
  double Ppm = 0.0;              // the transmitter's clock offset, -1000..1000 ppm
  // --format chart|orv|bmp|jpg|png; --size or --turn alone: png
  AutoSaveKind Format = AutoSaveKind::Chart;
  bool KeepAll = false;          // --keep-all: the chart with its phasing lines and what follows the stop
  int PictureSize = 1;           // --size: pixels of 3 x 3, 2 x 2 or 1 x 1 levels
  bool Turned = false;           // --turn: first line at the top
  std::string OutputFolder;
  std::vector<std::string> Inputs;  // "-" is standard input

  // How the run goes, apart from the receiver's settings above.
  enum class Naming { Default, Number, Time };
  int Jobs = 0;                   // recordings decoded at once; 0: one per processor core
  int RawRateHz = 0;              // standard input is headerless 16-bit mono at this rate; 0: a WAV stream
  Naming Names = Naming::Default; // Default: numbered after the recording, by date and time for "-"

  // UDP audio instead of recordings, as SDR programs send it.
  bool Udp = false;                 // --udp [HOST:]PORT
  std::string UdpAddress;
  int UdpRateHz = 48000;            // --udp-rate HZ
  int UdpTimeoutSeconds = 0;        // --udp-timeout S: end after S s without a datagram; 0 never
};

// What --format names (of the decoder and the station): chart, png, jpg,
// bmp, and orv where `dataFile`. False with `error` for anything else.
bool ParsePictureKind(const std::string& value, bool dataFile, AutoSaveKind& kind, std::string& error);
// The rules both share once the command line is read: --size or --turn
// (`exportOption`, the last one given) without --format mean the PNG
// export, and neither goes with the chart or the data file; --keep-all
// goes only with the chart.
bool SettlePictureKind(bool formatGiven, const std::string& exportOption, bool keepAll, AutoSaveKind& kind,
                       std::string& error);

// Parses the arguments after the program name. On a bad command line returns
// false and `error` says what is wrong in one sentence.
bool ParseDecodeOptions(const std::vector<std::string>& args, DecodeOptions& options, std::string& error);

// Index of the sync-length selection for a bar of `ms` milliseconds, -1 if
// that length is not offered.
int SyncLengthIndexForMs(int ms);

// The --help text.
std::string DecodeUsage();

}  // namespace tarnwell
