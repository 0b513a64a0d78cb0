// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Compares what the receiver makes of two versions of one recording (say the
// 22050 Hz original and a 48 kHz stereo copy): the first picture's stored
// lines and the line start after every buffer. Used by the resampling tests
// and by the benchmark that weighs converter settings. Any thread.

#include <cstdint>
#include <string>
#include <vector>

#include "reception/RecordingReader.h"

namespace tarnwell::test {

struct ReceivedStore {
  int Pictures = 0;                 // pictures saved during the recording
  int Lines = 0;                    // lines of the first one
  std::vector<std::uint8_t> Rows;   // its stored lines, kStoreColumns each
  std::vector<int> LineStarts;      // line start (0..3999) after every buffer
};

// Decodes `path` with the start and stop signals armed, reading it with
// `quality`. False with `error` set when the file cannot be read.
bool ReceiveRecording(const std::string& path, const ResamplerQuality& quality, ReceivedStore& store,
                      std::string& error);

struct StoreMatch {
  double Correlation = 0.0;     // of every stored level, first picture
  int LineDifference = 0;       // b's lines minus a's
  int MaxLineStartShift = 0;    // largest difference of the line starts, in line points
  int PictureDifference = 0;
};

StoreMatch CompareStores(const ReceivedStore& a, const ReceivedStore& b);

// Copies the 16-bit WAV `from` to `to` with a steady tone of `toneHz` and
// peak `amplitude` added to every channel: the interference above 11025 Hz
// that a recording at 44.1 or 48 kHz can carry and that a poor converter
// folds back into the fax band (20150 Hz lands on 1900 Hz).
bool AddTone(const std::string& from, const std::string& to, double toneHz, double amplitude, std::string& error);

}  // namespace tarnwell::test
