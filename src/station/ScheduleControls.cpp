// SPDX-License-Identifier: GPL-3.0-or-later
#include "station/ScheduleControls.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "picture/UiText.h"

namespace tarnwell {

namespace {

constexpr const char* kDefaultFileName = "schedules.xml";

// `text` with "%1", "%2", ... replaced in turn.
std::string Fill(std::string text, std::initializer_list<std::string> values) {
  // The number goes up even when a mark is absent from the text, so a translation may leave one
  // out or change their order.
  int n = 1;
  for (const std::string& value : values) {
    std::string mark = "%";
    mark += std::to_string(n++);
    if (const std::size_t at = text.find(mark); at != std::string::npos) text.replace(at, mark.size(), value);
  }
  return text;
}

std::string Describe(const Transmission& t) {
  return FormatUtcClock(t.Start) + "Z " + t.Station + (t.Contents.empty() ? "" : " " + t.Contents);
}

}  // namespace

// 3725 seconds give "1:02:05", 3599 give "59:59", and a time already past gives "0:00".
std::string CountdownText(UtcSeconds seconds) {
  if (seconds < 0) seconds = 0;
  char text[32];
  if (seconds >= 3600) {
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                  static_cast<long long>(seconds % 3600 / 60), static_cast<long long>(seconds % 60));
  } else {
    std::snprintf(text, sizeof text, "%lld:%02lld", static_cast<long long>(seconds / 60),
                  static_cast<long long>(seconds % 60));
  }
  return text;
}

std::string ScheduleControls::EncodeStations(const std::vector<FollowedStation>& stations) {
  std::string out;
  for (const FollowedStation& s : stations) {
    if (!out.empty()) out += '|';
    for (char c : s.Name) {
      // Escaped so that DecodeStations does not take these for separators: the name "A|B" on 3585
      // kHz has its '|' written with a backslash before it, and only the '@' before the frequency
      // stays bare.
      if (c == '|' || c == '@' || c == '\\') out += '\\';
      out += c;
    }
    // A frequency of 0 stands for no choice and is left out; decoding gives 0 again.
    if (s.Khz > 0) out.append("@").append(FormatKhz(s.Khz));
  }
  return out;
}

std::vector<FollowedStation> ScheduleControls::DecodeStations(std::string_view text) {
  std::vector<FollowedStation> out;
  FollowedStation current;
  std::string khz;
  bool inKhz = false;
  // Closes one entry and resets the state for the next. A frequency that is missing, not wholly a
  // number or not above 0 becomes 0, which keeps the station without a chosen frequency; an entry
  // without a name is dropped.
  auto finish = [&] {
    double value = 0;
    const auto [end, ec] = std::from_chars(khz.data(), khz.data() + khz.size(), value);
    current.Khz = inKhz && ec == std::errc() && end == khz.data() + khz.size() && value > 0 ? value : 0.0;
    if (!current.Name.empty()) out.push_back(current);
    current = FollowedStation{};
    khz.clear();
    inKhz = false;
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // The character after a backslash is taken as it is, whatever it is. A backslash at the very
    // end has nothing to escape and is kept as text.
    if (c == '\\' && i + 1 < text.size()) {
      (inKhz ? khz : current.Name) += text[++i];
    } else if (c == '|') {
      finish();
    } else if (c == '@' && !inKhz) {
      inKhz = true;
    } else {
      (inKhz ? khz : current.Name) += c;
    }
  }
  // The last entry has no '|' after it. For an empty text this call finds no name and adds
  // nothing.
  finish();
  return out;
}

// The order matters: LoadFile checks rows by remembered_ and looks in settingsFolder_, SetRigHost
// checks the host together with RigPort, and SetFollow needs the checked rows that LoadFile made.
void ScheduleControls::Restore(const StoredSettings& stored, const std::string& settingsFolder) {
  settingsFolder_ = settingsFolder;
  FilePath = stored.ScheduleFile;
  remembered_ = DecodeStations(stored.ScheduleStations);
  RigHost = stored.RigHost;
  RigPort = std::to_string(stored.RigPort);
  LoadFile(FilePath);
  SetRigHost(RigHost);
  SetFollow(stored.FollowSchedule);
}

void ScheduleControls::Store(StoredSettings& stored) const {
  stored.ScheduleFile = FilePath;
  // Stations chosen in an earlier file that this one lacks are kept too.
  std::vector<FollowedStation> chosen = Chosen();
  for (const FollowedStation& s : remembered_) {
    // A station that has a row is left to Chosen, so one that was unchecked is not brought back
    // from remembered_.
    const bool present = std::any_of(Stations.begin(), Stations.end(), [&](const auto& row) { return row.Name == s.Name; });
    if (!present) chosen.push_back(s);
  }
  stored.ScheduleStations = EncodeStations(chosen);
  stored.RigHost = RigHost;
  int port = 0;
  const auto [end, ec] = std::from_chars(RigPort.data(), RigPort.data() + RigPort.size(), port);
  // The whole text must be a number from 1 to 65535; "4532x" or "70000" is stored as the default
  // 4532.
  stored.RigPort = ec == std::errc() && end == RigPort.data() + RigPort.size() && port >= 1 && port <= 65535 ? port : 4532;
  stored.FollowSchedule = follower_.On();
}

