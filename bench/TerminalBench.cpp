// The terminal line of a large list: what a render costs after a few changes when the band's
// cells are kept (it follows the changes, not the parts), and a render from nothing.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>

#include "terminal/kyTerminalBar.h"

using namespace ky;

namespace {

using TSteady = std::chrono::steady_clock;

const TkyTerminalKind kKind{tcTrueColor, true};

TkyTerminalFigures Figures() {
  TkyTerminalFigures figures;
  figures.Title = "backup";
  figures.Unit = {TkyAmountUnit::auBytes, ""};
  figures.Rate = 12.5e6;
  figures.TimeLeft = 185.0;
  // As the driver pads them: the widest each figure has been, so the band keeps its width.
  figures.MinColumns = {16, 16, 10};
  return figures;
}

// Each round moves `changed` parts spread over the list (untimed), then renders an 80-column
// line with the kept cells.
void RenderAfterChanges(benchmark::State& state) {
  const auto parts = static_cast<int>(state.range(0));
  const auto changed = static_cast<int>(state.range(1));
  TkyResourceStateList list;
  list.InitItems(parts, std::int64_t{parts} * 1000);
  TkyTerminalCells cells;
  const TkyTerminalFigures figures = Figures();
  RenderTerminalLine(list, 80, kKind, figures, &cells);
  const int step = parts / changed;
  std::int64_t round = 0;
  for (auto _ : state) {
    ++round;
    for (int i = 0; i < changed; ++i) list.SetProcessed(list.Items(i * step), (round * 37) % 1000);
    const auto start = TSteady::now();
    benchmark::DoNotOptimize(RenderTerminalLine(list, 80, kKind, figures, &cells));
    const auto end = TSteady::now();
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
  }
  if (RenderTerminalLine(list, 80, kKind, figures, &cells) != RenderTerminalLine(list, 80, kKind, figures))
    state.SkipWithError("the kept cells differ from a fresh render");
}

// No cells kept: every render counts every part.
void RenderFresh(benchmark::State& state) {
  const auto parts = static_cast<int>(state.range(0));
  TkyResourceStateList list;
  list.InitItems(parts, std::int64_t{parts} * 1000);
  const TkyTerminalFigures figures = Figures();
  for (auto _ : state) benchmark::DoNotOptimize(RenderTerminalLine(list, 80, kKind, figures));
}

const bool registered = [] {
  for (const int parts : {1000, 1000000}) {
    benchmark::RegisterBenchmark("terminal/render", RenderAfterChanges)
        ->Args({parts, 10})
        ->ArgNames({"parts", "changed"})
        ->UseManualTime();
    benchmark::RegisterBenchmark("terminal/render_fresh", RenderFresh)
        ->Arg(parts)
        ->ArgName("parts")
        ->Unit(benchmark::kMicrosecond);
  }
  return true;
}();

}  // namespace
