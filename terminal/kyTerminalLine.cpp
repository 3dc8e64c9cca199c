// One line of a terminal for a list: the renderer and what it reads of the environment.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "component/kyProgressSummary.h"
#include "model/kyProgressRates.h"
#include "terminal/kyTerminalBar.h"
#include "terminal/kyTerminalText.h"

namespace ky {

namespace {

const char* Read(const TkyGetEnv& getEnv, const char* name) {
  return getEnv ? getEnv(name) : std::getenv(name);
}

bool Set(const char* value) { return value != nullptr && *value != '\0'; }

std::string Lower(const char* value) {
  std::string text = value ? value : "";
  for (char& c : text) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return text;
}

bool Has(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

// --- Colours ----------------------------------------------------------------------------

struct TRgb {
  int r, g, b;
};

// The bar's default look on a dark terminal: the artwork's fills at their full colour
// (green for success, red for failed, amber for errors, as the themed item states map them)
// and the partial fill's tint (the green lightened by white) for everything still in process;
// the band lies on the artwork's dark trough.
constexpr TRgb kSuccess{58, 178, 64};
constexpr TRgb kFailed{210, 60, 52};
constexpr TRgb kErrors{238, 178, 38};
constexpr TRgb kPartial{95, 192, 100};
constexpr TRgb kTrough{42, 43, 48};

// The same in xterm's 256 colours (the nearest of its cube, but for the partial tint, whose
// nearest is the success green's: the next lighter green instead) and in the sixteen colours'
// codes (foreground; the trough as a background).
constexpr int kSuccess256 = 71, kFailed256 = 167, kErrors256 = 214, kPartial256 = 114, kTrough256 = 236;
constexpr int kSuccess16 = 32, kFailed16 = 31, kErrors16 = 33, kPartial16 = 92, kTrough16 = 100;

enum TPaint : std::uint8_t { pSuccess, pFailed, pErrors, pPartial };

struct TPaintColors {
  TRgb rgb;
  int code256, code16;
};

TPaintColors ColorsOf(TPaint paint) {
  switch (paint) {
    case pSuccess: return {kSuccess, kSuccess256, kSuccess16};
    case pFailed: return {kFailed, kFailed256, kFailed16};
    case pErrors: return {kErrors, kErrors256, kErrors16};
    case pPartial: break;
  }
  return {kPartial, kPartial256, kPartial16};
}

// "38;..." or "48;..." for a colour in the kind's depth.
std::string ColorCode(TkyTerminalColors depth, bool background, const TPaintColors& colors) {
  const TRgb rgb = colors.rgb;
  const char* layer = background ? "48" : "38";
  switch (depth) {
    case tcTrueColor:
      return std::string(layer) + ";2;" + std::to_string(rgb.r) + ';' + std::to_string(rgb.g) + ';' +
             std::to_string(rgb.b);
    case tc256: return std::string(layer) + ";5;" + std::to_string(colors.code256);
    case tc16: return std::to_string(colors.code16);
    case tcNone: break;
  }
  return {};
}

// --- Text -------------------------------------------------------------------------------

// The length of the UTF-8 sequence that starts with lead, or 0 for a byte that starts none.
int SequenceLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

// Text as the line may show it: one column a character, control characters (and, without
// Unicode, anything beyond ASCII; with it, bytes that are not UTF-8) as '?'. Returns the
// characters, each as its bytes.
std::vector<std::string> Characters(std::string_view text, bool unicode) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    int length = SequenceLength(lead);
    bool valid = length > 0 && i + static_cast<std::size_t>(length) <= text.size();
    for (int k = 1; valid && k < length; ++k)
      valid = (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
    if (!valid) length = 1;
    const std::string_view character = text.substr(i, static_cast<std::size_t>(length));
    // C1 controls are U+0080..U+009F: C2 80 to C2 9F.
    const bool control =
        lead < 0x20 || lead == 0x7F ||
        (valid && length == 2 && lead == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0);
    if (!valid || control || (length > 1 && !unicode))
      out.emplace_back("?");
    else
      out.emplace_back(character);
    i += static_cast<std::size_t>(length);
  }
  return out;
}

// At most columns characters of text, the last one an ellipsis when it was cut.
std::string Fit(const std::vector<std::string>& characters, int columns, bool unicode) {
  std::string out;
  if (columns <= 0) return out;
  const auto n = static_cast<std::size_t>(columns);
  if (characters.size() <= n) {
    for (const std::string& c : characters) out += c;
    return out;
  }
  const char* ellipsis = unicode ? "\u2026" : ".";
  for (std::size_t i = 0; i + 1 < n; ++i) out += characters[i];
  return out + ellipsis;
}

}  // namespace

TkyTerminalKind TerminalKindFromEnvironment(const TkyGetEnv& GetEnv) {
  TkyTerminalKind kind;
  const std::string term = Lower(Read(GetEnv, "TERM"));
  const std::string colorTerm = Lower(Read(GetEnv, "COLORTERM"));
  if (Set(Read(GetEnv, "NO_COLOR")) || term.empty() || term == "dumb")
    kind.Colors = tcNone;
  else if (colorTerm == "truecolor" || colorTerm == "24bit")
    kind.Colors = tcTrueColor;
  else if (Has(term, "256color"))
    kind.Colors = tc256;
  else
    kind.Colors = tc16;
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = Read(GetEnv, name);
    if (!Set(value)) continue;
    const std::string locale = Lower(value);
    kind.Unicode = Has(locale, "utf-8") || Has(locale, "utf8");
    break;
  }
  return kind;
}

