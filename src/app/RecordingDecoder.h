// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Decodes one recording with a fresh ReceptionEngine: feeds it buffers of
// 2205 samples, lets the control signals (or a manual sweep) delimit the
// pictures and auto save write them as data files. Any thread, one decoder
// per thread. Times are seconds from the start of the recording.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/DecodeOptions.h"

namespace tarnwell {

struct DecodedPicture {
  std::string Path;
  int Lines = 0;
  double StartSeconds = 0.0;  // the sweep began at the end of this buffer
  double StopSeconds = 0.0;   // the picture was saved at the end of this buffer
  // Robust mode: what the transmission was recognised as (0 in the standard
  // chain), where its phasing lines ended (-1: none seen) and where its stop
  // signal was confirmed (-1: none), seconds from the start of the recording.
  int LinesPerMinute = 0;
  int Ioc = 0;
  double PhasingEndSeconds = -1.0;
  double StopSignalSeconds = -1.0;
};

struct DecodeResult {
  bool Readable = true;       // false: the recording could not be opened
  std::string Error;          // why not, or why a picture could not be saved
  int SaveFailures = 0;       // pictures that could never be written
  bool Stopped = false;       // a termination request (RequestStop) ended it early
  double AudioSeconds = 0.0;  // audio fed to the engine
  std::vector<DecodedPicture> Pictures;
  // Robust mode: the clock offset measured (or given), "" when none.
  std::string ClockText;
  // Standard chain: phasing lines or a start signal were heard, yet no
  // picture started (a transmission the robust mode may receive).
  bool SignalsWithoutPicture = false;
};

class RecordingDecoder {
 public:
  using PictureSink = std::function<void(const DecodedPicture&)>;
  // One line of complaint (a picture that could not be saved); unset: stderr.
  using MessageSink = std::function<void(const std::string&)>;

  explicit RecordingDecoder(const DecodeOptions& options) : options_(options) {}

  // Reads `path` and decodes it; pictures are named after its stem.
  DecodeResult DecodeFile(const std::string& path, const PictureSink& onPicture,
                          const MessageSink& onMessage = nullptr) const;

  // Decodes the stream on descriptor `fd` as it arrives (see
  // RecordingReader::OpenStream), each picture saved as soon as it ends, until
  // the stream ends or a stop is requested (a stream that delivers nothing
  // does not hold the stop up). Pictures are named "stdin-NNN" or by date and
  // time. A picture that cannot be written waits and is written as soon as
  // the folder takes it again; decoding goes on meanwhile.
  DecodeResult DecodeStream(int fd, const PictureSink& onPicture, const MessageSink& onMessage = nullptr) const;

  // Decodes UDP audio as it arrives (the options' address and rate), each
  // picture saved as soon as it ends, until no datagram came for the
  // options' timeout or a signal interrupts the wait; the picture being
  // received is saved then. Pictures are named "udp-NNN" or by date and time.
  DecodeResult DecodeUdp(const PictureSink& onPicture, const MessageSink& onMessage = nullptr) const;

  // Decodes 22050 Hz mono samples already in memory, naming pictures `stem`-NNN.
  DecodeResult DecodeSamples(const std::int16_t* samples, std::size_t count, const std::string& stem,
                             const PictureSink& onPicture) const;

 private:
  // `read` fills up to n samples and returns how many, 0 at the end.
  using SampleSource = std::function<std::size_t(std::int16_t*, std::size_t)>;
  // `label` names the recording in messages; `live` audio is named by date
  // and time unless the options say otherwise.
  DecodeResult Decode(const SampleSource& read, const std::string& label, const std::string& stem,
                      const PictureSink& onPicture, const MessageSink& onMessage, bool live) const;

  DecodeOptions options_;
};

}  // namespace tarnwell
