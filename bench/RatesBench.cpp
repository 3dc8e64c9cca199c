// Rates of a list: what a Sample() costs after a few and after many changes, at a thousand and
// at a million parts (the same at both: it follows the changes, not the parts); what a walk
// over every part costs, for comparison; and what SetProcessed costs a list whose changes are
// recorded, as a watched list's are.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>

#include "model/kyProgressRates.h"

using namespace ky;

namespace {

using TSteady = std::chrono::steady_clock;

// A list, the rates on it with a clock the case moves, and the first sample taken.
struct TWatched {
  explicit TWatched(int parts) {
    list.InitItems(parts, std::int64_t{parts} * 1000);
    rates.Sample();
  }
  TkyResourceStateList list;
  double now = 0.0;
  TkyProgressRates rates{&list, [this] { return now; }};
};

// Each round moves `changed` parts spread evenly over the list by one (untimed), a tenth of a
// second passes, and one Sample() takes them in, visiting the changes as `walk` says.
void SampleAfterChanges(benchmark::State& state, TkySampleWalk walk) {
  const auto parts = static_cast<int>(state.range(0));
  const auto changed = static_cast<int>(state.range(1));
  TWatched watched(parts);
  watched.rates.SetSampleWalk(walk);
  const int step = parts / changed;
  std::int64_t round = 0;
  for (auto _ : state) {
    ++round;
    for (int i = 0; i < changed; ++i) watched.list.SetProcessed(watched.list.Items(i * step), round);
    watched.now += 0.1;
    const auto start = TSteady::now();
    watched.rates.Sample();
    const auto end = TSteady::now();
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
  }
  // Every part moved one unit a tenth of a second: the rate must say so.
  const double expected = changed * 10.0;
  if (round > 1 && std::fabs(watched.rates.TotalRate() - expected) > expected * 1e-6)
    state.SkipWithError("the sampled rate is not the rate of the changes");
  state.counters["bytes_per_part"] = static_cast<double>(watched.rates.PartBytes()) / parts;
}

// A change the record cannot describe (a part's size set again) makes the next sample walk.
void SampleAfterWalk(benchmark::State& state) {
  const auto parts = static_cast<int>(state.range(0));
  TWatched watched(parts);
  TkyResourceStateItem* item = watched.list.Items(parts / 2);
  for (auto _ : state) {
    item->SetSize(item->Size());
    watched.now += 0.1;
    const auto start = TSteady::now();
    watched.rates.Sample();
    const auto end = TSteady::now();
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
  }
}

// SetProcessed on one part of a list that records its changes for the rates on it.
void SetProcessedRecorded(benchmark::State& state) {
  TWatched watched(static_cast<int>(state.range(0)));
  TkyResourceStateItem* item = watched.list.Items(watched.list.Count() / 2);
  bool flip = false;
  for (auto _ : state) {
    watched.list.SetProcessed(item, flip ? 100 : 150);
    flip = !flip;
  }
}

[[maybe_unused]] const bool registered = [] {
  for (const std::int64_t parts : {1'000, 1'000'000}) {
    for (const std::int64_t changed : {10, 1'000}) {
      benchmark::RegisterBenchmark("rates/sample", SampleAfterChanges, swNewest)
          ->Args({parts, changed})
          ->ArgNames({"parts", "changed"})
          ->UseManualTime();
      // The plain walk, for what taking each part at its newest change saves.
      benchmark::RegisterBenchmark("rates/sample_plain", SampleAfterChanges, swPlain)
          ->Args({parts, changed})
          ->ArgNames({"parts", "changed"})
          ->UseManualTime();
    }
    benchmark::RegisterBenchmark("rates/sample_walk", SampleAfterWalk)
        ->Arg(parts)
        ->ArgName("parts")
        ->UseManualTime();
    benchmark::RegisterBenchmark("rates/set_processed_recorded", SetProcessedRecorded)
        ->Arg(parts)
        ->ArgName("parts");
  }
  return true;
}();

}  // namespace
