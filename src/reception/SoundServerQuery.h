// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Asks the PulseAudio (or PipeWire-Pulse) server which source is its default
// input. Plain C++ over libpulse; any thread, blocks the caller for at most
// the given time.

#include <string>

namespace tarnwell {

// Name of the server's default source (e.g. "alsa_input.pci-0000_00_1f.3"),
// or "" when no server answers within `timeoutMs`. Never starts a server.
std::string SoundServerDefaultSource(int timeoutMs = 500);

}  // namespace tarnwell
