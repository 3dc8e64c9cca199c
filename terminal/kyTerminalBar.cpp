// The driver: the line kept at the bottom of a terminal, or plain lines elsewhere.
#include "terminal/kyTerminalBar.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>

#include "model/kyProgressRates.h"
#include "terminal/kyTerminalText.h"

namespace ky {

using namespace terminal_detail;

namespace {

constexpr double kFrameInterval = 0.05;  // at most 20 frames a second
constexpr double kBusyCycle = 1.6;       // seconds for busy work's stripe to pass, as the widget's
constexpr const char* kHideCursor = "\x1b[?25l";
constexpr const char* kShowCursor = "\x1b[?25h";
constexpr const char* kClearLine = "\r\x1b[2K";
constexpr const char* kTaskbarClear = "\x1b]9;4;0\x07";

// --- Signals and exit -------------------------------------------------------------------
// One driver on a terminal at a time holds the slot: the descriptor and the sequence that
// restores the terminal, written on SIGINT and SIGTERM (when the driver takes them) and at
// exit while its bar shows. The sequence is prepared before the handlers are installed and
// never changes while they are, so a handler only reads it.

std::atomic<bool> gSlotTaken{false};
std::atomic<bool> gShowing{false};  // the slot's bar is on the screen, the cursor hidden
int gSignalFd = -1;
char gRestore[64];
std::size_t gRestoreLength = 0;
volatile std::sig_atomic_t gResized = 0;

void WriteRestore() {
  if (!gShowing.exchange(false)) return;
  std::size_t done = 0;
  while (done < gRestoreLength) {
    const ssize_t n = ::write(gSignalFd, gRestore + done, gRestoreLength - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
}

// A program that calls exit() with the bar still showing gets its cursor back.
void OnExit() { WriteRestore(); }

struct TTaken {
  int signal;
  bool taken = false;
  struct sigaction before {};
};
TTaken gTaken[] = {{SIGINT}, {SIGTERM}, {SIGWINCH}};

// Restores the line and the cursor, then dies of the signal as the program would have.
void OnTerminate(int signal) {
  const int saved = errno;
  WriteRestore();
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  ::sigaction(signal, &fallback, nullptr);
  errno = saved;
  ::raise(signal);
}

void OnResize(int) { gResized = 1; }

static_assert(std::atomic<bool>::is_always_lock_free, "read in signal handlers");

// Takes the slot (false when another driver holds it) and, with signals, those of the
// signals that are at their default action.
bool TakeSlot(int fd, const std::string& restore, bool signals) {
  bool expected = false;
  if (!gSlotTaken.compare_exchange_strong(expected, true)) return false;
  static const bool registered = std::atexit(OnExit) == 0;
  (void)registered;
  gSignalFd = fd;
  gRestoreLength = std::min(restore.size(), sizeof gRestore);
  std::memcpy(gRestore, restore.data(), gRestoreLength);
  gResized = 0;
  for (TTaken& t : gTaken) {
    t.taken = false;
    if (!signals) continue;
    if (::sigaction(t.signal, nullptr, &t.before) != 0) continue;
    if (t.before.sa_handler != SIG_DFL || (t.before.sa_flags & SA_SIGINFO)) continue;
    struct sigaction mine {};
    mine.sa_handler = t.signal == SIGWINCH ? OnResize : OnTerminate;
    sigemptyset(&mine.sa_mask);
    mine.sa_flags = SA_RESTART;
    t.taken = ::sigaction(t.signal, &mine, nullptr) == 0;
  }
  return true;
}

// Gives back what TakeSlot took: the slot, and the signals unless the program has set a
// handler of its own since.
void ReleaseSlot() {
  gShowing.store(false);
  for (TTaken& t : gTaken) {
    if (!t.taken) continue;
    struct sigaction now {};
    if (::sigaction(t.signal, nullptr, &now) == 0 &&
        (now.sa_handler == OnResize || now.sa_handler == OnTerminate))
      ::sigaction(t.signal, &t.before, nullptr);
    t.taken = false;
  }
  gSlotTaken.store(false);
}

bool Taken(int signal) {
  for (const TTaken& t : gTaken)
    if (t.signal == signal) return t.taken;
  return false;
}

double SteadySeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

class TkyTerminalBar::TImpl {
public:
  TImpl(TkyResourceStateList* list, int fd, TkyTerminalOptions options)
      : list_(list), fd_(fd), options_(std::move(options)) {
    if (!list_) throw Exception("The terminal bar needs a list");
    if (!options_.Clock) options_.Clock = SteadySeconds;
    rates_ = std::make_unique<TkyProgressRates>(list_, options_.Clock);
    terminal_ = ::isatty(fd_) == 1;
    kind_ = TerminalKindFromEnvironment(options_.GetEnv);
    if (options_.Colors) kind_.Colors = *options_.Colors;
    if (options_.Unicode) kind_.Unicode = *options_.Unicode;
    taskbar_ = terminal_ && (options_.Taskbar == tbOn ||
                             (options_.Taskbar == tbAuto && TerminalShowsTaskbarProgress(options_.GetEnv)));
    // A terminal that takes no escape sequences gets the plain lines.
    if (terminal_) {
      const char* term = options_.GetEnv ? options_.GetEnv("TERM") : std::getenv("TERM");
      terminal_ = !(term && std::strcmp(term, "dumb") == 0);
    }
    if (!terminal_) kind_.Colors = tcNone;
    if (options_.ReducedMotion) {
      reducedMotion_ = *options_.ReducedMotion;
    } else {
      const char* reduced =
          options_.GetEnv ? options_.GetEnv("KY_REDUCED_MOTION") : std::getenv("KY_REDUCED_MOTION");
      reducedMotion_ = reduced && std::strcmp(reduced, "1") == 0;
    }
    busyStart_ = options_.Clock();
    ReadColumns();
    if (terminal_) {
      // The bar stays as it was drawn, the prompt comes on the next line (after the "^C" the
      // terminal echoes, for which the line leaves room).
      std::string restore = std::string("\x1b[0m\r\n") + kShowCursor;
      if (taskbar_) restore += kTaskbarClear;
      ownSlot_ = TakeSlot(fd_, restore, options_.CatchSignals);
    }
  }

  ~TImpl() {
    if (ownSlot_) ReleaseSlot();
  }

  void SetTitle(std::string_view title) { title_ = std::string(title); }
  void SetUnit(const TkyAmountUnit& unit) { unit_ = unit; }

  void Update() {
    if (finished_) return;
    const double now = options_.Clock();
    if (terminal_) {
      if (started_ && now - lastFrame_ < kFrameInterval && now >= lastFrame_) return;
      Frame(now, false);
    } else {
      Plain(now);
    }
  }

  void Println(std::string_view text) {
    // Each line of the text in turn, so that a text ending in a line end prints no empty line.
    std::string lines;
    std::size_t start = 0;
    while (true) {
      const std::size_t end = text.find('\n', start);
      lines += text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
      lines += '\n';
      if (end == std::string_view::npos || end + 1 == text.size()) break;
      start = end + 1;
    }
    if (!terminal_ || finished_ || !shown_) {
      Write(lines);
      return;
    }
    // The bar comes back under the text in the same write, drawn again for a new width.
    std::string back = Rewind();
    if (back.empty()) back = kClearLine;
    if (lineWidth_ != LineWidth())
      Draw(RenderTerminalLine(*list_, LineWidth(), kind_, FrameFigures(), &cells_));
    Write(back + lines + "\r" + line_ + "\x1b[K");
  }

  void Finish() {
    if (finished_) return;
    const double now = options_.Clock();
    if (terminal_) {
      Frame(now, true);
    } else {
      rates_->Sample();
      Write(Summary(now));
    }
    finished_ = true;
    if (ownSlot_) {
      ReleaseSlot();
      ownSlot_ = false;
    }
  }

  bool IsTerminal() const { return terminal_; }
  int Columns() const { return columns_; }
  const TkyTerminalKind& Kind() const { return kind_; }
  TkyProgressRates* Rates() const { return rates_.get(); }

private:
  void ReadColumns() {
    struct winsize size {};
    if (terminal_ && ::ioctl(fd_, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) {
      columns_ = size.ws_col;
      return;
    }
    const char* columns = options_.GetEnv ? options_.GetEnv("COLUMNS") : std::getenv("COLUMNS");
    const int value = columns ? std::atoi(columns) : 0;
    columns_ = value > 0 && value < 10000 ? value : 80;
  }

  TkyTerminalFigures Figures() const {
    TkyTerminalFigures figures;
    figures.Title = title_;
    figures.Unit = unit_;
    TakeRates(*rates_, figures);
    return figures;
  }

  // The figures for a frame: each padded to the widest it has been at this width, so that
  // the band keeps its width (and its kept cells) while they change.
  TkyTerminalFigures FrameFigures() {
    TkyTerminalFigures figures = Figures();
    if (widestColumns_ != columns_) widest_ = {};
    widestColumns_ = columns_;
    widest_[0] = std::max(widest_[0], ColumnsOf(AmountsText(*list_, unit_)));
    if (figures.TimeLeft)
      widest_[1] = std::max(widest_[1], ColumnsOf(DurationText(*figures.TimeLeft) + " left"));
    if (figures.Rate) widest_[2] = std::max(widest_[2], ColumnsOf(RateText(*figures.Rate, unit_)));
    figures.MinColumns = widest_;
    if (reducedMotion_) {
      figures.BusyPhase = 0.5;
    } else {
      const double phase = std::fmod(options_.Clock() - busyStart_, kBusyCycle) / kBusyCycle;
      figures.BusyPhase = phase >= 0.0 ? phase : 0.0;
    }
    return figures;
  }

  // The taskbar entry's sequence for the list now: error for a failure, paused for errors,
  // indeterminate without a whole or while busy, else the percent.
  std::string Taskbar() const {
    if (list_->TotalSize() <= 0 || list_->Busy()) return "\x1b]9;4;3;0\x07";
    const std::string percent = PercentText(*list_);
    const std::string number =
        percent.substr(percent.find_first_not_of(' '), percent.size() - 1 - percent.find_first_not_of(' '));
    const TkyResourceStatus status = list_->GetStatus();
    const char* state = status == rsFailed ? "2" : status == rsErrors ? "4" : "1";
    return std::string("\x1b]9;4;") + state + ';' + number + '\x07';
  }

  // Three columns short of the width: the cursor never waits at the margin to wrap, and the
  // "^C" of an interrupt fits after the line.
  int LineWidth() const { return std::max(columns_ - 3, 1); }

  // The line as drawn on the screen.
  void Draw(std::string line) {
    line_ = std::move(line);
    lineColumns_ = ColumnsOf(line_);
    lineWidth_ = LineWidth();
  }

  // Reads the width again where it may have changed (at every call where the program keeps
  // SIGWINCH). A terminal that narrowed reflowed the bar's line over several rows, the cursor
  // on the last: returns what moves back to the first and clears what lies below, else
  // nothing.
  std::string Rewind() {
    const int before = columns_;
    if (!ownSlot_ || !Taken(SIGWINCH) || gResized) {
      gResized = 0;
      ReadColumns();
    }
    if (shown_ && columns_ < before && lineColumns_ > columns_)
      return "\r\x1b[" + std::to_string((lineColumns_ - 1) / columns_) + "A\x1b[J";
    return {};
  }

  void Frame(double now, bool last) {
    const std::string back = Rewind();
    rates_->Sample();
    std::string line = RenderTerminalLine(*list_, LineWidth(), kind_, FrameFigures(), &cells_);
    std::string taskbar = taskbar_ ? Taskbar() : std::string();
    std::string frame;
    if (!started_) {
      frame += kHideCursor;
      // From here an interrupt or an exit restores the cursor, even one within this write.
      if (ownSlot_) gShowing.store(true);
    }
    if (line != line_ || !shown_ || !back.empty()) frame += back + "\r" + line + "\x1b[K";
    if (taskbar != taskbar_sent_) frame += taskbar;
    if (last) {
      frame += '\n';
      frame += kShowCursor;
      if (taskbar_) frame += kTaskbarClear;
    }
    started_ = true;
    lastFrame_ = now;
    if (frame.empty()) return;
    Draw(std::move(line));
    taskbar_sent_ = std::move(taskbar);
    shown_ = Write(frame) && !last;
  }

  // What the statuses are, to tell when a plain line is due.
  std::array<int, 8> StatusKey() const {
    std::array<int, 8> key{};
    for (int s = 0; s < 6; ++s)
      key[static_cast<std::size_t>(s)] = list_->StatusCount(static_cast<TkyResourceStatus>(s));
    key[6] = list_->GetStatus();
    key[7] = list_->Busy();
    return key;
  }

  // "copy: 30% 1.5 kB / 5.0 kB, 12.3 kB/s, 3 min 10 s left; 1 done, 1 in process, 1 failed"
  // how, when given, stands after the title ("copy: finished 100% ...").
  std::string PlainLine(bool withRates, const char* how = nullptr) const {
    std::string text = PrintableText(title_, kind_.Unicode);
    if (how) text += (text.empty() ? "" : ": ") + std::string(how);
    if (!text.empty()) text += how ? " " : ": ";
    const std::string percent = PercentText(*list_);
    // A summary of busy work tells how it ended and what it did: "copy: stopped 420 MB".
    if (how && list_->Busy())
      text += AmountText(list_->GetTotalProcessed(), unit_);
    else
      text += percent.substr(percent.find_first_not_of(' ')) + ' ' + AmountsText(*list_, unit_);
    if (withRates) {
      const TkyTerminalFigures figures = Figures();
      if (figures.Rate) text += ", " + RateText(*figures.Rate, unit_);
      if (figures.TimeLeft && !list_->Busy() && std::round(*figures.TimeLeft) >= 1.0)
        text += ", " + DurationText(*figures.TimeLeft) + " left";
    }
    static constexpr struct {
      TkyResourceStatus status;
      const char* word;
    } kWords[] = {{rsSuccess, "done"},       {rsProcess, "in process"},    {rsFailed, "failed"},
                  {rsErrors, "with errors"}, {rsTerminated, "terminated"}, {rsUnknown, "waiting"}};
    std::string counts;
    for (const auto& w : kWords) {
      const int n = list_->StatusCount(w.status);
      if (n == 0) continue;
      counts += (counts.empty() ? "" : ", ") + std::to_string(n) + ' ' + w.word;
    }
    if (!counts.empty()) text += "; " + counts;
    return text;
  }

  void Plain(double now) {
    const std::array<int, 8> key = StatusKey();
    if (started_ && key == statusKey_ && now - lastPlain_ < options_.PlainInterval && now >= lastPlain_)
      return;
    if (!started_) startTime_ = now;
    started_ = true;
    statusKey_ = key;
    lastPlain_ = now;
    rates_->Sample();
    Write(PlainLine(true) + '\n');
  }

  std::string Summary(double now) const {
    // Finished: everything done (or every part a success); a run that ends short of that
    // without a failure stopped.
    const bool done = list_->TotalSize() > 0 && !list_->Busy()
                          ? list_->GetTotalProcessed() >= list_->TotalSize()
                          : list_->StatusCount(rsSuccess) == list_->Count();
    const char* how = done ? "finished" : "stopped";
    switch (list_->GetStatus()) {
      case rsFailed: how = "failed"; break;
      case rsErrors: how = "finished with errors"; break;
      case rsTerminated: how = "terminated"; break;
      case rsProcess: how = "stopped"; break;
      default: break;
    }
    std::string text = PlainLine(false, how);
    if (started_) text += "; in " + DurationText(now - startTime_);
    return text + '\n';
  }

  // One write for the whole of text (again after a signal, or for what a short write left);
  // false when the descriptor took no more.
  bool Write(const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
      const ssize_t n = ::write(fd_, text.data() + done, text.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      done += static_cast<std::size_t>(n);
    }
    return true;
  }

  TkyResourceStateList* list_;
  int fd_;
  TkyTerminalOptions options_;
  std::unique_ptr<TkyProgressRates> rates_;
  TkyTerminalCells cells_;
  TkyTerminalKind kind_;
  bool terminal_ = false;
  bool taskbar_ = false;
  bool ownSlot_ = false;
  int columns_ = 80;
  std::string title_;
  TkyAmountUnit unit_;

  bool started_ = false;
  bool finished_ = false;
  bool shown_ = false;  // the bar's line is on the screen
  double lastFrame_ = 0.0;
  std::string line_;
  int lineColumns_ = 0;
  int lineWidth_ = 0;  // the width line_ was rendered for
  std::array<int, 3> widest_{};
  int widestColumns_ = 0;
  std::string taskbar_sent_;
  double startTime_ = 0.0;
  double lastPlain_ = 0.0;
  std::array<int, 8> statusKey_{};
  bool reducedMotion_ = false;
  double busyStart_ = 0.0;  // the clock when the stripe set out
};

TkyTerminalBar::TkyTerminalBar(TkyResourceStateList* List, int Fd, TkyTerminalOptions Options)
    : impl_(std::make_unique<TImpl>(List, Fd, std::move(Options))) {}

TkyTerminalBar::~TkyTerminalBar() {
  try {
    impl_->Finish();
  } catch (...) {
    // A destructor reports nothing; the terminal is as Finish left it.
  }
}

void TkyTerminalBar::SetTitle(std::string_view Title) { impl_->SetTitle(Title); }
void TkyTerminalBar::SetAmountUnit(const TkyAmountUnit& Unit) { impl_->SetUnit(Unit); }
void TkyTerminalBar::Update() { impl_->Update(); }
void TkyTerminalBar::Println(std::string_view Text) { impl_->Println(Text); }
void TkyTerminalBar::Finish() { impl_->Finish(); }
bool TkyTerminalBar::IsTerminal() const { return impl_->IsTerminal(); }
int TkyTerminalBar::Columns() const { return impl_->Columns(); }
const TkyTerminalKind& TkyTerminalBar::Kind() const { return impl_->Kind(); }
TkyProgressRates* TkyTerminalBar::Rates() const { return impl_->Rates(); }

}  // namespace ky
