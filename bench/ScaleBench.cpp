// Operations of many parts: making a list of N parts (time and heap bytes a part; and the
// first list a new process makes, on fresh pages, each repetition a child process), one
// SetProcessed on a hidden bar at every size, a batch of 1000 changes on a shown bar with
// its one repaint, and painting a million parts with and without the per-pixel summary.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchScenes.h"
#include "toolkit/controls/Controls.h"

using namespace ky;

namespace {

constexpr std::int64_t kScaleCounts[] = {1000, 100000, 1000000};

// Bytes the C heap holds right now, from the arena and from mapped blocks, and the item
// blocks that collections map on their own.
std::int64_t HeapInUse() {
  const struct mallinfo2 info = mallinfo2();
  return static_cast<std::int64_t>(info.uordblks + info.hblkhd + TCollection::MappedItemBytes());
}

void InitItems(benchmark::State& state, std::int64_t parts) {
  std::int64_t bytes = 0;
  {
    const std::int64_t before = HeapInUse();
    TkyResourceStateList list;
    list.InitItems(parts, parts * 1000);
    bytes = HeapInUse() - before;
  }
  for (auto _ : state) {
    TkyResourceStateList list;
    list.InitItems(parts, parts * 1000);
    benchmark::DoNotOptimize(list.Items(0));
    state.PauseTiming();  // the list's destruction is not part of making it
    list.Clear();
    state.ResumeTiming();
  }
  state.counters["bytes_per_part"] = static_cast<double>(bytes) / static_cast<double>(parts);
  state.counters["parts"] = static_cast<double>(parts);
}

constexpr const char* kFreshInitItems = "KY_BENCH_FRESH_INIT_ITEMS";

// One InitItems in a process that has made no list before: every page it writes is fresh.
// The child is this program run again, told by its environment to time that call alone and
// print the nanoseconds it took.
void InitItemsFresh(benchmark::State& state, std::int64_t parts) {
  const std::string setting = std::string(kFreshInitItems) + "=" + std::to_string(parts);
  std::vector<char*> env;
  for (char** e = environ; *e != nullptr; ++e) {
    if (std::strncmp(*e, kFreshInitItems, std::strlen(kFreshInitItems)) != 0) env.push_back(*e);
  }
  env.push_back(const_cast<char*>(setting.c_str()));
  env.push_back(nullptr);
  char self[] = "/proc/self/exe";
  char* argv[] = {self, nullptr};
  for (auto _ : state) {
    int out[2];
    if (pipe(out) != 0) {
      state.SkipWithError("no pipe for the child");
      break;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    pid_t child = 0;
    const int spawned = posix_spawn(&child, self, &actions, nullptr, argv, env.data());
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    std::string text;
    char buffer[64];
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;)
      text.append(buffer, static_cast<std::size_t>(n));
    close(out[0]);
    int status = 0;
    if (spawned == 0) waitpid(child, &status, 0);
    const double ns = std::strtod(text.c_str(), nullptr);
    if (spawned != 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0 || ns <= 0) {
      state.SkipWithError("the child did not time its list");
      break;
    }
    state.SetIterationTime(ns / 1e9);
  }
  state.counters["parts"] = static_cast<double>(parts);
}

// A parent window that shows nothing and counts what reaches it.
class TCountingPeer : public IWindowPeer {
public:
  void Invalidate(const TRect&, bool) override {}
  void Flush(const TRect&) override { ++flushes; }
  void Update() override {}
  std::int64_t flushes = 0;
};

// 1000 SetProcessed calls inside one batch of a shown 518 x 25 bar: one repaint in all.
void BatchOnVisibleBar(benchmark::State& state, std::int64_t parts) {
  TCountingPeer* peer = nullptr;
  TWinControl::SetPeerFactory([&peer](TWinControl*) {
    auto p = std::make_unique<TCountingPeer>();
    peer = p.get();
    return std::unique_ptr<IWindowPeer>(std::move(p));
  });
  TWinControl window(nullptr);
  window.SetBounds(0, 0, 540, 45);
  window.Handle();
  TWinControl::SetPeerFactory(nullptr);
  auto* bar = new TkyProgressBar(&window);
  bar->SetUseWindowsThemes(false);
  bar->SetDrawScheme(dsWindowsXP_1);
  bar->SetBounds(10, 10, 518, 25);
  bar->SetParent(&window);
  TkyResourceStateList* list = bar->GetStateList();
  kybench::FillList(*list, parts);
  const std::int64_t before = peer->flushes;
  std::int64_t round = 0;
  for (auto _ : state) {
    ++round;
    list->BeginUpdate();
    for (int i = 0; i < 1000; ++i) {
      TkyResourceStateItem* item = list->Items(static_cast<int>((round * 1000 + i) % parts));
      list->SetProcessed(item, item->Processed() + 1);
    }
    list->EndUpdate();
  }
  if (peer->flushes - before != static_cast<std::int64_t>(state.iterations()))
    state.SkipWithError("a batch did not repaint exactly once");
  state.counters["parts"] = static_cast<double>(parts);
}

// A paint of a list of many parts; with `changes`, that many parts get a new processed
// amount before each paint (the list changes between paints, as in a running operation).
void PaintMany(benchmark::State& state, bool dense, std::int64_t parts, int changes) {
  const kybench::TTarget& t = kybench::TargetNamed("518x25");
  auto bar = kybench::MakeBar(kybench::lk3D, t.Orientation, parts);
  if (dense) bar->SetOptions({dpDrawTotal, dpDrawItems, dpDenseSummary});
  TkyResourceStateList* list = bar->GetStateList();
  TSurface target(t.SurfaceWidth, t.SurfaceHeight);
  TCanvas canvas(&target, TPoint{}, TRect{0, 0, t.SurfaceWidth, t.SurfaceHeight});
  std::uint64_t round = 0;
  for (auto _ : state) {
    for (int i = 0; i < changes; ++i) {
      TkyResourceStateItem* item =
          list->Items(static_cast<int>((++round * 7919) % static_cast<std::uint64_t>(parts)));
      list->SetProcessed(item, (item->Processed() + 1) % (item->Size() + 1));
    }
    bar->DrawProgress(list, &canvas, t.Rect());
    benchmark::DoNotOptimize(target.Bits());
    benchmark::ClobberMemory();
  }
}

[[maybe_unused]] const bool registered = [] {
  for (std::int64_t parts : kScaleCounts) {
    const std::string suffix = "/parts:" + std::to_string(parts);
    benchmark::RegisterBenchmark(("model/init_items" + suffix).c_str(), InitItems, parts)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(("model/batch_visible/518x25" + suffix).c_str(), BatchOnVisibleBar, parts);
  }
  benchmark::RegisterBenchmark("model/init_items_fresh/parts:1000000", InitItemsFresh, std::int64_t{1000000})
      ->UseManualTime()
      ->Unit(benchmark::kMicrosecond);
  for (std::int64_t parts : {std::int64_t{10000}, std::int64_t{1000000}}) {
    benchmark::RegisterBenchmark(("ours/dense3d/518x25/parts:" + std::to_string(parts)).c_str(), PaintMany,
                                 true, parts, 0);
    benchmark::RegisterBenchmark(("ours/dense3d_changed:10/518x25/parts:" + std::to_string(parts)).c_str(),
                                 PaintMany, true, parts, 10);
  }
  benchmark::RegisterBenchmark("ours/3d/518x25/parts:1000000", PaintMany, false, std::int64_t{1000000}, 0);
  return true;
}();

}  // namespace

bool kybench::RunFreshChild() {
  const char* parts = std::getenv(kFreshInitItems);
  if (parts == nullptr) return false;
  const std::int64_t n = std::strtoll(parts, nullptr, 10);
  TkyResourceStateList list;
  const auto start = std::chrono::steady_clock::now();
  list.InitItems(n, n * 1000);
  const auto took = std::chrono::steady_clock::now() - start;
  benchmark::DoNotOptimize(list.Items(0));
  std::printf("%lld\n",
              static_cast<long long>(std::chrono::duration_cast<std::chrono::nanoseconds>(took).count()));
  return true;
}
