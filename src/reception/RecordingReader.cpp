// SPDX-License-Identifier: GPL-3.0-or-later
#include "reception/RecordingReader.h"

#include <sndfile.h>
#include <soxr.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <vector>

#include "files/PlainFile.h"
#include "reception/ReceiverState.h"

namespace tarnwell {

namespace {

constexpr int kOutputRateHz = kSampleRateHz;
// Source frames read at once: large for files (fewer calls), one capture
// buffer's worth for streams, so that live audio reaches the receiver soon
// and little of it waits in memory.
constexpr std::size_t kFileBlockFrames = 8192;
constexpr std::size_t kStreamBlockFrames = 2205;
constexpr int kMinSourceRateHz = 1000;
constexpr int kMaxSourceRateHz = 384000;

// libsndfile keeps the reason for a failed open in one place for the whole
// process; readers opened on several threads at once take turns.
std::mutex openMutex;

std::int16_t ToInt16(float v) {
  // libsndfile scales 16-bit samples into [-1, 1) by 1/32768; undo it exactly,
  // rounding halves away from zero. A float times 32768 has at most 24
  // significant bits, so adding the half is exact in double and truncating
  // rounds; cheaper than std::round, which is a library call here.
  const double scaled = static_cast<double>(v) * 32768.0;
  // A float file can hold NaN (and the resampler spreads it); it is no level
  // at all, so silence rather than an undefined conversion.
  if (std::isnan(scaled)) return 0;
  if (scaled >= 32767.0) return 32767;
  if (scaled <= -32768.0) return -32768;
  return static_cast<std::int16_t>(static_cast<int>(scaled >= 0.0 ? scaled + 0.5 : scaled - 0.5));
}

unsigned long Recipe(ResamplerQuality::Filter kind) {
  switch (kind) {
    case ResamplerQuality::Filter::Quick:
      return SOXR_QQ;
    case ResamplerQuality::Filter::Low:
      return SOXR_LQ;
    case ResamplerQuality::Filter::Medium:
      return SOXR_MQ;
    case ResamplerQuality::Filter::High:
      return SOXR_HQ;
  }
  return SOXR_LQ;
}

// libsndfile's reason without its closing full stop, to sit inside a sentence.
std::string Reason(const char* text) {
  std::string reason = text ? text : "unknown reason";
  while (!reason.empty() && (reason.back() == '.' || reason.back() == ' ')) reason.pop_back();
  return reason;
}

}  // namespace

std::string ResamplerQuality::Name() const {
  static const char* const kNames[] = {"quick", "low", "medium", "high"};
  std::string name = kNames[static_cast<int>(Kind)];
  if (PassbandEnd > 0.0) {
    char edges[64];
    std::snprintf(edges, sizeof edges, " %.0f-%.0f Hz", PassbandEnd * kOutputRateHz / 2,
                  StopbandBegin * kOutputRateHz / 2);
    name += edges;
  }
  return name;
}

// Measured on a ten-minute transmission copied to 48 kHz stereo, with and
// without strong interference at 20150 Hz (which folds onto 1900 Hz): every
// windowed-sinc setting costs about the same (0.06 s per ten minutes at 44.1
// kHz, 0.12 s at 48 kHz, against 0.5 s for the decoding itself); the quick
// cubic one leaves the interference in the picture, the low one moves the
// line start by a point. High precision with the passband ending at 5.6 kHz
// keeps both in place at no extra cost.
ResamplerQuality DefaultResamplerQuality() { return ResamplerQuality{ResamplerQuality::Filter::High, 0.51, 1.0}; }

namespace {

// The converter every reader uses, for `sourceRateHz` mono float input.
soxr_t CreateResampler(int sourceRateHz, const ResamplerQuality& quality, soxr_error_t& error) {
  soxr_quality_spec_t filter = soxr_quality_spec(Recipe(quality.Kind), SOXR_LINEAR_PHASE);
  if (quality.PassbandEnd > 0.0) {
    filter.passband_end = quality.PassbandEnd;
    filter.stopband_begin = quality.StopbandBegin;
  }
  // One stream is converted on one core; several streams use the others.
  const soxr_runtime_spec_t runtime = soxr_runtime_spec(1);
  const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
  error = nullptr;
  return soxr_create(sourceRateHz, kOutputRateHz, 1, &error, &io, &filter, &runtime);
}

}  // namespace

struct MonoRateConverter::Impl {
  soxr_t resampler = nullptr;
  std::vector<float> in;
  std::vector<float> out;
  std::vector<std::int16_t> samples;
  ~Impl() {
    if (resampler) soxr_delete(resampler);
  }
};

MonoRateConverter::MonoRateConverter() = default;
MonoRateConverter::~MonoRateConverter() = default;

bool MonoRateConverter::Open(int sourceRateHz, std::string& error) {
  impl_.reset();
  sourceRateHz_ = 0;
  if (sourceRateHz < kMinSourceRateHz || sourceRateHz > kMaxSourceRateHz) {
    error = "A sample rate of " + std::to_string(sourceRateHz) + " Hz cannot be converted; only " +
            std::to_string(kMinSourceRateHz) + " to " + std::to_string(kMaxSourceRateHz) + " Hz can.";
    return false;
  }
  auto impl = std::make_unique<Impl>();
  if (sourceRateHz == kOutputRateHz) {
    impl->samples.resize(kMaxInput);
  } else {
    soxr_error_t soxrError = nullptr;
    impl->resampler = CreateResampler(sourceRateHz, DefaultResamplerQuality(), soxrError);
    if (impl->resampler == nullptr) {
      error = "Cannot convert a sample rate of " + std::to_string(sourceRateHz) +
              " Hz: " + (soxrError ? soxrError : "unknown reason") + ".";
      return false;
    }
    // Room for a whole piece after conversion, plus what the filter held back.
    const double ratio = static_cast<double>(kOutputRateHz) / sourceRateHz;
    const std::size_t room = static_cast<std::size_t>(std::ceil(kMaxInput * ratio)) + 4096;
    impl->in.resize(kMaxInput);
    impl->out.resize(room);
    impl->samples.resize(room);
  }
  impl_ = std::move(impl);
  sourceRateHz_ = sourceRateHz;
  return true;
}

std::size_t MonoRateConverter::Process(const std::int16_t* in, std::size_t count) {
  if (!impl_) return 0;
  Impl& c = *impl_;
  count = std::min(count, kMaxInput);
  if (c.resampler == nullptr) {
    std::copy_n(in, count, c.samples.begin());
    return count;
  }
  // The same scaling as a 16-bit recording read through the reader.
  for (std::size_t i = 0; i < count; ++i) c.in[i] = static_cast<float>(in[i]) * (1.0f / 32768.0f);
  std::size_t used = 0;
  std::size_t made = 0;
  while (used < count && made < c.out.size()) {
    std::size_t taken = 0;
    std::size_t produced = 0;
    if (soxr_process(c.resampler, c.in.data() + used, count - used, &taken, c.out.data() + made,
                     c.out.size() - made, &produced) != nullptr)
      break;
    used += taken;
    made += produced;
    if (taken == 0 && produced == 0) break;
  }
  for (std::size_t i = 0; i < made; ++i) c.samples[i] = ToInt16(c.out[i]);
  return made;
}

std::size_t MonoRateConverter::Flush() {
  if (!impl_ || impl_->resampler == nullptr) return 0;
  Impl& c = *impl_;
  std::size_t made = 0;
  // No input asks the converter for its tail, until it has none left.
  while (made < c.out.size()) {
    std::size_t produced = 0;
    if (soxr_process(c.resampler, nullptr, 0, nullptr, c.out.data() + made, c.out.size() - made, &produced) !=
            nullptr ||
        produced == 0)
      break;
    made += produced;
  }
  for (std::size_t i = 0; i < made; ++i) c.samples[i] = ToInt16(c.out[i]);
  soxr_clear(c.resampler);
  return made;
}

const std::int16_t* MonoRateConverter::Output() const { return impl_ ? impl_->samples.data() : nullptr; }

struct RecordingReader::Impl {
  SNDFILE* file = nullptr;
  SF_INFO info{};
  bool stream = false;
  // 16-bit mono at the receiver's rate goes straight through, unconverted.
  bool direct = false;
  // Other 16-bit sources are read as integers and mixed before conversion.
  bool pcm16 = false;
  std::size_t blockFrames = kFileBlockFrames;
  soxr_t resampler = nullptr;

