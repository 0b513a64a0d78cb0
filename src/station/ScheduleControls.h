// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The rules of the schedule window: the schedule file and what reading it
// found, the stations with their check boxes and frequency choices, the
// next transmissions with a countdown, the receiver's host and port, and
// "follow the schedule" on or off, with the title notice while it is on.
// The window shows these fields after every change and every second; the
// program carries out the follower's actions. Nothing here opens a box: a
// station is unattended. Main thread only.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rig/RigWorker.h"
#include "rig/RigctlClient.h"
#include "schedule/UtcTime.h"
#include "settings/SettingsFile.h"
#include "station/ScheduleFollower.h"

namespace tarnwell {

struct ScheduleStationRow {
  std::string Name;
  bool Checked = false;
  std::vector<double> Khz;  // every frequency the station uses, in file order
  int KhzIndex = 0;         // 0: each transmission's first frequency; n: Khz[n - 1]
};

struct ScheduleNextRow {
  std::string Time;       // "HH:MM"
  std::string Station;
  std::string Contents;
  std::string Frequency;  // kHz
  std::string Countdown;  // "1:02:03", or that it is on the air
};

constexpr std::size_t kScheduleNextRows = 12;

class ScheduleControls {
 public:
  // The values kept in the settings file, and the folder of that file
  // (where schedules.xml is looked for when no file is named).
  void Restore(const StoredSettings& stored, const std::string& settingsFolder);
  void Store(StoredSettings& stored) const;

  // Reads the schedule; checked stations of the same name stay checked.
  // False when nothing could be read (FileStatus says why).
  bool LoadFile(const std::string& path);
  // The file that would be read: the named one or the default.
  std::string EffectiveFile() const;

  void SetChecked(std::size_t row, bool checked);
  void SetFrequencyIndex(std::size_t row, int index);
  // The host and port as typed; RigStatus says what is wrong with them.
  void SetRigHost(const std::string& host);
  void SetRigPort(const std::string& port);
  std::optional<RigAddress> Rig() const;

  // Switching on needs a checked station (FollowStatus says so otherwise).
  void SetFollow(bool on);
  bool Following() const { return follower_.On(); }

  // Once a second: the rows and the title notice for `now`, and the
  // follower's actions due.
  std::vector<FollowerAction> Tick(UtcSeconds now);
  // What the receiver answered.
  void TuneDone(const RigJobDone& done);

  // The name of an automatically saved picture that began at `start`.
  std::string PictureName(UtcSeconds start) const { return follower_.PictureName(start); }

  std::string FilePath;       // as named ("" for the default)
  std::string FileStatus;     // what reading found
  std::vector<ScheduleStationRow> Stations;
  std::vector<ScheduleNextRow> Next;
  std::string RigHost;
  std::string RigPort = "4532";
  std::string RigStatus;      // a bad address, or the receiver's last answer
  std::string FollowStatus;   // why following could not be switched on
  std::string TitleNotice;    // for the main window's title while following; "" otherwise

  // The chosen stations as the settings file keeps them: "Name" or
  // "Name@kHz", separated by '|', with '\' escaping '|', '@' and '\'.
  static std::string EncodeStations(const std::vector<FollowedStation>& stations);
  static std::vector<FollowedStation> DecodeStations(std::string_view text);

 private:
  void UpdateFollower();
  std::vector<FollowedStation> Chosen() const;

  std::string settingsFolder_;
  std::vector<FollowedStation> remembered_;  // chosen before the file was read
  ScheduleFollower follower_;
  bool rigFailed_ = false;
};

// "H:MM:SS" (or "M:SS" under an hour) of a number of seconds.
std::string CountdownText(UtcSeconds seconds);

}  // namespace tarnwell
