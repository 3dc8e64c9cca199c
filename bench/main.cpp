// The benchmark program. With Qt, the application object the peers need is made first, on
// the offscreen platform, so the program runs without a display. A case that finds its
// scene wrong (a peer painting another picture, a bar that did not repaint) reports an
// error, and the program then exits with 1, so a run in CI fails instead of timing nonsense.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "bench/BenchScenes.h"

#if KY_BENCH_WITH_QT
#include <QApplication>
#endif

using namespace ky;

namespace {

class TErrorCountingReporter : public benchmark::ConsoleReporter {
public:
  void ReportRuns(const std::vector<Run>& reports) override {
    for (const Run& run : reports) errors += run.error_occurred ? 1 : 0;
    ConsoleReporter::ReportRuns(reports);
  }
  int errors = 0;
};

}  // namespace

int main(int argc, char** argv) {
  // First, before anything else takes memory: the child of a fresh-process case.
  if (kybench::RunFreshChild()) return 0;
  kybench::EnableVisualStyles();
#if KY_BENCH_WITH_QT
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication application(argc, argv);
#endif
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  TErrorCountingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return reporter.errors == 0 ? 0 : 1;
}
