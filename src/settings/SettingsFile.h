// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The settings file: the values kept between runs in a small INI file,
// read once at start-up and written once at shutdown. Plain C++, callable
// from any thread but used on the main thread; positions are screen pixels.

#include <cstddef>
#include <cstdint>
#include <string>

#include "reception/ReceiverState.h"

namespace tarnwell {

// Every stored value, in the order the file holds them, with its default.
struct StoredSettings {
  std::string WorkFolder;                  // [Dir] DirName
  std::int32_t SyncLevelThreshold = 20;    // [Sync] Sync2Thre
  std::int32_t FullLockReleaseCount = 10;  // [Sync] LReSycn
  std::int32_t LockCount = 5;              // [Sync] RReSycn
  std::int32_t SyncDetectLimit = 30;       // [Sync] SyncThre
  std::int32_t SyncCaptureRange = 20;      // [Sync] SyncWidth
  std::int32_t ToneDetectTime = 20;        // [Det] DetTime
  std::int32_t RpmIndex = 0;               // [Set] rpm, 0..1
  std::int32_t SyncLengthIndex = 3;        // [Set] syn, 0..9
  std::int32_t WaveDeviceIndex = 0;        // [Wave] WaveDev
  std::int32_t FormX = 0;                  // [Form] FormX
  std::int32_t FormY = 0;                  // [Form] FormY
  bool RestartSweepAtEnd = true;           // [Set] CycleGet
  bool RobustReception = true;             // [Set] RobustRx: 0 off; missing or anything else on
  std::string SourceName;                  // [Wave] Source: sound-server source chosen by name, "" none
  bool UdpInput = false;                   // [Wave] Udp: 1 receives UDP audio instead
  std::string UdpAddress;                  // [Wave] UdpAddress: "[HOST:]PORT", "" the default port
  std::int32_t UdpRateHz = kDefaultUdpRateHz;  // [Wave] UdpRate, 1000..384000
  // Following a schedule; read and written by the schedule window's rules.
  std::string ScheduleFile;                // [Schedule] File; "" the settings folder's schedules.xml
  std::string ScheduleStations;            // [Schedule] Stations, the chosen stations as one text
  std::string RigHost;                     // [Schedule] RigHost; "" no receiver control
  std::int32_t RigPort = 4532;             // [Schedule] RigPort, 1..65535
  bool FollowSchedule = false;             // [Schedule] Follow, 1 on

  bool operator==(const StoredSettings&) const = default;
};

// Longest folder text read back; a longer one is ignored rather than cut.
constexpr std::size_t kMaxFolderBytes = 2047;

// Environment that decides where the file lives when the executable's own
// folder cannot take it.
struct SettingsEnvironment {
  std::string XdgConfigHome;  // $XDG_CONFIG_HOME, may be empty
  std::string Home;           // $HOME, may be empty
};
SettingsEnvironment CurrentSettingsEnvironment();

// Beside the executable, with its base name and ".ini", when that file
// exists or that folder is writable; otherwise <config>/tarnwell/<base>.ini,
// where <config> is $XDG_CONFIG_HOME (absolute) or $HOME/.config. An
// installed program (<prefix>/bin/<base> with
// <prefix>/share/applications/<base>.desktop) always uses <config>.
std::string SettingsPath(const std::string& exePath, const SettingsEnvironment& env);
// The same for the running program (/proc/self/exe and the process environment).
std::string SettingsPathForThisProgram();

// Reads the file; a missing or unreadable file, section or key, and a value
// that is unusable, give that key's default. Never fails.
StoredSettings LoadSettings(const std::string& path);
// The same over text already in memory.
StoredSettings ParseSettings(const std::string& text);

struct SettingsSaveResult {
  bool Ok = true;
  std::string Path;
  std::string Reason;  // why it failed, from the system
};
// Writes every key to a temporary file beside `path`, then renames it
// over `path`: a failure leaves the previous file as it was.
SettingsSaveResult SaveSettings(const std::string& path, const StoredSettings& values);
// The file's text as SaveSettings writes it.
std::string FormatSettings(const StoredSettings& values);
// The message for a failed save, naming the file.
std::string SaveErrorText(const SettingsSaveResult& result);

// Moves loaded values into the reception settings (with the two combo-box
// selections and the sweep restart) and the working folder. The window takes
// FormX/FormY.
void ApplySettings(const StoredSettings& values, ReceptionSettings& settings, std::string& workFolder);
// Gathers the values to store and the window position.
StoredSettings CollectSettings(const ReceptionSettings& settings, const std::string& workFolder,
                               std::int32_t formX, std::int32_t formY);

}  // namespace tarnwell