std::string ScheduleControls::EffectiveFile() const {
  if (!FilePath.empty()) return FilePath;
  return (std::filesystem::path(settingsFolder_.empty() ? "." : settingsFolder_) / kDefaultFileName).string();
}

bool ScheduleControls::LoadFile(const std::string& path) {
  // Checks made so far survive a new file.
  for (const FollowedStation& s : Chosen()) {
    // The current choice replaces the older one of that name, so remembered_ keeps one entry per
    // station, with the latest frequency.
    auto same = [&](const FollowedStation& r) { return r.Name == s.Name; };
    remembered_.erase(std::remove_if(remembered_.begin(), remembered_.end(), same), remembered_.end());
    remembered_.push_back(s);
  }
  FilePath = path;
  Schedule schedule;
  std::string error;
  const bool read = LoadSchedule(EffectiveFile(), schedule, error);
  // Cleared only after Chosen was copied into remembered_ above; clearing first would lose the
  // checks.
  Stations.clear();
  if (!read) {
    FileStatus = WithArgument(UiText::tr("スケジュールファイルを読めません: %1"), EffectiveFile());
    // The old plan must not run on after a failed read. With no rows left UpdateFollower also
    // stops following, but remembered_ keeps the choices for the next file that can be read.
    follower_.SetSchedule(Schedule{});
    UpdateFollower();
    return false;
  }
  for (const ScheduleStation& s : schedule.Stations) {
    ScheduleStationRow row;
    row.Name = s.Name;
    // Gathers the frequencies of all the station's maps once each; values less than half a hertz
    // (0.0005 kHz) apart count as the same.
    for (const ScheduleMap& m : s.Maps)
      for (double f : m.FrequenciesKhz)
        if (std::none_of(row.Khz.begin(), row.Khz.end(), [&](double k) { return std::fabs(k - f) < 0.0005; }))
          row.Khz.push_back(f);
    for (const FollowedStation& r : remembered_) {
      if (r.Name != s.Name) continue;
      row.Checked = true;
      // Finds the remembered frequency in the new file's list: 7795 in {3585, 7795} is at k = 1
      // and gives index 2. If the new file lacks it, the index stays 0.
      for (std::size_t k = 0; k < row.Khz.size(); ++k)
        if (r.Khz > 0 && std::fabs(row.Khz[k] - r.Khz) < 0.0005) row.KhzIndex = static_cast<int>(k) + 1;
    }
    Stations.push_back(std::move(row));
  }
  // The counts are taken here because the schedule is moved into the follower below.
  FileStatus = Fill(UiText::tr("%1 局、1 日 %2 回の送信"),
                    {std::to_string(schedule.Stations.size()), std::to_string(schedule.MapCount())});
  if (!schedule.Problems.empty()) {
    FileStatus += Fill(UiText::tr("（%1 か所を読み飛ばしました。最初は %2 行目）"),
                       {std::to_string(schedule.Problems.size()), std::to_string(schedule.Problems.front().Line)});
  }
  follower_.SetSchedule(std::move(schedule));
  UpdateFollower();
  return true;
}

std::vector<FollowedStation> ScheduleControls::Chosen() const {
  std::vector<FollowedStation> chosen;
  for (const ScheduleStationRow& row : Stations) {
    if (!row.Checked) continue;
    // The index is one more than the position in Khz: 2 with {3585, 7795} gives 7795. Index 0
    // gives 0.0, which the follower reads as the transmission's own first frequency.
    const double khz = row.KhzIndex > 0 && row.KhzIndex <= static_cast<int>(row.Khz.size())
                           ? row.Khz[static_cast<std::size_t>(row.KhzIndex - 1)]
                           : 0.0;
    chosen.push_back({row.Name, khz});
  }
  return chosen;
}

// Must run after each change to the rows, as the follower works on its own copy of the chosen
// stations.
void ScheduleControls::UpdateFollower() {
  follower_.SetStations(Chosen());
  // Nothing left to follow: following stops rather than waiting for nothing.
  if (follower_.On() && follower_.Stations().empty()) {
    follower_.SetOn(false);
    TitleNotice.clear();
  }
}

void ScheduleControls::SetChecked(std::size_t row, bool checked) {
  if (row >= Stations.size()) return;
  Stations[row].Checked = checked;
  // Forgotten as well, or the next LoadFile would check the station again.
  if (!checked) {
    const std::string& name = Stations[row].Name;
    remembered_.erase(std::remove_if(remembered_.begin(), remembered_.end(),
                                     [&](const FollowedStation& r) { return r.Name == name; }),
                      remembered_.end());
  }
  // Noted before UpdateFollower, which may switch following off when the last station is
  // unchecked; it is then not switched on again.
  const bool wasOn = follower_.On();
  UpdateFollower();
  // A new choice is acted on at once, as when following was switched on.
  if (wasOn && follower_.On()) follower_.SetOn(true);
}

