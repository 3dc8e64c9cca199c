// A multi-part progress bar on a terminal, without Qt: a pure renderer of one line, and a
// driver that keeps that line at the bottom of a terminal (or writes plain lines to a file).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "kyProgressExport.h"
#include "model/kyResourceState.h"
#include "terminal/kyTerminalUnits.h"

namespace ky {

class TkyProgressRates;
class TkyDenseSummary;

// How many colours the terminal shows.
enum TkyTerminalColors : std::uint8_t { tcNone, tc16, tc256, tcTrueColor };

// What the renderer may write: its colours, and whether the line may hold characters beyond
// ASCII (block elements), which needs a UTF-8 locale.
struct TkyTerminalKind {
  TkyTerminalColors Colors = tcNone;
  bool Unicode = false;
  friend bool operator==(const TkyTerminalKind&, const TkyTerminalKind&) = default;
};

// Reads one environment variable: nullptr when it is not set. Empty means getenv.
using TkyGetEnv = std::function<const char*(const char*)>;

// The terminal as its environment describes it. Colours: none when NO_COLOR is set and not
// empty, or TERM is unset, empty or "dumb"; 24-bit when COLORTERM is "truecolor" or
// "24bit"; 256 when TERM names 256 colours; else 16. Unicode when the first of LC_ALL,
// LC_CTYPE and LANG that is set and not empty names the UTF-8 codeset.
KY_EXPORT TkyTerminalKind TerminalKindFromEnvironment(const TkyGetEnv& GetEnv = {});

// Whether the terminal is one known to show the OSC 9;4 progress on its tab or taskbar entry:
// Windows Terminal (WT_SESSION), ConEmu (ConEmuPID), Ghostty (TERM_PROGRAM=ghostty or
// TERM=xterm-ghostty) and iTerm2 (TERM_PROGRAM=iTerm.app); never inside tmux or screen,
// which do not pass it on.
KY_EXPORT bool TerminalShowsTaskbarProgress(const TkyGetEnv& GetEnv = {});

// What the line shows beside the list's parts.
struct TkyTerminalFigures {
  std::string_view Title;          // before the bar, as width allows
  TkyAmountUnit Unit;              // how the amounts read
  std::optional<double> Rate;      // amount per second, when known
  std::optional<double> TimeLeft;  // seconds, when known
  // The least columns of the amount, the time left and the rate, padded on the left: a
  // caller that draws one line after another passes the widest each has been, so that the
  // band keeps its width while the figures change.
  std::array<int, 3> MinColumns{};
  // Where the stripe over busy work stands: at 0 it enters at the start of the band (of a busy
  // part's cells), at 1 it has left past the end. Outside 0..1 reads as 0.
  double BusyPhase = 0.0;
};

// The figures of a rates object (its TotalRate, once any time has passed, and TimeLeft).
KY_EXPORT void TakeRates(const TkyProgressRates& Rates, TkyTerminalFigures& Figures);

class TkyTerminalCells;

// One line of at most Width columns (no line end, no cursor movement): the title, the total
// as a percent, the parts as a band of cells, the amount done and the whole, the rate and the
// time left, each shown as the width allows (the percent and the band first). Each cell is an
// equal share of the whole, summarised as the bar's dense summary does (a failed part shows,
// then errors, then terminated; else the cell is filled when at least half of its share is
// done, in the colour of the status that did most); a cell partly done is drawn with eighth
// blocks (or, in ASCII, '-' below half, '=' from half and '#' when whole). Failed, error and
// terminated cells carry a mark ('X', '!', '~') as well as their colour. Busy work (a list
// whose size is not known yet, a busy part) shows a short lighter stripe at Figures.BusyPhase
// over the band (over the part's own cells), in medium shades (U+2592) or, in ASCII, '*';
// the marks stay. A busy list reads "busy" for the percent and "420 MB so far" for the
// amount, and shows no time left. A list with nothing busy pays one check for it. Colour
// sequences only for a kind with colours; characters beyond ASCII only for a Unicode kind. A width
// below 1 gives an empty line. Cells, when given, keep the band's work for the next render.
KY_EXPORT std::string RenderTerminalLine(const TkyResourceStateList& List, int Width,
                                         const TkyTerminalKind& Kind, const TkyTerminalFigures& Figures = {},
                                         TkyTerminalCells* Cells = nullptr);

// The cells of a line's band kept between renders of one list, so that after a few changes
// of a large list a render costs the changes, not the parts (the list's record of changes,
// as TkyDenseSummary keeps it). Any list and width may be given; it starts again when they
// differ from the last render.
class KY_EXPORT TkyTerminalCells {
public:
  TkyTerminalCells();
  ~TkyTerminalCells();
  TkyTerminalCells(const TkyTerminalCells&) = delete;
  TkyTerminalCells& operator=(const TkyTerminalCells&) = delete;

