// What the stripe of work of unknown size costs: one visible widget whose list is busy (or
// with one busy part), animating at its own pace for a while with the event loop waiting
// between frames. The measure is the process's CPU time (user and system, from getrusage)
// over that wall time: "cpu_percent" of one core, with the frames painted a second beside it.
// The wall time is the case's manual time.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPaintEvent>
#include <QTimer>

#include <string>

#include "bench/BenchScenes.h"
#include "widgets/KyProgressWidget.h"

using namespace ky;

namespace {

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

class CountingWidget : public KyProgressWidget {
public:
  long frames = 0;

protected:
  void paintEvent(QPaintEvent* event) override {
    ++frames;
    KyProgressWidget::paintEvent(event);
  }
};

constexpr int kWindowMs = 1500;

void BusyAnimation(benchmark::State& state, kybench::TLook look, bool wholeList) {
  CountingWidget widget;
  const kybench::TTarget& t = kybench::TargetNamed("518x25");
  widget.setReducedMotion(false);
  if (look == kybench::lkThemed) {
    widget.setThemed(true);
    widget.setDrawScheme(KyProgressWidget::dsWindowsThemeXP);
  } else {
    widget.setThemed(false);
    widget.setDrawScheme(KyProgressWidget::dsWindowsXP_1);
  }
  kybench::FillList(*widget.stateList(), 5);
  if (wholeList)
    widget.setBusy(true);
  else
    widget.stateList()->SetBusy(widget.stateList()->Items(2), true);
  widget.resize(t.Width, t.Height);
  widget.show();
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
  if (!widget.isAnimating()) {
    state.SkipWithError("the busy widget does not animate");
    return;
  }
  double cpu = 0, wall = 0;
  long frames = 0;
  for (auto _ : state) {
    const long framesBefore = widget.frames;
    const double cpuBefore = CpuSeconds();
    QElapsedTimer clock;
    clock.start();
    // The loop sleeps between the frames' timer events, as a program's does.
    QEventLoop loop;
    QTimer::singleShot(kWindowMs, &loop, &QEventLoop::quit);
    loop.exec();
    const double seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
    state.SetIterationTime(seconds);
    cpu += CpuSeconds() - cpuBefore;
    wall += seconds;
    frames += widget.frames - framesBefore;
  }
  if (frames == 0) {
    state.SkipWithError("no frame was painted");
    return;
  }
  state.counters["cpu_percent"] = benchmark::Counter(100.0 * cpu / wall);
  state.counters["frames_per_second"] = benchmark::Counter(static_cast<double>(frames) / wall);
}

[[maybe_unused]] const bool registered = [] {
  for (const kybench::TLook look : {kybench::lk3D, kybench::lkThemed})
    for (const bool wholeList : {true, false}) {
      const std::string name =
          std::string("widget_busy/") + kybench::LookName(look) + "/518x25/" + (wholeList ? "list" : "part");
      benchmark::RegisterBenchmark(name.c_str(), BusyAnimation, look, wholeList)
          ->Iterations(1)
          ->UseManualTime()
          ->Unit(benchmark::kMillisecond);
    }
  return true;
}();

}  // namespace
