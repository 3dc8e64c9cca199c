// A bar written to a form text and read back: which look values are written, and that
// reading them through the setters brings the same bar back.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "component/kyProgressBar.h"
#include "toolkit/core/FormText.h"

using namespace ky;

namespace {

using Lines = std::vector<std::string>;

// The seven top-level names must match in full, while nested values match by prefix. The dot
// belongs to the prefix, so "Colors.ItemColors.StatusErrors" is accepted and a property whose name
// merely begins with "Colors" is not.
bool IsLookPath(const std::string& path) {
  static const char* const kLook[] = {"Options", "Orientation", "UseWindowsThemes", "DrawScheme",
                                      "Style",   "BorderStyle", "ProgressSplit"};
  for (const char* name : kLook)
    if (path == name) return true;
  // rfind with a start position of 0 can only match at the very beginning, which makes it a
  // starts-with check that does not search the rest of the string.
  return path.rfind("Colors.", 0) == 0 || path.rfind("ThemedStyles.", 0) == 0;
}

// The lines of a written bar that hold its look, trimmed, in the order written.
Lines LookLines(const std::string& text) {
  Lines out;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    const auto first = line.find_first_not_of(' ');
    // A blank line has no first character to trim to, so it is skipped before the erase.
    if (first == std::string::npos) continue;
    line.erase(0, first);
    const auto eq = line.find(" = ");
    // The header and the closing "end" hold no " = " and drop out here, as do values outside the
    // look. From "  BorderStyle = bsNone" the path is "BorderStyle" and the trimmed line is kept
    // whole, so tests compare the value as well.
    if (eq != std::string::npos && IsLookPath(line.substr(0, eq))) out.push_back(line);
  }
  return out;
}

// The fixed name makes the header line the same in each written text, which lets a text be
// compared with the one written from the bar that was read back.
std::unique_ptr<TkyProgressBar> NewBar() {
  auto bar = std::make_unique<TkyProgressBar>(nullptr);
  bar->SetName("kyProgressBar1");
  return bar;
}

// Returns null, with a failure already recorded, when the text does not yield a progress bar.
// Callers must therefore check the result with a fatal assertion before using it.
std::unique_ptr<TkyProgressBar> ReadBack(const std::string& text) {
  std::unique_ptr<TComponent> c(ReadComponentFromText(text, nullptr));
  auto* bar = dynamic_cast<TkyProgressBar*>(c.get());
  EXPECT_NE(bar, nullptr) << text;
  if (bar == nullptr) return nullptr;
  // Ownership moves only after the cast has succeeded. Until then c still deletes the component on
  // the early return, and without the release both pointers would delete the same bar.
  c.release();
  return std::unique_ptr<TkyProgressBar>(bar);
}

TEST(StoredBar, ABarInItsDefaultSchemeWritesNoLookValue) {
  auto bar = NewBar();
  EXPECT_EQ(LookLines(WriteComponentText(bar.get())), Lines{});
}

// Removing the frame takes the bar out of its scheme, so the scheme is written as dsCustom and the
// text must carry the details itself. A value equal to the custom row, such as Options here, is
// left out. The vectors are compared in order, so the sequence of the lines is checked too.
TEST(StoredBar, AThemedBarWithoutFrameWritesWhatDiffersFromTheCustomRow) {
  auto bar = NewBar();
  bar->SetBorderStyle(bsNone);

  EXPECT_EQ(LookLines(WriteComponentText(bar.get())), (Lines{"DrawScheme = dsCustom",
                                                             "BorderStyle = bsNone",
                                                             "ProgressSplit = 80",
                                                             "Colors.BackGround = clWindow",
                                                             "ThemedStyles.Bar = 11",
                                                             "ThemedStyles.BarState = 2",
                                                             "ThemedStyles.Item = 5",
                                                             "ThemedStyles.ItemStates.StatusUnknown = 4",
                                                             "ThemedStyles.ItemStates.StatusSuccess = 1",
                                                             "ThemedStyles.ItemStates.StatusFailed = 2",
                                                             "ThemedStyles.ItemStates.StatusErrors = 3",
                                                             "ThemedStyles.ItemStates.StatusProcess = 4",
                                                             "ThemedStyles.ItemStates.StatusTerminated = 4",
                                                             "ThemedStyles.Total = 5",
                                                             "ThemedStyles.TotalStates.StatusUnknown = 1",
                                                             "ThemedStyles.TotalStates.StatusSuccess = 1",
                                                             "ThemedStyles.TotalStates.StatusFailed = 2",
                                                             "ThemedStyles.TotalStates.StatusErrors = 3",
                                                             "ThemedStyles.TotalStates.StatusProcess = 1",
                                                             "ThemedStyles.TotalStates.StatusTerminated = 1",
                                                             "ThemedStyles.PulseOverlay = 7"}));
}

