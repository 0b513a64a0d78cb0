// SPDX-License-Identifier: GPL-3.0-or-later
#include "reception/SoundServerDefault.h"

#include <pulse/context.h>
#include <pulse/introspect.h>
#include <pulse/mainloop.h>
#include <pulse/operation.h>

#include <chrono>

namespace tarnwell {

namespace {

struct Query {
  bool done = false;
  std::string name;
};

void OnServerInfo(pa_context*, const pa_server_info* info, void* userdata) {
  auto* query = static_cast<Query*>(userdata);
  if (info != nullptr && info->default_source_name != nullptr) query->name = info->default_source_name;
  query->done = true;
}

}  // namespace

std::string SoundServerDefaultSource(int timeoutMs) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);

  pa_mainloop* loop = pa_mainloop_new();
  if (loop == nullptr) return {};
  pa_context* context = pa_context_new(pa_mainloop_get_api(loop), "tarnwell");
  Query query;
  pa_operation* operation = nullptr;
  // No autospawn: asking must never leave a sound server behind.
  if (context != nullptr && pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) >= 0) {
    while (!query.done) {
      const pa_context_state_t state = pa_context_get_state(context);
      if (!PA_CONTEXT_IS_GOOD(state)) break;
      if (state == PA_CONTEXT_READY && operation == nullptr) {
        operation = pa_context_get_server_info(context, &OnServerInfo, &query);
        if (operation == nullptr) break;
      }
      const auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - Clock::now());
      if (left.count() <= 0) break;
      // Each step waits no longer than the time that is left.
      if (pa_mainloop_prepare(loop, static_cast<int>(left.count())) < 0 || pa_mainloop_poll(loop) < 0 ||
          pa_mainloop_dispatch(loop) < 0)
        break;
    }
  }
  if (operation != nullptr) {
    if (pa_operation_get_state(operation) == PA_OPERATION_RUNNING) pa_operation_cancel(operation);
    pa_operation_unref(operation);
  }
  if (context != nullptr) {
    pa_context_disconnect(context);
    pa_context_unref(context);
  }
  pa_mainloop_free(loop);
  return query.done ? query.name : std::string();
}

}  // namespace tarnwell