  std::vector<float> interleaved;  // one block of source frames
  std::vector<std::int16_t> interleaved16;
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
    const int channels = info.channels;
    sf_count_t frames = 0;
    if (pcm16) {
      // The same mean as the float path below gives (the sum of up to 2^8
      // samples is exact in a float), at half the cost.
      frames = sf_readf_short(file, interleaved16.data(), static_cast<sf_count_t>(blockFrames));
      if (frames <= 0) return false;
      for (sf_count_t f = 0; f < frames; ++f) {
        const std::int16_t* frame = interleaved16.data() + f * channels;
        int sum = 0;
        for (int c = 0; c < channels; ++c) sum += frame[c];
        mono[static_cast<std::size_t>(f)] =
            static_cast<float>(sum) * (1.0f / 32768.0f) / static_cast<float>(channels);
      }
    } else {
      frames = sf_readf_float(file, interleaved.data(), static_cast<sf_count_t>(blockFrames));
      if (frames <= 0) return false;
      if (channels == 1) {
        std::copy(interleaved.begin(), interleaved.begin() + frames, mono.begin());
      } else {
        for (sf_count_t f = 0; f < frames; ++f) {
          const float* frame = interleaved.data() + f * channels;
          float sum = 0.0f;
          for (int c = 0; c < channels; ++c) sum += frame[c];
          mono[static_cast<std::size_t>(f)] = sum / static_cast<float>(channels);
        }
      }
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
      std::size_t used = 0;
      std::size_t made = 0;
      // After the last block, no input asks the converter for its tail.
      const soxr_error_t failed =
          inputEnded ? soxr_process(resampler, nullptr, 0, nullptr, out.data(), out.size(), &made)
                     : soxr_process(resampler, mono.data() + monoStart, monoEnd - monoStart, &used, out.data(),
                                    out.size(), &made);
      if (failed != nullptr) {
        finished = true;
        return;
      }
      monoStart += used;
      outEnd = made;
      // Once the input is over, an empty output means the filter is drained.
      if (inputEnded && outEnd == 0) finished = true;
    }
  }

