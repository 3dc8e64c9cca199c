// Ours: DrawProgress of a bar onto a canvas, for every target size, look and part count.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/BenchScenes.h"

using namespace ky;

namespace {

void Paint(benchmark::State& state, const kybench::TTarget& t, kybench::TLook look, std::int64_t parts) {
  auto bar = kybench::MakeBar(look, t.Orientation, parts);
  TkyResourceStateList* list = bar->GetStateList();
  TSurface target(t.SurfaceWidth, t.SurfaceHeight);
  TCanvas canvas(&target, TPoint{}, TRect{0, 0, t.SurfaceWidth, t.SurfaceHeight});
  const TRect rect = t.Rect();
  for (auto _ : state) {
    bar->DrawProgress(list, &canvas, rect);
    benchmark::DoNotOptimize(target.Bits());
    benchmark::ClobberMemory();
  }
}

[[maybe_unused]] const bool registered = [] {
  for (const kybench::TTarget& t : kybench::Targets())
    for (kybench::TLook look : {kybench::lk3D, kybench::lkFlat, kybench::lkThemed})
      for (std::int64_t parts : kybench::kPartCounts) {
        const std::string name =
            std::string("ours/") + kybench::LookName(look) + "/" + t.Name + "/parts:" + std::to_string(parts);
        benchmark::RegisterBenchmark(name.c_str(), Paint, t, look, parts);
      }
  return true;
}();

}  // namespace
