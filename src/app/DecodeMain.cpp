// SPDX-License-Identifier: GPL-3.0-or-later
// tarnwell-decode: decodes radio-fax recordings into received-data files,
// as fast as the machine allows, several at once; or live audio from
// standard input. One fresh receiver per recording.

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/DecodeOptions.h"
#include "app/BatchDecode.h"
#include "app/TerminationRequest.h"
#include "app/VersionText.h"

namespace {

constexpr int kExitReadOrSave = 1;
constexpr int kExitUsage = 2;

// An existing folder we may create files in, or why not.
bool CheckOutputFolder(const std::string& folder, std::string& error) {
  std::error_code ec;
  if (!std::filesystem::exists(folder, ec)) {
    error = "The output folder \"" + folder + "\" does not exist.";
    return false;
  }
  if (!std::filesystem::is_directory(folder, ec)) {
    error = "The output \"" + folder + "\" is not a folder.";
    return false;
  }
  if (::access(folder.c_str(), W_OK | X_OK) != 0) {
    error = "The output folder \"" + folder + "\" cannot be written to.";
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  using tarnwell::DecodeOptions;
  const std::vector<std::string> args(argv + 1, argv + argc);
  DecodeOptions options;
  std::string error;
  if (!tarnwell::ParseDecodeOptions(args, options, error)) {
    std::fprintf(stderr, "tarnwell-decode: %s\nTry 'tarnwell-decode --help'.\n", error.c_str());
    return kExitUsage;
  }
  if (options.Help) {
    std::fputs(tarnwell::DecodeUsage().c_str(), stdout);
    return 0;
  }
  if (options.Version) {
    std::fputs(tarnwell::VersionText("tarnwell-decode").c_str(), stdout);
    return 0;
  }
  if (!CheckOutputFolder(options.OutputFolder, error)) {
    std::fprintf(stderr, "tarnwell-decode: %s\n", error.c_str());
    return kExitUsage;
  }

  // SIGTERM, SIGINT and SIGHUP end the decoding as the end of the input
  // would: the picture being received is written, then the program ends
  // normally.
  tarnwell::CatchTerminationSignals();
  const auto wallStart = std::chrono::steady_clock::now();
  const tarnwell::BatchSummary summary = tarnwell::DecodeBatch(options, stdout, stderr);
  if (const int signalNumber = tarnwell::CaughtTerminationSignal(); signalNumber != 0)
    std::fprintf(stderr, "tarnwell-decode: ended by signal %d\n", signalNumber);
  const int status = summary.UnreadableFiles > 0 || summary.SaveFailures > 0 ? kExitReadOrSave : 0;
  const double wallSeconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
  if (options.Udp) {
    std::printf("UDP audio: %d pictures, %.1f s of audio in %.2f s\n", summary.Pictures, summary.AudioSeconds,
                wallSeconds);
  } else {
    std::printf("%d of %zu files decoded, %d pictures, %.1f s of audio in %.2f s\n", summary.DecodedFiles,
                options.Inputs.size(), summary.Pictures, summary.AudioSeconds, wallSeconds);
  }
  return status;
}
