// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Writes a file the one safe way: under a temporary name beside the target,
// flushed and synced, renamed over the target, the folder synced; a failure
// leaves the old file as it was and no temporary behind. Any thread.

#include <cstdio>
#include <functional>
#include <string>

namespace tarnwell {

// `write` fills the open stream and answers whether it succeeded. False with
// `reason` (the system's words) when anything failed.
bool WriteFileSafely(const std::string& path, const std::function<bool(std::FILE*)>& write, std::string& reason);

// The same for text already in memory.
bool WriteTextSafely(const std::string& path, const std::string& text, std::string& reason);

}  // namespace tarnwell
