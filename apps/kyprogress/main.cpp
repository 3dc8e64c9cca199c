// kyprogress: shows the progress that another program writes as lines of text, in a window
// or in the terminal. The protocol is the README's; the exit status says how the input ended.
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "apps/kyprogress/ProgressProtocol.h"
#include "apps/kyprogress/ViewerOptions.h"
#include "terminal/kyTerminalBar.h"

#if KY_VIEWER_WITH_WINDOW
#include <QApplication>

#include "apps/kyprogress/ViewerWindow.h"
#include "widgets/KyDisplay.h"
#include "widgets/KyProgressWidget.h"
#endif

using namespace ky;

namespace {

// Exit status for failures outside the protocol: bad options, an input that cannot be opened or
// read, a screenshot that cannot be saved. How the input itself ended is reported by
// reader.ExitStatus() instead.
constexpr int kStartFailed = 2;

// The input, opened without waiting: a FIFO's open would otherwise wait for its writer.
int OpenInput(const std::string& path) {
  struct stat info {};
  // An empty path stands for standard input. The fstat only checks that the descriptor is open,
  // since a program can be started with it closed; its flags stay as inherited, so it may be a
  // blocking one.
  if (path.empty()) {
    if (::fstat(STDIN_FILENO, &info) != 0)
      throw std::runtime_error(std::string("cannot read standard input: ") + std::strerror(errno));
    return STDIN_FILENO;
  }
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) throw std::runtime_error("cannot open " + path + ": " + std::strerror(errno));
  // Opening a folder read-only succeeds, and the failure would show only at the first read. The
  // descriptor is closed before the throw because the caller never receives it.
  if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
    ::close(fd);
    throw std::runtime_error("cannot read " + path + ": it is a folder");
  }
  return fd;
}

void PrintError(const TkyProtocolError& error) { std::cerr << "kyprogress: " << error.Describe() << "\n"; }

// Reads the whole input, waiting for it with poll: a FIFO without a writer has nothing to
// read until one comes. onRead runs after each read and each quiet wait.
int ReadToEnd(int fd, TkyProtocolReader& reader, const std::function<void()>& onRead) {
  std::string buffer(256 * 1024, '\0');
  while (!reader.Ended() && !reader.Stopped()) {
    pollfd wait{fd, POLLIN, 0};
    // The 100 ms limit lets onRead run about ten times a second while the input is quiet, so the
    // bar keeps updating. An interrupted wait (EINTR) leaves ready at -1, which skips the read and
    // waits again.
    const int ready = ::poll(&wait, 1, 100);
    if (ready < 0 && errno != EINTR) return errno;
    if (ready > 0) {
      // poll also returns for a hangup or an error, so the read is what finds out which it was.
      // EAGAIN means that the non-blocking descriptor had nothing after all. The count is used
      // only to detect failure: the loop is left through the reader's own state.
      const long n = ReadInto(fd, buffer, reader);
      if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return errno;
    }
    if (onRead) onRead();
  }
  return 0;
}

// Without a window: the terminal bar on standard error (plain lines where that is not a
// terminal), the log lines and the bad lines above it.
int RunInTerminal(const TViewerOptions& options, int fd, TkyResourceStateList& list,
                  TkyProtocolReader& reader) {
  TkyTerminalBar bar(&list, STDERR_FILENO);
  if (options.Unit == vuBytes) bar.SetAmountUnit({TkyAmountUnit::auBytes, {}});
  if (options.Unit == vuItems) bar.SetAmountUnit({TkyAmountUnit::auItems, options.ItemName});
  // These handlers refer to the local bar and stay set after this function returns, so the reader
  // must not be fed any more lines afterwards. main only asks it for the outcome and the status.
  reader.SetOnTitle([&](std::string_view title) { bar.SetTitle(title); });
  reader.SetOnLog([&](std::string_view line) { bar.Println(line); });
  reader.SetOnError([&](const TkyProtocolError& error) { bar.Println("kyprogress: " + error.Describe()); });
  const int error = ReadToEnd(fd, reader, [&] { bar.Update(); });
  // The bar and the message below share standard error, so the bar is finished first.
  bar.Finish();
  if (error != 0) {
    std::cerr << "kyprogress: cannot read the input: " << std::strerror(error) << "\n";
    return kStartFailed;
  }
  // No status of its own: main takes a negative value as leave to ask the reader for one.
  return -1;
}

