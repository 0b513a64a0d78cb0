// SPDX-License-Identifier: GPL-3.0-or-later
#include "schedule/Schedule.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <optional>
#include <sstream>

#include "schedule/UtcTime.h"

namespace tarnwell {

namespace {

// Turns the text of a schedule file into stations with sorted maps, and offers lookups and problem
// listings on the result. LoadSchedule reads the file and calls ParseSchedule, which has ScanXml
// pass tags one at a time to Reader. Reader remembers the open station and frequency group, so a
// map belongs to the tags that came before it. When the tags are done, SettleDurations sorts each
// station's maps and gives each a length, which needs all of them to be known.
constexpr std::string_view kRoot = "OCPNWeatherFaxSchedules";
// A schedule is some hundred kilobytes; a file past this is not one.
constexpr std::size_t kMaxFileBytes = 64u << 20;

std::string Trim(std::string_view s) {
  std::size_t a = 0, b = s.size();
  while (a < b && (s[a] == ' ' || s[a] == '\t' || s[a] == '\r' || s[a] == '\n')) ++a;
  while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t' || s[b - 1] == '\r' || s[b - 1] == '\n')) --b;
  return std::string(s.substr(a, b - a));
}

// "HHMM" (one to four digits, as "30" for 00:30): minutes after midnight.
bool ParseMapTime(const std::string& text, int& minute) {
  const std::string t = Trim(text);
  if (t.empty() || t.size() > 4) return false;
  int value = 0;
  const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
  // from_chars takes a sign; a time of day has none.
  if (ec != std::errc() || end != t.data() + t.size() || value < 0) return false;
  // The digits are read as one number and split: "1430" gives 14 and 30, so minute 870. "1260" is
  // refused for its 60 minutes.
  const int hours = value / 100, minutes = value % 100;
  if (hours > 23 || minutes > 59) return false;
  minute = hours * 60 + minutes;
  return true;
}

// Accepts a whole number from 1 to kMinutesPerDay with nothing after it, so "20 min" fails. On
// failure the output keeps its old value.
bool ParseMinutes(const std::string& text, int& minutes) {
  const std::string t = Trim(text);
  int value = 0;
  const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
  if (t.empty() || ec != std::errc() || end != t.data() + t.size() || value <= 0 || value > kMinutesPerDay) return false;
  minutes = value;
  return true;
}

// The numbers of "3855,7880,13882.5"; `bad` collects the pieces that are none.
std::vector<double> ParseFrequencies(const std::string& text, std::vector<std::string>& bad) {
  std::vector<double> khz;
  std::size_t start = 0;
  // The last piece ends at text.size(), which moves start past the end and stops the loop.
  // "3855,,7880" is cut at 4, 5 and 10; the empty middle piece is skipped without being reported.
  while (start <= text.size()) {
    std::size_t comma = text.find(',', start);
    if (comma == std::string::npos) comma = text.size();
    const std::string piece = Trim(std::string_view(text).substr(start, comma - start));
    if (!piece.empty()) {
      double value = 0;
      const auto [end, ec] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
      // The range test also refuses NaN and infinity, which from_chars can produce.
      if (ec == std::errc() && end == piece.data() + piece.size() && value > 0 && value < 1e7) {
        khz.push_back(value);
      } else {
        bad.push_back(piece);
      }
    }
    start = comma + 1;
  }
  return khz;
}

// Builds the schedule from tags in document order. End tags only reset the state and are not
// matched against their start tags; a new Station or Frequency start drops the previous group by
// itself, so a missing end tag does not carry frequencies over.
class Reader {
 public:
  explicit Reader(Schedule& schedule) : s_(schedule) {}

  void Tag(const XmlTag& tag) {
    if (!sawRoot_) {
      if (tag.End || tag.Name != kRoot) {
        s_.NotASchedule = true;
        stop_ = true;
        return;
      }
      sawRoot_ = true;
      return;
    }
    // After a wrong first element, a later root tag would still pass the test above; stop_ keeps
    // the tags after it from being read.
    if (stop_) return;
    if (tag.End) return End(tag);
    if (tag.Name == "Station") return StationStart(tag);
    if (tag.Name == "Frequency") return FrequencyStart(tag);
    if (tag.Name == "Map") return MapTag(tag);
    if (tag.Name == "Area" || tag.Name == kRoot) return;  // areas are not used here
    Report(tag.Line, "unknown element <" + tag.Name + "> ignored");
  }

