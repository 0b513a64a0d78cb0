// SPDX-License-Identifier: GPL-3.0-or-later
#include "reception/SoundServerCapture.h"

#include <pulse/context.h>
#include <pulse/introspect.h>
#include <pulse/mainloop.h>
#include <pulse/operation.h>
#include <pulse/stream.h>
#include <pulse/subscribe.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <vector>

#include "reception/ReceiverState.h"

namespace tarnwell {

namespace {

// Bytes the server hands over at a time: 0.4 s. On a busy machine PipeWire's
// graph misses cycles, and with 0.1 s the capture got holes of silence from
// it several times as often.
constexpr std::uint32_t kFragmentBytes = 4 * 4410;
constexpr int kConnectTimeoutMs = 3000;
constexpr std::size_t kScratchSamples = 16384;

}  // namespace

// Everything of libpulse. Made and started by Start on the owner's thread,
// then run only by the capture thread until Stop has joined it.
struct SoundServerCapture::Session {
  explicit Session(SoundServerCapture& owner) : owner(owner) {}
  ~Session() {
    CloseStream();
    if (context != nullptr) {
      pa_context_set_state_callback(context, nullptr, nullptr);
      pa_context_set_subscribe_callback(context, nullptr, nullptr);
      pa_context_disconnect(context);
      pa_context_unref(context);
    }
    if (loop != nullptr) pa_mainloop_free(loop);
  }

  SoundServerCapture& owner;
  CaptureCycle* cycle = nullptr;
  std::function<void()> onBufferReady;
  pa_mainloop* loop = nullptr;
  pa_context* context = nullptr;
  pa_stream* stream = nullptr;
  bool onDefault = true;  // recording from the server's default source
  std::uint32_t recordingIndex = PA_INVALID_INDEX;
  // The fragment being read: kept until every byte went into the rotation.
  const unsigned char* peekData = nullptr;
  std::size_t peekBytes = 0;
  std::size_t peekOffset = 0;
  std::vector<std::int16_t> scratch = std::vector<std::int16_t>(kScratchSamples);

