// SPDX-License-Identifier: GPL-3.0-or-later
// Following a schedule: tuned and armed a minute before each chosen
// transmission and once only, never while the slot before still runs,
// overlaps of chosen stations settled by start time, the chosen frequency
// honoured, and pictures named by the slot they began in.

#include <gtest/gtest.h>

#include "station/ScheduleFollower.h"

namespace tarnwell {
namespace {

UtcSeconds At(const char* text) { return ParseUtc(text).value(); }

constexpr const char* kSchedule = R"(<OCPNWeatherFaxSchedules>
  <Station Name="Alpha Met">
    <Frequency khz="4000,8000">
      <Map Time="1000" Contents="Analysis" Duration="10"/>
      <Map Time="1010" Contents="Forecast" Duration="10"/>
    </Frequency>
    <Frequency khz="12000">
      <Map Time="1400" Contents="Day chart" Duration="10"/>
    </Frequency>
  </Station>
  <Station Name="Bravo Radio">
    <Frequency khz="5000">
      <Map Time="1005" Contents="Waves" Duration="10"/>
      <Map Time="1030" Contents="Ice" Duration="10"/>
    </Frequency>
  </Station>
</OCPNWeatherFaxSchedules>)";

ScheduleFollower Follower(std::vector<FollowedStation> stations) {
  ScheduleFollower f;
  f.SetSchedule(ParseSchedule(kSchedule));
  f.SetStations(std::move(stations));
  f.SetOn(true);
  return f;
}

// What Tick does over a span, second by second, as "HH:MM:SS kind contents dial".
std::vector<std::string> Follow(ScheduleFollower& f, const char* from, const char* to) {
  std::vector<std::string> log;
  for (UtcSeconds t = At(from); t < At(to); ++t) {
    for (const FollowerAction& a : f.Tick(t)) {
      const UtcDate d = ToUtcDate(t);
      char clock[16];
      std::snprintf(clock, sizeof clock, "%02d:%02d:%02d", d.Hour, d.Minute, d.Second);
      const bool tune = a.What == FollowerAction::Kind::Tune;
      std::string line = clock;
      line.append(tune ? " tune " : " arm ").append(a.For.Contents);
      if (tune) line.append(" ").append(std::to_string(a.DialHz));
      log.push_back(line);
    }
  }
  return log;
}

TEST(ScheduleFollower, TunesAndArmsAMinuteBeforeEachTransmissionOnce) {
  ScheduleFollower f = Follower({{"Alpha Met", 0}});
  EXPECT_EQ(Follow(f, "2025-06-01 09:50", "2025-06-01 14:30"),
            (std::vector<std::string>{"09:59:00 tune Analysis 3998100", "09:59:00 arm Analysis",
                                      // the next map follows at once: due when the slot before ends
                                      "10:10:00 tune Forecast 3998100", "10:10:00 arm Forecast",
                                      "13:59:00 tune Day chart 11998100", "13:59:00 arm Day chart"}));
}

TEST(ScheduleFollower, AChosenFrequencyLimitsToTheMapsSentOnIt) {
  ScheduleFollower f = Follower({{"Alpha Met", 8000}});
  EXPECT_EQ(Follow(f, "2025-06-01 09:50", "2025-06-01 14:30"),
            (std::vector<std::string>{"09:59:00 tune Analysis 7998100", "09:59:00 arm Analysis",
                                      "10:10:00 tune Forecast 7998100", "10:10:00 arm Forecast"}));
}

TEST(ScheduleFollower, OverlapsOfChosenStationsGoToTheEarlierOne) {
  ScheduleFollower f = Follower({{"Alpha Met", 0}, {"Bravo Radio", 0}});
  // Waves (10:05) starts inside Analysis (10:00-10:10): left out. Ice at
  // 10:30 starts after Forecast has ended (10:20).
  EXPECT_EQ(Follow(f, "2025-06-01 09:50", "2025-06-01 10:45"),
            (std::vector<std::string>{"09:59:00 tune Analysis 3998100", "09:59:00 arm Analysis",
                                      "10:10:00 tune Forecast 3998100", "10:10:00 arm Forecast",
                                      "10:29:00 tune Ice 4998100", "10:29:00 arm Ice"}));
}

TEST(ScheduleFollower, SwitchedOnLateItActsAtOnceAndSwitchedOffNotAtAll) {
  ScheduleFollower f = Follower({{"Bravo Radio", 0}});
  f.SetOn(false);
  EXPECT_TRUE(Follow(f, "2025-06-01 10:00", "2025-06-01 10:40").empty());
  EXPECT_EQ(f.Status(At("2025-06-01 10:00")).State, FollowerState::Off);
  f.SetOn(true);
  EXPECT_EQ(Follow(f, "2025-06-01 10:07", "2025-06-01 10:08"),
            (std::vector<std::string>{"10:07:00 tune Waves 4998100", "10:07:00 arm Waves"}));
  // Switching off and on again repeats the transmission at hand.
  f.SetOn(false);
  f.SetOn(true);
  EXPECT_EQ(Follow(f, "2025-06-01 10:09", "2025-06-01 10:10").size(), 2u);
  // A slot over is never acted on.
  f.SetOn(false);
  f.SetOn(true);
  EXPECT_TRUE(Follow(f, "2025-06-01 10:15", "2025-06-01 10:20").empty());
}

TEST(ScheduleFollower, StatusWalksThroughWaitingArmedAndInSlot) {
  ScheduleFollower f = Follower({{"Bravo Radio", 0}});
  struct Case {
    const char* at;
    FollowerState state;
    const char* contents;
    UtcSeconds toStart;
  } cases[] = {
      {"2025-06-01 09:00:00", FollowerState::Waiting, "Waves", 3900},
      {"2025-06-01 10:03:59", FollowerState::Waiting, "Waves", 61},
      {"2025-06-01 10:04:00", FollowerState::Armed, "Waves", 60},
      {"2025-06-01 10:05:00", FollowerState::InSlot, "Waves", 0},
      {"2025-06-01 10:14:59", FollowerState::InSlot, "Waves", 0},
      {"2025-06-01 10:15:00", FollowerState::Waiting, "Ice", 900},
      // After the last map of the day, the first of the next.
      {"2025-06-01 23:00:00", FollowerState::Waiting, "Waves", 11 * 3600 + 300},
  };
  for (const Case& c : cases) {
    const FollowerStatus s = f.Status(At(c.at));
    EXPECT_EQ(s.State, c.state) << c.at;
    ASSERT_TRUE(s.Next.has_value()) << c.at;
    EXPECT_EQ(s.Next->Contents, c.contents) << c.at;
    EXPECT_EQ(s.SecondsToStart, c.toStart) << c.at;
    EXPECT_EQ(s.Khz, 5000.0) << c.at;
  }
  ScheduleFollower nobody = Follower({{"Nobody", 0}});
  EXPECT_EQ(nobody.Status(At("2025-06-01 09:00")).State, FollowerState::Idle);
  EXPECT_TRUE(nobody.Tick(At("2025-06-01 09:59")).empty());
}

TEST(ScheduleFollower, PicturesAreNamedByTheChosenSlotTheyBeganIn) {
  ScheduleFollower f = Follower({{"Alpha Met", 0}});
  EXPECT_EQ(f.PictureName(At("2025-06-01 10:00:30")), "20250601_1000Z_Alpha-Met_Analysis");
  EXPECT_EQ(f.PictureName(At("2025-06-01 10:19:59")), "20250601_1010Z_Alpha-Met_Forecast");
  // Bravo's slot, but Bravo is not followed: the time only.
  EXPECT_EQ(f.PictureName(At("2025-06-01 10:31:00")), "20250601_1031Z");
  EXPECT_EQ(f.PictureName(At("2025-06-01 10:20:00")), "20250601_1020Z");
}

}  // namespace
}  // namespace tarnwell
