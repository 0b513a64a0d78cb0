// SPDX-License-Identifier: GPL-3.0-or-later
// The schedule reader: a well-formed file read whole, durations settled by
// the station's next map, and hand-edited files whose faults lose only
// themselves, each reported on its own line.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "schedule/Schedule.h"

namespace tarnwell {
namespace {

// Two made-up stations; the second has two frequency groups.
constexpr const char* kTwoStations = R"(<?xml version="1.0" encoding="utf-8"?>
<OCPNWeatherFaxSchedules>
  <Station Name="Harbourside Met">
    <Area Name="1" Description="somewhere" lat1="60N" lat2="30N" lon1="30W" lon2="10E"/>
    <Frequency khz="3100,7400.5">
      <Map Time="0430" Contents="Surface analysis" Valid="00" Area="1" Duration="15"/>
      <Map Time="0300" Contents="Wave height" Valid="00"/>
      <Map Time="2350" Contents="Ice &amp; snow"/>
    </Frequency>
  </Station>
  <Station Name="Cape Lomas Radio">
    <Frequency khz="5200">
      <Map Time="0000" Contents="Test chart" Duration="5"/>
    </Frequency>
    <Frequency khz="11300">
      <Map Time="1200" Contents="Prognosis 24h"/>
    </Frequency>
  </Station>
</OCPNWeatherFaxSchedules>
)";

TEST(Schedule, ReadsStationsFrequenciesAndMaps) {
  const Schedule s = ParseSchedule(kTwoStations);
  EXPECT_FALSE(s.NotASchedule);
  // The text after << is evaluated on failure only, so front() is not called on an empty list.
  EXPECT_TRUE(s.Problems.empty()) << s.Problems.front().Line << ": " << s.Problems.front().Text;
  ASSERT_EQ(s.Stations.size(), 2u);
  const ScheduleStation& a = s.Stations[0];
  EXPECT_EQ(a.Name, "Harbourside Met");
  ASSERT_EQ(a.Maps.size(), 3u);
  // By start time, not file order.
  EXPECT_EQ(a.Maps[0].StartMinute, 3 * 60);
  EXPECT_EQ(a.Maps[0].Contents, "Wave height");
  EXPECT_EQ(a.Maps[1].StartMinute, 4 * 60 + 30);
  EXPECT_EQ(a.Maps[1].Valid, "00");
  EXPECT_EQ(a.Maps[1].Area, "1");
  // Lines count from 1, and the raw string begins with the XML declaration: root 2, station 3,
  // area 4, frequency 5, this map 6.
  EXPECT_EQ(a.Maps[1].Line, 6);
  EXPECT_EQ(a.Maps[2].Contents, "Ice & snow");
  EXPECT_EQ(a.Maps[1].FrequencyText, "3100,7400.5");
  // The attribute is kept in two forms, the text as written and the numbers split at its commas.
  EXPECT_EQ(a.Maps[1].FrequenciesKhz, (std::vector<double>{3100.0, 7400.5}));
  const ScheduleStation& b = s.Stations[1];
  // The two groups stay one station: its maps are in one list, and a map tells through its own
  // FrequencyText which group it came from.
  EXPECT_EQ(b.FrequencyTexts, (std::vector<std::string>{"5200", "11300"}));
  EXPECT_EQ(b.Maps[1].FrequencyText, "11300");
  EXPECT_EQ(s.MapCount(), 5u);
}

TEST(Schedule, DurationIsGivenOrUntilTheNextMapAtMostTwentyMinutes) {
  const Schedule s = ParseSchedule(kTwoStations);
  const ScheduleStation& a = s.Stations[0];
  EXPECT_EQ(a.Maps[0].DurationMinutes, 20);  // 0300, next map 90 minutes later
  EXPECT_EQ(a.Maps[1].DurationMinutes, 15);  // given
  EXPECT_EQ(a.Maps[1].GivenMinutes, 15);
  // -1 marks a map without a Duration. DurationMinutes then holds the computed value, so the two
  // fields together tell a given length from a derived one.
  EXPECT_EQ(a.Maps[2].GivenMinutes, -1);
  // 2350: the next map is the next day's 0300, so 20; a closer one wins.
  EXPECT_EQ(a.Maps[2].DurationMinutes, 20);
  const Schedule close = ParseSchedule(R"(<OCPNWeatherFaxSchedules><Station Name="S"><Frequency khz="1">
    <Map Time="2355" Contents="late"/><Map Time="0007" Contents="early"/><Map Time="0010" Contents="x"/>
    <Map Time="0010" Contents="same minute"/></Frequency></Station></OCPNWeatherFaxSchedules>)");
  const auto& maps = close.Stations[0].Maps;
  ASSERT_EQ(maps.size(), 4u);
  EXPECT_EQ(maps[0].DurationMinutes, 3);   // 0007 -> 0010
  EXPECT_EQ(maps[1].DurationMinutes, 20);  // 0010, next other minute is 2355
  // Maps of the same minute keep their file order, and neither ends the other: a duration of 0
  // would result if they did.
  EXPECT_EQ(maps[2].Contents, "same minute");
  // 7 + 1440 - 1435 = 12, below the limit of 20, so it stands.
  EXPECT_EQ(maps[3].DurationMinutes, 12);  // 2355 -> next day's 0007
}

TEST(Schedule, ALoneMapLastsTwentyMinutes) {
  const Schedule s = ParseSchedule(
      "<OCPNWeatherFaxSchedules><Station Name='Only'><Frequency khz='4000'><Map Time='100' Contents='one'/>"
      "</Frequency></Station></OCPNWeatherFaxSchedules>");
  ASSERT_EQ(s.Stations.size(), 1u);
  // Three digits are accepted: 100 is read as 0100, 60 minutes after midnight.
  EXPECT_EQ(s.Stations[0].Maps[0].StartMinute, 60);
  // With no other start time there is nothing to measure to, so the limit itself is the duration.
  EXPECT_EQ(s.Stations[0].Maps[0].DurationMinutes, 20);
}

TEST(Schedule, AStationNamedTwiceIsOne) {
  const Schedule s = ParseSchedule(R"(<OCPNWeatherFaxSchedules>
    <Station Name="Twice"><Frequency khz="1"><Map Time="0100" Contents="a"/></Frequency></Station>
    <Station Name="Other"><Frequency khz="2"><Map Time="0100" Contents="b"/></Frequency></Station>
    <Station Name="Twice"><Frequency khz="3"><Map Time="0000" Contents="c"/></Frequency></Station>
  </OCPNWeatherFaxSchedules>)");
  // The second Twice adds to the first, which keeps its place ahead of Other.
  ASSERT_EQ(s.Stations.size(), 2u);
  ASSERT_EQ(s.Stations[0].Maps.size(), 2u);
  // The merged maps are sorted together, so c at 0000 passes a at 0100, while the frequency texts
  // stay in file order.
  EXPECT_EQ(s.Stations[0].Maps[0].Contents, "c");
  EXPECT_EQ(s.Stations[0].FrequencyTexts, (std::vector<std::string>{"1", "3"}));
}

// A hand-edited file: each fault below is on a line of its own and must
// cost only that part. The good maps around every fault are all kept.
struct Fault {
  const char* name;
  const char* line;       // replaces line 4 of the file below
  const char* reported;   // part of the report for line 4; "" for none
  // Counted against three maps, the number in the fine case. A line that holds no map, such as a
  // stray end tag, therefore also has 1 here.
  int mapsLost;           // of the maps on that line
};

constexpr const char* kFaultFile =
    "<OCPNWeatherFaxSchedules>\n"                                       // 1
    "<Station Name=\"Edited\"><Frequency khz=\"6000\">\n"               // 2
    "<Map Time=\"0100\" Contents=\"before\"/>\n"                        // 3
    "%s\n"                                                              // 4
    "<Map Time=\"0300\" Contents=\"after\"/>\n"                         // 5
    "</Frequency></Station>\n"                                          // 6
    "<Station Name=\"Next\"><Frequency khz=\"7000\">\n"                 // 7
    "<Map Time=\"0400\" Contents=\"next station\"/>\n"                  // 8
    "</Frequency></Station>\n"                                          // 9
    "</OCPNWeatherFaxSchedules>\n";

class ScheduleFaults : public ::testing::TestWithParam<Fault> {};

TEST_P(ScheduleFaults, OnlyTheFaultyPartIsLostAndItsLineIsReported) {
  const Fault& f = GetParam();
  char text[2048];
  // The fault goes in as an argument, so percent signs in it would be copied as they are. Output
  // longer than the buffer would be cut off without an error.
  std::snprintf(text, sizeof text, kFaultFile, f.line);
  const Schedule s = ParseSchedule(text);
  ASSERT_FALSE(s.NotASchedule);
  ASSERT_EQ(s.Stations.size(), 2u) << f.name;
  std::vector<std::string> contents;
  for (const auto& m : s.Stations[0].Maps) contents.push_back(m.Contents);
  EXPECT_EQ(contents.front(), "before") << f.name;
  EXPECT_EQ(contents.back(), "after") << f.name;
  EXPECT_EQ(s.Stations[0].Maps.size(), 3u - static_cast<std::size_t>(f.mapsLost)) << f.name;
  ASSERT_EQ(s.Stations[1].Maps.size(), 1u) << f.name;
  EXPECT_EQ(s.Stations[1].Maps[0].Contents, "next station");
  if (std::string(f.reported).empty()) {
    EXPECT_TRUE(s.Problems.empty()) << f.name << ": " << s.Problems.front().Text;
  } else {
    ASSERT_EQ(s.Problems.size(), 1u) << f.name << ": " << ProblemLines(s, "f");
    // The report names the line where the fault begins, even when it shows later, as with a tag
    // whose missing '>' is noticed at the next tag.
    EXPECT_EQ(s.Problems[0].Line, 4) << f.name;
    EXPECT_NE(s.Problems[0].Text.find(f.reported), std::string::npos) << f.name << ": " << s.Problems[0].Text;
  }
}

// An unreadable Time loses the map, which has no place in the schedule without one, but a bad
// Duration does not, since a duration can be computed. Unquoted values and bare ampersands are
// accepted without a report, and a stray end tag is passed over just as quietly.
INSTANTIATE_TEST_SUITE_P(
    HandEdited, ScheduleFaults,
    ::testing::Values(
        Fault{"fine", "<Map Time=\"0200\" Contents=\"middle\"/>", "", 0},
        Fault{"comment", "<!-- <Map Time=\"0200\" Contents=\"commented out\"/> -->", "", 1},
        Fault{"comment never closed", "<!-- a note that forgot its end >", "comment not closed", 1},
        Fault{"comment with a mistyped end", "<!-- a note ->", "comment not closed", 1},
        Fault{"comment opened badly", "<!- a note -->", "declaration", 1},
        Fault{"stray character", "x<Map Time=\"0200\" Contents=\"middle\"/>", "stray text \"x\"", 0},
        Fault{"stray '<'", "< <Map Time=\"0200\" Contents=\"middle\"/>", "stray '<'", 0},
        Fault{"missing closing quote", "<Map Time=\"0200\" Contents=\"middle/>", "no closing quote", 1},
        Fault{"missing '>'", "<Map Time=\"0200\" Contents=\"middle\"", "no '>' before the next tag", 1},
        Fault{"bad time", "<Map Time=\"2675\" Contents=\"middle\"/>", "not HHMM", 1},
        Fault{"negative time", "<Map Time=\"-330\" Contents=\"middle\"/>", "not HHMM", 1},
        Fault{"no time", "<Map Contents=\"middle\"/>", "without a Time", 1},
        Fault{"bad duration", "<Map Time=\"0200\" Contents=\"middle\" Duration=\"ten\"/>", "not a number of minutes", 0},
        Fault{"attribute without value", "<Map Time=\"0200\" Valid Contents=\"middle\"/>", "Valid", 0},
        Fault{"unquoted value", "<Map Time=0200 Contents=\"middle\"/>", "", 0},
        Fault{"bare ampersand", "<Map Time=\"0200\" Contents=\"wind & waves\"/>", "", 0},
        Fault{"unknown element", "<Note Text=\"hello\"/>", "unknown element <Note>", 1},
        Fault{"stray end tag", "</Map>", "", 1},
        Fault{"broken end tag", "</ Map>", "not a closing tag", 1}));

TEST(Schedule, StationsAndGroupsThatCannotBeUsedAreReported) {
  const Schedule s = ParseSchedule(R"(<OCPNWeatherFaxSchedules>
<Station><Frequency khz="1"><Map Time="0100" Contents="nameless"/></Frequency></Station>
<Frequency khz="2"><Map Time="0100" Contents="homeless"/></Frequency>
<Station Name="Fine"><Frequency khz="abc, 4000 ,"><Map Time="0100" Contents="kept"/></Frequency></Station>
<Station Name="Deaf"><Frequency khz=""><Map Time="0100" Contents="untunable"/></Frequency></Station>
</OCPNWeatherFaxSchedules>)");
  // Fine and Deaf remain. A station without a name and a frequency group outside a station are
  // dropped with their maps.
  ASSERT_EQ(s.Stations.size(), 2u);
  // Of the three pieces, abc is no number and is reported, 4000 is taken without its spaces, and
  // the empty one after the last comma gets no report of its own.
  EXPECT_EQ(s.Stations[0].Maps[0].FrequenciesKhz, std::vector<double>{4000.0});
  EXPECT_EQ(s.Stations[0].Maps[0].FrequencyText, "abc, 4000 ,");
  // A group without frequencies is reported but keeps its map, with an empty list; code that reads
  // FrequenciesKhz must allow for that.
  EXPECT_TRUE(s.Stations[1].Maps[0].FrequenciesKhz.empty());
  std::vector<int> lines;
  for (const auto& p : s.Problems) lines.push_back(p.Line);
  // Line 2 once (not once per map), line 3 twice (group and map), the bad
  // piece of line 4, the empty group of line 5.
  EXPECT_EQ(lines, (std::vector<int>{2, 3, 3, 4, 5})) << ProblemLines(s, "f");
}

TEST(Schedule, ForeignFilesAreNoSchedule) {
  for (const char* text : {"", "   \n", "<html><body/></html>", "just text",
                           "<!-- only a comment -->", "</OCPNWeatherFaxSchedules>"}) {
    const Schedule s = ParseSchedule(text);
    // It takes the opening root element to make a schedule, so even a lone end tag of the right
    // name does not count.
    EXPECT_TRUE(s.NotASchedule) << text;
    EXPECT_TRUE(s.Stations.empty()) << text;
  }
  // The declaration, a byte order mark and a doctype may come first.
  const Schedule s = ParseSchedule(
      "\xEF\xBB\xBF<?xml version='1.0'?><!DOCTYPE x [<!ENTITY a 'b'>]><OCPNWeatherFaxSchedules>"
      "<Station Name='S'><Frequency khz='1'><Map Time='0000' Contents='c'/></Frequency></Station>"
      "</OCPNWeatherFaxSchedules>");
  EXPECT_FALSE(s.NotASchedule);
  EXPECT_EQ(s.MapCount(), 1u);
  // The doctype holds a '>' of its own inside the brackets, so it cannot be ended at the first
  // one; doing so would leave ]> behind as stray text.
  EXPECT_TRUE(s.Problems.empty());
}

TEST(Schedule, TextsAreUtf8EvenFromLatin1Files) {
  // "Météo" in Latin-1, and a character reference.
  const Schedule s = ParseSchedule(
      "<OCPNWeatherFaxSchedules><Station Name='M\xE9t\xE9o'><Frequency khz='1'>"
      "<Map Time='0000' Contents='Analyse &#xE9;t&#233; &#0; &#xD800;'/></Frequency></Station>"
      "</OCPNWeatherFaxSchedules>");
  ASSERT_EQ(s.Stations.size(), 1u);
  // The single byte E9 is not valid UTF-8 here, so the text is taken as Latin-1 and the letter
  // becomes C3 A9. The references below give the same letter twice, since E9 hex is 233.
  EXPECT_EQ(s.Stations[0].Name, "M\xC3\xA9t\xC3\xA9o");
  // Character references outside Unicode's characters stay as written.
  EXPECT_EQ(s.Stations[0].Maps[0].Contents, "Analyse \xC3\xA9t\xC3\xA9 &#0; &#xD800;");
  EXPECT_EQ(AsUtf8("plain \xE6\x97\xA5"), "plain \xE6\x97\xA5");  // valid UTF-8 stays
}

TEST(Schedule, LoadingReportsUnreadableAndForeignFiles) {
  const auto folder = std::filesystem::path(::testing::TempDir()) / "schedule-load";
  std::filesystem::create_directories(folder);
  Schedule s;
  std::string error;
  EXPECT_FALSE(LoadSchedule((folder / "missing.xml").string(), s, error));
  EXPECT_NE(error.find("cannot be read"), std::string::npos);
  const auto foreign = folder / "foreign.xml";
  // The stream is a temporary, closed at the end of the statement, so the file is complete before
  // it is loaded.
  std::ofstream(foreign) << "<rss/>";
  EXPECT_FALSE(LoadSchedule(foreign.string(), s, error));
  EXPECT_NE(error.find("not a weather-fax schedule"), std::string::npos) << error;
  const auto good = folder / "good.xml";
  std::ofstream(good) << kTwoStations;
  // The text of the failed load is still in error; once cleared, it cannot be mistaken for a
  // message from this load.
  error.clear();
  EXPECT_TRUE(LoadSchedule(good.string(), s, error)) << error;
  EXPECT_EQ(s.Stations.size(), 2u);
}

TEST(Schedule, ContainsIgnoringCase) {
  EXPECT_TRUE(ContainsIgnoringCase("Harbourside Met", "side m"));
  EXPECT_TRUE(ContainsIgnoringCase("Harbourside Met", ""));
  EXPECT_FALSE(ContainsIgnoringCase("Harbourside Met", "mets"));
  // The text searched for is longer than the one searched in, which must give false without
  // running past the end.
  EXPECT_FALSE(ContainsIgnoringCase("Met", "Harbourside Met"));
}

}  // namespace
}  // namespace tarnwell