  // Runs the loop on the calling thread until `done` or the time is up.
  template <class Done>
  bool RunUntil(Done done, int timeoutMs) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
      const auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - Clock::now());
      if (left.count() <= 0) return false;
      if (pa_mainloop_prepare(loop, static_cast<int>(left.count())) < 0 || pa_mainloop_poll(loop) < 0 ||
          pa_mainloop_dispatch(loop) < 0)
        return false;
    }
    return true;
  }

  bool Connect(std::string& error) {
    loop = pa_mainloop_new();
    if (loop != nullptr) context = pa_context_new(pa_mainloop_get_api(loop), "Tarnwell");
    // No autospawn: a receiver must never leave a sound server behind.
    if (context == nullptr || pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
      error = "No sound server answers (PulseAudio, or PipeWire with its PulseAudio service).";
      return false;
    }
    const bool ready = RunUntil(
        [this] {
          const pa_context_state_t state = pa_context_get_state(context);
          return state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state);
        },
        kConnectTimeoutMs);
    if (!ready || pa_context_get_state(context) != PA_CONTEXT_READY) {
      error = "No sound server answers (PulseAudio, or PipeWire with its PulseAudio service).";
      return false;
    }
    pa_context_set_state_callback(context, &OnContextState, this);
    return true;
  }

  // Whether the server lists a source of that name; false also when it
  // does not answer in time (`answered` tells).
  bool SourceListed(const std::string& name, bool& answered) {
    struct Lookup {
      bool done = false;
      bool found = false;
    } lookup;
    pa_operation* operation = pa_context_get_source_info_by_name(
        context, name.c_str(),
        [](pa_context*, const pa_source_info* info, int eol, void* userdata) {
          auto* l = static_cast<Lookup*>(userdata);
          if (eol != 0) {
            l->done = true;
          } else if (info != nullptr) {
            l->found = true;
          }
        },
        &lookup);
    if (operation == nullptr) {
      answered = false;
      return false;
    }
    answered = RunUntil([&] { return lookup.done; }, kConnectTimeoutMs);
    if (pa_operation_get_state(operation) == PA_OPERATION_RUNNING) pa_operation_cancel(operation);
    pa_operation_unref(operation);
    return lookup.found;
  }

  // Starts a record stream on `name` ("" the default source). A named
  // source is not to be moved elsewhere by the server: when it goes, the
  // stream ends and we choose what to do.
  bool OpenStream(const std::string& name) {
    CloseStream();
    pa_sample_spec format{};
    format.format = PA_SAMPLE_S16LE;
    format.rate = kSampleRateHz;
    format.channels = 1;
    stream = pa_stream_new(context, "Tarnwell capture", &format, nullptr);
    if (stream == nullptr) return false;
    pa_stream_set_read_callback(stream, &OnReadable, this);
    pa_stream_set_state_callback(stream, &OnStreamState, this);
    pa_buffer_attr attr{};
    attr.maxlength = static_cast<std::uint32_t>(-1);
    attr.tlength = static_cast<std::uint32_t>(-1);
    attr.prebuf = static_cast<std::uint32_t>(-1);
    attr.minreq = static_cast<std::uint32_t>(-1);
    attr.fragsize = kFragmentBytes;
    const auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY |
                                                      (name.empty() ? 0 : PA_STREAM_DONT_MOVE));
    onDefault = name.empty();
    owner.SetRecordingName(name);
    return pa_stream_connect_record(stream, name.empty() ? nullptr : name.c_str(), &attr, flags) == 0;
  }

  void CloseStream() {
    peekData = nullptr;
    peekBytes = peekOffset = 0;
    recordingIndex = PA_INVALID_INDEX;
    if (stream == nullptr) return;
    pa_stream_set_read_callback(stream, nullptr, nullptr);
    pa_stream_set_state_callback(stream, nullptr, nullptr);
    pa_stream_disconnect(stream);
    pa_stream_unref(stream);
    stream = nullptr;
  }

  void Subscribe() {
    pa_context_set_subscribe_callback(context, &OnSubscription, this);
    if (pa_operation* o = pa_context_subscribe(context, PA_SUBSCRIPTION_MASK_SOURCE, nullptr, nullptr))
      pa_operation_unref(o);
  }

  void Tell() {
    if (onBufferReady) onBufferReady();
  }

  void SwitchTo(const std::string& name, SourceNotice notice) {
    OpenStream(name);
    owner.notice_ = notice;
    Tell();
  }

  // Moves what the server has into the rotation, as far as it has room.
  void Read() {
    if (stream == nullptr || pa_stream_get_state(stream) != PA_STREAM_READY) return;
    int completed = 0;
    for (;;) {
      if (peekData == nullptr) {
        const void* data = nullptr;
        std::size_t bytes = 0;
        if (pa_stream_peek(stream, &data, &bytes) < 0 || bytes == 0) break;
        if (data == nullptr) {
          // A hole in the stream (the server overran): nothing to take.
          pa_stream_drop(stream);
          continue;
        }
        peekData = static_cast<const unsigned char*>(data);
        peekBytes = bytes;
        peekOffset = 0;
      }
      const std::size_t roomBytes = std::min(cycle->FreeSamples(), scratch.size()) * 2;
      if (roomBytes == 0) {
        // The rest waits at the server until the reader hands buffers back.
        owner.waitingForRoom_ = true;
        break;
      }
      const std::size_t take = std::min(peekBytes - peekOffset, roomBytes) & ~std::size_t{1};
      std::memcpy(scratch.data(), peekData + peekOffset, take);
      completed += cycle->Deliver(scratch.data(), take / 2);
      peekOffset += take;
      // A whole fragment is frames of two bytes; an odd one has nothing more.
      if (take == 0 || peekOffset + 1 >= peekBytes) {
        pa_stream_drop(stream);
        peekData = nullptr;
        peekBytes = peekOffset = 0;
      }
    }
    for (int i = 0; i < completed; ++i) Tell();
  }

  static void OnReadable(pa_stream*, std::size_t, void* userdata) { static_cast<Session*>(userdata)->Read(); }

  static void OnStreamState(pa_stream* s, void* userdata) {
    auto* self = static_cast<Session*>(userdata);
    if (s != self->stream) return;
    const pa_stream_state_t state = pa_stream_get_state(s);
    if (state == PA_STREAM_READY) {
      self->recordingIndex = pa_stream_get_device_index(s);
      if (self->onDefault) {
        const char* name = pa_stream_get_device_name(s);
        self->owner.SetRecordingName(name != nullptr ? name : "");
      }
      return;
    }
    if (state != PA_STREAM_FAILED && state != PA_STREAM_TERMINATED) return;
    if (pa_context_get_state(self->context) == PA_CONTEXT_READY && !self->onDefault) {
      // The chosen source went away: the default one until it is back.
      self->SwitchTo("", SourceNotice::ChosenSourceMissing);
      return;
    }
    self->owner.failed_ = true;
    self->Tell();
  }

  static void OnContextState(pa_context* c, void* userdata) {
    auto* self = static_cast<Session*>(userdata);
    if (PA_CONTEXT_IS_GOOD(pa_context_get_state(c))) return;
    self->owner.failed_ = true;
    self->Tell();
  }

  static void OnSubscription(pa_context* c, pa_subscription_event_type_t event, std::uint32_t index,
                             void* userdata) {
    auto* self = static_cast<Session*>(userdata);
    if ((event & PA_SUBSCRIPTION_EVENT_FACILITY_MASK) != PA_SUBSCRIPTION_EVENT_SOURCE) return;
    const auto type = event & PA_SUBSCRIPTION_EVENT_TYPE_MASK;
    if (type == PA_SUBSCRIPTION_EVENT_REMOVE && !self->onDefault && index == self->recordingIndex) {
      self->SwitchTo("", SourceNotice::ChosenSourceMissing);
    } else if (type == PA_SUBSCRIPTION_EVENT_NEW && self->onDefault) {
      // Is it the chosen one, come back?
      if (pa_operation* o = pa_context_get_source_info_by_index(c, index, &OnNewSource, self)) pa_operation_unref(o);
    }
  }

  static void OnNewSource(pa_context*, const pa_source_info* info, int eol, void* userdata) {
    auto* self = static_cast<Session*>(userdata);
    if (eol != 0 || info == nullptr || info->name == nullptr || !self->onDefault) return;
    if (self->owner.chosenName_ == info->name) self->SwitchTo(self->owner.chosenName_, SourceNotice::None);
  }
};

