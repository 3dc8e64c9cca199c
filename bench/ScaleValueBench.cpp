// ScaleValue against its x87 reference and against its exact path alone, over one table
// of inputs such as painting meets: lengths of a few hundred pixels, amounts up to sizes of
// a terabyte, and a share of values near a tie.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "component/kyProgressScale.h"

using namespace ky;

namespace {

struct TScaleInput {
  std::int32_t Length;
  std::int64_t Value, Total;
};

const std::vector<TScaleInput>& Inputs() {
  static const std::vector<TScaleInput> inputs = [] {
    std::mt19937_64 random(20261215);
    std::vector<TScaleInput> v;
    for (int i = 0; i < 4096; ++i) {
      const auto length = static_cast<std::int32_t>(16 + random() % 1024);
      if (i % 8 == 0) {
        // Every eighth input lies exactly on a half pixel, where the rounding decides:
        // Value / Total x Length = (2m + 1) / 2.
        const auto k = static_cast<std::int64_t>(1 + random() % (std::uint64_t{1} << 28));
        const auto m = static_cast<std::int64_t>(random() % static_cast<std::uint64_t>(length));
        v.push_back({length, k * (2 * m + 1), 2 * length * k});
        continue;
      }
      const auto total = static_cast<std::int64_t>(1 + random() % (std::uint64_t{1} << 40));
      const auto value = static_cast<std::int64_t>(random() % static_cast<std::uint64_t>(total));
      v.push_back({length, value, total});
    }
    return v;
  }();
  return inputs;
}

template <std::int64_t (*Scale)(std::int32_t, std::int64_t, std::int64_t)>
void ScaleBench(benchmark::State& state) {
  const auto& inputs = Inputs();
  std::int64_t sum = 0;
  for (auto _ : state) {
    for (const TScaleInput& in : inputs) sum += Scale(in.Length, in.Value, in.Total);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(inputs.size()));
}

[[maybe_unused]] const bool registered = [] {
  benchmark::RegisterBenchmark("scale_value/ours/inputs:4096", ScaleBench<ScaleValue>);
  benchmark::RegisterBenchmark("scale_value/exact_only/inputs:4096", ScaleBench<ScaleValueExact>);
  if (HasScaleValueX87())
    benchmark::RegisterBenchmark("scale_value/x87/inputs:4096", ScaleBench<ScaleValueX87>);
  return true;
}();

}  // namespace
