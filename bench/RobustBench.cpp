// SPDX-License-Identifier: GPL-3.0-or-later
// The robust reception mode's pass per 0.1 s buffer beside the standard one,
// on the same fax-like recording (phasing, then picture lines with a sync bar
// and a small clock offset): the standard demodulator, control tones and
// line assembly; the robust mode's own demodulation, signals and lines (as
// the receiver runs it, without the standard demodulator).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "reception/Demodulator.h"
#include "reception/LineAssembler.h"
#include "reception/ReceiverState.h"
#include "reception/RobustReception.h"
#include "reception/ToneDetector.h"
#include "support/ChainTestSignal.h"

namespace {

using namespace tarnwell;

const std::vector<std::int16_t>& Recording() {
  static const std::vector<std::int16_t> signal = test::MakeFaxLikeSignal(20, 120, 20, 11025.3, 11);
  return signal;
}

class CountingActions : public ToneActions {
 public:
  void StartAction() override { ++actions; }
  void StopAction() override { ++actions; }
  int actions = 0;
};

template <bool kRobust>
void BM_Pass(benchmark::State& state) {
  auto s = std::make_unique<ReceiverState>();
  InitialiseReceiverState(*s);
  ToneDetector::Setup(*s);
  auto robust = std::make_unique<RobustReception>();
  const ReceptionSettings settings;
  CountingActions actions;
  const std::vector<std::int16_t>& signal = Recording();
  const int buffers = static_cast<int>(signal.size()) / kBufferSamples;
  int buffer = 0;
  int lines = 0;
  for (auto _ : state) {
    const std::int16_t* samples = signal.data() + buffer * kBufferSamples;
    buffer = buffer + 1 == buffers ? 0 : buffer + 1;
    if constexpr (kRobust) {
      lines += robust->Process(*s, settings, samples, actions);
      benchmark::DoNotOptimize(robust->Line);
    } else {
      for (int n = 0; n < kBufferSamples; ++n) s->Work[n] = samples[n];
      Demodulator::Process(*s);
      ToneDetector::Process(*s, settings.ToneDetectTime, actions);
      lines += LineAssembler::Process(*s, settings);
      benchmark::DoNotOptimize(s->LineBuffer);
    }
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["lines"] = lines;
}

void BM_StandardModePass(benchmark::State& state) { BM_Pass<false>(state); }
void BM_RobustModePass(benchmark::State& state) { BM_Pass<true>(state); }
BENCHMARK(BM_StandardModePass)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RobustModePass)->Unit(benchmark::kMicrosecond);

}  // namespace
