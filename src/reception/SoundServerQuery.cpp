// SPDX-License-Identifier: GPL-3.0-or-later
#include "reception/SoundServerQuery.h"

#include <pulse/context.h>
#include <pulse/introspect.h>
#include <pulse/mainloop.h>
#include <pulse/operation.h>

#include <chrono>
#include <functional>

namespace tarnwell {

namespace {

// Each question to the server gets its own main loop and context, which live for a single RunQuery
// call. The caller keeps a query struct on its stack and passes its address as userdata; the
// callbacks fill it while RunQuery dispatches the loop on the same thread, so no lock is needed.
// Setting `done` ends the wait, and its value tells the caller whether the result counts.
struct DefaultQuery {
  bool done = false;
  std::string name;
};

void OnServerInfo(pa_context*, const pa_server_info* info, void* userdata) {
  auto* query = static_cast<DefaultQuery*>(userdata);
  // The strings belong to libpulse and last only for the callback, hence the copy. Without a name
  // the query still ends, with "" as the answer.
  if (info != nullptr && info->default_source_name != nullptr) query->name = info->default_source_name;
  query->done = true;
}

struct ListQuery {
  bool done = false;
  std::vector<SoundSource> sources;
};

void OnSourceInfo(pa_context*, const pa_source_info* info, int eol, void* userdata) {
  auto* query = static_cast<ListQuery*>(userdata);
  if (eol != 0) {
    query->done = true;
    return;
  }
  if (info == nullptr || info->name == nullptr) return;
  SoundSource source;
  source.Name = info->name;
  source.Description = info->description != nullptr ? info->description : "";
  // A source that monitors no playback device carries PA_INVALID_INDEX here.
  source.Monitor = info->monitor_of_sink != PA_INVALID_INDEX;
  query->sources.push_back(std::move(source));
}

// Connects, starts the operation once the context is ready, and runs the
// loop until `done` says so or the time is up. True when `done` came true.
bool RunQuery(int timeoutMs, const std::function<pa_operation*(pa_context*)>& start, const bool& done) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);

  pa_mainloop* loop = pa_mainloop_new();
  if (loop == nullptr) return false;
  pa_context* context = pa_context_new(pa_mainloop_get_api(loop), "tarnwell");
  pa_operation* operation = nullptr;
  // No autospawn: asking must never leave a sound server behind.
  if (context != nullptr && pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) >= 0) {
    while (!done) {
      const pa_context_state_t state = pa_context_get_state(context);
      if (!PA_CONTEXT_IS_GOOD(state)) break;
      // The loop passes here many times while ready; the null check sends the request only once.
      if (state == PA_CONTEXT_READY && operation == nullptr) {
        operation = start(context);
        if (operation == nullptr) break;
      }
      const auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - Clock::now());
      // A negative timeout would let the poll wait without limit, so a spent deadline must leave
      // first. Of 500 ms, with 120 used for connecting, 380000 microseconds are left.
      if (left.count() <= 0) break;
      // Each step waits no longer than the time that is left.
      if (pa_mainloop_prepare(loop, static_cast<int>(left.count())) < 0 || pa_mainloop_poll(loop) < 0 ||
          pa_mainloop_dispatch(loop) < 0)
        break;
    }
  }
  if (operation != nullptr) {
    // After a timeout the callback must not run any more: its userdata is on the caller's stack.
    if (pa_operation_get_state(operation) == PA_OPERATION_RUNNING) pa_operation_cancel(operation);
    pa_operation_unref(operation);
  }
  if (context != nullptr) {
    pa_context_disconnect(context);
    pa_context_unref(context);
  }
  // Last, because the context works through this loop's API.
  pa_mainloop_free(loop);
  return done;
}

}  // namespace

std::string SoundServerDefaultSource(int timeoutMs) {
  DefaultQuery query;
  const bool answered = RunQuery(
      timeoutMs, [&](pa_context* c) { return pa_context_get_server_info(c, &OnServerInfo, &query); }, query.done);
  return answered ? query.name : std::string();
}

bool ListSoundServerSources(std::vector<SoundSource>& sources, std::string& error, int timeoutMs) {
  ListQuery query;
  const bool answered = RunQuery(
      timeoutMs, [&](pa_context* c) { return pa_context_get_source_info_list(c, &OnSourceInfo, &query); },
      query.done);
  if (!answered) {
    error = "No sound server answers (PulseAudio, or PipeWire with its PulseAudio service).";
    return false;
  }
  // Replaces the caller's list whole; on failure it stays untouched.
  sources = std::move(query.sources);
  return true;
}

}  // namespace tarnwell
