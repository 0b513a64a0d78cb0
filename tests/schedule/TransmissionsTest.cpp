// SPDX-License-Identifier: GPL-3.0-or-later
// Transmissions of a schedule in time: the next ones from a moment across
// midnight and month ends, the slot that holds a moment, the names pictures
// get, and the UTC texts they are built from.

#include <gtest/gtest.h>

#include "schedule/Transmissions.h"

namespace tarnwell {
namespace {

// A text that does not parse fails the test without stopping it: the value goes on as 0, the start
// of 1970. ASSERT_TRUE cannot stand here, because it returns without a value.
UtcSeconds At(const char* text) {
  const auto t = ParseUtc(text);
  EXPECT_TRUE(t.has_value()) << text;
  return t.value_or(0);
}

// Gives four transmissions a day. The 2340 entry stands before 0015, so a list in start order
// cannot simply follow the file. Both stations start at 0015, and the tests expect the one named
// first in the file to come first.
constexpr const char* kSchedule = R"xml(<OCPNWeatherFaxSchedules>
  <Station Name="North Coast Weather">
    <Frequency khz="4610,8040">
      <Map Time="2340" Contents="Surface analysis" Duration="12"/>
      <Map Time="0015" Contents="Sea ice"/>
      <Map Time="1200" Contents="Surface analysis"/>
    </Frequency>
  </Station>
  <Station Name="Isla Verde / Met (Navy)">
    <Frequency khz="6330.5">
      <Map Time="0015" Contents="24h wind &amp; waves, N. Atlantic"/>
    </Frequency>
  </Station>
</OCPNWeatherFaxSchedules>)xml";

// Cuts names to fixed lengths, so "Surface analysis" becomes "Surface " with its blank, while the
// seven characters of "Sea ice" stay whole.
std::vector<std::string> Describe(const std::vector<Transmission>& list) {
  std::vector<std::string> out;
  for (const Transmission& t : list) out.push_back(FormatUtcMinute(t.Start) + " " + t.Station.substr(0, 4) + " " + t.Contents.substr(0, 8));
  return out;
}

TEST(Transmissions, NextOnesRunOverMidnightInStartOrder) {
  const Schedule s = ParseSchedule(kSchedule);
  // 23:41 is a minute after the 23:40 start, so that slot is left out although it runs until
  // 23:52. The five results are the four of the leap day and the first of March.
  const auto next = NextTransmissions(s, At("2024-02-28 23:41"), 5);
  EXPECT_EQ(Describe(next), (std::vector<std::string>{
                                "2024-02-29 00:15 Nort Sea ice",
                                "2024-02-29 00:15 Isla 24h wind",
                                "2024-02-29 12:00 Nort Surface ",
                                "2024-02-29 23:40 Nort Surface ",
                                "2024-03-01 00:15 Nort Sea ice",
                            }));
  // A transmission starting at the very moment counts; one that began a
  // minute before does not.
  EXPECT_EQ(NextTransmissions(s, At("2024-02-29 12:00"), 1)[0].Contents, "Surface analysis");
  EXPECT_EQ(NextTransmissions(s, At("2024-02-29 12:00:01"), 1)[0].Start, At("2024-02-29 23:40"));
  // More than a day's worth: the days repeat.
  EXPECT_EQ(NextTransmissions(s, At("2024-12-31 00:00"), 9).back().Start, At("2025-01-02 00:15"));
}

TEST(Transmissions, SlotsHaveTheirSettledLength) {
  const Schedule s = ParseSchedule(kSchedule);
  // A moment selects its whole UTC day: 17:00 still gives the starts at 00:15 and 12:00 that have
  // passed.
  const auto day = TransmissionsOfDay(s, At("2024-03-01 17:00"));
  ASSERT_EQ(day.size(), 4u);
  EXPECT_EQ(day[0].Start, At("2024-03-01 00:15"));
  EXPECT_EQ(day[0].End, At("2024-03-01 00:35"));    // 20 minutes at most
  EXPECT_EQ(day[3].Start, At("2024-03-01 23:40"));
  EXPECT_EQ(day[3].End, At("2024-03-01 23:52"));    // given
  EXPECT_EQ(day[1].FrequencyText, "6330.5");
  EXPECT_EQ(day[0].FrequenciesKhz, (std::vector<double>{4610.0, 8040.0}));
}

TEST(Transmissions, FilteredByStationName) {
  const Schedule s = ParseSchedule(kSchedule);
  for (const Transmission& t : NextTransmissions(s, At("2024-03-01 00:00"), 6, NameContains("NORTH")))
    EXPECT_EQ(t.Station, "North Coast Weather");
  // This station sends once a day, so six results reach over six days.
  EXPECT_EQ(NextTransmissions(s, At("2024-03-01 00:00"), 6, NameContains("navy")).size(), 6u);
  // When the filter leaves nothing, the count of 6 can never be reached; the search must still
  // end, with an empty list.
  EXPECT_TRUE(NextTransmissions(s, At("2024-03-01 00:00"), 6, NameContains("nobody")).empty());
  EXPECT_TRUE(NextTransmissions(Schedule{}, At("2024-03-01 00:00"), 6).empty());
}

TEST(Transmissions, BetweenTakesSlotsThatReachIntoTheRange) {
  const Schedule s = ParseSchedule(kSchedule);
  // The 23:40 slot of the day before reaches 23:52 only; 00:15 starts inside.
  const auto list = TransmissionsBetween(s, At("2024-03-01 23:50"), At("2024-03-02 00:16"));
  EXPECT_EQ(Describe(list), (std::vector<std::string>{"2024-03-01 23:40 Nort Surface ", "2024-03-02 00:15 Nort Sea ice",
                                                      "2024-03-02 00:15 Isla 24h wind"}));
  // Touching is not overlapping: the 23:40 slot ends exactly where the range starts, and 00:15
  // starts exactly where it ends, so neither counts.
  EXPECT_TRUE(TransmissionsBetween(s, At("2024-03-01 23:52"), At("2024-03-02 00:15")).empty());
}

TEST(Transmissions, SlotLookupAndPictureNames) {
  const Schedule s = ParseSchedule(kSchedule);
  const auto plan = TransmissionsBetween(s, At("2024-03-01 00:00"), At("2024-03-02 00:00"), NameContains("North"));
  struct Case {
    const char* at;
    const char* name;
  } cases[] = {
      {"2024-03-01 00:14:59", "20240301_0014Z"},
      {"2024-03-01 00:15:00", "20240301_0015Z_North-Coast-Weather_Sea-ice"},
      {"2024-03-01 00:34:59", "20240301_0015Z_North-Coast-Weather_Sea-ice"},
      {"2024-03-01 00:35:00", "20240301_0035Z"},
      {"2024-03-01 23:51:30", "20240301_2340Z_North-Coast-Weather_Surface-analysis"},
  };
  // The end of a slot no longer belongs to it: 00:34:59 is named after the 00:15 slot, 00:35:00 by
  // its own minute. Inside a slot the name carries the slot's start, so 23:51:30 gives 2340.
  for (const Case& c : cases) EXPECT_EQ(PictureName(plan, At(c.at)), c.name) << c.at;
  EXPECT_FALSE(SlotAt(plan, At("2024-03-01 12:30")).has_value());
  EXPECT_EQ(SlotAt(plan, At("2024-03-01 12:19"))->Contents, "Surface analysis");
}

TEST(Transmissions, NamePartsKeepOnlyLettersDigitsDashAndUnderscore) {
  struct Case {
    const char* text;
    const char* part;
  } cases[] = {
      {"Isla Verde / Met (Navy)", "Isla-Verde-Met-Navy"},
      {"24h wind & waves, N. Atlantic", "24h-wind-waves-N-Atlantic"},
      {"  --pre_fixed--  ", "pre_fixed"},
      {"../../etc/passwd", "etc-passwd"},
      {"M\xC3\xA9t\xC3\xA9o", "M-t-o"},
      {"\xE5\x9C\xB0\xE4\xB8\x8A", ""},
      {"", ""},
  };
  // A run of other bytes becomes one dash, and dashes at either end are dropped: " / " gives one
  // dash, and so do the two UTF-8 bytes of an accented letter. A text with no usable byte gives
  // "".
  for (const Case& c : cases) EXPECT_EQ(NamePart(c.text), c.part) << c.text;
  EXPECT_LE(NamePart(std::string(500, 'a')).size(), 60u);
  // A station or contents that leaves an empty part is replaced by a fixed word, so the name keeps
  // its three pieces.
  Transmission t;
  t.Start = At("2026-10-11 18:00");
  t.Station = "\xE6\x97\xA5\xE6\x9C\xAC";
  t.Contents = "";
  EXPECT_EQ(SlotName(t), "20261011_1800Z_station_chart");
}

TEST(UtcTime, TextsRoundTripAndBadOnesAreRefused) {
  EXPECT_EQ(FormatUtcMinute(At("2024-02-29 23:59:59")), "2024-02-29 23:59");
  EXPECT_EQ(At("1970-01-01 00:00"), 0);
  // 951868800 is 11017 days of 86400 seconds, with 29 February 2000 counted in. A "T" may stand in
  // place of the blank.
  EXPECT_EQ(At("2000-03-01T00:00:00"), 951868800);
  EXPECT_EQ(CompactUtcName(At("2026-10-11 18:00:42")), "20261011_1800Z");
  EXPECT_EQ(FormatUtcClock(At("2026-10-11 08:05:42")), "08:05");
  EXPECT_EQ(DayStart(At("2026-10-11 18:00:42")), At("2026-10-11 00:00"));
  // Before 1970 the division into days must round down: -60 lies in day -1 at 23:59, not in day 0.
  EXPECT_EQ(FormatUtcMinute(-60), "1969-12-31 23:59");
  for (const char* bad : {"2023-02-29 00:00", "2024-13-01 00:00", "2024-01-01 24:00", "2024-01-01 00:60",
                          "2024-01-01 00:00:60", "2024-1-01 00:00", "2024-01-01", "2024-01-01 00:00:0",
                          "2024-01-01_00:00", " 2024-01-01 00:00", ""}) {
    EXPECT_FALSE(ParseUtc(bad).has_value()) << bad;
  }
}

TEST(Transmissions, FrequenciesAreWrittenAsPeopleWriteThem) {
  EXPECT_EQ(FormatKhz(7880.0), "7880");
  EXPECT_EQ(FormatKhz(13882.5), "13882.5");
  EXPECT_EQ(FormatKhz(3855.25), "3855.25");
}

}  // namespace
}  // namespace tarnwell