  class TState;

private:
  friend std::string RenderTerminalLine(const TkyResourceStateList&, int, const TkyTerminalKind&,
                                        const TkyTerminalFigures&, TkyTerminalCells*);
  std::unique_ptr<TState> state_;
};

// The terminal's own progress on its tab or taskbar entry (OSC 9;4).
enum TkyTaskbarMode : std::uint8_t {
  tbAuto,  // only in terminals known to show it (TerminalShowsTaskbarProgress)
  tbOn,
  tbOff,
};

// Overrides of what the driver reads from its environment.
struct TkyTerminalOptions {
  std::optional<TkyTerminalColors> Colors;  // empty: from the environment
  std::optional<bool> Unicode;              // empty: from the locale's environment
  TkyTaskbarMode Taskbar = tbAuto;
  // Whether the stripe over busy work stands still in the middle (empty: KY_REDUCED_MOTION
  // set to "1"); a busy line then draws no frame until something changes.
  std::optional<bool> ReducedMotion;
  // Whether the driver restores the terminal on SIGINT and SIGTERM and follows SIGWINCH. It
  // takes a signal only while the program leaves it at its default action, so a program's
  // own handlers stay its own (it then calls Finish itself); false takes none.
  bool CatchSignals = true;
  // Seconds between the plain lines written where the descriptor is not a terminal.
  double PlainInterval = 5.0;
  // Seconds on a steady scale (std::chrono::steady_clock when empty), for the frame rate,
  // the plain lines and the rates.
  std::function<double()> Clock;
  // Environment reader for the defaults above (getenv when empty).
  TkyGetEnv GetEnv;
};

// Keeps a list's line at the bottom of the terminal on a file descriptor. On a terminal: the
// width from the terminal (again after SIGWINCH), a frame at most 20 times a second and only
// when the line changed (busy work's stripe moves along its band every 1.6 seconds, so a
// busy line changes as the clock runs), each frame in one write, the cursor hidden while the
// bar shows; a busy list's taskbar entry is indeterminate. On
// anything else (a pipe, a file) it writes no escape sequence at all: a plain line every
// PlainInterval seconds and whenever a status changed, and a summary at the end. The list
// must outlive the driver; the driver never takes the list's OnChanged. Single-threaded: call
// it from the thread that changes the list. The descriptor stays open.
//
// Leaving: Finish (or the destructor) draws the last frame. On SIGINT or SIGTERM (where the
// driver took them), and at exit() while the bar shows, the colours are reset, the cursor is
// shown and the taskbar entry cleared, the bar left as it was with the prompt on the next
// line; then the signal ends the program as it would have. One driver on a terminal at a
// time does this (the first made); others draw but restore only through Finish. A terminal
// whose TERM is "dumb" gets the plain lines.
class KY_EXPORT TkyTerminalBar {
public:
  TkyTerminalBar(TkyResourceStateList* List, int Fd, TkyTerminalOptions Options = {});
  ~TkyTerminalBar();  // as Finish()
  TkyTerminalBar(const TkyTerminalBar&) = delete;
  TkyTerminalBar& operator=(const TkyTerminalBar&) = delete;

  // Shown before the bar as width allows; control characters show as '?'.
  void SetTitle(std::string_view Title);
  void SetAmountUnit(const TkyAmountUnit& Unit);

  // Draws when a frame is due (at most 20 a second) and the line changed; call at will.
  void Update();
  // Prints Text and a line end above the bar (each line of a text with line ends in turn).
  // The text is written as it is: the program's own colours pass through.
  void Println(std::string_view Text);
  // The last frame and a line end (or the final summary), the cursor shown, the taskbar
  // entry cleared. Idempotent; after it, Update does nothing and Println prints plain lines.
  void Finish();

  // Whether the descriptor is a terminal (frames) rather than a pipe or file (plain lines).
  bool IsTerminal() const;
  // The terminal's columns as last read (80 where it cannot be read).
  int Columns() const;
  const TkyTerminalKind& Kind() const;
  // The rates behind the line's rate and time left, sampled at each frame (and plain line);
  // its Window and StallAfter may be set.
  TkyProgressRates* Rates() const;

  class TImpl;

private:
  std::unique_ptr<TImpl> impl_;
};

}  // namespace ky
