// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Asks the PulseAudio server (or PipeWire through its PulseAudio service)
// about its capture sources: which one is the default, and every one there
// is, monitors of playback devices included. Plain C++ over libpulse; any
// thread; each call blocks its caller for at most the given time and never
// starts a server.

#include <string>
#include <vector>

#include "reception/InputChoice.h"

namespace tarnwell {

// Name of the server's default source (e.g. "alsa_input.pci-0000_00_1f.3"),
// or "" when no server answers within `timeoutMs`.
std::string SoundServerDefaultSource(int timeoutMs = 500);

// Every capture source in the server's order. False with `error` set when
// no server answers within `timeoutMs`.
bool ListSoundServerSources(std::vector<SoundSource>& sources, std::string& error, int timeoutMs = 1000);

}  // namespace tarnwell
