// The progress feed: what an Add costs a worker thread, alone, beside another thread on a
// part of its own, and with another thread on the same part; and what a drain costs the GUI
// thread when a few parts of a huge list changed.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "model/kyProgressFeed.h"

using namespace ky;

namespace {

// One list and feed shared by the threads of a case; made by the first thread to arrive,
// before any thread times anything.
struct TSharedFeed {
  TSharedFeed() {
    list.InitItems(64, 64'000'000);
    feed = std::make_unique<TkyProgressFeed>(&list);
    feed->Split(0, 500'000);  // part 64, never drained: AddSplitPart's
  }
  TkyResourceStateList list;
  std::unique_ptr<TkyProgressFeed> feed;
};

TSharedFeed& Shared() {
  static TSharedFeed shared;
  return shared;
}

// Between drains a part stays queued, so this is the cost every Add but a part's first
// after a drain pays.
void AddOwnPart(benchmark::State& state) {
  TkyProgressFeed& feed = *Shared().feed;
  // Parts 8 apart: neighbours in the list, but never on one cache line.
  const int part = 8 * state.thread_index();
  for (auto _ : state) feed.Add(part, 1);
}

// A part a split made: its slot is found through the blocks of split parts.
void AddSplitPart(benchmark::State& state) {
  TkyProgressFeed& feed = *Shared().feed;
  for (auto _ : state) feed.Add(64, 1);
}

// A worker that takes over the rest of a part: the split, its first Add, and the drain that
// applies both (timed together: the split is the producer's cost, the drain the GUI
// thread's, and both come once per split). Each split cuts the part the last one made.
void SplitAndDrain(benchmark::State& state) {
  TkyResourceStateList list;
  list.InitItems(64, std::int64_t{1} << 60);
  TkyProgressFeed feed(&list);
  int part = 63;
  for (auto _ : state) {
    part = feed.Split(part, 1);
    feed.Add(part, 1);
    if (feed.Drain() != 2) state.SkipWithError("a drain did not apply the split and its amount");
  }
}

void AddSamePart(benchmark::State& state) {
  TkyProgressFeed& feed = *Shared().feed;
  for (auto _ : state) feed.Add(63, 1);
}

// Ten parts spread over the list change (untimed), then one drain applies them.
void DrainTenChanged(benchmark::State& state) {
  const auto parts = static_cast<int>(state.range(0));
  TkyResourceStateList list;
  list.InitItems(parts, std::int64_t{parts} * 1000);
  TkyProgressFeed feed(&list);
  int notifications = 0;
  list.SetOnChanged([&](TObject*) { ++notifications; });
  const int step = parts / 10;
  std::int64_t drains = 0;
  for (auto _ : state) {
    for (int i = 0; i < 10; ++i) feed.Add(i * step + static_cast<int>(drains % step), 1);
    const auto start = std::chrono::steady_clock::now();
    const int changed = feed.Drain();
    const auto end = std::chrono::steady_clock::now();
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    if (changed != 10) state.SkipWithError("a drain did not apply the ten changes");
    ++drains;
  }
  if (notifications != drains) state.SkipWithError("a drain notified more than once");
  state.counters["parts"] = parts;
}

[[maybe_unused]] const bool registered = [] {
  Shared();
  benchmark::RegisterBenchmark("feed/add/own_part", AddOwnPart)->Threads(1);
  benchmark::RegisterBenchmark("feed/add/own_part", AddOwnPart)->Threads(2);
  benchmark::RegisterBenchmark("feed/add/same_part", AddSamePart)->Threads(2);
  benchmark::RegisterBenchmark("feed/add/split_part", AddSplitPart)->Threads(1);
  benchmark::RegisterBenchmark("feed/split/and_drain", SplitAndDrain)->Iterations(50'000);
  for (const std::int64_t parts : {1'000, 1'000'000})
    benchmark::RegisterBenchmark("feed/drain/changed:10", DrainTenChanged)
        ->Arg(parts)
        ->ArgName("parts")
        ->UseManualTime();
  return true;
}();

}  // namespace
