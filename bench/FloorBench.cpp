// The floor: the least any painter of a W x H bar must do with an off-screen buffer.
// Allocate it, fill it once with the vectorised fill, and copy it once to the target row
// by row, as a blit does. Every painting case is measured against the floor of its size.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>

#include "bench/BenchScenes.h"

using namespace ky;

namespace {

void Floor(benchmark::State& state, const kybench::TTarget& t) {
  TSurface target(t.SurfaceWidth, t.SurfaceHeight);
  const auto width = static_cast<std::size_t>(t.Width);
  const std::size_t count = width * static_cast<std::size_t>(t.Height);
  const TPixel pixel = RGBPixel(0x10, 0x80, 0xF0);
  for (auto _ : state) {
    auto buffer = std::make_unique_for_overwrite<TPixel[]>(count);
    FillPixels(buffer.get(), count, pixel);
    for (std::int32_t y = 0; y < t.Height; ++y)
      std::memcpy(target.Row(t.Y + y) + t.X, buffer.get() + std::size_t(y) * width, width * sizeof(TPixel));
    benchmark::DoNotOptimize(target.Bits());
    benchmark::ClobberMemory();
  }
}

[[maybe_unused]] const bool registered = [] {
  for (const kybench::TTarget& t : kybench::Targets())
    benchmark::RegisterBenchmark((std::string("floor/") + t.Name).c_str(), Floor, t);
  return true;
}();

}  // namespace
