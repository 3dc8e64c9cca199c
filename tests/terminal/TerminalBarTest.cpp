// The driver on a pseudo-terminal and on a pipe: what reaches the descriptor, byte for byte
// where it matters, on a clock the test moves.
#include <fcntl.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "terminal/kyTerminalBar.h"

namespace ky {
namespace {

// Reads what is waiting on a descriptor without blocking.
std::string Drain(int fd) {
  std::string out;
  char buffer[4096];
  while (true) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    out.append(buffer, static_cast<std::size_t>(n));
  }
  return out;
}

void NonBlocking(int fd) { ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK); }

// A pseudo-terminal of the given width in raw mode (no line-end translation), the driver on
// its far end, on a clock the test moves.
struct TTerminal {
  int master = -1, slave = -1;
  double now = 100.0;

  explicit TTerminal(int columns) {
    struct winsize size {};
    size.ws_col = static_cast<unsigned short>(columns);
    size.ws_row = 24;
    EXPECT_EQ(::openpty(&master, &slave, nullptr, nullptr, &size), 0);
    struct termios raw {};
    ::tcgetattr(slave, &raw);
    ::cfmakeraw(&raw);
    ::tcsetattr(slave, TCSANOW, &raw);
    NonBlocking(master);
  }
  ~TTerminal() {
    ::close(master);
    ::close(slave);
  }
  TkyTerminalOptions Options(TkyTaskbarMode taskbar = tbOff) {
    TkyTerminalOptions options;
    options.Colors = tcNone;
    options.Unicode = false;
    options.Taskbar = taskbar;
    options.Clock = [this] { return now; };
    return options;
  }
  void Resize(int columns) {
    struct winsize size {};
    size.ws_col = static_cast<unsigned short>(columns);
    size.ws_row = 24;
    ::ioctl(master, TIOCSWINSZ, &size);
  }
  std::string Read() { return Drain(master); }
};

TEST(TerminalBar, DrawsFramesAtMostTwentyTimesASecondAndOnlyWhenTheLineChanges) {
  TTerminal tty(30);
  TkyResourceStateList list;
  list.InitItems(2, 200);
  TkyTerminalBar bar(&list, tty.slave, tty.Options());
  ASSERT_TRUE(bar.IsTerminal());
  EXPECT_EQ(bar.Columns(), 30);

  bar.Update();
  // Hidden cursor, then the line (three columns short of the width) and a clear to its end.
  EXPECT_EQ(tty.Read(), "\x1b[?25l\r  0% [            ] 0 / 200\x1b[K");
  list.SetProcessed(list.Items(0), 100);
  tty.now += 0.03;
  bar.Update();
  EXPECT_EQ(tty.Read(), "") << "a frame within 50 ms of the last";
  tty.now += 0.03;
  bar.Update();
  EXPECT_EQ(tty.Read(), "\r 50% [#####     ] 100 / 200\x1b[K");
  tty.now += 1.0;
  bar.Update();
  EXPECT_EQ(tty.Read(), "") << "an unchanged line";

  bar.Println("first\nsecond\n");
  EXPECT_EQ(tty.Read(), "\r\x1b[2Kfirst\nsecond\n\r 50% [#####     ] 100 / 200\x1b[K");

  list.SetProcessed(list.Items(1), 100);
  bar.Finish();
  EXPECT_EQ(tty.Read(), "\r100% [##########] 200 / 200\x1b[K\n\x1b[?25h");
  bar.Finish();
  bar.Update();
  EXPECT_EQ(tty.Read(), "") << "Finish is done once";
}

// A list whose size is not known yet, 1,500 done so far.
void MakeBusy(TkyResourceStateList& list) {
  list.SetBusy(true);
  list.InitItems(1, 0);
  list.SetProcessed(list.Items(0), 1500);
  list.SetStatus(list.Items(0), rsProcess);
}

TEST(TerminalBar, ABusyLineMovesWithTheClockAtMostTwentyTimesASecond) {
  TTerminal tty(40);
  TkyResourceStateList list;
  MakeBusy(list);
  TkyTerminalBar bar(&list, tty.slave, tty.Options(tbOn));
  bar.Update();
  // The stripe sets out at the start of the band; the taskbar entry is indeterminate.
  EXPECT_EQ(tty.Read(), "\x1b[?25l\rbusy [                 ] 1,500 so far\x1b[K\x1b]9;4;3;0\x07");
  std::vector<std::string> frames;
  for (int step = 0; step < 16; ++step) {
    tty.now += 0.02;
    bar.Update();
    frames.push_back(tty.Read());
  }
  std::string drawn;
  for (const std::string& f : frames) drawn += f.empty() ? "." : "|" + f.substr(1, f.find('\x1b') - 1);
  // A check finds the next frame due 50 ms after the last (each "." a call that drew nothing),
  // and the stripe a cell further on.
  EXPECT_EQ(drawn,
            ".....|busy [*                ] 1,500 so far..|busy [**               ] 1,500 so far"
            "..|busy [***              ] 1,500 so far..|busy [****             ] 1,500 so far.");
  // Known at last: the normal bar at the next frame, whatever the stripe was doing.
  list.SetTotalSize(3000);
  list.Items(0)->SetSize(3000);
  list.SetBusy(false);
  tty.now += 0.05;
  bar.Update();
  EXPECT_EQ(tty.Read(), "\r 50% [########        ] 1,500 / 3,000\x1b[K\x1b]9;4;1;50\x07");
}

