// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Runs the built tarnwell-decode as a whole program from a test: quoting,
// its exit status and output, and a fresh folder per test. Header-only
// because the program's path is a definition of the engine test target.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace tarnwell::test {

struct RunResult {
  int ExitCode = -1;
  std::string Out;
  std::string Err;
};

inline std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

inline std::string Slurp(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The decoder's command line, every argument quoted for the shell.
inline std::string DecoderCommand(const std::vector<std::string>& args) {
  std::string command = Quote(TARNWELL_DECODE_EXE);
  for (const std::string& a : args) command += ' ' + Quote(a);
  return command;
}

// Runs the decoder with its output in `scratch`; `stdinFile` (if not empty)
// is its standard input, else /dev/null.
inline RunResult RunDecoder(const std::vector<std::string>& args, const std::filesystem::path& scratch,
                            const std::string& stdinFile = "") {
  std::string command = DecoderCommand(args);
  command += " <" + (stdinFile.empty() ? std::string("/dev/null") : Quote(stdinFile));
  command += " >" + Quote((scratch / "stdout.txt").string()) + " 2>" + Quote((scratch / "stderr.txt").string());
  RunResult r;
  const int status = std::system(command.c_str());
  r.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.Out = Slurp(scratch / "stdout.txt");
  r.Err = Slurp(scratch / "stderr.txt");
  return r;
}

// A fresh, empty folder for the running test, with an empty "out" inside.
inline std::filesystem::path ScratchFolder(const std::string& prefix) {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = prefix + "-" + std::to_string(::getpid()) + "-" + info->test_suite_name() + "-" + info->name();
  for (char& c : name) {
    if (c == '/') c = '_';
  }
  const std::filesystem::path folder = std::filesystem::path(::testing::TempDir()) / name;
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder / "out");
  return folder;
}

}  // namespace tarnwell::test