bool TerminalShowsTaskbarProgress(const TkyGetEnv& GetEnv) {
  const std::string term = Lower(Read(GetEnv, "TERM"));
  if (Set(Read(GetEnv, "TMUX")) || Set(Read(GetEnv, "STY")) || term.rfind("screen", 0) == 0 ||
      term.rfind("tmux", 0) == 0)
    return false;
  const std::string program = Lower(Read(GetEnv, "TERM_PROGRAM"));
  return Set(Read(GetEnv, "WT_SESSION")) || Set(Read(GetEnv, "ConEmuPID")) || program == "ghostty" ||
         term == "xterm-ghostty" || program == "iterm.app";
}

void TakeRates(const TkyProgressRates& Rates, TkyTerminalFigures& Figures) {
  Figures.Rate.reset();
  if (Rates.Elapsed() > 0.0) Figures.Rate = Rates.TotalRate();
  Figures.TimeLeft = Rates.TimeLeft();
}

// --- The band's cells -------------------------------------------------------------------

// Per cell, how much of its share is done (1 = the whole share), kept from the list's
// record of changes, beside the dense summary that says what each cell shows.
class TkyTerminalCells::TState {
public:
  // The cells of list over width cells: what each shows (a status, or -1: not filled) and
  // how much of it is done.
  void Bring(const TkyResourceStateList& list, int width) {
    const bool same = &list == list_ && width == width_ && list.TotalSize() == total_;
    if (!same || !(list.ChangeStamp() == stamp_ ||
                   list.ChangesSince(stamp_, [&](const TkyPartChange& change) { Apply(change); })))
      Recount(list, width);
    stamp_ = list.ChangeStamp();
    runs_ = summary_.Runs(list, width);
  }

  double Done(int cell) const { return done_[static_cast<std::size_t>(cell)]; }
  const std::vector<TkyDenseRun>& Runs() const { return *runs_; }

private:
  // The part's processed span [from, to) in amounts, clipped to the whole; false when empty.
  bool Span(std::int64_t offset, std::int64_t size, std::int64_t processed, long double& from,
            long double& to) const {
    const auto total = static_cast<std::uint64_t>(total_);
    const auto start = static_cast<std::uint64_t>(offset);
    if (start >= total || processed <= 0) return false;
    const std::uint64_t room = std::min(static_cast<std::uint64_t>(size), total - start);
    const std::uint64_t done = std::min(static_cast<std::uint64_t>(processed), room);
    from = static_cast<long double>(start);
    to = static_cast<long double>(start + done);
    return done > 0;
  }

  // Adds sign x the span [from, to) (amounts) to the cells it covers; whole cells between its
  // ends go into delta when given (a recount), else straight into the cells.
  void Add(long double from, long double to, double sign, std::vector<double>* delta) {
    const long double scale = static_cast<long double>(width_) / static_cast<long double>(total_);
    const long double a = from * scale, b = to * scale;
    const auto last = static_cast<std::int64_t>(width_) - 1;
    const std::int64_t ca = std::min(static_cast<std::int64_t>(a), last);
    const std::int64_t cb = std::min(static_cast<std::int64_t>(b), last);
    auto at = [&](std::int64_t c) -> double& { return done_[static_cast<std::size_t>(c)]; };
    if (ca == cb) {
      at(ca) += sign * static_cast<double>(b - a);
      return;
    }
    at(ca) += sign * static_cast<double>(static_cast<long double>(ca + 1) - a);
    at(cb) += sign * static_cast<double>(b - static_cast<long double>(cb));
    if (delta) {
      (*delta)[static_cast<std::size_t>(ca + 1)] += sign;
      (*delta)[static_cast<std::size_t>(cb)] -= sign;
    } else {
      for (std::int64_t c = ca + 1; c < cb; ++c) at(c) += sign;
    }
  }

