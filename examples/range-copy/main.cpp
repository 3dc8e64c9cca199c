// range-copy: copies one file to a new path in ranges side by side, showing the ranges in a
// window (or, with --no-window, printing a summary at the end).
#include <fcntl.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <thread>

#include "examples/range-copy/RangeCopy.h"

#if RANGE_COPY_WITH_WINDOW
#include "examples/range-copy/CopyWindow.h"
#include "widgets/KyDisplay.h"
#endif

using namespace ky;

namespace {

// The signal that asked the program to stop, or 0.
volatile sig_atomic_t interrupted = 0;

void OnSignal(int signal) { interrupted = signal; }

// Without a window: the list is drained a few times a second, as a window would, so that the
// statistics (and the protocol on --progress-fd) follow the copy; the summary comes at the end.
int CopyWithoutWindow(const rangecopy::TCommandLine& line) {
  TkyResourceStateList list;
  rangecopy::TRangeCopy copy(line.Request, list);
  std::unique_ptr<rangecopy::TProgressWriter> progress;
  if (line.ProgressFd >= 0) {
    progress = std::make_unique<rangecopy::TProgressWriter>(line.ProgressFd, list, &interrupted);
    progress->Begin("range-copy " + line.Request.Source + " to " + line.Request.Target);
  }
  copy.Start();
  while (!copy.WaitForWorkers(std::chrono::milliseconds(50))) {
    if (interrupted) copy.Stop();
    if (copy.Feed().Drain() > 0 && progress) progress->Update();
  }
  const rangecopy::TCopyOutcome outcome = copy.Finish();
  if (progress) {
    progress->End(copy);
    if (progress->Failed())
      std::cerr << "range-copy: the progress on descriptor " << line.ProgressFd
                << " stopped: " << progress->Error() << "\n";
  }
  // The protocol owns standard output when it goes there.
  (line.ProgressFd == 1 ? std::cerr : std::cout)
      << rangecopy::Summary(copy, list, line.Request) << std::flush;
  if (interrupted && outcome != rangecopy::coCopied) return 128 + interrupted;
  return outcome == rangecopy::coCopied ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  rangecopy::TCommandLine line;
  try {
    // One range per core, at most four: the ranges of one file meet in one inode, and past
    // four they cost more than they bring (1 GiB in the page cache on 15 cores: 1.25x cp's
    // time at four ranges, 1.90x at fifteen).
    const unsigned cores = std::thread::hardware_concurrency();
    line = rangecopy::ParseCommandLine(argc, argv, static_cast<int>(std::clamp(cores, 1u, 4u)));
  } catch (const rangecopy::TCopyError& e) {
    std::cerr << "range-copy: " << e.what() << "\n" << rangecopy::kUsage;
    return 2;
  }
  if (line.Help) {
    std::cout << rangecopy::kUsage;
    return 0;
  }
  if (line.ProgressFd >= 0 && ::fcntl(line.ProgressFd, F_GETFD) < 0) {
    std::cerr << "range-copy: --progress-fd " << line.ProgressFd << ": " << std::strerror(errno) << "\n"
              << rangecopy::kUsage;
    return 2;
  }
  // SIGINT and SIGTERM stop the copy, which then removes what it wrote. A file-size limit
  // and a closed progress pipe arrive as errors (EFBIG, EPIPE) instead of killing the
  // program with the copy half written.
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  signal(SIGXFSZ, SIG_IGN);
  signal(SIGPIPE, SIG_IGN);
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
