#include "reception/RecordingReader.h"

#include <samplerate.h>
#include <sndfile.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "reception/ReceiverState.h"

namespace tarnwell {

namespace {

constexpr int kOutputRateHz = kSampleRateHz;
constexpr std::size_t kBlockFrames = 8192;
constexpr int kMinSourceRateHz = 1000;
constexpr int kMaxSourceRateHz = 384000;

std::int16_t ToInt16(float v) {
  // libsndfile scales 16-bit samples into [-1, 1) by 1/32768; undo it exactly.
  const double scaled = std::round(static_cast<double>(v) * 32768.0);
  // A float file can hold NaN (and the resampler spreads it); it is no level
  // at all, so silence rather than an undefined conversion.
  if (std::isnan(scaled)) return 0;
  if (scaled >= 32767.0) return 32767;
  if (scaled <= -32768.0) return -32768;
  return static_cast<std::int16_t>(scaled);
}

}  // namespace

struct RecordingReader::Impl {
  SNDFILE* file = nullptr;
  SF_INFO info{};
  SRC_STATE* resampler = nullptr;
  double ratio = 1.0;

  std::vector<float> interleaved;  // one block of source frames
  std::vector<float> mono;         // source block mixed to mono, not yet resampled
  std::size_t monoStart = 0;
  std::size_t monoEnd = 0;
  std::vector<float> out;          // samples at 22050 Hz not yet handed out
  std::size_t outStart = 0;
  std::size_t outEnd = 0;
  bool inputEnded = false;
  bool finished = false;

  // Reads the next block of source frames into `mono`; false at the end.
  bool ReadBlock() {
    const sf_count_t frames = sf_readf_float(file, interleaved.data(), kBlockFrames);
    if (frames <= 0) return false;
    const int channels = info.channels;
    for (sf_count_t f = 0; f < frames; ++f) {
      const float* frame = interleaved.data() + f * channels;
      float sum = 0.0f;
      for (int c = 0; c < channels; ++c) sum += frame[c];
      mono[static_cast<std::size_t>(f)] = sum / static_cast<float>(channels);
    }
    monoStart = 0;
    monoEnd = static_cast<std::size_t>(frames);
    return true;
  }

  // Fills `out` with at least one sample unless the recording is over.
  void Refill() {
    outStart = outEnd = 0;
    while (outEnd == 0 && !finished) {
      if (resampler == nullptr) {
        if (!ReadBlock()) {
          finished = true;
          return;
        }
        std::copy(mono.begin(), mono.begin() + static_cast<std::ptrdiff_t>(monoEnd), out.begin());
        outEnd = monoEnd;
        continue;
      }
      if (monoStart == monoEnd && !inputEnded && !ReadBlock()) {
        inputEnded = true;
        monoStart = monoEnd = 0;
      }
      SRC_DATA data{};
      data.data_in = mono.data() + monoStart;
      data.input_frames = static_cast<long>(monoEnd - monoStart);
      data.data_out = out.data();
      data.output_frames = static_cast<long>(out.size());
      data.src_ratio = ratio;
      data.end_of_input = inputEnded ? 1 : 0;
      if (src_process(resampler, &data) != 0) {
        finished = true;
        return;
      }
      monoStart += static_cast<std::size_t>(data.input_frames_used);
      outEnd = static_cast<std::size_t>(data.output_frames_gen);
      // Once the input is over, an empty output means the filter is drained.
      if (inputEnded && outEnd == 0) finished = true;
    }
  }

  ~Impl() {
    if (resampler) src_delete(resampler);
    if (file) sf_close(file);
  }
};

RecordingReader::RecordingReader() = default;
RecordingReader::~RecordingReader() = default;

bool RecordingReader::Open(const std::string& path, std::string& error) {
  Close();
  // libsndfile's own message does not tell a missing file from a foreign one.
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) {
    error = "Cannot open the recording \"" + path + "\": it is a folder.";
    return false;
  }
  if (std::FILE* probe = std::fopen(path.c_str(), "rb")) {
    std::fclose(probe);
  } else {
    error = "Cannot open the recording \"" + path + "\": " + std::strerror(errno) + ".";
    return false;
  }

  auto impl = std::make_unique<Impl>();
  impl->file = sf_open(path.c_str(), SFM_READ, &impl->info);
  if (impl->file == nullptr) {
    error = "\"" + path + "\" is not an audio file that can be read (" + sf_strerror(nullptr) + ").";
    return false;
  }
  if (impl->info.frames <= 0 || impl->info.channels <= 0 || impl->info.samplerate <= 0) {
    error = "The recording \"" + path + "\" is empty: it holds no audio frames.";
    return false;
  }
  // A damaged header can claim any rate; one of a few hertz would make the
  // conversion buffers gigabytes long, and none below 1000 Hz carries fax.
  if (impl->info.samplerate < kMinSourceRateHz || impl->info.samplerate > kMaxSourceRateHz) {
    error = "The recording \"" + path + "\" claims a sample rate of " + std::to_string(impl->info.samplerate) +
            " Hz; only " + std::to_string(kMinSourceRateHz) + " to " + std::to_string(kMaxSourceRateHz) +
            " Hz can be read.";
    return false;
  }

  impl->interleaved.resize(kBlockFrames * static_cast<std::size_t>(impl->info.channels));
  impl->mono.resize(kBlockFrames);
  if (impl->info.samplerate != kOutputRateHz) {
    int srcError = 0;
    impl->resampler = src_new(SRC_SINC_MEDIUM_QUALITY, 1, &srcError);
    if (impl->resampler == nullptr) {
      error = "Cannot convert the sample rate of \"" + path + "\": " + src_strerror(srcError) + ".";
      return false;
    }
    impl->ratio = static_cast<double>(kOutputRateHz) / impl->info.samplerate;
    // Room for one whole block after conversion, plus the filter's tail.
    impl->out.resize(static_cast<std::size_t>(std::ceil(kBlockFrames * impl->ratio)) + 1024);
  } else {
    impl->out.resize(kBlockFrames);
  }
  impl_ = std::move(impl);
  return true;
}

void RecordingReader::Close() { impl_.reset(); }

std::size_t RecordingReader::Read(std::int16_t* out, std::size_t count) {
  if (!impl_) return 0;
  Impl& r = *impl_;
  std::size_t written = 0;
  while (written < count) {
    if (r.outStart == r.outEnd) {
      if (r.finished) break;
      r.Refill();
      if (r.outStart == r.outEnd) break;
    }
    const std::size_t n = std::min(count - written, r.outEnd - r.outStart);
    for (std::size_t i = 0; i < n; ++i) out[written + i] = ToInt16(r.out[r.outStart + i]);
    r.outStart += n;
    written += n;
  }
  return written;
}

int RecordingReader::SourceRateHz() const { return impl_ ? impl_->info.samplerate : 0; }
int RecordingReader::SourceChannels() const { return impl_ ? impl_->info.channels : 0; }

double RecordingReader::DurationSeconds() const {
  if (!impl_) return 0.0;
  return static_cast<double>(impl_->info.frames) / impl_->info.samplerate;
}

}  // namespace tarnwell