  void Recount(const TkyResourceStateList& list, int width) {
    list_ = &list;
    width_ = width;
    total_ = list.TotalSize();
    done_.assign(static_cast<std::size_t>(std::max(width, 0)), 0.0);
    if (width <= 0 || total_ <= 0) return;
    std::vector<double> delta(done_.size() + 1, 0.0);
    for (int i = 0; i < list.Count(); ++i) {
      const TkyResourceStateItem* item = list.Items(i);
      long double from, to;
      if (Span(item->Offset(), item->Size(), item->Processed(), from, to)) Add(from, to, 1.0, &delta);
    }
    double running = 0.0;
    for (std::size_t c = 0; c < done_.size(); ++c) {
      running += delta[c];
      done_[c] += running;
    }
    // Starts the record of changes for the next render.
    list.ChangesSince(list.ChangeStamp(), [](const TkyPartChange&) {});
  }

  void Apply(const TkyPartChange& change) {
    if (width_ <= 0 || total_ <= 0) return;
    long double from, to;
    if (Span(change.Offset, change.Size, change.OldProcessed, from, to)) Add(from, to, -1.0, nullptr);
    if (Span(change.Offset, change.Size, change.NewProcessed, from, to)) Add(from, to, 1.0, nullptr);
  }

  const TkyResourceStateList* list_ = nullptr;
  int width_ = -1;
  std::int64_t total_ = 0;
  std::uint64_t stamp_ = 0;
  std::vector<double> done_;
  TkyDenseSummary summary_;
  std::shared_ptr<const std::vector<TkyDenseRun>> runs_;
};

TkyTerminalCells::TkyTerminalCells() : state_(std::make_unique<TState>()) {}
TkyTerminalCells::~TkyTerminalCells() = default;

namespace {

// The band of cells, with its colours; opened and closed on the kind's terms.
std::string Band(const TkyTerminalCells::TState& cells, int width, const TkyTerminalKind& kind) {
  static constexpr std::array<const char*, 9> kEighths = {" ",      "\u258F", "\u258E", "\u258D", "\u258C",
                                                          "\u258B", "\u258A", "\u2589", "\u2588"};
  static constexpr std::array<char, 9> kAscii = {' ', '-', '-', '-', '=', '=', '=', '=', '#'};
  const bool colors = kind.Colors != tcNone;
  std::string out;
  if (!colors) out += '[';
  int painted = -1;  // the foreground last set
  if (colors) out += "\x1b[" + ColorCode(kind.Colors, true, {kTrough, kTrough256, kTrough16}) + 'm';
  const std::vector<TkyDenseRun>& runs = cells.Runs();
  std::size_t run = 0;
  for (int c = 0; c < width; ++c) {
    while (run < runs.size() && runs[run].Start + runs[run].Length <= c) ++run;
    const bool inRun = run < runs.size() && runs[run].Start <= c;
    const TkyResourceStatus shown = inRun ? KnownStatus(runs[run].Status) : rsUnknown;
    const double done = cells.Done(c);
    const int eighths = static_cast<int>(std::floor(std::clamp(done, 0.0, 1.0) * 8.0 + 1e-9));
    std::string glyph;
    TPaint paint = pPartial;
    if (inRun && (shown == rsFailed || shown == rsErrors || shown == rsTerminated)) {
      glyph = shown == rsFailed ? "X" : shown == rsErrors ? "!" : "~";
      paint = shown == rsFailed ? pFailed : shown == rsErrors ? pErrors : pPartial;
    } else {
      // The dense summary decides whether the cell is filled; the amount only how far.
      const int e = inRun ? std::clamp(eighths, 4, 8) : std::clamp(eighths, 0, 3);
      glyph = kind.Unicode ? kEighths[static_cast<std::size_t>(e)]
                           : std::string(1, kAscii[static_cast<std::size_t>(e)]);
      paint = inRun && shown == rsSuccess ? pSuccess : pPartial;
      if (e == 0) {
        out += glyph;
        continue;
      }
    }
    if (colors && painted != paint) {
      out += "\x1b[" + ColorCode(kind.Colors, false, ColorsOf(paint)) + 'm';
      painted = paint;
    }
    out += glyph;
  }
  out += colors ? "\x1b[0m" : "]";
  return out;
}

constexpr int kBandMin = 10;

// The columns of text without escape sequences: its characters.
int ColumnsOf(const std::string& text) {
  int columns = 0;
  for (const char c : text) columns += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return columns;
}

std::string Padded(const std::string& text, int columns) {
  return std::string(static_cast<std::size_t>(std::max(columns - ColumnsOf(text), 0)), ' ') + text;
}

// The amount done and the whole take the whole's text twice over (bytes: "99.9 MB" at most).
int AmountColumns(const TkyResourceStateList& list, const TkyAmountUnit& unit) {
  if (list.TotalSize() <= 0) return 0;
  const std::string whole = AmountText(list.TotalSize(), unit);
  if (unit.Unit == TkyAmountUnit::auBytes) return 7 + 3 + ColumnsOf(whole);
  return 2 * ColumnsOf(whole) + 3 - (unit.Unit == TkyAmountUnit::auItems ? ColumnsOf(unit.Name) + 1 : 0);
}

// Bytes: "99.9 MB/s"; items: "99.9 files/s"; plain amounts grow with their digits.
int RateColumns(const TkyAmountUnit& unit) {
  switch (unit.Unit) {
    case TkyAmountUnit::auBytes: return 9;
    case TkyAmountUnit::auItems: return 4 + 1 + ColumnsOf(unit.Name) + 2;
    case TkyAmountUnit::auPlain: break;
  }
  return 0;
}

}  // namespace

