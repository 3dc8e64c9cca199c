// The model: SetProcessed on one part, on a bar shown in a window (every call repaints the
// bar at once) and on a hidden bar (no paint: the model's own cost, whatever the parts). Beside
// them, one DrawProgress of the same bar on its own canvas, what a repaint should cost.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bench/BenchScenes.h"
#include "toolkit/controls/Controls.h"

using namespace ky;

namespace {

// A window system that shows nothing: flushes and invalidations are counted, not kept, so
// a long run does not grow a log.
class TCountingPeer : public IWindowPeer {
public:
  void Invalidate(const TRect&, bool) override { ++invalidations; }
  void Flush(const TRect&) override { ++flushes; }
  void Update() override {}
  std::int64_t invalidations = 0, flushes = 0;
};

// A parent window with its backing store and a classic 3D bar of 518 x 25 on it.
struct TBarInWindow {
  std::unique_ptr<TWinControl> window;
  TkyProgressBar* bar = nullptr;  // owned by the window
  TCountingPeer* peer = nullptr;

  TBarInWindow(std::int64_t parts, bool visible) {
    TWinControl::SetPeerFactory([this](TWinControl*) {
      auto p = std::make_unique<TCountingPeer>();
      peer = p.get();
      return std::unique_ptr<IWindowPeer>(std::move(p));
    });
    window = std::make_unique<TWinControl>(nullptr);
    window->SetBounds(0, 0, 540, 45);
    window->Handle();
    TWinControl::SetPeerFactory(nullptr);
    bar = new TkyProgressBar(window.get());
    bar->SetUseWindowsThemes(false);
    bar->SetDrawScheme(dsWindowsXP_1);
    bar->SetBounds(10, 10, 518, 25);
    bar->SetVisible(visible);
    bar->SetParent(window.get());
    kybench::FillList(*bar->GetStateList(), parts);
  }
};

void SetProcessed(benchmark::State& state, std::int64_t parts, bool visible) {
  TBarInWindow scene(parts, visible);
  TkyResourceStateList* list = scene.bar->GetStateList();
  TkyResourceStateItem* item = list->Items(0);
  const std::int64_t a = item->Size() / 3, b = item->Size() / 2;
  std::int64_t flushesBefore = scene.peer->flushes;
  bool flip = false;
  for (auto _ : state) {
    list->SetProcessed(item, flip ? a : b);
    flip = !flip;
  }
  // Each call must have reached the window when the bar is shown, and never when hidden.
  const std::int64_t flushes = scene.peer->flushes - flushesBefore;
  if (visible ? flushes < static_cast<std::int64_t>(state.iterations()) : flushes != 0)
    state.SkipWithError("the bar did not repaint once per change");
  state.counters["parts"] = static_cast<double>(parts);
}

void DrawOnOwnCanvas(benchmark::State& state, std::int64_t parts) {
  TBarInWindow scene(parts, true);
  TkyResourceStateList* list = scene.bar->GetStateList();
  for (auto _ : state) scene.bar->DrawProgress(list, scene.bar->Canvas(), scene.bar->ClientRect());
}

[[maybe_unused]] const bool registered = [] {
  // A hidden bar measures the model alone, at every size up to a million parts.
  for (std::int64_t parts : {std::int64_t{1000}, std::int64_t{100000}, std::int64_t{1000000}})
    benchmark::RegisterBenchmark(("model/set_processed_hidden/518x25/parts:" + std::to_string(parts)).c_str(),
                                 SetProcessed, parts, false);
  for (std::int64_t parts : {std::int64_t{5}, std::int64_t{10000}}) {
    const std::string suffix = "/518x25/parts:" + std::to_string(parts);
    benchmark::RegisterBenchmark(("model/set_processed_visible" + suffix).c_str(), SetProcessed, parts, true);
    benchmark::RegisterBenchmark(("model/set_processed_hidden" + suffix).c_str(), SetProcessed, parts, false);
    benchmark::RegisterBenchmark(("model/draw_progress_visible" + suffix).c_str(), DrawOnOwnCanvas, parts);
  }
  return true;
}();

}  // namespace
