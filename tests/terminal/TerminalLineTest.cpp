// The terminal line: units in the widgets' words, the terminal read from its environment, and
// the rendered line as exact strings on a table of lists, widths and terminal kinds.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "terminal/kyTerminalBar.h"

namespace ky {
namespace {

// --- Units ---------------------------------------------------------------------------------

struct TUnitCase {
  const char* name;
  // Holds the finished text, not the input: the formatting call in each row runs while the table
  // is built. Comparing this string with the expected C string compares characters, not pointers.
  std::string text;
  const char* expected;
};

// The rows sit at the points where rounding or range could change the unit. 999,960 bytes is
// 999.96 kB, which without decimals would read 1000 kB, so it moves up to 1.0 MB; 59.6 s rounds to
// 60 and so reads 1 min 00 s. INT64_MIN has no positive counterpart in 64 bits, so its row fails
// if the sign is dropped by plain negation.
TEST(TerminalUnits, ReadAsTheWidgetsWrite) {
  const TkyAmountUnit bytes{TkyAmountUnit::auBytes, ""};
  const TkyAmountUnit files{TkyAmountUnit::auItems, "files"};
  // A default unit has no name: amounts are only grouped in thousands, and rates end in "per
  // second" instead of a name.
  const TkyAmountUnit plain;
  const TUnitCase cases[] = {
      {"BytesBelowAThousand", AmountText(999, bytes), "999 B"},
      {"BytesThatRoundToAThousandMoveUp", AmountText(999'960, bytes), "1.0 MB"},
      {"BytesWithADecimalBelowAHundred", AmountText(12'345'678, bytes), "12.3 MB"},
      {"BytesWholeFromAHundred", AmountText(420'000'000, bytes), "420 MB"},
      {"NegativeBytes", AmountText(-1500, bytes), "-1.5 kB"},
      {"LargestAmount", AmountText(INT64_MAX, bytes), "9.2 EB"},
      {"PlainGrouped", AmountText(-1'234'567, plain), "-1,234,567"},
      {"SmallestPlain", AmountText(INT64_MIN, plain), "-9,223,372,036,854,775,808"},
      {"Items", AmountText(1204, files), "1,204 files"},
      {"ByteRate", RateText(12'345'678, bytes), "12.3 MB/s"},
      {"ItemRate", RateText(4.54, files), "4.5 files/s"},
      {"LargeItemRate", RateText(123'456, files), "123,456 files/s"},
      {"PlainRate", RateText(1250.4, plain), "1,250 per second"},
      {"NegativeRateReadsZero", RateText(-3, bytes), "0 B/s"},
      {"NaNRateReadsZero", RateText(std::nan(""), plain), "0 per second"},
      {"Seconds", DurationText(47.4), "47 s"},
      {"SecondsThatRoundToAMinute", DurationText(59.6), "1 min 00 s"},
      {"Minutes", DurationText(185), "3 min 05 s"},
      {"Hours", DurationText(3720), "1 h 02 min"},
      {"Days", DurationText(2 * 86400 + 3 * 3600), "2 d 03 h"},
      {"NaNDuration", DurationText(std::nan("")), "0 s"},
      {"Forever", DurationText(INFINITY), "more than 10,000 d"},
  };
  for (const TUnitCase& c : cases) EXPECT_EQ(c.text, c.expected) << c.name;
}

// --- The environment -----------------------------------------------------------------------

using TEnv = std::map<std::string, std::string>;

// Stands in for the process environment, so that no test depends on the shell it runs in. An unset
// name gives nullptr and one set to nothing gives an empty string, two cases the rows tell apart
// by input though both must read as unset. The reader keeps a reference to the map and returns
// pointers into its strings, so the map must outlive the reader and stay unchanged while it is
// used.
TkyGetEnv Reader(const TEnv& env) {
  return [&env](const char* name) -> const char* {
    const auto it = env.find(name);
    return it == env.end() ? nullptr : it->second.c_str();
  };
}

struct TKindCase {
  const char* name;
  TEnv env;
  // Colour depth first, then whether characters beyond ASCII may be drawn.
  TkyTerminalKind expected;
};

// Colour and character set are decided apart: NO_COLOR takes the colours away, yet the UTF-8
// locale of the same row still gives true. For the locale, LC_ALL set to C hides a UTF-8 LANG,
// while an empty LC_ALL lets LC_CTYPE through, and "utf8" counts as well as "UTF-8".
TEST(TerminalKind, ComesFromTheEnvironment) {
  const TKindCase cases[] = {
      {"NothingSet", {}, {tcNone, false}},
      {"DumbTerminal", {{"TERM", "dumb"}, {"COLORTERM", "truecolor"}}, {tcNone, false}},
      {"NoColorWins",
       {{"TERM", "xterm-256color"}, {"NO_COLOR", "1"}, {"LANG", "en_US.UTF-8"}},
       {tcNone, true}},
      {"EmptyNoColorIsUnset", {{"TERM", "xterm"}, {"NO_COLOR", ""}}, {tc16, false}},
      {"TrueColor", {{"TERM", "xterm-256color"}, {"COLORTERM", "24bit"}}, {tcTrueColor, false}},
      {"Colors256", {{"TERM", "tmux-256color"}}, {tc256, false}},
      {"Colors16", {{"TERM", "linux"}}, {tc16, false}},
      {"LcAllOverLang", {{"TERM", "xterm"}, {"LC_ALL", "C"}, {"LANG", "en_US.UTF-8"}}, {tc16, false}},
      {"EmptyLcAllIsUnset", {{"TERM", "xterm"}, {"LC_ALL", ""}, {"LC_CTYPE", "de_DE.utf8"}}, {tc16, true}},
      {"LatinLocale", {{"TERM", "xterm"}, {"LANG", "de_DE.ISO-8859-1"}}, {tc16, false}},
  };
  for (const TKindCase& c : cases)
    EXPECT_EQ(TerminalKindFromEnvironment(Reader(c.env)), c.expected) << c.name;
}

// The last row names a terminal that would qualify by TERM_PROGRAM, but TMUX is set as well and
// must win. The ConEmu row has no TERM at all, so its own variable has to be enough.
TEST(TerminalKind, TaskbarProgressOnlyInTerminalsKnownToShowIt) {
  const struct {
    const char* name;
    TEnv env;
    bool expected;
  } cases[] = {
      {"Xterm", {{"TERM", "xterm-256color"}}, false},
      {"WindowsTerminal", {{"TERM", "xterm-256color"}, {"WT_SESSION", "ab-12"}}, true},
      {"Ghostty", {{"TERM", "xterm-ghostty"}}, true},
      {"ITerm", {{"TERM", "xterm-256color"}, {"TERM_PROGRAM", "iTerm.app"}}, true},
      {"ConEmu", {{"ConEmuPID", "1234"}}, true},
      {"GhosttyInsideTmux",
       {{"TERM", "tmux-256color"}, {"TERM_PROGRAM", "ghostty"}, {"TMUX", "/tmp/x"}},
       false},
  };
  for (const auto& c : cases) EXPECT_EQ(TerminalShowsTaskbarProgress(Reader(c.env)), c.expected) << c.name;
}

// --- The line ------------------------------------------------------------------------------

// A list of parts of the given sizes, each with its processed amount and status.
struct TPart {
  // A size of 0 is allowed and serves for work whose whole is unknown; the amount may then exceed
  // the size.
  std::int64_t size, processed;
  TkyResourceStatus status;
};

// Lays the parts end to end: each offset is the sum of the sizes before it, so FourParts gets
// offsets 0, 250, 500 and 750 in a whole of 1000. The sizes are summed in a loop of their own
// because InitItems takes the total before an item is asked for.
std::unique_ptr<TkyResourceStateList> MakeList(const std::vector<TPart>& parts) {
  auto list = std::make_unique<TkyResourceStateList>();
  std::int64_t total = 0;
  for (const TPart& p : parts) total += p.size;
  list->InitItems(static_cast<std::int64_t>(parts.size()), total);
  std::int64_t offset = 0;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    TkyResourceStateItem* item = list->Items(static_cast<int>(i));
    item->SetOffset(offset);
    item->SetSize(parts[i].size);
    offset += parts[i].size;
    // Offset and size are set on the item itself, but amount and status go through the list, with
    // the same two calls the kept-cells test makes between renders.
    list->SetProcessed(item, parts[i].processed);
    list->SetStatus(item, parts[i].status);
  }
  return list;
}

// Four parts of 250: done, in process at 40 %, failed at 10 %, waiting.
std::unique_ptr<TkyResourceStateList> FourParts() {
  // Together 250 + 100 + 25 + 0 = 375 of 1000. That is 37.5 %, and the rows expect 37%: the
  // percentage is cut, not rounded.
  return MakeList({{250, 250, rsSuccess}, {250, 100, rsProcess}, {250, 25, rsFailed}, {250, 0, rsUnknown}});
}

// These kinds differ in more than characters: without colours the band stands in brackets, with
// colours a background marks it and the two columns of the brackets become cells. k16 pairs
// colours with ASCII marks.
const TkyTerminalKind kAscii{tcNone, false};
const TkyTerminalKind kBlocks{tcNone, true};
const TkyTerminalKind kTrue{tcTrueColor, true};
const TkyTerminalKind k256{tc256, true};
const TkyTerminalKind k16{tc16, false};

struct TLineCase {
  const char* name;
  // A maker rather than a list, so that rows can share FourParts or BusyList while each render
  // still gets a list of its own.
  std::function<std::unique_ptr<TkyResourceStateList>()> list;
  int width;
  TkyTerminalKind kind;
  TkyTerminalFigures figures;
  std::string expected;
};

// The rate of 1234 shows as 1.2 kB/s and the 190 seconds as 3 min 10 s left.
TkyTerminalFigures Copying() {
  TkyTerminalFigures f;
  f.Title = "copy";
  f.Unit = {TkyAmountUnit::auBytes, ""};
  f.Rate = 1234.0;
  f.TimeLeft = 190.0;
  return f;
}

// In the row that uses this, the amount of 14 columns gets two spaces in front and the rate of 8
// gets three, while the time left, already 15 wide, gets none. Those five columns come out of the
// band, which has 21 cells instead of the 26 of the EveryFigure row.
TkyTerminalFigures Padding() {
  TkyTerminalFigures f = Copying();
  f.MinColumns = {16, 10, 11};
  return f;
}

// Each string ties the figures to the space left for the band. At 60 columns the rate is dropped
// and the band has 16 cells, 4 a part: the done part gives ####, 40 % of 4 is 1.6 cells and gives
// #=, the failed part gives XXXX and the waiting one four blanks. Narrower lines lose the time
// left next, then the amount. A change to spacing or to the smallest band allowed moves many rows
// at once.
TEST(TerminalLine, RendersTheListIntoOneLine) {
  // The band's cells are equal shares of the whole; the four parts of FourParts take 2.75
  // cells each of a band of 11, 3.25 of a band of 13. A cell shows a failed part's mark
  // wherever such a part lies in it, and is filled from half of its share done.
  const TLineCase cases[] = {
      {"RateGivesWayFirst", FourParts, 60, kAscii, Copying(),
       "copy  37% [#####=  XXXX    ] 375 B / 1.0 kB  3 min 10 s left"},
      {"EveryFigure", FourParts, 80, kAscii, Copying(),
       "copy  37% [#########    XXXXXXX      ] 375 B / 1.0 kB  1.2 kB/s  3 min 10 s left"},
      {"FiguresPaddedToTheColumnsAskedFor", FourParts, 80, kAscii, Padding(),
       "copy  37% [#######-  XXXXXX     ]   375 B / 1.0 kB     1.2 kB/s  3 min 10 s left"},
      {"RateAndTimeLeftGiveWayFirst", FourParts, 40, kAscii, Copying(),
       "copy  37% [####= XXXX   ] 375 B / 1.0 kB"},
      {"ATitleWhereTheAmountDoesNotFit", FourParts, 30, kAscii, Copying(), "copy  37% [######-  XXXXX    ]"},
      {"PercentAndBandAlone", FourParts, 16, kAscii, {}, " 37% [###-XXX  ]"},
      {"OneCellShowsTheFailure", FourParts, 8, kAscii, {}, " 37% [X]"},
      {"PercentCutWhereNoCellFits", FourParts, 3, kAscii, {}, "37%"},
      {"NothingForNoWidth", FourParts, 0, kAscii, {}, ""},
      {"EighthBlocksBelowHalf",
       FourParts,
       22,
       kBlocks,
       {},
       " 37% [\u2588\u2588\u2588\u2588\u2588\u258E XXXXX   ]"},
      {"TrueColorRunsShareTheirColour",
       FourParts,
       13,
       kTrue,
       {},
       " 37% \x1b[48;2;42;43;48m\x1b[38;2;58;178;64m\u2588\u2588\x1b[38;2;95;192;100m\u258A "
       "\x1b[38;2;210;60;52mXX"
       "  \x1b[0m"},
      {"Colors256KeepDoneAndInProcessApart",
       FourParts,
       13,
       k256,
       {},
       " 37% \x1b[48;5;236m\x1b[38;5;71m\u2588\u2588\x1b[38;5;114m\u258A \x1b[38;5;167mXX  \x1b[0m"},
      {"Colors16InAscii", FourParts, 13, k16, {}, " 37% \x1b[100m\x1b[32m##\x1b[92m= \x1b[31mXX  \x1b[0m"},
      {"NoWholeShowsNoPercent",
       [] { return std::make_unique<TkyResourceStateList>(); },
       16,
       kAscii,
       {},
       " --% [         ]"},
      {"HundredOnlyWhenAllIsDone",
       [] {
         // 1000 of 1001 is 99.9 %, which must not read 100%. The last of the nine cells lacks one
         // unit and so shows = instead of #.
         return MakeList({{1000, 999, rsProcess}, {1, 1, rsSuccess}});
       },
       16,
       kAscii,
       {},
       " 99% [########=]"},
      {"ErrorsOutrankTerminated",
       [] {
         // 23 of 30 is 76 %. Five cells cover 6 units each, so the second (6 to 12) holds both
         // errors and terminated work and shows !, and the fourth (18 to 24) shows ~ though two
         // thirds of it belong to the successful part.
         return MakeList({{10, 10, rsErrors}, {10, 3, rsTerminated}, {10, 10, rsSuccess}});
       },
       12,
       kAscii,
       {},
       " 76% [!!~~#]"},
      {"ItemsNamedOnceAfterTheWhole",
       [] {
         // 1204 of 5000 fills 3.13 of the 13 cells: three # and a - for the small rest.
         return MakeList({{5000, 1204, rsProcess}});
       },
       40,
       kAscii,
       {"", {TkyAmountUnit::auItems, "files"}, {}, {}},
       " 24% [###-         ] 1,204 / 5,000 files"},
      {"ControlCharactersOfTheTitleShowAsMarks",
       FourParts,
       40,
       kAscii,
       {"a\x1b[2Jb\xC3\xA9", {}, {}, {}},
       "a?[2Jb?  37% [####= XXXX   ] 375 / 1,000"},
      {"UnicodeTitleCutWithAnEllipsis",
       FourParts,
       40,
       kBlocks,
       {"\xC3\xA9t\xC3\xA9-long-name", {}, {}, {}},
       "\xC3\xA9t\xC3\xA9-long-\u2026  37% [\u2588\u2588\u2588\u258C XXX  ] 375 / 1,000"},
      // Wide characters take two columns each; one that would pass the limit is left out.
      {"WideCharactersCountTwice",
       FourParts,
       40,
       kBlocks,
       {"\u6570\u636E\u5907\u4EFD-2026", {}, {}, {}, {}},
       "\u6570\u636E\u5907\u4EFD-\u2026  37% [\u2588\u2588\u2588\u258C XXX  ] 375 / 1,000"},
      {"CombiningMarksTakeNoColumn",
       FourParts,
       40,
       kBlocks,
       {"e\u0301te\u0301", {}, {}, {}, {}},
       "e\u0301te\u0301  37% [\u2588\u2588\u2588\u2588\u2588\u2589  XXXXX    ] 375 / 1,000"},
  };
  for (const TLineCase& c : cases) {
    const auto list = c.list();
    // No kept cells are passed, so each row checks a render from nothing.
    EXPECT_EQ(RenderTerminalLine(*list, c.width, c.kind, c.figures), c.expected) << c.name;
  }
}

// A list whose size is not known yet: one part, 420 MB done so far.
std::unique_ptr<TkyResourceStateList> BusyList() {
  // The busy mark is set before InitItems and has to survive it, since the rows expect the word
  // "busy". The total of 0 leaves nothing to take a percentage of.
  auto list = std::make_unique<TkyResourceStateList>();
  list->SetBusy(true);
  list->InitItems(1, 0);
  list->SetProcessed(list->Items(0), 420'000'000);
  list->SetStatus(list->Items(0), rsProcess);
  return list;
}

// FourParts with its part in process busy: cells 5 to 10 of a band of 21, a stripe of 2.
std::unique_ptr<TkyResourceStateList> FourPartsOneBusy() {
  auto list = FourParts();
  // Marks one item, where SetBusy with a flag alone marks the whole list. The whole is still
  // known, so the line keeps its 37% and does not say "busy".
  list->SetBusy(list->Items(1), true);
  return list;
}

// Takes the figures by value, so the phase is set on a copy and the caller's figures stay as they
// were.
TkyTerminalFigures AtPhase(double phase, TkyTerminalFigures figures = {}) {
  figures.BusyPhase = phase;
  return figures;
}

TkyTerminalFigures BusyBytes(double phase) {
  TkyTerminalFigures f;
  f.Unit = {TkyAmountUnit::auBytes, ""};
  return AtPhase(phase, f);
}

// The expected strings follow one rule: the stripe starts at phase times (cells + stripe) less the
// stripe, rounded down. For 16 cells and a stripe of 5, phase 0.5 gives 10.5 - 5 = 5.5, so five
// blanks come first; 0.95 gives 14.95, so fourteen blanks and only two of the five marks are left
// inside. With 18 cells, 0.5 gives 6.5 and six blanks. The time left is not shown for a busy list
// even when the figures carry one.
TEST(TerminalLine, BusyWorkShowsAMovingStripe) {
  // A band of 16 cells (18 with colours) takes a stripe of 5, which enters at phase 0 and has left at 1.
  const TLineCase cases[] = {
      {"StripeEnteringTheBand", BusyList, 37, kAscii, BusyBytes(0.1),
       "busy [**              ] 420 MB so far"},
      {"StripeMidway", BusyList, 37, kAscii, BusyBytes(0.5), "busy [     *****      ] 420 MB so far"},
      {"StripeLeavingTheBand", BusyList, 37, kAscii, BusyBytes(0.95),
       "busy [              **] 420 MB so far"},
      {"NoStripeOnceItHasLeft", BusyList, 37, kAscii, BusyBytes(1.0),
       "busy [                ] 420 MB so far"},
      {"PhaseThatIsNotANumberReadsAsTheStart", BusyList, 37, kAscii, BusyBytes(std::nan("")),
       "busy [                ] 420 MB so far"},
      {"ShadeInUnicodeAndLighterColour", BusyList, 37, kTrue, BusyBytes(0.5),
       "busy \x1b[48;2;42;43;48m      \x1b[38;2;175;224;178m\u2592\u2592\u2592\u2592\u2592       \x1b[0m 420 "
       "MB "
       "so far"},
      {"Colors256", BusyList, 37, k256, BusyBytes(0.5),
       "busy \x1b[48;5;236m      \x1b[38;5;151m\u2592\u2592\u2592\u2592\u2592       \x1b[0m 420 MB so far"},
      {"Colors16InAscii", BusyList, 37, k16, BusyBytes(0.5),
       "busy \x1b[100m      \x1b[97m*****       \x1b[0m 420 MB so far"},
      {"RateButNoTimeLeft", BusyList, 60, kAscii, AtPhase(0.5, Copying()),
       "copy busy [         *****          ] 420 MB so far  1.2 kB/s"},
      {"ItemsSoFar",
       [] {
         auto list = MakeList({{0, 1204, rsProcess}});
         list->SetBusy(true);
         return list;
       },
       40, kAscii, AtPhase(0.5, {"", {TkyAmountUnit::auItems, "files"}, {}, {}}),
       "busy [    *****     ] 1,204 files so far"},
      {"BusyWordCutWhereNoCellFits", BusyList, 3, kAscii, BusyBytes(0.5), "bus"},
      // The busy part's stripe stays within its cells; the failed part's mark stays.
      {"BusyPartWithinItsCells", FourPartsOneBusy, 28, kAscii, AtPhase(0.5), " 37% [#######** XXXXXX     ]"},
      {"BusyPartStripeEntering", FourPartsOneBusy, 28, kAscii, AtPhase(0.3), " 37% [#####**-  XXXXXX     ]"},
      {"BusyPartInColour", FourPartsOneBusy, 13, kTrue, AtPhase(0.5),
       " 37% \x1b[48;2;42;43;48m\x1b[38;2;58;178;64m\u2588\u2588\x1b[38;2;175;224;178m\u2592 "
       "\x1b[38;2;210;60;52mXX  \x1b[0m"},
      {"ABusyPartOfAListWithNoWholeHasNoCells",
       [] {
         // Only the item is marked, not the list, so the percentage reads --% rather than "busy".
         // With a whole of 0 the part covers no cells, and its stripe has nowhere to go.
         auto list = MakeList({{0, 5, rsProcess}});
         list->SetBusy(list->Items(0), true);
         return list;
       },
       16, kAscii, AtPhase(0.5), " --% [         ]"},
  };
  for (const TLineCase& c : cases) {
    const auto list = c.list();
    EXPECT_EQ(RenderTerminalLine(*list, c.width, c.kind, c.figures), c.expected) << c.name;
  }
}

// Once its size is known the list reads as it would had it never been busy, at any phase;
// the kept cells follow the busy marks too.
TEST(TerminalLine, BackToTheBarOnceTheSizeIsKnown) {
  // Busy twice over, by its part here and as a whole on the next line. In the first string the two
  // stripes run together into ****, and the failed part's marks stay on top.
  const auto list = FourPartsOneBusy();
  list->SetBusy(true);
  TkyTerminalCells cells;
  const TkyTerminalFigures figures = AtPhase(0.5, Copying());
  EXPECT_EQ(RenderTerminalLine(*list, 60, kAscii, figures, &cells),
            "copy busy [########****XXXXXXX      ] 375 B so far  1.2 kB/s");
  // Both marks have to be cleared, as each shows a stripe of its own. No amount or status changes
  // here, so the second render with the same kept cells is right only if clearing the marks is
  // noticed too. The figures still carry phase 0.5, which must then have no effect.
  list->SetBusy(false);
  list->SetBusy(list->Items(1), false);
  const auto plain = FourParts();
  EXPECT_EQ(RenderTerminalLine(*list, 60, kAscii, figures, &cells),
            RenderTerminalLine(*plain, 60, kAscii, figures));
}

// The cells kept between renders give what a fresh render gives, whatever changes come: on
// parts of many sizes (some wider than a cell, some far narrower) and on a list with far more
// parts than cells.
TEST(TerminalLine, KeptCellsFollowChangesAsAFreshRenderWould) {
  // The fixed seed makes a failing round come back on the next run with the same standard library.
  std::mt19937 random(11);
  struct TShape {
    const char* name;
    int parts;
    int largest;
  };
  // The second shape puts at least 250 parts into each cell of an 80-column line, so one change
  // alters a small share of a cell. In the first, 40 parts share the band and many span several
  // cells.
  for (const TShape shape : {TShape{"MixedSizes", 40, 40000}, TShape{"ManyNarrowParts", 20000, 97}}) {
    std::vector<TPart> parts;
    std::uniform_int_distribution<int> size(1, shape.largest);
    for (int i = 0; i < shape.parts; ++i) parts.push_back({size(random), 0, rsProcess});
    const auto list = MakeList(parts);
    // Never reset between rounds or kinds, so the cells must also cope with a new width and a new
    // kind. Going from kBlocks to kTrue alone changes the number of cells, as the brackets go.
    TkyTerminalCells cells;
    std::uniform_int_distribution<int> part(0, shape.parts - 1);
    std::uniform_int_distribution<int> status(0, 6);
    for (const TkyTerminalKind& kind : {kBlocks, kTrue, kAscii}) {
      for (int round = 0; round < 80; ++round) {
        // Now and then a burst past what the record keeps, or another width.
        const int changes =
            round % 17 == 16 ? static_cast<int>(TkyResourceStateList::kRecordedChanges) + 5 : 40;
        // Bursts come in rounds 16, 33, 50 and 67. The same part may be picked several times in
        // one round.
        for (int k = 0; k < changes; ++k) {
          TkyResourceStateItem* item = list->Items(part(random));
          // From a little below nothing to a little past the part's size.
          std::uniform_int_distribution<std::int64_t> amount(-5, item->Size() + 5);
          // Amounts outside the part are passed on purpose. Both renders read the same list, so
          // they must agree whatever it makes of them.
          list->SetProcessed(item, amount(random));
          if (k % 5 == 0) list->SetStatus(item, static_cast<TkyResourceStatus>(status(random)));
        }
        // The narrow line comes in rounds 12, 25, 38 and so on, and the next round goes back to
        // 80, so the kept cells meet a change of width in both directions.
        const int width = round % 13 == 12 ? 61 : 80;
        // The render without cells is the reference. The check stops at the first difference
        // because later rounds build on the same cells and would only repeat it.
        ASSERT_EQ(RenderTerminalLine(*list, width, kind, {}, &cells), RenderTerminalLine(*list, width, kind))
            << shape.name << ", round " << round;
      }
    }
  }
}

}  // namespace
}  // namespace ky