// A named scheme stands for all its details, so none of them is written. The switch comes first in
// the text because the setters run in the order of the lines, and turning themes off chooses a
// classic scheme by itself.
TEST(StoredBar, AClassicSchemeWritesOnlyItsNameAndTheSwitch) {
  auto bar = NewBar();
  bar->SetDrawScheme(dsWindowsXP_3);
  EXPECT_EQ(LookLines(WriteComponentText(bar.get())),
            (Lines{"UseWindowsThemes = False", "DrawScheme = dsWindowsXP_3"}));
}

// The six values of a status set are stored together or not at all: changing only the errors
// colour must still bring the other five into the text. The frame and background lines are not
// counted.
TEST(StoredBar, OneChangedStatusValueWritesAllSix) {
  auto bar = NewBar();
  bar->SetDrawScheme(dsWindowsXP_1);
  bar->Colors()->ItemColors()->SetStatusErrors(0x00123456);
  const Lines lines = LookLines(WriteComponentText(bar.get()));
  int itemColors = 0, totalColors = 0;
  for (const auto& line : lines) {
    itemColors += line.rfind("Colors.ItemColors.", 0) == 0 ? 1 : 0;
    totalColors += line.rfind("Colors.TotalColors.", 0) == 0 ? 1 : 0;
  }
  EXPECT_EQ(itemColors, 6);
  EXPECT_EQ(totalColors, 6);  // the XP_1 totals differ from the custom row's black
}

// Everything a reader could get wrong about a bar's look.
void ExpectSameBar(const TkyProgressBar& a, const TkyProgressBar& b) {
  EXPECT_EQ(a.DrawScheme(), b.DrawScheme());
  EXPECT_EQ(a.Options(), b.Options());
  EXPECT_EQ(a.Orientation(), b.Orientation());
  EXPECT_EQ(a.UseWindowsThemes(), b.UseWindowsThemes());
  EXPECT_EQ(a.Style(), b.Style());
  EXPECT_EQ(a.BorderStyle(), b.BorderStyle());
  EXPECT_EQ(a.ProgressSplit(), b.ProgressSplit());
  const TkyDrawColors& ca = *a.Colors();
  const TkyDrawColors& cb = *b.Colors();
  EXPECT_EQ(ca.BackGround(), cb.BackGround());
  EXPECT_EQ(ca.Frame(), cb.Frame());
  // AllValues compares the contents of the status sets. Comparing the pointers returned by
  // ItemColors would only tell whether both bars share one object.
  EXPECT_EQ(ca.ItemColors()->AllValues(), cb.ItemColors()->AllValues());
  EXPECT_EQ(ca.TotalColors()->AllValues(), cb.TotalColors()->AllValues());
  const TkyThemedDrawStyles& ta = *a.ThemedStyles();
  const TkyThemedDrawStyles& tb = *b.ThemedStyles();
  EXPECT_EQ(ta.Bar(), tb.Bar());
  EXPECT_EQ(ta.BarState(), tb.BarState());
  EXPECT_EQ(ta.Item(), tb.Item());
  EXPECT_EQ(ta.ItemStates()->AllValues(), tb.ItemStates()->AllValues());
  EXPECT_EQ(ta.Total(), tb.Total());
  EXPECT_EQ(ta.TotalStates()->AllValues(), tb.TotalStates()->AllValues());
  EXPECT_EQ(ta.MoveOverlay(), tb.MoveOverlay());
  EXPECT_EQ(ta.PulseOverlay(), tb.PulseOverlay());
}

// One starting state for the round trip. The function changes a default bar through its public
// setters, and the name becomes the suffix of the test's name, so it must be unique and free of
// spaces.
struct RoundTrip {
  std::string name;
  std::function<void(TkyProgressBar&)> setUp;
};
// gtest finds this overload by argument-dependent lookup and reports a failing row by its name;
// the function member has no readable form.
void PrintTo(const RoundTrip& row, std::ostream* os) { *os << row.name; }

class StoredRoundTrip : public ::testing::TestWithParam<RoundTrip> {};

// Two checks complement each other: the getters are compared one by one, and the second text must
// equal the first, which also covers written values that ExpectSameBar does not ask for.
TEST_P(StoredRoundTrip, ReadingTheTextBringsTheSameBarBack) {
  auto bar = NewBar();
  GetParam().setUp(*bar);
  const std::string text = WriteComponentText(bar.get());

  auto back = ReadBack(text);
  ASSERT_NE(back, nullptr);
  // Adds the stored text to each failure reported below it, so a mismatch can be traced to the
  // line that was read.
  SCOPED_TRACE(text);
  ExpectSameBar(*back, *bar);
  EXPECT_EQ(WriteComponentText(back.get()), text);
}