void ScheduleControls::SetFrequencyIndex(std::size_t row, int index) {
  if (row >= Stations.size()) return;
  // Index 0 is valid and so is the size itself, since the entries count from 1.
  Stations[row].KhzIndex = std::clamp(index, 0, static_cast<int>(Stations[row].Khz.size()));
  const bool wasOn = follower_.On();
  // Switching on again below clears the slots already dealt with, so a slot under way is tuned to
  // the new frequency.
  UpdateFollower();
  if (wasOn && follower_.On()) follower_.SetOn(true);
}

void ScheduleControls::SetRigHost(const std::string& host) {
  RigHost = host;
  // Host and port are only valid together, so the check is made in one place, with the port
  // unchanged.
  SetRigPort(RigPort);
}

void ScheduleControls::SetRigPort(const std::string& port) {
  RigPort = port;
  RigStatus.clear();
  // An earlier failure belonged to the old address and must not stay in the title.
  rigFailed_ = false;
  // An empty host means that no receiver is set, which is not an error.
  if (RigHost.empty()) return;
  if (!Rig()) RigStatus = UiText::tr("受信機のホスト名かポート番号（1～65535）が正しくありません");
}

std::optional<RigAddress> ScheduleControls::Rig() const {
  if (RigHost.empty()) return std::nullopt;
  RigAddress address;
  std::string error;
  // A host with a colon is an IPv6 address and needs brackets to keep it apart from the port:
  // "::1" and "4532" give "[::1]:4532".
  const std::string text = (RigHost.find(':') != std::string::npos ? "[" + RigHost + "]" : RigHost) + ":" + RigPort;
  if (!ParseRigAddress(text, address, error)) return std::nullopt;
  return address;
}

void ScheduleControls::SetFollow(bool on) {
  FollowStatus.clear();
  // A refusal still goes through SetOn(false) below, so following that was on stops too.
  if (on && Chosen().empty()) {
    FollowStatus = UiText::tr("従う局にチェックを入れてください");
    on = false;
  }
  follower_.SetStations(Chosen());
  follower_.SetOn(on);
  if (!on) TitleNotice.clear();
}

std::vector<FollowerAction> ScheduleControls::Tick(UtcSeconds now) {
  Next.clear();
  // The rows are filled whether following is on or not, and show what the follower would take,
  // with overlaps already settled.
  for (const Transmission& t : follower_.Plan(now, now + 2 * kSecondsPerDay)) {
    if (Next.size() >= kScheduleNextRows) break;
    ScheduleNextRow row;
    row.Time = FormatUtcClock(t.Start);
    row.Station = t.Station;
    row.Contents = t.Contents;
    const double khz = follower_.KhzFor(t);
    // 0 means that no frequency is known, and the column stays empty.
    row.Frequency = khz > 0 ? FormatKhz(khz) : std::string();
    row.Countdown = t.Start <= now ? UiText::tr("送信中") : CountdownText(t.Start - now);
    Next.push_back(std::move(row));
  }
  TitleNotice.clear();
  if (!follower_.On()) return {};
  const FollowerStatus status = follower_.Status(now);
  // Next is only set together with Waiting, Armed and InSlot, so it may be dereferenced in those
  // cases alone.
  switch (status.State) {
    case FollowerState::Off:
      break;
    case FollowerState::Idle:
      TitleNotice = UiText::tr("予定された送信はありません");
      break;
    case FollowerState::Waiting:
      TitleNotice = Fill(UiText::tr("次の送信 %1（あと %2）"), {Describe(*status.Next), CountdownText(status.SecondsToStart)});
      break;
    case FollowerState::Armed:
      TitleNotice = Fill(UiText::tr("まもなく送信 %1（あと %2）"), {Describe(*status.Next), CountdownText(status.SecondsToStart)});
      break;
    case FollowerState::InSlot:
      TitleNotice = WithArgument(UiText::tr("受信枠 %1"), Describe(*status.Next));
      break;
  }
  // Added to whichever notice was chosen, until an answer succeeds or the host or port is set
  // again.
  if (rigFailed_) TitleNotice += " - " + UiText::tr("受信機を制御できません");
  // Each action is handed out once, so the caller must carry out what is returned; the next call
  // does not repeat it.
  return follower_.Tick(now);
}

void ScheduleControls::TuneDone(const RigJobDone& done) {
  rigFailed_ = !done.Outcome.Ok;
  if (done.Outcome.Ok) {
    // The receiver answers in hertz, the text is in kilohertz: 3583100 Hz is passed on as 3583.1.
    RigStatus = Fill(UiText::tr("受信機: %1 kHz %2（%3）"),
                     {FormatKhz(static_cast<double>(done.Outcome.FrequencyHz) / 1000.0), done.Outcome.Mode, done.Job.Label});
  } else {
    RigStatus = UiText::tr("受信機を制御できません") + ": " + done.Outcome.Error;
  }
}

}  // namespace tarnwell