SoundServerCapture::SoundServerCapture(std::string sourceName) : chosenName_(std::move(sourceName)) {}

SoundServerCapture::~SoundServerCapture() { Stop(); }

bool SoundServerCapture::Start(CaptureCycle& cycle, std::function<void()> onBufferReady, std::string& error) {
  Stop();
  // Failed stays set until a Start succeeds: the owner tries again while it is.
  waitingForRoom_ = false;
  roomFreed_ = false;
  notice_ = SourceNotice::None;
  auto session = std::make_unique<Session>(*this);
  session->cycle = &cycle;
  session->onBufferReady = std::move(onBufferReady);
  if (!session->Connect(error)) return false;
  bool chosenListed = false;
  if (!chosenName_.empty()) {
    bool answered = false;
    chosenListed = session->SourceListed(chosenName_, answered);
    if (!answered) {
      error = "The sound server did not say whether the source \"" + chosenName_ + "\" is there.";
      return false;
    }
    // Told of sources coming and going, to go back to the chosen one.
    session->Subscribe();
  }
  const std::string open = chosenListed ? chosenName_ : std::string();
  if (!chosenName_.empty() && !chosenListed) notice_ = SourceNotice::ChosenSourceMissing;
  if (!session->OpenStream(open)) {
    error = "The sound server cannot record from " + (open.empty() ? "its default source" : "\"" + open + "\"") + ".";
    return false;
  }
  const bool ready = session->RunUntil(
      [&] {
        const pa_stream_state_t state = pa_stream_get_state(session->stream);
        return state == PA_STREAM_READY || !PA_STREAM_IS_GOOD(state);
      },
      kConnectTimeoutMs);
  if (!ready || pa_stream_get_state(session->stream) != PA_STREAM_READY) {
    error = "The sound server cannot record from " + (open.empty() ? "its default source" : "\"" + open + "\"") + ".";
    return false;
  }
  session_ = std::move(session);
  quit_ = false;
  failed_ = false;
  thread_ = std::thread([this] { Run(); });
  return true;
}

void SoundServerCapture::Stop() {
  if (thread_.joinable()) {
    quit_ = true;
    pa_mainloop_wakeup(session_->loop);
    thread_.join();
  }
  session_.reset();
  waitingForRoom_ = false;
  roomFreed_ = false;
}

void SoundServerCapture::Run() {
  Session& session = *session_;
  while (!quit_.load()) {
    if (pa_mainloop_iterate(session.loop, 1, nullptr) < 0) {
      // The loop itself broke down: as good as a server gone.
      if (!quit_.load()) {
        failed_ = true;
        session.Tell();
      }
      break;
    }
    if (roomFreed_.exchange(false)) session.Read();
  }
}

void SoundServerCapture::RoomAvailable() {
  if (!thread_.joinable() || !waitingForRoom_.exchange(false)) return;
  roomFreed_ = true;
  pa_mainloop_wakeup(session_->loop);
}

std::string SoundServerCapture::RecordingSourceName() const {
  const std::lock_guard lock(nameMutex_);
  return recordingName_;
}

void SoundServerCapture::SetRecordingName(const std::string& name) {
  const std::lock_guard lock(nameMutex_);
  recordingName_ = name;
}

}  // namespace tarnwell