  ~Impl() {
    if (resampler) soxr_delete(resampler);
    if (file) sf_close(file);
  }
};

RecordingReader::RecordingReader() = default;
RecordingReader::~RecordingReader() = default;

bool RecordingReader::Open(const std::string& path, std::string& error) {
  return Open(path, DefaultResamplerQuality(), error);
}

bool RecordingReader::Open(const std::string& path, const ResamplerQuality& quality, std::string& error) {
  Close();
  // libsndfile's own message does not tell a missing file from a foreign one.
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) {
    error = "Cannot open the recording \"" + path + "\": it is a folder.";
    return false;
  }
  // A FIFO or a device is refused at once instead of waiting on it.
  std::string reason;
  const int fd = OpenPlainFile(path, reason);
  if (fd < 0) {
    error = "Cannot open the recording \"" + path + "\": " + reason + ".";
    return false;
  }

  auto impl = std::make_unique<Impl>();
  std::unique_lock lock(openMutex);
  // The reader owns the descriptor from here on, also when opening fails.
  impl->file = sf_open_fd(fd, SFM_READ, &impl->info, SF_TRUE);
  if (impl->file == nullptr) {
    error = "\"" + path + "\" is not an audio file that can be read (" + sf_strerror(nullptr) + ").";
    return false;
  }
  lock.unlock();
  if (impl->info.frames <= 0 || impl->info.channels <= 0 || impl->info.samplerate <= 0) {
    error = "The recording \"" + path + "\" is empty: it holds no audio frames.";
    return false;
  }
  return Start(std::move(impl), path, quality, error);
}

