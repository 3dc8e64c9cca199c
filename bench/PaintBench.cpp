// Ours: DrawProgress of a bar onto a canvas, for every target size, look and part count.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <memory>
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

// The same paint into a view over pixels whose first lies offset pixels past a 64-byte
// boundary: where a caller's image lies (wherever malloc put it) decides which stores cross a
// cache line, and the paint's time should not hang on it.
void PaintAt(benchmark::State& state, const kybench::TTarget& t, kybench::TLook look, std::int64_t parts,
             std::size_t offset) {
  auto bar = kybench::MakeBar(look, t.Orientation, parts);
  TkyResourceStateList* list = bar->GetStateList();
  const std::size_t pixels =
      static_cast<std::size_t>(t.SurfaceWidth) * static_cast<std::size_t>(t.SurfaceHeight);
  const std::size_t bytes = ((pixels + offset) * sizeof(TPixel) + 63) / 64 * 64;
  const std::unique_ptr<void, decltype(&std::free)> block(std::aligned_alloc(64, bytes), &std::free);
  if (!block) {
    state.SkipWithError("no memory");
    return;
  }
  std::memset(block.get(), 0, bytes);
  TSurface target(static_cast<TPixel*>(block.get()) + offset, t.SurfaceWidth, t.SurfaceHeight,
                  t.SurfaceWidth);
  TCanvas canvas(&target, TPoint{}, TRect{0, 0, t.SurfaceWidth, t.SurfaceHeight});
  const TRect rect = t.Rect();
  for (auto _ : state) {
    bar->DrawProgress(list, &canvas, rect);
    benchmark::DoNotOptimize(target.Bits());
    benchmark::ClobberMemory();
  }
}

// The same paint after one part moved since the last one, so that nothing kept from the last
// paint of the list can stand for this one: what a repaint after a real change costs. The part
// goes from a third to a half of its size and back, so the list stays as the scene makes it
// (every part partly done) however long the case runs.
void PaintChanged(benchmark::State& state, const kybench::TTarget& t, kybench::TLook look,
                  std::int64_t parts) {
  auto bar = kybench::MakeBar(look, t.Orientation, parts);
  TkyResourceStateList* list = bar->GetStateList();
  TSurface target(t.SurfaceWidth, t.SurfaceHeight);
  TCanvas canvas(&target, TPoint{}, TRect{0, 0, t.SurfaceWidth, t.SurfaceHeight});
  const TRect rect = t.Rect();
  std::uint64_t round = 0;
  for (auto _ : state) {
    TkyResourceStateItem* item =
        list->Items(static_cast<int>((++round * 7919) % static_cast<std::uint64_t>(parts)));
    const std::int64_t third = item->Size() / 3;
    list->SetProcessed(item, item->Processed() == third ? item->Size() / 2 : third);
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
  for (const kybench::TTarget& t : kybench::Targets())
    if (std::string(t.Name) == "518x25" || std::string(t.Name) == "25x181")
      for (kybench::TLook look : {kybench::lk3D, kybench::lkFlat, kybench::lkThemed}) {
        const std::string name =
            std::string("ours_changed/") + kybench::LookName(look) + "/" + t.Name + "/parts:100";
        benchmark::RegisterBenchmark(name.c_str(), PaintChanged, t, look, std::int64_t{100});
      }
  // The 3D bar through every place in a cache line; the vertical bar (rows copied from the
  // first) and the themed one (copies of kept pictures) through every place in 32 bytes.
  const struct {
    kybench::TLook Look;
    const char* Target;
    std::size_t Places;
  } placed[] = {
      {kybench::lk3D, "518x25", 16}, {kybench::lk3D, "25x181", 8}, {kybench::lkThemed, "518x25", 8}};
  for (const auto& p : placed)
    for (std::size_t offset = 0; offset < p.Places; ++offset) {
      const std::string name = std::string("ours_at/") + kybench::LookName(p.Look) + "/" + p.Target +
                               "/parts:5/offset:" + std::to_string(offset);
      benchmark::RegisterBenchmark(name.c_str(), PaintAt, kybench::TargetNamed(p.Target), p.Look,
                                   std::int64_t{5}, offset);
    }
  return true;
}();

}  // namespace