namespace terminal_detail {

std::string PercentText(const TkyResourceStateList& list) {
  const std::int64_t total = list.TotalSize();
  if (total <= 0) return " --%";
  const std::int64_t done = std::clamp<std::int64_t>(list.GetTotalProcessed(), 0, total);
  auto percent = static_cast<int>(static_cast<long double>(done) * 100 / static_cast<long double>(total));
  if (done < total) percent = std::min(percent, 99);
  std::string text = std::to_string(percent) + '%';
  return std::string(4 - std::min<std::size_t>(text.size(), 4), ' ') + text;
}

std::string AmountsText(const TkyResourceStateList& list, const TkyAmountUnit& unit) {
  const std::int64_t done = list.GetTotalProcessed();
  if (list.TotalSize() <= 0) return AmountText(done, unit);
  if (unit.Unit == TkyAmountUnit::auItems) {
    TkyAmountUnit bare;
    return AmountText(done, bare) + " / " + AmountText(list.TotalSize(), unit);
  }
  return AmountText(done, unit) + " / " + AmountText(list.TotalSize(), unit);
}

std::string PrintableText(std::string_view text, bool unicode) {
  std::string out;
  for (const std::string& c : Characters(text, unicode)) out += c;
  return out;
}

}  // namespace terminal_detail

using namespace terminal_detail;

std::string RenderTerminalLine(const TkyResourceStateList& List, int Width, const TkyTerminalKind& Kind,
                               const TkyTerminalFigures& Figures, TkyTerminalCells* Cells) {
  if (Width < 1) return {};
  const std::string percent = PercentText(List);
  const int frame = Kind.Colors == tcNone ? 2 : 0;  // the brackets of a band without colours
  // The columns left for the band once the percent and its space are placed.
  int room = Width - static_cast<int>(percent.size()) - 1 - frame;
  if (room < 1) {
    const std::string bare = percent.substr(percent.find_first_not_of(' '));
    return bare.substr(0, static_cast<std::size_t>(Width));
  }

  // The figures after the band, most wanted first, each taken while the band keeps its least.
  const bool finished = List.TotalSize() > 0 && List.GetTotalProcessed() >= List.TotalSize();
  // Each padded on the left to the most its kind of figure usually takes, so that the band
  // keeps its width (and its kept cells) while the figures change.
  std::vector<std::string> wanted{Padded(AmountsText(List, Figures.Unit), AmountColumns(List, Figures.Unit))};
  if (Figures.TimeLeft && !finished) wanted.push_back(Padded(DurationText(*Figures.TimeLeft) + " left", 16));
  if (Figures.Rate)
    wanted.push_back(Padded(RateText(*Figures.Rate, Figures.Unit), RateColumns(Figures.Unit)));
  std::vector<bool> taken(wanted.size(), false);
  for (std::size_t i = 0; i < wanted.size(); ++i) {
    const int cost = ColumnsOf(wanted[i]) + (i == 0 ? 1 : 2);
    if (room - cost < kBandMin) break;
    room -= cost;
    taken[i] = true;
  }
  // The title: at most a third of the line, and only where it leaves the band its least.
  std::string title;
  const std::vector<std::string> characters = Characters(Figures.Title, Kind.Unicode);
  if (!characters.empty()) {
    const int columns = std::min({static_cast<int>(characters.size()), Width / 3, room - kBandMin - 1});
    if (columns >= 4 || columns == static_cast<int>(characters.size())) {
      if (columns > 0) {
        title = Fit(characters, columns, Kind.Unicode) + ' ';
        room -= columns + 1;
      }
    }
  }

  std::unique_ptr<TkyTerminalCells> own;
  if (!Cells) {
    own = std::make_unique<TkyTerminalCells>();
    Cells = own.get();
  }
  Cells->state_->Bring(List, room);

  std::string line = title + percent + ' ' + Band(*Cells->state_, room, Kind);
  // The order on the line: amount, rate, time left.
  if (taken[0]) line += ' ' + wanted[0];
  for (std::size_t i = wanted.size(); i-- > 1;)
    if (taken[i]) line += "  " + wanted[i];
  return line;
}

}  // namespace ky