bool RecordingReader::OpenStream(int fd, const std::string& label, const RawStreamFormat& raw, std::string& error) {
  Close();
  auto impl = std::make_unique<Impl>();
  impl->stream = true;
  impl->blockFrames = kStreamBlockFrames;
  if (raw.RateHz > 0) {
    impl->info.samplerate = raw.RateHz;
    impl->info.channels = 1;
    impl->info.format = SF_FORMAT_RAW | SF_FORMAT_PCM_16 | SF_ENDIAN_LITTLE;
  }
  // Not under the open lock: a pipe may keep us waiting for its header.
  impl->file = sf_open_fd(fd, SFM_READ, &impl->info, SF_FALSE);
  if (impl->file == nullptr) {
    if (raw.RateHz > 0) {
      error = "Cannot read " + label + " (" + Reason(sf_error_number(sf_error(nullptr))) + ").";
    } else {
      error = "The data on " + label + " is not a WAV stream (" + Reason(sf_error_number(sf_error(nullptr))) +
              "); for headerless 16-bit samples give their rate with --raw-rate.";
    }
    return false;
  }
  if (impl->info.channels <= 0 || impl->info.samplerate <= 0) {
    error = "The header on " + label + " names no sample rate or channel count.";
    return false;
  }
  // A header that announces no audio at all cannot be told from an empty
  // stream; writers that do not know the length put the largest one there.
  if (raw.RateHz == 0 && impl->info.frames == 0) {
    error = "The WAV header on " + label +
            " announces no audio; send the samples without a header and give their rate with --raw-rate.";
    return false;
  }
  return Start(std::move(impl), label, DefaultResamplerQuality(), error);
}

bool RecordingReader::Start(std::unique_ptr<Impl> impl, const std::string& label, const ResamplerQuality& quality,
                            std::string& error) {
  // A damaged header can claim any rate; one of a few hertz would make the
  // conversion buffers gigabytes long, and none below 1000 Hz carries fax.
  if (impl->info.samplerate < kMinSourceRateHz || impl->info.samplerate > kMaxSourceRateHz) {
    error = "The recording " + (impl->stream ? label : "\"" + label + "\"") + " claims a sample rate of " +
            std::to_string(impl->info.samplerate) + " Hz; only " + std::to_string(kMinSourceRateHz) + " to " +
            std::to_string(kMaxSourceRateHz) + " Hz can be read.";
    return false;
  }
  impl->direct = impl->info.samplerate == kOutputRateHz && impl->info.channels == 1 &&
                 (impl->info.format & SF_FORMAT_SUBMASK) == SF_FORMAT_PCM_16;
  impl->pcm16 = !impl->direct && (impl->info.format & SF_FORMAT_SUBMASK) == SF_FORMAT_PCM_16 &&
                impl->info.channels <= 256;
  const std::size_t block = impl->blockFrames;
  const std::size_t samples = block * static_cast<std::size_t>(impl->info.channels);
  if (impl->pcm16) {
    impl->interleaved16.resize(samples);
  } else {
    impl->interleaved.resize(samples);
  }
  impl->mono.resize(block);
  if (impl->info.samplerate != kOutputRateHz) {
    soxr_error_t soxrError = nullptr;
    impl->resampler = CreateResampler(impl->info.samplerate, quality, soxrError);
    if (impl->resampler == nullptr) {
      error = "Cannot convert the sample rate of " + (impl->stream ? label : "\"" + label + "\"") + ": " +
              (soxrError ? soxrError : "unknown reason") + ".";
      return false;
    }
    // Room for one whole block after conversion, plus some of the filter's tail.
    const double ratio = static_cast<double>(kOutputRateHz) / impl->info.samplerate;
    impl->out.resize(static_cast<std::size_t>(std::ceil(block * ratio)) + 1024);
  } else {
    impl->out.resize(block);
  }
  impl_ = std::move(impl);
  return true;
}

void RecordingReader::Close() { impl_.reset(); }

std::size_t RecordingReader::Read(std::int16_t* out, std::size_t count) {
  if (!impl_) return 0;
  Impl& r = *impl_;
  if (r.direct) {
    const sf_count_t got = sf_readf_short(r.file, out, static_cast<sf_count_t>(count));
    return got > 0 ? static_cast<std::size_t>(got) : 0;
  }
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
  if (!impl_ || impl_->stream) return 0.0;
  return static_cast<double>(impl_->info.frames) / impl_->info.samplerate;
}

}  // namespace tarnwell
