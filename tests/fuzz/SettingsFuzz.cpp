// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzz target: the settings-file loader over arbitrary text. Whatever it
// reads, the values it keeps must be writable and read back unchanged.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "settings/SettingsFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const tarnwell::StoredSettings loaded = tarnwell::ParseSettings(text);
  if (loaded.WorkFolder.size() > tarnwell::kMaxFolderBytes) std::abort();
  const tarnwell::StoredSettings again = tarnwell::ParseSettings(tarnwell::FormatSettings(loaded));
  if (!(again == loaded)) std::abort();
  return 0;
}