// The rows cover untouched schemes, custom bars with one or more changed details, and settings
// whose result depends on the order of the setters.
INSTANTIATE_TEST_SUITE_P(
    StoredBar, StoredRoundTrip,
    ::testing::Values(
        RoundTrip{"Default", [](TkyProgressBar&) {}},
        RoundTrip{"ThemedWithoutFrame", [](TkyProgressBar& b) { b.SetBorderStyle(bsNone); }},
        RoundTrip{"ClassicXP3", [](TkyProgressBar& b) { b.SetDrawScheme(dsWindowsXP_3); }},
        RoundTrip{"VerticalTwin", [](TkyProgressBar& b) { b.SetOrientation(doVertical); }},
        RoundTrip{"HorisontalSchemeOnAVerticalBar",
                  [](TkyProgressBar& b) {
                    // The orientation has to come first. Turning a bar that already has
                    // dsWindowsTheme_1 would move it to the vertical twin, and the mismatched pair
                    // would not arise.
                    b.SetOrientation(doVertical);
                    b.SetDrawScheme(dsWindowsTheme_1);
                  }},
        RoundTrip{"CustomSplitEqualToTheCustomRow", [](TkyProgressBar& b) { b.SetProgressSplit(25); }},
        RoundTrip{"CustomBlackBackground", [](TkyProgressBar& b) { b.Colors()->SetBackGround(0); }},
        RoundTrip{"FlatClassicWithoutThemes",
                  [](TkyProgressBar& b) {
                    // Turning themes off first moves the bar to a classic scheme; the flat style
                    // then differs from that scheme and makes the bar custom.
                    b.SetUseWindowsThemes(false);
                    b.SetStyle(dsFlat);
                  }},
        RoundTrip{"ItemColourInXP2",
                  [](TkyProgressBar& b) {
                    b.SetDrawScheme(dsWindowsXP_2);
                    b.Colors()->ItemColors()->SetStatusFailed(0x00123456);
                  }},
        RoundTrip{"MoveOverlayAndItemsOnly",
                  [](TkyProgressBar& b) {
                    b.SetOptions({dpDrawItems});
                    b.ThemedStyles()->SetMoveOverlay(8);
                  }},
        RoundTrip{"ColorSafe", [](TkyProgressBar& b) { b.SetDrawScheme(dsColorSafe); }},
        RoundTrip{"StatusPatterns",
                  [](TkyProgressBar& b) {
                    b.SetOptions({dpDrawItems, dpStatusPatterns});
                  }},
        RoundTrip{"VerticalCustomWithoutThemes",
                  [](TkyProgressBar& b) {
                    b.SetOrientation(doVertical);
                    b.SetUseWindowsThemes(false);
                    b.SetBorderStyle(bsNone);
                  }}),
    [](const auto& row) { return row.param.name; });

// The lines member holds only the body of the object. Each line needs its own indent and line
// break, because the test joins it directly between the header and "end".
struct ReadCase {
  std::string name;
  std::string lines;
  TkyDrawScheme scheme;
};
void PrintTo(const ReadCase& row, std::ostream* os) { *os << row.name; }

class StoredRead : public ::testing::TestWithParam<ReadCase> {};

// Only the final scheme is checked, as the sum of what each setter did on the way.
TEST_P(StoredRead, ValuesGoThroughTheSettersInTheirOrder) {
  auto bar = ReadBack("object kyProgressBar1: TkyProgressBar\n" + GetParam().lines + "end\n");
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->DrawScheme(), GetParam().scheme);
}

// These rows show why a stored dsCustom works: the line itself chooses nothing, and a later detail
// does. With themes off the bar stands at dsWindowsXP_1. A clWhite background equals that scheme's
// own and leaves it in place, while the style dsFlat differs and turns the scheme into dsCustom.
INSTANTIATE_TEST_SUITE_P(
    StoredBar, StoredRead,
    ::testing::Values(
        ReadCase{"VerticalMovesToTheTwin", "  Orientation = doVertical\n", dsWindowsThemeVert_1},
        ReadCase{"NoThemesChooseTheFirstClassicScheme", "  UseWindowsThemes = False\n", dsWindowsXP_1},
        ReadCase{"CustomIsNeverChosen", "  DrawScheme = dsCustom\n", dsWindowsTheme_1},
        ReadCase{"ADetailEqualToTheSchemeChangesNothing",
                 "  UseWindowsThemes = False\n  DrawScheme = dsCustom\n"
                 "  Colors.BackGround = clWhite\n",
                 dsWindowsXP_1},
        ReadCase{"ADifferentDetailLeavesTheScheme",
                 "  UseWindowsThemes = False\n  DrawScheme = dsCustom\n  Style = dsFlat\n", dsCustom}),
    [](const auto& row) { return row.param.name; });

}  // namespace
