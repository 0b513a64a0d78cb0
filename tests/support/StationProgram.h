// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The built tarnwell-station run from a test, and the recordings and
// schedules the station tests feed it. Header-only because the program's
// path is a definition of the engine test target.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/DecoderRun.h"
#include "support/FaxSignalGenerator.h"

namespace tarnwell::test {

// `environment`: "NAME=value" settings of the program's own.
inline RunResult RunStation(const std::vector<std::string>& args, const std::filesystem::path& scratch,
                            const std::string& stdinFile = "", const std::vector<std::string>& environment = {}) {
  std::string command;
  if (!environment.empty()) {
    command = "env";
    for (const std::string& e : environment) command += ' ' + Quote(e);
    command += ' ';
  }
  command += Quote(TARNWELL_STATION_EXE);
  for (const std::string& a : args) command += ' ' + Quote(a);
  command += " <" + (stdinFile.empty() ? std::string("/dev/null") : Quote(stdinFile));
  command += " >" + Quote((scratch / "stdout.txt").string()) + " 2>" + Quote((scratch / "stderr.txt").string());
  RunResult r;
  const int status = std::system(command.c_str());
  r.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.Out = Slurp(scratch / "stdout.txt");
  r.Err = Slurp(scratch / "stderr.txt");
  return r;
}

// A made-up schedule: one station with a two-minute chart at 10:00 on
// 7880 kHz (and 13882.5), another station at 10:01 that overlaps it.
inline std::filesystem::path WriteStationSchedule(const std::filesystem::path& folder) {
  const std::filesystem::path path = folder / "schedules.xml";
  std::ofstream(path) << R"xml(<?xml version="1.0" encoding="utf-8"?>
<OCPNWeatherFaxSchedules>
  <Station Name="Test Coast &lt;Radio&gt;">
    <Frequency khz="7880,13882.5">
      <Map Time="1000" Contents="Surface analysis" Valid="06" Duration="2"/>
      <Map Time="1400" Contents="Wave &amp; swell"/>
    </Frequency>
  </Station>
  <Station Name="Other Harbour">
    <Frequency khz="5100">
      <Map Time="1001" Contents="Ice chart"/>
    </Frequency>
  </Station>
</OCPNWeatherFaxSchedules>
)xml";
  return path;
}

// `silenceSeconds` of nothing, then a short transmission (start signal,
// phasing, `rows` picture lines, stop signal), `count` times.
inline std::vector<std::int16_t> StationAudio(double silenceSeconds, int rows, int count = 1) {
  std::vector<std::int16_t> samples;
  FaxSignalOptions options;
  options.PhasingLines = 6;
  for (int i = 0; i < count; ++i) {
    samples.insert(samples.end(), static_cast<std::size_t>(silenceSeconds * kFaxSampleRateHz), 0);
    options.NoiseSeed = static_cast<std::uint64_t>(i + 1);
    const FaxSignal s = GenerateFaxSignal(TestChart(400, rows), options);
    samples.insert(samples.end(), s.Samples.begin(), s.Samples.end());
  }
  return samples;
}

}  // namespace tarnwell::test
