// range-copy: copies one file to a new path in ranges side by side, showing the ranges in a
// window (or, with --no-window, printing a summary at the end).
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <thread>

#include "examples/range-copy/RangeCopy.h"

#if RANGE_COPY_WITH_WINDOW
#include "examples/range-copy/CopyWindow.h"
#include "widgets/KyDisplay.h"
#endif

using namespace ky;

namespace {

volatile sig_atomic_t interrupted = 0;

void OnSignal(int) { interrupted = 1; }

// Without a window: the list is drained a few times a second, as a window would, so that the
// statistics follow the copy; the summary comes at the end.
int CopyWithoutWindow(const rangecopy::TCommandLine& line) {
  TkyResourceStateList list;
  rangecopy::TRangeCopy copy(line.Request, list);
  copy.Start();
  while (!copy.WorkersDone()) {
    if (interrupted) copy.Stop();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    copy.Feed().Drain();
  }
  const rangecopy::TCopyOutcome outcome = copy.Finish();
  std::cout << rangecopy::Summary(copy, list, line.Request) << std::flush;
  return outcome == rangecopy::coCopied ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  rangecopy::TCommandLine line;
  try {
    const unsigned cores = std::thread::hardware_concurrency();
    line = rangecopy::ParseCommandLine(argc, argv, cores == 0 ? 1 : static_cast<int>(cores));
  } catch (const rangecopy::TCopyError& e) {
    std::cerr << "range-copy: " << e.what() << "\n" << rangecopy::kUsage;
    return 2;
  }
  if (line.Help) {
    std::cout << rangecopy::kUsage;
    return 0;
  }
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  try {
#if RANGE_COPY_WITH_WINDOW
    if (line.Window) {
      if (!KyDisplayNamed(argc, argv)) {
        std::cerr << "range-copy: there is no display to show the window on (DISPLAY and "
                     "WAYLAND_DISPLAY are unset); use --no-window\n";
        return 1;
      }
      return rangecopy::CopyInWindow(argc, argv, line, interrupted);
    }
#else
    if (line.Window) {
      std::cerr << "range-copy: this build has no window; use --no-window\n";
      return 2;
    }
#endif
    return CopyWithoutWindow(line);
  } catch (const std::exception& e) {
    std::cerr << "range-copy: " << e.what() << "\n";
    return 1;
  }
}