TEST(TerminalBar, ReducedMotionDrawsABusyLineOnce) {
  const struct {
    const char* name;
    std::optional<bool> option;
    const char* environment;
  } cases[] = {
      {"Option", true, nullptr},
      {"Environment", std::nullopt, "1"},
  };
  for (const auto& c : cases) {
    TTerminal tty(30);
    TkyResourceStateList list;
    MakeBusy(list);
    TkyTerminalOptions options = tty.Options();
    options.ReducedMotion = c.option;
    const char* environment = c.environment;
    options.GetEnv = [environment](const char* name) -> const char* {
      return std::string(name) == "KY_REDUCED_MOTION" ? environment : nullptr;
    };
    TkyTerminalBar bar(&list, tty.slave, options);
    bar.Update();
    EXPECT_EQ(tty.Read(), "\x1b[?25l\rbusy [       *****        ]\x1b[K") << c.name;
    for (int step = 0; step < 40; ++step) {
      tty.now += 0.05;
      bar.Update();
    }
    EXPECT_EQ(tty.Read(), "") << c.name << ": the stripe stands still";
  }
}

TEST(TerminalBar, FollowsTheTerminalsWidthAfterSigwinch) {
  TTerminal tty(43);
  TkyResourceStateList list;
  list.InitItems(1, 1000);
  TkyTerminalBar bar(&list, tty.slave, tty.Options());
  bar.Update();
  EXPECT_EQ(tty.Read(), "\x1b[?25l\r  0% [                       ] 0 / 1,000\x1b[K");
  // Narrower: the old line of 40 columns now takes two rows of 23; back up one, clear below.
  tty.Resize(23);
  ::raise(SIGWINCH);
  tty.now += 1.0;
  bar.Update();
  EXPECT_EQ(bar.Columns(), 23);
  EXPECT_EQ(tty.Read(), "\r\x1b[1A\x1b[J\r  0% [             ]\x1b[K");
  // Wider again: the line on the screen fits as it is, so no backing up.
  tty.Resize(43);
  ::raise(SIGWINCH);
  tty.now += 1.0;
  bar.Update();
  EXPECT_EQ(tty.Read(), "\r  0% [                       ] 0 / 1,000\x1b[K");
}

// A line printed right after the terminal narrowed, before any frame: the same backing up,
// and the bar under the text at the new width.
TEST(TerminalBar, PrintsAboveTheBarRightAfterANarrowing) {
  TTerminal tty(43);
  TkyResourceStateList list;
  list.InitItems(1, 1000);
  TkyTerminalBar bar(&list, tty.slave, tty.Options());
  bar.Update();
  tty.Read();
  tty.Resize(23);
  ::raise(SIGWINCH);
  bar.Println("log");
  EXPECT_EQ(tty.Read(), "\r\x1b[1A\x1b[Jlog\n\r  0% [             ]\x1b[K");
  tty.now += 1.0;
  bar.Update();
  EXPECT_EQ(tty.Read(), "") << "the line drawn by Println is the frame's";
}

TEST(TerminalBar, TaskbarProgressOnRequest) {
  TTerminal tty(30);
  TkyResourceStateList list;
  list.InitItems(2, 200);
  TkyTerminalBar bar(&list, tty.slave, tty.Options(tbOn));
  list.SetProcessed(list.Items(0), 84);
  bar.Update();
  EXPECT_NE(tty.Read().find("\x1b]9;4;1;42\x07"), std::string::npos);
  list.SetStatus(list.Items(1), rsFailed);
  tty.now += 1.0;
  bar.Update();
  EXPECT_NE(tty.Read().find("\x1b]9;4;2;42\x07"), std::string::npos) << "a failure shows as error";
  list.SetStatus(list.Items(1), rsErrors);
  tty.now += 1.0;
  bar.Update();
  EXPECT_NE(tty.Read().find("\x1b]9;4;4;42\x07"), std::string::npos) << "errors show as paused";
  bar.Finish();
  const std::string last = tty.Read();
  EXPECT_EQ(last.substr(last.size() - 8), "\x1b]9;4;0\x07") << "the entry is cleared at the end";
}

