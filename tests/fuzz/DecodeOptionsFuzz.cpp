// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzz target: the decoder's option parser. The input is split at NUL bytes
// into arguments. A parse that succeeds must give values inside the ranges
// the decoder relies on; one that fails must say why.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/DecodeOptions.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> args;
  std::string current;
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      args.push_back(current);
      current.clear();
    } else {
      current.push_back(static_cast<char>(data[i]));
    }
  }
  if (!current.empty()) args.push_back(current);

  tarnwell::DecodeOptions options;
  std::string error;
  if (!tarnwell::ParseDecodeOptions(args, options, error)) {
    if (error.empty()) std::abort();
    return 0;
  }
  if (options.Help) return 0;
  const bool inRange = (options.LinesPerMinute == 120 || options.LinesPerMinute == 60) &&
                       tarnwell::SyncLengthIndexForMs(options.SyncMs) >= 0 && options.SyncLevel >= 10 &&
                       options.SyncLevel <= 240 &&
                       (options.SyncDetect == 10 || options.SyncDetect == 30 || options.SyncDetect == 50) &&
                       options.LockCount >= 1 && options.LockCount <= 50 && options.ReleaseCount >= 1 &&
                       options.ReleaseCount <= 50 && options.CaptureRange >= 10 && options.CaptureRange <= 200 &&
                       options.ToneTime >= 0 && options.ToneTime <= 50;
  if (!inRange) std::abort();
  return 0;
}
