// SPDX-License-Identifier: GPL-3.0-or-later
// Reading a schedule file of a thousand transmissions (50 stations of 20
// maps, comments and areas as real files have them): parsing, durations
// and the next transmissions from a time. Target: under 50 ms.
#include <benchmark/benchmark.h>

#include <string>

#include "schedule/Schedule.h"
#include "schedule/Transmissions.h"

namespace tarnwell {
namespace {

// Builds the schedule text in memory: 50 stations with 2 frequencies of 10 maps each give the 1000
// maps the benchmark checks for. Changing a loop bound means changing that check too.
std::string ThousandTransmissions() {
  std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<OCPNWeatherFaxSchedules>\n";
  for (int s = 0; s < 50; ++s) {
    xml += "  <!-- station " + std::to_string(s) + " -->\n";
    xml += "  <Station Name=\"Made-up Station " + std::to_string(s) + "\">\n";
    xml += "    <Area Name=\"1\" Description=\"area\" lat1=\"60N\" lat2=\"20N\" lon1=\"40W\" lon2=\"20E\"/>\n";
    for (int g = 0; g < 2; ++g) {
      xml += "    <Frequency khz=\"" + std::to_string(3000 + s * 10 + g) + "," + std::to_string(8000 + s) + ".5\">\n";
      for (int m = 0; m < 10; ++m) {
        // Spreads the start times over the day; the largest sum, 343 + 600 + 495 = 1438 for the
        // last map, gives 2358, so the hour stays below 24.
        const int minute = (s * 7 + g * 600 + m * 55) % 1440;
        char time[8];
        std::snprintf(time, sizeof time, "%02d%02d", minute / 60, minute % 60);
        // The escaped ampersand gives the parser an entity to handle, and maps 0, 3, 6 and 9 carry
        // no Duration, so both forms occur.
        xml += "      <Map Time=\"" + std::string(time) + "\" Contents=\"Chart " + std::to_string(m) +
               " &amp; notes\" Valid=\"" + std::to_string(m % 2 * 12) + "\" Area=\"1\"" +
               (m % 3 == 0 ? "" : " Duration=\"" + std::to_string(10 + m) + "\"") + "/>\n";
      }
      xml += "    </Frequency>\n";
    }
    xml += "  </Station>\n";
  }
  xml += "</OCPNWeatherFaxSchedules>\n";
  return xml;
}

void BM_ReadScheduleOfAThousandTransmissions(benchmark::State& state) {
  // Built once before the loop, so generating the text is not timed.
  const std::string xml = ThousandTransmissions();
  std::size_t maps = 0;
  for (auto _ : state) {
    const Schedule schedule = ParseSchedule(xml);
    maps = schedule.MapCount();
    // The fixed start time keeps runs comparable.
    benchmark::DoNotOptimize(NextTransmissions(schedule, 1748772000, 20));
  }
  // A parse that loses maps would look fast, so a wrong count is reported as an error.
  if (maps != 1000) state.SkipWithError("the schedule does not hold 1000 maps");
  state.counters["maps"] = static_cast<double>(maps);
  state.counters["bytes"] = static_cast<double>(xml.size());
}
BENCHMARK(BM_ReadScheduleOfAThousandTransmissions)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tarnwell