TEST(TerminalBar, TaskbarProgressOnlyWhereTheTerminalShowsIt) {
  TTerminal tty(30);
  TkyResourceStateList list;
  list.InitItems(1, 100);
  TkyTerminalOptions options = tty.Options(tbAuto);
  options.GetEnv = [](const char* name) -> const char* {
    return std::string(name) == "TERM" ? "xterm-256color" : nullptr;
  };
  TkyTerminalBar bar(&list, tty.slave, options);
  bar.Update();
  bar.Finish();
  EXPECT_EQ(tty.Read().find("\x1b]9"), std::string::npos);
}

// Where the descriptor is not a terminal: no escape character at all, a plain line at the
// start, after each interval and on each change of a status, and a summary at the end.
TEST(TerminalBar, WritesPlainLinesIntoAPipe) {
  int pipe[2];
  ASSERT_EQ(::pipe(pipe), 0);
  NonBlocking(pipe[0]);
  TkyResourceStateList list;
  list.InitItems(4, 4000);
  double now = 10.0;
  TkyTerminalOptions options;
  options.Colors = tcTrueColor;  // asked for, but a pipe gets none
  options.Taskbar = tbOn;
  options.Clock = [&now] { return now; };
  {
    TkyTerminalBar bar(&list, pipe[1], options);
    EXPECT_FALSE(bar.IsTerminal());
    bar.SetTitle("get \x1b[31mred");
    bar.SetAmountUnit({TkyAmountUnit::auBytes, ""});
    bar.Update();
    for (int i = 0; i < 4; ++i) list.SetStatus(list.Items(i), rsProcess);
    now += 1.0;
    bar.Update();  // the statuses changed
    list.SetProcessed(list.Items(0), 500);
    now += 1.0;
    bar.Update();  // only an amount changed, within the interval
    now += 4.0;
    bar.Update();  // the interval is over
    bar.Println("a log line");
    list.SetProcessed(list.Items(0), 1000);
    list.SetStatus(list.Items(0), rsSuccess);
    list.SetStatus(list.Items(1), rsFailed);
    now += 1.0;
    // The destructor finishes.
  }
  const std::string out = Drain(pipe[0]);
  ::close(pipe[0]);
  ::close(pipe[1]);
  EXPECT_EQ(out.find('\x1b'), std::string::npos);
  EXPECT_EQ(out,
            "get ?[31mred: 0% 0 B / 4.0 kB; 4 waiting\n"
            "get ?[31mred: 0% 0 B / 4.0 kB, 0 B/s; 4 in process\n"
            "get ?[31mred: 12% 500 B / 4.0 kB, 90 B/s, 39 s left; 4 in process\n"
            "a log line\n"
            // Parts still in process when it ends: the run stopped.
            "get ?[31mred: stopped 25% 1.0 kB / 4.0 kB; 1 done, 2 in process, 1 failed; in 7 s\n");
}

