// The benchmark program. With Qt, the application object the peers need is made first, on
// the offscreen platform, so the program runs without a display.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "bench/BenchScenes.h"

#if KY_BENCH_WITH_QT
#include <QApplication>
#endif

int main(int argc, char** argv) {
  kybench::EnableVisualStyles();
#if KY_BENCH_WITH_QT
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication application(argc, argv);
#endif
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