#if KY_VIEWER_WITH_WINDOW
int RunInWindow(int argc, char** argv, const TViewerOptions& options, int fd, TkyResourceStateList& list,
                TkyProtocolReader& reader) {
  // Has to exist before any widget, and being declared before the window it is destroyed after it.
  // It keeps referring to argc and argv, which therefore must live as long as it does.
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("kyprogress"));
  QGuiApplication::setDesktopFileName(QStringLiteral("kyprogress"));
  KyViewerWindow window(&list, &reader, fd);
  if (options.Unit == vuBytes) window.progressWidget()->setAmountUnit({KyAmountUnit::Bytes, {}});
  if (options.Unit == vuItems)
    window.progressWidget()->setAmountUnit({KyAmountUnit::Items, QString::fromStdString(options.ItemName)});
  // Set before app.exec(), because the window reads the input from the event loop and lines could
  // otherwise arrive with no handler to show them.
  reader.SetOnTitle([&](std::string_view title) { window.showTitle(title); });
  reader.SetOnLog([&](std::string_view line) { window.appendLog(line); });
  reader.SetOnError([&](const TkyProtocolError& error) {
    PrintError(error);
    window.appendError(error);
  });
  bool saved = true;
  if (!options.Screenshot.empty()) {
    // Grabbing at inputEnded puts the final state of the bar and the log in the picture. Closing
    // the last window then ends app.exec().
    QObject::connect(&window, &KyViewerWindow::inputEnded, &window, [&] {
      saved = window.grab().save(QString::fromStdString(options.Screenshot), "PNG");
      window.close();
    });
  }
  // Slots run in the order they were connected, so with both options the picture is taken before
  // this close.
  if (options.AutoClose) QObject::connect(&window, &KyViewerWindow::inputEnded, &window, &QWidget::close);
  window.show();
  app.exec();
  if (!saved) {
    std::cerr << "kyprogress: cannot save " << options.Screenshot << "\n";
    return kStartFailed;
  }
  if (!window.readError().isEmpty()) {
    std::cerr << "kyprogress: cannot read the input: " << window.readError().toStdString() << "\n";
    return kStartFailed;
  }
  return -1;
}
#endif

}  // namespace

int main(int argc, char** argv) {
  TViewerOptions options;
  try {
    options = ParseViewerOptions(std::vector<std::string_view>(argv + 1, argv + argc));
  } catch (const std::invalid_argument& e) {
    std::cerr << "kyprogress: " << e.what() << "\n" << kViewerUsage;
    return kStartFailed;
  }
  if (options.Help) {
    std::cout << kViewerUsage;
    return 0;
  }
#if !KY_VIEWER_WITH_WINDOW
  // Refused before the input is opened, so a producer's output is not consumed for nothing.
  if (!options.Screenshot.empty()) {
    std::cerr << "kyprogress: this build has no window to save (it was built without Qt)\n";
    return kStartFailed;
  }
#endif
  int fd = -1;
  try {
    fd = OpenInput(options.Input);
  } catch (const std::exception& e) {
    std::cerr << "kyprogress: " << e.what() << "\n";
    return kStartFailed;
  }

  // Declared in this order because the reader points to the list. Both outlive the bar or window
  // that the two Run functions create on top of them.
  TkyResourceStateList list;
  TkyProtocolReader reader(&list, {.KeepGoing = options.KeepGoing});
  int status = -1;
  try {
#if KY_VIEWER_WITH_WINDOW
    // The dangling else joins the call after the #endif: with window support that call is the
    // fallback, without it the call is unconditional.
    if (!options.Tty && KyDisplayNamed(argc, argv))
      status = RunInWindow(argc, argv, options, fd, list, reader);
    else
#endif
      status = RunInTerminal(options, fd, list, reader);
  } catch (const std::exception& e) {
    std::cerr << "kyprogress: " << e.what() << "\n";
    return kStartFailed;
  }
  // A status of 0 or more overrides whatever the reader would report.
  if (status >= 0) return status;
  const std::string outcome = reader.Outcome();
  if (!outcome.empty()) std::cerr << "kyprogress: " << outcome << "\n";
  return reader.ExitStatus();
}