  bool SawRoot() const { return sawRoot_; }

 private:
  void Report(int line, std::string text) { s_.Problems.push_back({line, std::move(text)}); }

  void End(const XmlTag& tag) {
    if (tag.Name == "Station") {
      station_ = -1;
      skippingStation_ = false;
      frequency_.reset();
    } else if (tag.Name == "Frequency") {
      frequency_.reset();
    }
  }

  void StationStart(const XmlTag& tag) {
    frequency_.reset();
    station_ = -1;
    const std::string* name = tag.Attribute("Name");
    const std::string trimmed = name ? Trim(*name) : std::string();
    if (trimmed.empty()) {
      Report(tag.Line, "station without a Name: its maps are skipped");
      // The contents of a station reported here are skipped without further reports until its end
      // tag or the next station. A self-closing tag has no contents to skip.
      skippingStation_ = !tag.SelfClosing;
      return;
    }
    skippingStation_ = false;
    for (std::size_t i = 0; i < s_.Stations.size(); ++i) {
      if (s_.Stations[i].Name == trimmed) station_ = static_cast<int>(i);
    }
    if (station_ < 0) {
      s_.Stations.push_back({trimmed, {}, {}});
      station_ = static_cast<int>(s_.Stations.size()) - 1;
    }
    // No end tag will follow, so the station is closed at once; it stays in the list even without
    // maps.
    if (tag.SelfClosing) station_ = -1;
  }

  void FrequencyStart(const XmlTag& tag) {
    frequency_.reset();
    if (station_ < 0) {
      if (!skippingStation_) Report(tag.Line, "<Frequency> outside a station skipped");
      return;
    }
    const std::string* khz = tag.Attribute("khz");
    Group group;
    group.Text = khz ? Trim(*khz) : std::string();
    std::vector<std::string> bad;
    group.Khz = ParseFrequencies(group.Text, bad);
    for (const std::string& piece : bad) Report(tag.Line, "frequency \"" + piece + "\" is not a number in kHz; ignored");
    // The group is still opened, so its maps are kept with an empty frequency list.
    if (group.Khz.empty()) Report(tag.Line, "<Frequency> names no frequency; its maps cannot be tuned");
    if (tag.SelfClosing) return;
    auto& texts = s_.Stations[static_cast<std::size_t>(station_)].FrequencyTexts;
    // Groups are compared by their trimmed text, not their numbers: "3855,7880" and "3855, 7880"
    // are two entries.
    if (std::find(texts.begin(), texts.end(), group.Text) == texts.end()) texts.push_back(group.Text);
    frequency_ = std::move(group);
  }

  void MapTag(const XmlTag& tag) {
    if (station_ < 0 || !frequency_) {
      if (!skippingStation_) Report(tag.Line, "<Map> outside a station's <Frequency> skipped");
      return;
    }
    ScheduleMap map;
    map.Line = tag.Line;
    const std::string* time = tag.Attribute("Time");
    if (time == nullptr || !ParseMapTime(*time, map.StartMinute)) {
      Report(tag.Line, time ? "map time \"" + *time + "\" is not HHMM; map skipped" : "map without a Time skipped");
      return;
    }
    if (const std::string* v = tag.Attribute("Contents")) map.Contents = Trim(*v);
    if (const std::string* v = tag.Attribute("Valid")) map.Valid = Trim(*v);
    if (const std::string* v = tag.Attribute("Area")) map.Area = Trim(*v);
    if (const std::string* v = tag.Attribute("Duration"); v && !ParseMinutes(*v, map.GivenMinutes)) {
      Report(tag.Line, "duration \"" + *v + "\" is not a number of minutes; taken as missing");
      // A value of -1 makes SettleDurations work out the length from the next map.
      map.GivenMinutes = -1;
    }
    // Copied, not moved, because further maps of the same group need the values too.
    map.FrequencyText = frequency_->Text;
    map.FrequenciesKhz = frequency_->Khz;
    s_.Stations[static_cast<std::size_t>(station_)].Maps.push_back(std::move(map));
  }

  struct Group {
    std::string Text;
    std::vector<double> Khz;
  };

