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

__extension__ typedef unsigned __int128 U128;  // GCC and Clang on 64-bit targets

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
// Busy work's stripe: the partial tint halfway to white, as the bar lifts its stripe.
constexpr TRgb kStripe{175, 224, 178};

// The same in xterm's 256 colours (the nearest of its cube, but for the partial tint, whose
// nearest is the success green's: the next lighter green instead) and in the sixteen colours'
// codes (foreground; the trough as a background).
constexpr int kSuccess256 = 71, kFailed256 = 167, kErrors256 = 214, kPartial256 = 114, kTrough256 = 236;
constexpr int kSuccess16 = 32, kFailed16 = 31, kErrors16 = 33, kPartial16 = 92, kTrough16 = 100;
constexpr int kStripe256 = 151, kStripe16 = 97;

enum TPaint : std::uint8_t { pSuccess, pFailed, pErrors, pPartial, pStripe };

struct TPaintColors {
  TRgb rgb;
  int code256, code16;
};

TPaintColors ColorsOf(TPaint paint) {
  switch (paint) {
    case pSuccess: return {kSuccess, kSuccess256, kSuccess16};
    case pFailed: return {kFailed, kFailed256, kFailed16};
    case pErrors: return {kErrors, kErrors256, kErrors16};
    case pStripe: return {kStripe, kStripe256, kStripe16};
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

// The code point of a valid UTF-8 sequence of the given length.
char32_t Decode(std::string_view bytes) {
  const auto at = [&](std::size_t k) { return static_cast<char32_t>(static_cast<unsigned char>(bytes[k])); };
  switch (bytes.size()) {
    case 1: return at(0);
    case 2: return (at(0) & 0x1F) << 6 | (at(1) & 0x3F);
    case 3: return (at(0) & 0x0F) << 12 | (at(1) & 0x3F) << 6 | (at(2) & 0x3F);
    default: return (at(0) & 0x07) << 18 | (at(1) & 0x3F) << 12 | (at(2) & 0x3F) << 6 | (at(3) & 0x3F);
  }
}

// The columns a code point takes on a terminal: none for combining marks and zero-width
// characters, two for East Asian wide and fullwidth characters and emoji, else one.
int CodePointColumns(char32_t c) {
  if ((c >= 0x0300 && c <= 0x036F) || (c >= 0x200B && c <= 0x200F) || (c >= 0x20D0 && c <= 0x20FF) ||
      (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xFE20 && c <= 0xFE2F))
    return 0;
  if ((c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0x303E) || (c >= 0x3041 && c <= 0x33FF) ||
      (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xA000 && c <= 0xA4CF) ||
      (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) ||
      (c >= 0xFF00 && c <= 0xFF60) || (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x1F300 && c <= 0x1F64F) ||
      (c >= 0x1F900 && c <= 0x1F9FF) || (c >= 0x20000 && c <= 0x3FFFD))
    return 2;
  return 1;
}

struct TCharacter {
  std::string bytes;
  int columns;
};

// Text as the line may show it, a character at a time with the columns it takes: control
// characters (and, without Unicode, anything beyond ASCII; with it, bytes that are not
// UTF-8) as '?'.
std::vector<TCharacter> Characters(std::string_view text, bool unicode) {
  std::vector<TCharacter> out;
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
      out.push_back({"?", 1});
    else
      out.push_back({std::string(character), CodePointColumns(Decode(character))});
    i += static_cast<std::size_t>(length);
  }
  return out;
}

int ColumnsOf(const std::vector<TCharacter>& characters) {
  int columns = 0;
  for (const TCharacter& c : characters) columns += c.columns;
  return columns;
}

// The characters within columns, the last one an ellipsis when the text was cut.
std::string Fit(const std::vector<TCharacter>& characters, int columns, bool unicode) {
  std::string out;
  if (columns <= 0) return out;
  if (ColumnsOf(characters) <= columns) {
    for (const TCharacter& c : characters) out += c.bytes;
    return out;
  }
  int used = 0;
  for (const TCharacter& c : characters) {
    if (used + c.columns > columns - 1) break;
    out += c.bytes;
    used += c.columns;
  }
  return out + (unicode ? "\u2026" : ".");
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
// Per cell, how much of its share is done, kept from the list's record of changes beside the
// dense summary that says what each cell shows. Exact: amounts are counted times the width,
// so that cell c is [c x T, (c + 1) x T) and a change taken out and put back leaves no trace
// (the unsigned sums wrap and come back, as the dense summary's do).
class TkyTerminalCells::TState {
public:
  // The cells of list over width cells: what each shows and how much of it is done.
  void Bring(const TkyResourceStateList& list, int width) {
    const bool same = &list == list_ && width == width_ && list.TotalSize() == total_;
    if (!same || !(list.ChangeStamp() == stamp_ ||
                   list.ChangesSince(stamp_, [&](const TkyPartChange& change) { Apply(change); })))
      Recount(list, width);
    stamp_ = list.ChangeStamp();
    runs_ = summary_.Runs(list, width);
  }

  // Eighths of the cell's share done, 0 to 8 (more than the share, with overlapping parts,
  // reads 8).
  int Eighths(int cell) const {
    if (total_ <= 0) return 0;
    const U128 done = done_[static_cast<std::size_t>(cell)];
    return static_cast<int>(std::min<U128>(done * 8 / static_cast<std::uint64_t>(total_), 8));
  }

  const std::vector<TkyDenseRun>& Runs() const { return *runs_; }

private:
  // The part's processed span [from, to) in amounts, clipped to the whole; false when empty.
  bool Span(std::int64_t offset, std::int64_t size, std::int64_t processed, std::uint64_t& from,
            std::uint64_t& to) const {
    const auto total = static_cast<std::uint64_t>(total_);
    const auto start = static_cast<std::uint64_t>(offset);
    if (start >= total || processed <= 0) return false;
    const std::uint64_t room = std::min(static_cast<std::uint64_t>(size), total - start);
    const std::uint64_t done = std::min(static_cast<std::uint64_t>(processed), room);
    from = start;
    to = start + done;
    return done > 0;
  }

  // Adds (or, with remove, takes away) the span [from, to) of amounts to the cells it covers;
  // whole cells between its ends go into delta when given (a recount), else straight into the
  // cells.
  void Add(std::uint64_t from, std::uint64_t to, bool remove, std::vector<std::int64_t>* delta) {
    const auto width = static_cast<std::uint64_t>(width_);
    const auto total = static_cast<std::uint64_t>(total_);
    const U128 a = U128{from} * width, b = U128{to} * width;  // b <= width x total
    const auto ca = static_cast<std::size_t>(a / total);
    const auto cb = static_cast<std::size_t>(std::min<U128>(b / total, width - 1));
    auto add = [&](std::size_t c, U128 amount) { done_[c] = remove ? done_[c] - amount : done_[c] + amount; };
    if (ca == cb) {
      add(ca, b - a);
      return;
    }
    add(ca, U128{ca + 1} * total - a);
    add(cb, b - U128{cb} * total);
    if (delta) {
      (*delta)[ca + 1] += remove ? -1 : 1;
      (*delta)[cb] -= remove ? -1 : 1;
    } else {
      for (std::size_t c = ca + 1; c < cb; ++c) add(c, total);
    }
  }

  void Recount(const TkyResourceStateList& list, int width) {
    list_ = &list;
    width_ = width;
    total_ = list.TotalSize();
    done_.assign(static_cast<std::size_t>(std::max(width, 0)), 0);
    if (width <= 0 || total_ <= 0) return;
    std::vector<std::int64_t> delta(done_.size() + 1, 0);
    for (int i = 0; i < list.Count(); ++i) {
      const TkyResourceStateItem* item = list.Items(i);
      std::uint64_t from, to;
      if (Span(item->Offset(), item->Size(), item->Processed(), from, to)) Add(from, to, false, &delta);
    }
    std::int64_t whole = 0;
    for (std::size_t c = 0; c < done_.size(); ++c) {
      whole += delta[c];
      done_[c] += U128{static_cast<std::uint64_t>(whole)} * static_cast<std::uint64_t>(total_);
    }
    // Starts the record of changes for the next render.
    list.ChangesSince(list.ChangeStamp(), [](const TkyPartChange&) {});
  }

  void Apply(const TkyPartChange& change) {
    if (width_ <= 0 || total_ <= 0) return;
    std::uint64_t from, to;
    if (Span(change.Offset, change.Size, change.OldProcessed, from, to)) Add(from, to, true, nullptr);
    if (Span(change.Offset, change.Size, change.NewProcessed, from, to)) Add(from, to, false, nullptr);
  }

  const TkyResourceStateList* list_ = nullptr;
  int width_ = -1;
  std::int64_t total_ = 0;
  std::uint64_t stamp_ = 0;
  std::vector<U128> done_;
  TkyDenseSummary summary_;
  std::shared_ptr<const std::vector<TkyDenseRun>> runs_;
};

TkyTerminalCells::TkyTerminalCells() : state_(std::make_unique<TState>()) {}
TkyTerminalCells::~TkyTerminalCells() = default;

namespace {

// The longest stripe over busy work, in cells; a third of a shorter place.
constexpr int kStripeCells = 5;

// Marks the stripe over the cells [from, to) at phase (0 entering at from, 1 gone past to).
void MarkStripe(std::vector<bool>& stripe, int from, int to, double phase) {
  const int length = to - from;
  if (length <= 0) return;
  const int cells = std::max(1, std::min((length + 2) / 3, kStripeCells));
  if (!(phase >= 0.0 && phase <= 1.0)) phase = 0.0;
  const int start = -cells + static_cast<int>(std::floor((length + cells) * phase));
  for (int c = std::max(start, 0); c < std::min(start + cells, length); ++c)
    stripe[static_cast<std::size_t>(from + c)] = true;
}

// The cells under busy work's stripes: over the whole band for a busy list, over each busy
// part's cells (those its size spans) for a busy part. Empty when nothing is busy.
std::vector<bool> Stripes(const TkyResourceStateList& list, int width, double phase) {
  std::vector<bool> stripe;
  if (!list.Busy() && list.BusyCount() == 0) return stripe;
  stripe.assign(static_cast<std::size_t>(width), false);
  if (list.Busy()) MarkStripe(stripe, 0, width, phase);
  const std::int64_t total = list.TotalSize();
  if (list.BusyCount() == 0 || total <= 0) return stripe;
  for (int i = 0; i < list.Count(); ++i) {
    const TkyResourceStateItem* item = list.Items(i);
    if (!item->Busy() || item->Offset() < 0 || item->Offset() >= total || item->Size() <= 0) continue;
    const auto start = static_cast<std::uint64_t>(item->Offset());
    const std::uint64_t end =
        start + std::min(static_cast<std::uint64_t>(item->Size()), static_cast<std::uint64_t>(total) - start);
    const auto whole = static_cast<std::uint64_t>(total);
    const auto from = static_cast<int>(U128{start} * static_cast<std::uint64_t>(width) / whole);
    // The last cell the part reaches into, however little.
    int to = static_cast<int>((U128{end} * static_cast<std::uint64_t>(width) + whole - 1) / whole);
    to = std::clamp(to, std::min(from + 1, width), width);
    MarkStripe(stripe, from, to, phase);
  }
  return stripe;
}

// The band of cells, with its colours and busy work's stripes; opened and closed on the
// kind's terms. Made twice, so that a band with no stripe pays nothing for them per cell.
template <bool kStriped>
std::string Band(const TkyTerminalCells::TState& cells, int width, const TkyTerminalKind& kind,
                 const std::vector<bool>& stripe) {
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
    const int eighths = cells.Eighths(c);
    std::string glyph;
    TPaint paint = pPartial;
    if (inRun && (shown == rsFailed || shown == rsErrors || shown == rsTerminated)) {
      glyph = shown == rsFailed ? "X" : shown == rsErrors ? "!" : "~";
      paint = shown == rsFailed ? pFailed : shown == rsErrors ? pErrors : pPartial;
    } else if (kStriped && stripe[static_cast<std::size_t>(c)]) {
      glyph = kind.Unicode ? "\u2592" : "*";
      paint = pStripe;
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

// The band's least width: ten cells, or a quarter of the line.
int BandMin(int width) { return std::max(10, width / 4); }

std::string Padded(const std::string& text, int columns) {
  return std::string(static_cast<std::size_t>(std::max(columns - terminal_detail::ColumnsOf(text), 0)), ' ') +
         text;
}

}  // namespace

namespace terminal_detail {

std::string PercentText(const TkyResourceStateList& list) {
  if (list.Busy()) return "busy";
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
  if (list.Busy()) return AmountText(done, unit) + " so far";
  if (list.TotalSize() <= 0) return AmountText(done, unit);
  if (unit.Unit == TkyAmountUnit::auItems) {
    TkyAmountUnit bare;
    return AmountText(done, bare) + " / " + AmountText(list.TotalSize(), unit);
  }
  return AmountText(done, unit) + " / " + AmountText(list.TotalSize(), unit);
}

int ColumnsOf(const std::string& text) {
  int columns = 0;
  for (std::size_t i = 0; i < text.size();) {
    if (text[i] == '\x1b' && i + 1 < text.size() && text[i + 1] == '[') {
      i += 2;
      while (i < text.size() && !(text[i] >= 0x40 && text[i] <= 0x7E)) ++i;
      ++i;
      continue;
    }
    const int length = SequenceLength(static_cast<unsigned char>(text[i]));
    if (length > 1 && i + static_cast<std::size_t>(length) <= text.size()) {
      columns += CodePointColumns(Decode(std::string_view(text).substr(i, static_cast<std::size_t>(length))));
      i += static_cast<std::size_t>(length);
    } else {
      columns += 1;
      ++i;
    }
  }
  return columns;
}

std::string PrintableText(std::string_view text, bool unicode) {
  std::string out;
  for (const TCharacter& c : Characters(text, unicode)) out += c.bytes;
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
  // Work of unknown size has no time left to give.
  const bool timeLeft = Figures.TimeLeft && !finished && !List.Busy();
  std::vector<std::string> wanted{AmountsText(List, Figures.Unit)};
  if (timeLeft) wanted.push_back(DurationText(*Figures.TimeLeft) + " left");
  if (Figures.Rate) wanted.push_back(RateText(*Figures.Rate, Figures.Unit));
  // Each padded on the left to the columns asked for it.
  for (std::size_t i = 0; i < wanted.size(); ++i) {
    const std::size_t kind = i == 0 ? 0 : (timeLeft && i == 1) ? 1 : 2;
    wanted[i] = Padded(wanted[i], Figures.MinColumns[kind]);
  }
  std::vector<bool> taken(wanted.size(), false);
  for (std::size_t i = 0; i < wanted.size(); ++i) {
    const int cost = ColumnsOf(wanted[i]) + (i == 0 ? 1 : 2);
    if (room - cost < BandMin(Width)) break;
    room -= cost;
    taken[i] = true;
  }
  // The title: at most a third of the line, and only where it leaves the band its least.
  std::string title;
  const std::vector<TCharacter> characters = Characters(Figures.Title, Kind.Unicode);
  if (!characters.empty()) {
    const int whole = ColumnsOf(characters);
    const int columns = std::min({whole, Width / 3, room - BandMin(Width) - 1});
    if (columns > 0 && (columns >= 4 || columns == whole)) {
      title = Fit(characters, columns, Kind.Unicode);
      room -= ColumnsOf(title) + 1;
      title += ' ';
    }
  }

  std::unique_ptr<TkyTerminalCells> own;
  if (!Cells) {
    own = std::make_unique<TkyTerminalCells>();
    Cells = own.get();
  }
  Cells->state_->Bring(List, room);

  const std::vector<bool> stripe = Stripes(List, room, Figures.BusyPhase);
  std::string band = stripe.empty() ? Band<false>(*Cells->state_, room, Kind, stripe)
                                    : Band<true>(*Cells->state_, room, Kind, stripe);
  std::string line = title + percent + ' ' + std::move(band);
  // The order on the line: amount, rate, time left.
  if (taken[0]) line += ' ' + wanted[0];
  for (std::size_t i = wanted.size(); i-- > 1;)
    if (taken[i]) line += "  " + wanted[i];
  return line;
}

}  // namespace ky
