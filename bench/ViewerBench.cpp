// The kyprogress viewer reading its input: a file of 10,000,000 add lines for 1,000 parts,
// read as the program reads it (large reads handed to the protocol reader, which applies
// each read's lines inside one batch of the list). The file is written once, before the
// first timing, in the temporary folder.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "apps/kyprogress/ProgressProtocol.h"

#if KY_BENCH_WITH_QT
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>

#include "apps/kyprogress/ViewerWindow.h"
#include "widgets/KyProgressWidget.h"
#endif

using namespace ky;

namespace {

constexpr int kParts = 1000;
constexpr std::int64_t kLines = 10'000'000;

// Parts in turn, amounts of one to four digits: lines of 9 to 14 bytes.
const std::string& InputFile() {
  static const std::string path = [] {
    const std::string file =
        (std::filesystem::temp_directory_path() / ("kyprogress-bench-" + std::to_string(::getpid())))
            .string();
    std::FILE* out = std::fopen(file.c_str(), "wb");
    std::fprintf(out, "parts %d %lld\n", kParts, static_cast<long long>(kLines) * 5000);
    for (std::int64_t i = 0; i < kLines; ++i)
      std::fprintf(out, "add %d %d\n", static_cast<int>(i % kParts), static_cast<int>((i * 7919) % 9999 + 1));
    std::fprintf(out, "done\n");
    std::fclose(out);
    std::atexit([] { std::filesystem::remove(path); });
    return file;
  }();
  return path;
}

void ReadAddLines(benchmark::State& state) {
  const std::string& path = InputFile();
  std::string buffer(256 * 1024, '\0');
  std::int64_t notifications = 0;
  for (auto _ : state) {
    TkyResourceStateList list;
    list.SetOnChanged([&](TObject*) { ++notifications; });
    TkyProtocolReader reader(&list);
    const int fd = ::open(path.c_str(), O_RDONLY);
    while (!reader.Ended() && !reader.Stopped() && ReadInto(fd, buffer, reader) > 0) {}
    ::close(fd);
    if (reader.ErrorCount() != 0 || !reader.DoneSeen() || reader.LineCount() != kLines + 2) {
      state.SkipWithError("the input was not read to its end");
      break;
    }
    benchmark::DoNotOptimize(list.GetTotalProcessed());
  }
  state.counters["lines_per_s"] = benchmark::Counter(
      static_cast<double>(kLines) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["notifications"] =
      static_cast<double>(notifications) / static_cast<double>(state.iterations());
}

#if KY_BENCH_WITH_QT
// Counts the paints a widget receives.
class TPaintCounter : public QObject {
public:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    return QObject::eventFilter(watched, event);
  }
  std::int64_t paints = 0;
};

// The same file read by the window, shown on the offscreen platform: the reads on the event
// loop, the bar repainting on its frames. Fails when the bar painted more than 60 times a
// second.
void WindowReadsAddLines(benchmark::State& state) {
  const std::string& path = InputFile();
  double paintsPerSecond = 0;
  for (auto _ : state) {
    TkyResourceStateList list;
    TkyProtocolReader reader(&list);
    const int fd = ::open(path.c_str(), O_RDONLY);
    {
      KyViewerWindow window(&list, &reader, fd);
      TPaintCounter counter;
      window.progressWidget()->installEventFilter(&counter);
      window.show();
      QElapsedTimer clock;
      clock.start();
      while (!window.isInputEnded()) QCoreApplication::processEvents(QEventLoop::AllEvents);
      QCoreApplication::processEvents(QEventLoop::AllEvents);
      const double seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
      paintsPerSecond = static_cast<double>(counter.paints) / seconds;
      window.progressWidget()->removeEventFilter(&counter);
    }
    ::close(fd);
    if (reader.ErrorCount() != 0 || !reader.DoneSeen()) {
      state.SkipWithError("the input was not read to its end");
      break;
    }
    if (paintsPerSecond > KyViewerWindow::kFramesPerSecond) {
      state.SkipWithError("the bar painted more than 60 times a second");
      break;
    }
  }
  state.counters["paints_per_s"] = paintsPerSecond;
}
#endif

}  // namespace

#if KY_BENCH_WITH_QT
BENCHMARK(WindowReadsAddLines)
    ->Name("viewer/window_read_add_lines/lines:10000000/parts:1000")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
#endif
BENCHMARK(ReadAddLines)
    ->Name("viewer/read_add_lines/lines:10000000/parts:1000")
    ->Unit(benchmark::kMillisecond);