  Schedule& s_;
  bool sawRoot_ = false;
  bool stop_ = false;
  bool skippingStation_ = false;
  // An index into Stations, or -1 outside a station. A pointer would dangle when the vector grows.
  int station_ = -1;
  std::optional<Group> frequency_;
};

// A map without its own duration ends at the station's next map (the next
// day's first after the last), at most kDefaultMapMinutes.
void SettleDurations(ScheduleStation& station) {
  auto& maps = station.Maps;
  // The search for the next map below relies on this order.
  std::stable_sort(maps.begin(), maps.end(),
                   [](const ScheduleMap& a, const ScheduleMap& b) { return a.StartMinute < b.StartMinute; });
  for (std::size_t i = 0; i < maps.size(); ++i) {
    ScheduleMap& m = maps[i];
    if (m.GivenMinutes > 0) {
      m.DurationMinutes = m.GivenMinutes;
      continue;
    }
    int gap = kDefaultMapMinutes;
    for (std::size_t k = 1; k < maps.size(); ++k) {
      const ScheduleMap& next = maps[(i + k) % maps.size()];
      // Adding a day before the remainder wraps past midnight: from 23:50 (1430) to 00:05 (5) is
      // (5 - 1430 + 1440) % 1440 = 15 minutes.
      const int g = (next.StartMinute - m.StartMinute + kMinutesPerDay) % kMinutesPerDay;
      // A gap of 0 is another map of the same minute and is passed over, so a length is never 0.
      // If no map starts at another minute, the default stays.
      if (g > 0) {
        gap = g;
        break;
      }
    }
    m.DurationMinutes = std::min(gap, kDefaultMapMinutes);
  }
}

}  // namespace

std::size_t Schedule::MapCount() const {
  std::size_t n = 0;
  for (const ScheduleStation& s : Stations) n += s.Maps.size();
  return n;
}

// Matches the exact name, including case. The pointer leads into Stations and holds only until
// that vector changes; nullptr means no such station.
const ScheduleStation* Schedule::FindStation(std::string_view name) const {
  for (const ScheduleStation& s : Stations) {
    if (s.Name == name) return &s;
  }
  return nullptr;
}

Schedule ParseSchedule(std::string_view text) {
  Schedule schedule;
  const std::string utf8 = AsUtf8(text);
  Reader reader(schedule);
  ScanXml(utf8, [&reader](const XmlTag& tag) { reader.Tag(tag); }, schedule.Problems);
  // Text without any tag never reaches Reader, so that case is caught here.
  if (!reader.SawRoot()) schedule.NotASchedule = true;
  if (schedule.NotASchedule) schedule.Stations.clear();
  for (ScheduleStation& station : schedule.Stations) SettleDurations(station);
  // Reader and ScanXml are given the same list, so its order need not follow the lines; entries of
  // one line keep their order.
  std::stable_sort(schedule.Problems.begin(), schedule.Problems.end(),
                   [](const XmlProblem& a, const XmlProblem& b) { return a.Line < b.Line; });
  return schedule;
}

bool LoadSchedule(const std::string& path, Schedule& schedule, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "The schedule file \"" + path + "\" cannot be read.";
    return false;
  }
  std::string text;
  std::ostringstream buffer;
  buffer << in.rdbuf();
  text = buffer.str();
  if (text.size() > kMaxFileBytes) {
    error = "The schedule file \"" + path + "\" is too large to be a schedule.";
    return false;
  }
  // From here on the caller's schedule is replaced, even if the text turns out to be none; the
  // earlier failures leave it untouched.
  schedule = ParseSchedule(text);
  if (schedule.NotASchedule) {
    error = "\"" + path + "\" is not a weather-fax schedule (its first element is not <" + std::string(kRoot) + ">).";
    return false;
  }
  return true;
}

std::string ProblemLines(const Schedule& schedule, const std::string& fileLabel) {
  std::string out;
  for (const XmlProblem& p : schedule.Problems) {
    // Gives lines such as "fax.xml:12: text", with the caller's label in front.
    out += fileLabel + ":" + std::to_string(p.Line) + ": " + p.Text + "\n";
  }
  return out;
}

bool ContainsIgnoringCase(std::string_view haystack, std::string_view needle) {
  // Only A to Z are folded; other bytes, such as those of accented letters in UTF-8, must match
  // exactly.
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  if (needle.empty()) return true;
  if (needle.size() > haystack.size()) return false;
  // Tries each start at which the needle still fits, so haystack[i + k] stays in range.
  for (std::size_t i = 0; i + needle.size() <= haystack.size(); ++i) {
    std::size_t k = 0;
    while (k < needle.size() && lower(haystack[i + k]) == lower(needle[k])) ++k;
    if (k == needle.size()) return true;
  }
  return false;
}

}  // namespace tarnwell
