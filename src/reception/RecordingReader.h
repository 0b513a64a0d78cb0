// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Reads a recording (WAV, FLAC, Ogg, ... through libsndfile) of any sample
// rate and channel count as 22050 Hz mono 16-bit samples: channels mixed to
// mono, then resampled with libsoxr when the rate differs, block by block
// (the whole recording is never in memory). Reads files and streams (a pipe
// on standard input). Used by the command-line decoder and by the program's
// file input. Not thread-safe; one reader per thread.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace tarnwell {

// How the rate converter is set up. The fax sub-carrier lies between 1500
// and 2300 Hz and the control tones at 300 and 450 Hz, so the band that has
// to pass untouched ends near 5 kHz, well below the 11025 Hz limit.
struct ResamplerQuality {
  enum class Filter { Quick, Low, Medium, High };
  Filter Kind = Filter::High;
  // Edges as fractions of the output's 11025 Hz limit; 0 keeps the
  // converter's own for that kind.
  double PassbandEnd = 0.0;
  double StopbandBegin = 0.0;
  std::string Name() const;
};

// The quality every reader uses unless told otherwise (chosen by measuring
// decoded pictures against the 22050 Hz original).
ResamplerQuality DefaultResamplerQuality();

// Converts 16-bit mono audio arriving piece by piece (network datagrams) at
// `sourceRateHz` into 22050 Hz with the same converter and setting as the
// reader uses for recordings, so that the same audio gives the same samples
// either way. Not thread-safe; one converter per stream.
class MonoRateConverter {
 public:
  // The most samples one Process call takes: a whole UDP datagram.
  static constexpr std::size_t kMaxInput = 32768;

  MonoRateConverter();
  ~MonoRateConverter();
  MonoRateConverter(const MonoRateConverter&) = delete;
  MonoRateConverter& operator=(const MonoRateConverter&) = delete;

  // Sets up the conversion (nothing to do at 22050 Hz) and allocates all it
  // needs. False with `error` set for a rate it cannot take.
  bool Open(int sourceRateHz, std::string& error);
  // Converts up to kMaxInput samples; returns how many output samples are
  // now at Output(). Allocates nothing.
  std::size_t Process(const std::int16_t* in, std::size_t count);
  // The end of the stream: what the filter still holds, at Output(). The
  // converter starts afresh after it.
  std::size_t Flush();
  const std::int16_t* Output() const;
  int SourceRateHz() const { return sourceRateHz_; }

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  int sourceRateHz_ = 0;
};

// The layout of a stream without a header.
struct RawStreamFormat {
  int RateHz = 0;  // 0: the stream carries its own header (a WAV stream)
};

class RecordingReader {
 public:
  RecordingReader();
  ~RecordingReader();
  RecordingReader(const RecordingReader&) = delete;
  RecordingReader& operator=(const RecordingReader&) = delete;

  // Opens the file. On failure returns false and `error` says why in a
  // sentence that names the file.
  bool Open(const std::string& path, std::string& error);
  bool Open(const std::string& path, const ResamplerQuality& quality, std::string& error);

  // Reads a stream from the open descriptor `fd` (not closed by the reader)
  // as it arrives: a WAV stream, or with `raw.RateHz` set headerless 16-bit
  // little-endian mono samples at that rate. `label` names the stream in
  // messages. Only a few blocks of audio are held at any time.
  bool OpenStream(int fd, const std::string& label, const RawStreamFormat& raw, std::string& error);

  void Close();

  // Reads up to `count` output samples; returns how many were read, 0 at the
  // end of the recording. On a stream, waits until `count` samples arrived or
  // the stream ended.
  std::size_t Read(std::int16_t* out, std::size_t count);

  int SourceRateHz() const;
  int SourceChannels() const;
  double DurationSeconds() const;  // of the source; 0 for a stream

 private:
  struct Impl;
  bool Start(std::unique_ptr<Impl> impl, const std::string& label, const ResamplerQuality& quality,
             std::string& error);
  std::unique_ptr<Impl> impl_;
};

}  // namespace tarnwell
