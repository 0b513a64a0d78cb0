// SPDX-License-Identifier: GPL-3.0-or-later
// One processing pass of the reception chain (demodulator, control tones,
// line assembly at 120 rpm) on a fax-like recording, optimised against the
// plain reference, and the demodulator alone. Time per 0.1 s buffer.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "reception/Demodulator.h"
#include "reception/LineAssembler.h"
#include "app/ReceptionEngine.h"
#include "reception/ReceiverState.h"
#include "reception/ToneDetector.h"
#include "support/ChainTestSignal.h"
#include "support/ReferenceChain.h"
#include "support/OwnedAccess.h"

namespace {

using namespace tarnwell;

const std::vector<std::int16_t>& Recording() {
  // 20 s: phasing lines, then picture lines with a 20 ms sync bar and a small
  // clock offset, so the sync tracking works as on the air.
  static const std::vector<std::int16_t> signal = test::MakeFaxLikeSignal(20, 120, 20, 11025.3, 11);
  return signal;
}

class CountingActions : public ToneActions {
 public:
  void StartAction() override { ++actions; }
  void StopAction() override { ++actions; }
  int actions = 0;
};

std::unique_ptr<ReceiverState> FreshState() {
  auto s = std::make_unique<ReceiverState>();
  InitialiseReceiverState(*s);
  ToneDetector::Setup(*s);
  return s;
}

void LoadBuffer(ReceiverState& s, int& buffer) {
  const std::vector<std::int16_t>& signal = Recording();
  const int buffers = static_cast<int>(signal.size()) / kBufferSamples;
  const std::int16_t* samples = signal.data() + buffer * kBufferSamples;
  for (int n = 0; n < kBufferSamples; ++n) s.Work[n] = samples[n];
  buffer = buffer + 1 == buffers ? 0 : buffer + 1;
}

void BM_ChainPass(benchmark::State& state) {
  auto s = FreshState();
  const ReceptionSettings settings;
  CountingActions actions;
  int buffer = 0;
  int lines = 0;
  for (auto _ : state) {
    LoadBuffer(*s, buffer);
    Demodulator::Process(*s);
    ToneDetector::Process(*s, settings.ToneDetectTime, actions);
    lines += LineAssembler::Process(*s, settings);
    benchmark::DoNotOptimize(s->LineBuffer);
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["lines"] = lines;
  state.counters["locked"] = s->CaptureLocked;
}
BENCHMARK(BM_ChainPass)->Unit(benchmark::kMicrosecond);

// What the program really does per buffer: the chain as above, plus storing
// and painting the lines of a running sweep and the spectrum monitor.
void BM_ProgramPass(benchmark::State& state) {
  auto engine = std::make_unique<ReceptionEngine>();
  const std::vector<std::int16_t>& signal = Recording();
  const int buffers = static_cast<int>(signal.size()) / kBufferSamples;
  int buffer = 0;
  for (auto _ : state) {
    ReceiverState& s = engine->State;
    if (!s.Sweeping) {
      // Start a fresh sweep whenever the last one reached the right edge.
      test::Set(s.Sweeping, 1);
      test::Set(s.SweepColumn, 0);
      test::Set(s.LinesInColumn, 0);
      test::Set(s.LineCount, 0);
    }
    engine->ProcessSamples(signal.data() + buffer * kBufferSamples);
    buffer = buffer + 1 == buffers ? 0 : buffer + 1;
    benchmark::DoNotOptimize(engine->Picture.DisplayBitmap.Data());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ProgramPass)->Unit(benchmark::kMicrosecond);

void BM_ReferenceChainPass(benchmark::State& state) {
  auto s = FreshState();
  test::ReferenceChain::SetupTones(*s);
  const ReceptionSettings settings;
  CountingActions actions;
  int buffer = 0;
  int lines = 0;
  for (auto _ : state) {
    LoadBuffer(*s, buffer);
    test::ReferenceChain::Demodulate(*s);
    test::ReferenceChain::DetectTones(*s, settings.ToneDetectTime, actions);
    lines += test::ReferenceChain::AssembleLine(*s, settings);
    benchmark::DoNotOptimize(s->LineBuffer);
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["lines"] = lines;
  state.counters["locked"] = s->CaptureLocked;
}
BENCHMARK(BM_ReferenceChainPass)->Unit(benchmark::kMicrosecond);

void BM_Demodulator(benchmark::State& state) {
  auto s = FreshState();
  int buffer = 0;
  for (auto _ : state) {
    LoadBuffer(*s, buffer);
    Demodulator::Process(*s);
    benchmark::DoNotOptimize(s->DemodBuffer);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Demodulator)->Unit(benchmark::kMicrosecond);

void BM_ReferenceDemodulator(benchmark::State& state) {
  auto s = FreshState();
  int buffer = 0;
  for (auto _ : state) {
    LoadBuffer(*s, buffer);
    test::ReferenceChain::Demodulate(*s);
    benchmark::DoNotOptimize(s->DemodBuffer);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ReferenceDemodulator)->Unit(benchmark::kMicrosecond);

}  // namespace