// A program's own handlers stay its own; the driver takes only signals left at their default.
TEST(TerminalBar, WritesBusyPlainLinesIntoAPipe) {
  int pipe[2];
  ASSERT_EQ(::pipe(pipe), 0);
  NonBlocking(pipe[0]);
  TkyResourceStateList list;
  MakeBusy(list);
  double now = 10.0;
  TkyTerminalOptions options;
  options.Colors = tcTrueColor;
  options.Clock = [&now] { return now; };
  {
    TkyTerminalBar bar(&list, pipe[1], options);
    bar.SetTitle("fetch");
    bar.SetAmountUnit({TkyAmountUnit::auBytes, ""});
    bar.Update();
    list.SetProcessed(list.Items(0), 501'500);
    now += 5.0;
    bar.Update();  // the interval is over: an amount so far and a rate, no time left
    list.SetTotalSize(1'000'000);
    list.Items(0)->SetSize(1'000'000);
    list.SetBusy(false);
    now += 1.0;
    bar.Update();  // the size is known: a line at once
    list.SetBusy(true);
    now += 1.0;
    // The destructor finishes while it is busy again.
  }
  const std::string out = Drain(pipe[0]);
  ::close(pipe[0]);
  ::close(pipe[1]);
  EXPECT_EQ(out.find('\x1b'), std::string::npos);
  EXPECT_EQ(out,
            "fetch: busy 1.5 kB so far; 1 in process\n"
            "fetch: busy 502 kB so far, 100 kB/s; 1 in process\n"
            "fetch: 50% 502 kB / 1.0 MB, 74.1 kB/s, 7 s left; 1 in process\n"
            "fetch: stopped 502 kB; 1 in process; in 7 s\n");
}

TEST(TerminalBar, LeavesAProgramsOwnSignalHandlers) {
  struct sigaction mine {
  }, before{}, during{};
  mine.sa_handler = [](int) {};
  sigemptyset(&mine.sa_mask);
  ASSERT_EQ(::sigaction(SIGINT, &mine, &before), 0);
  {
    TTerminal tty(30);
    TkyResourceStateList list;
    TkyTerminalBar bar(&list, tty.slave, tty.Options());
    ::sigaction(SIGINT, nullptr, &during);
    EXPECT_EQ(during.sa_handler, mine.sa_handler);
  }
  ::sigaction(SIGINT, nullptr, &during);
  EXPECT_EQ(during.sa_handler, mine.sa_handler);
  ::sigaction(SIGINT, &before, nullptr);

  // Asked to take none, it leaves even a default action alone.
  TTerminal tty(30);
  TkyResourceStateList list;
  TkyTerminalOptions options = tty.Options();
  options.CatchSignals = false;
  TkyTerminalBar bar(&list, tty.slave, options);
  for (const int signal : {SIGINT, SIGTERM, SIGWINCH}) {
    ::sigaction(signal, nullptr, &during);
    EXPECT_EQ(during.sa_handler, SIG_DFL) << "signal " << signal;
  }
}

// The output of a child on a pseudo-terminal of 30 columns (in raw mode) that shows a bar
// and then ends in the given way, and how the child ended.
struct TEnding {
  std::string out;
  int status = 0;
};

template <typename End>
TEnding RunOnATerminal(End end) {
  TEnding ending;
  int master = -1;
  struct winsize size {};
  size.ws_col = 30;
  size.ws_row = 10;
  const pid_t child = ::forkpty(&master, nullptr, nullptr, &size);
  EXPECT_GE(child, 0);
  if (child == 0) {
    struct termios raw {};
    ::tcgetattr(STDOUT_FILENO, &raw);
    ::cfmakeraw(&raw);
    ::tcsetattr(STDOUT_FILENO, TCSANOW, &raw);
    TkyResourceStateList list;
    list.InitItems(1, 100);
    TkyTerminalOptions options;
    options.Colors = tcNone;
    options.Unicode = false;
    options.Taskbar = tbOn;
    TkyTerminalBar bar(&list, STDOUT_FILENO, options);
    bar.Update();
    end();
    ::_exit(0);  // not reached
  }
  char buffer[512];
  ssize_t n;
  while ((n = ::read(master, buffer, sizeof buffer)) > 0)
    ending.out.append(buffer, static_cast<std::size_t>(n));
  EXPECT_EQ(::waitpid(child, &ending.status, 0), child);
  ::close(master);
  return ending;
}

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The line's colours reset, the prompt on a line of its own, the cursor shown, the taskbar
// entry cleared.
const std::string kRestore = "\x1b[0m\r\n\x1b[?25h\x1b]9;4;0\x07";

// Interrupted while the bar shows: the terminal restored, and the program ends by the signal
// as it would have without the bar.
TEST(TerminalBar, RestoresTheTerminalOnAnInterrupt) {
  for (const int signal : {SIGINT, SIGTERM}) {
    const TEnding ending = RunOnATerminal([signal] { ::raise(signal); });
    EXPECT_TRUE(WIFSIGNALED(ending.status) && WTERMSIG(ending.status) == signal) << "signal " << signal;
    EXPECT_TRUE(EndsWith(ending.out, kRestore)) << "signal " << signal;
  }
}

// A program that calls exit() with the bar on the screen (no destructor runs) still gets its
// terminal back.
TEST(TerminalBar, RestoresTheTerminalAtExit) {
  const TEnding ending = RunOnATerminal([] { std::exit(3); });
  EXPECT_TRUE(WIFEXITED(ending.status) && WEXITSTATUS(ending.status) == 3);
  EXPECT_TRUE(EndsWith(ending.out, kRestore));
}

// A terminal that takes no escape sequences gets the plain lines.
TEST(TerminalBar, ADumbTerminalGetsPlainLines) {
  TTerminal tty(40);
  TkyResourceStateList list;
  list.InitItems(2, 200);
  TkyTerminalOptions options = tty.Options(tbOn);
  options.GetEnv = [](const char* name) -> const char* {
    return std::string(name) == "TERM" ? "dumb" : nullptr;
  };
  TkyTerminalBar bar(&list, tty.slave, options);
  EXPECT_FALSE(bar.IsTerminal());
  bar.Update();
  bar.Finish();
  const std::string out = tty.Read();
  EXPECT_EQ(out.find('\x1b'), std::string::npos) << out;
  EXPECT_EQ(out, "0% 0 / 200; 2 waiting\nstopped 0% 0 / 200; 2 waiting; in 0 s\n");
}

}  // namespace
}  // namespace ky
