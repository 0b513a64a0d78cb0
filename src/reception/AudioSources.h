// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Makes the program's audio sources: the sound card through Qt Multimedia,
// or a recording played in at a chosen pace. Main thread only (the sources
// deliver on the main thread). Samples are 22050 Hz mono int16.

#include <memory>
#include <string>
#include <vector>

#include "reception/AudioSource.h"

namespace tarnwell {

// Capture device by the program's device number: 0 = the system's default
// input, n = the n-th entry of InputDeviceNames(). The device is opened by
// Start, which fails when the number is beyond the list or the device cannot
// be opened.
std::unique_ptr<AudioSource> MakeDeviceSource(int waveDeviceIndex);

// A recording (WAV, FLAC, Ogg, ...) delivered at `speed` times real time,
// followed by silence after its end. Start fails, naming the file, when it
// cannot be read.
std::unique_ptr<AudioSource> MakeFileSource(const std::string& path, double speed);

// Readable names of the system's capture devices, in the order device
// numbers 1, 2, ... refer to.
std::vector<std::string> InputDeviceNames();

}  // namespace tarnwell
