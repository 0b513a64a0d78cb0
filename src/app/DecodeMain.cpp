// tarnwell-decode: decodes radio-fax recordings into received-data files,
// as fast as the machine allows. One fresh receiver per recording.

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/DecodeOptions.h"
#include "app/RecordingDecoder.h"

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
  if (!CheckOutputFolder(options.OutputFolder, error)) {
    std::fprintf(stderr, "tarnwell-decode: %s\n", error.c_str());
    return kExitUsage;
  }

  const auto wallStart = std::chrono::steady_clock::now();
  const tarnwell::RecordingDecoder decoder(options);
  int status = 0;
  int decodedFiles = 0;
  int pictures = 0;
  double audioSeconds = 0.0;
  auto print = [](const tarnwell::DecodedPicture& p) {
    std::printf("%s: %d lines, %.1f s to %.1f s\n", p.Path.c_str(), p.Lines, p.StartSeconds, p.StopSeconds);
    std::fflush(stdout);
  };
  for (const std::string& input : options.Inputs) {
    const tarnwell::DecodeResult result = decoder.DecodeFile(input, print);
    if (!result.Readable) {
      std::fprintf(stderr, "tarnwell-decode: %s\n", result.Error.c_str());
      status = kExitReadOrSave;
      continue;
    }
    if (!result.ClockText.empty()) {
      std::printf("%s: clock offset %s\n", input.c_str(), result.ClockText.c_str());
    } else if (options.Robust) {
      std::printf("%s: clock offset not measured (no phasing lines; --ppm gives it)\n", input.c_str());
    }
    if (result.SignalsWithoutPicture) {
      std::printf("%s: phasing lines or a start signal were heard but no picture started; "
                  "try --robust (or --manual)\n",
                  input.c_str());
    }
    ++decodedFiles;
    pictures += static_cast<int>(result.Pictures.size());
    audioSeconds += result.AudioSeconds;
    if (result.SaveFailures > 0) status = kExitReadOrSave;
  }
  const double wallSeconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
  std::printf("%d of %zu files decoded, %d pictures, %.1f s of audio in %.2f s\n", decodedFiles,
              options.Inputs.size(), pictures, audioSeconds, wallSeconds);
  return status;
}
