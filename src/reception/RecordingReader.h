#pragma once
// Reads a recording (WAV, FLAC, Ogg, ... through libsndfile) of any sample
// rate and channel count as 22050 Hz mono 16-bit samples: channels mixed to
// mono, resampled with libsamplerate when the rate differs. Used by the
// command-line decoder and by the program's file input. Not thread-safe;
// one reader per thread.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace tarnwell {

class RecordingReader {
 public:
  RecordingReader();
  ~RecordingReader();
  RecordingReader(const RecordingReader&) = delete;
  RecordingReader& operator=(const RecordingReader&) = delete;

  // Opens the file. On failure returns false and `error` says why in a
  // sentence that names the file.
  bool Open(const std::string& path, std::string& error);
  void Close();

  // Reads up to `count` output samples; returns how many were read, 0 at the
  // end of the recording.
  std::size_t Read(std::int16_t* out, std::size_t count);

  int SourceRateHz() const;
  int SourceChannels() const;
  double DurationSeconds() const;  // of the source

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace tarnwell
