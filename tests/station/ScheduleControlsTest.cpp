// SPDX-License-Identifier: GPL-3.0-or-later
// The schedule window's rules: the file read (or the default one in the
// settings folder), checks and frequency choices kept across files and in
// the settings file, following refused without a station, the rows and the
// title notice as the clock runs, and the receiver's answers.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "picture/UiText.h"
#include "station/ScheduleControls.h"
#include "support/DecoderRun.h"

namespace tarnwell {
namespace {

namespace fs = std::filesystem;

UtcSeconds At(const char* text) { return ParseUtc(text).value(); }

constexpr const char* kFile = R"xml(<OCPNWeatherFaxSchedules>
<Station Name="Alpha | Met">
  <Frequency khz="4000,8000"><Map Time="1000" Contents="Analysis" Duration="10"/></Frequency>
  <Frequency khz="12000"><Map Time="1400" Contents="Day chart"/></Frequency>
</Station>
<Station Name="Bravo"><Frequency khz="5000"><Map Time="1030" Contents="Ice"/>
<Map Time="99" Contents="bad"/></Frequency></Station>
</OCPNWeatherFaxSchedules>)xml";

fs::path WriteSchedule(const fs::path& folder, const char* name = "schedules.xml") {
  // The stream is a temporary that closes at the end of this statement, so the text is on disk
  // before the path is returned and a caller can load it at once.
  std::ofstream(folder / name) << kFile;
  return folder / name;
}

TEST(ScheduleControls, ReadsTheDefaultFileOfTheSettingsFolderAndSaysWhatItFound) {
  const fs::path folder = test::ScratchFolder("schedule-controls");
  ScheduleControls c;
  // Nothing has been written to the folder yet, so this covers a missing default file: no
  // stations, and a status that names the file.
  c.Restore(StoredSettings{}, folder.string());
  EXPECT_EQ(c.EffectiveFile(), (folder / "schedules.xml").string());
  EXPECT_TRUE(c.Stations.empty());
  EXPECT_NE(c.FileStatus.find("schedules.xml"), std::string::npos) << c.FileStatus;
  WriteSchedule(folder);
  // An empty name selects the default file, which exists by now.
  ASSERT_TRUE(c.LoadFile(""));
  ASSERT_EQ(c.Stations.size(), 2u);
  EXPECT_EQ(c.Stations[0].Name, "Alpha | Met");
  // The list joins both Frequency elements of the station: 4000 and 8000 from the first, 12000
  // from the second.
  EXPECT_EQ(c.Stations[0].Khz, (std::vector<double>{4000, 8000, 12000}));
  // Two stations, three maps; the bad map's line is named.
  EXPECT_EQ(c.FileStatus, "2 局、1 日 3 回の送信（1 か所を読み飛ばしました。最初は 7 行目）");
}

TEST(ScheduleControls, FollowingNeedsACheckedStationAndStopsWhenNoneIsLeft) {
  const fs::path folder = test::ScratchFolder("schedule-controls");
  ScheduleControls c;
  c.Restore(StoredSettings{}, folder.string());
  c.LoadFile(WriteSchedule(folder).string());
  c.SetFollow(true);
  EXPECT_FALSE(c.Following());
  EXPECT_FALSE(c.FollowStatus.empty());
  c.SetChecked(1, true);
  // Following is requested again because the first request was refused; this one also clears the
  // reason left in FollowStatus.
  c.SetFollow(true);
  EXPECT_TRUE(c.Following());
  EXPECT_TRUE(c.FollowStatus.empty());
  // Unchecking the last station ends following without a call to SetFollow(false).
  c.SetChecked(1, false);
  EXPECT_FALSE(c.Following());
  EXPECT_TRUE(c.TitleNotice.empty());
}

TEST(ScheduleControls, RowsTitleAndActionsFollowTheClock) {
  const fs::path folder = test::ScratchFolder("schedule-controls");
  ScheduleControls c;
  c.Restore(StoredSettings{}, folder.string());
  c.LoadFile(WriteSchedule(folder).string());
  c.SetChecked(0, true);
  // The index counts from one: 2 picks Khz[1], 8000, and 3 would pick 12000.
  c.SetFrequencyIndex(0, 2);  // 8000 kHz: the 14:00 chart is not sent on it
  EXPECT_TRUE(c.Tick(At("2025-06-01 09:00")).empty());  // not following: rows only
  ASSERT_GE(c.Next.size(), 2u);
  EXPECT_EQ(c.Next[0].Time, "10:00");
  EXPECT_EQ(c.Next[0].Frequency, "8000");
  EXPECT_EQ(c.Next[0].Countdown, "1:00:00");
  EXPECT_EQ(c.Next[1].Time, "10:00");  // the next day's: no 14:00 on 8000 kHz
  EXPECT_TRUE(c.TitleNotice.empty());

  c.SetFollow(true);
  // 61 seconds before the start, shown as 1:01, there is still nothing to do; the actions come one
  // second later, at 60.
  EXPECT_TRUE(c.Tick(At("2025-06-01 09:58:59")).empty());
  EXPECT_NE(c.TitleNotice.find("10:00Z Alpha | Met Analysis"), std::string::npos) << c.TitleNotice;
  EXPECT_NE(c.TitleNotice.find("1:01"), std::string::npos) << c.TitleNotice;
  const auto actions = c.Tick(At("2025-06-01 09:59:00"));
  ASSERT_EQ(actions.size(), 2u);
  // The dial sits 1.9 kHz below the listed frequency: 8000000 - 1900 = 7998100 Hz.
  EXPECT_EQ(actions[0].DialHz, 7998100);
  EXPECT_EQ(actions[1].What, FollowerAction::Kind::Arm);
  // The actions are handed out once per broadcast, so the next second yields none.
  EXPECT_TRUE(c.Tick(At("2025-06-01 09:59:01")).empty());
  c.Tick(At("2025-06-01 10:03"));
  // The chart lasts 10 minutes from 10:00, so at 10:03 it is still the first row, with a text in
  // place of the countdown.
  EXPECT_EQ(c.Next[0].Countdown, UiText::tr("送信中"));
  // The name carries the scheduled start, 10:00, rather than the time passed in, and the bar with
  // its spaces becomes one hyphen.
  EXPECT_EQ(c.PictureName(At("2025-06-01 10:03")), "20250601_1000Z_Alpha-Met_Analysis");

  RigJobDone failed;
  failed.Job.Label = "x";
  failed.Outcome.Error = "No connection to the receiver at h:1 (refused).";
  c.TuneDone(failed);
  c.Tick(At("2025-06-01 10:04"));
  EXPECT_NE(c.RigStatus.find("refused"), std::string::npos);
  EXPECT_NE(c.TitleNotice.find(UiText::tr("受信機を制御できません")), std::string::npos) << c.TitleNotice;
  RigJobDone fine;
  fine.Outcome.Ok = true;
  fine.Outcome.FrequencyHz = 7998100;
  fine.Outcome.Mode = "USB";
  // A later success takes the failure notice out of the title, and the status gives the frequency
  // in kHz, 7998100 Hz as 7998.1.
  c.TuneDone(fine);
  c.Tick(At("2025-06-01 10:05"));
  EXPECT_EQ(c.TitleNotice.find(UiText::tr("受信機を制御できません")), std::string::npos) << c.TitleNotice;
  EXPECT_NE(c.RigStatus.find("7998.1"), std::string::npos) << c.RigStatus;
}

TEST(ScheduleControls, ChoicesSurviveTheSettingsFileAndAnotherScheduleFile) {
  const fs::path folder = test::ScratchFolder("schedule-controls");
  const fs::path file = WriteSchedule(folder, "mine.xml");
  StoredSettings stored;
  {
    ScheduleControls c;
    c.Restore(stored, folder.string());
    c.LoadFile(file.string());
    c.SetChecked(0, true);
    c.SetFrequencyIndex(0, 3);
    c.SetRigHost("::1");
    c.SetRigPort("7356");
    c.SetFollow(true);
    c.Store(stored);
  }
  EXPECT_EQ(stored.ScheduleFile, file.string());
  // The choice is stored as the frequency itself, not as index 3, and the bar in the name is
  // escaped with a backslash.
  EXPECT_EQ(stored.ScheduleStations, "Alpha \\| Met@12000");
  EXPECT_EQ(stored.RigPort, 7356);
  EXPECT_TRUE(stored.FollowSchedule);
  ScheduleControls again;
  // Restore reads the stored schedule file itself, so the stations are there without a call to
  // LoadFile.
  again.Restore(stored, folder.string());
  EXPECT_TRUE(again.Stations[0].Checked);
  EXPECT_EQ(again.Stations[0].KhzIndex, 3);
  EXPECT_TRUE(again.Following());
  ASSERT_TRUE(again.Rig().has_value());
  EXPECT_EQ(*again.Rig(), (RigAddress{"::1", 7356}));
  // A file without the station keeps the choice for a later file.
  std::ofstream(folder / "other.xml") << "<OCPNWeatherFaxSchedules><Station Name='Bravo'/></OCPNWeatherFaxSchedules>";
  again.LoadFile((folder / "other.xml").string());
  StoredSettings later;
  again.Store(later);
  EXPECT_EQ(later.ScheduleStations, "Alpha \\| Met@12000");
  again.LoadFile(file.string());
  EXPECT_TRUE(again.Stations[0].Checked);
}

TEST(ScheduleControls, StationListsAndAddressesAsTyped) {
  // The first name holds the bar, the at sign and the backslash, which all have to survive the
  // round trip; the second has a fractional frequency.
  const std::vector<FollowedStation> stations = {{"A|B@C\\D", 0}, {"Plain", 13882.5}};
  EXPECT_EQ(ScheduleControls::DecodeStations(ScheduleControls::EncodeStations(stations)), stations);
  // Empty items between bars are dropped, and a frequency that is no number becomes 0 while the
  // station is kept.
  EXPECT_EQ(ScheduleControls::DecodeStations("||One@x|Two@7880|"),
            (std::vector<FollowedStation>{{"One", 0}, {"Two", 7880}}));
  ScheduleControls c;
  c.SetRigHost("shack");
  // Ports end at 65535, so this one gives no address and leaves a message until a valid port is
  // set.
  c.SetRigPort("99999");
  EXPECT_FALSE(c.Rig().has_value());
  EXPECT_FALSE(c.RigStatus.empty());
  c.SetRigPort("4532");
  EXPECT_TRUE(c.RigStatus.empty());
  c.SetRigHost("");
  EXPECT_FALSE(c.Rig().has_value());
  EXPECT_TRUE(c.RigStatus.empty());  // no receiver control is no mistake
  EXPECT_EQ(CountdownText(59), "0:59");
  // 3661 seconds are 1 hour, 1 minute and 1 second; below an hour, as with 59, the hours are left
  // out.
  EXPECT_EQ(CountdownText(3600 + 61), "1:01:01");
}

}  // namespace
}  // namespace tarnwell
