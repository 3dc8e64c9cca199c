// Draw schemes: choosing one, leaving one, following the orientation and visual styles.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "component/kyProgressBar.h"
#include "tests/component/ComponentTestSupport.h"
#include "toolkit/themes/Themes.h"

using namespace ky;

namespace {

using kytest::BarOnWindow;
using Log = std::vector<std::string>;

// What one effective choice of a scheme leaves in the log: a single paint first, then two
// "changed" reports. It is compared with the entire log, so one paint or report too many fails a
// test as surely as one too few.
const Log kOnePaintTwoReports{"paint", "changed", "changed"};

// Everything a scheme decides, read back from a bar.
TkyDrawSchemeValues LookOf(const TkyProgressBar& bar) {
  const TkyDrawColors& c = *bar.Colors();
  const TkyThemedDrawStyles& t = *bar.ThemedStyles();
  // The braces fill TkyDrawSchemeValues by position, so this order has to follow its members.
  // Neighbours such as BackGround and Frame are both plain numbers: swapped, they would still
  // compile and show only as mismatches in ExpectLook.
  return {bar.Style(),
          bar.BorderStyle(),
          bar.ProgressSplit(),
          bar.UseWindowsThemes(),
          c.BackGround(),
          c.Frame(),
          c.ItemColors()->AllValues(),
          c.TotalColors()->AllValues(),
          t.Item(),
          t.ItemStates()->AllValues(),
          t.Total(),
          t.TotalStates()->AllValues(),
          t.Bar(),
          t.BarState(),
          t.MoveOverlay(),
          t.PulseOverlay()};
}

// Each member gets its own non-fatal check, so one run names all the members that differ. A member
// added to the row type needs a line here and one in LookOf, or it goes unchecked.
void ExpectLook(const TkyDrawSchemeValues& a, const TkyDrawSchemeValues& b) {
  EXPECT_EQ(a.Style, b.Style);
  EXPECT_EQ(a.BorderStyle, b.BorderStyle);
  EXPECT_EQ(a.ProgressSplit, b.ProgressSplit);
  EXPECT_EQ(a.UseWindowsThemes, b.UseWindowsThemes);
  EXPECT_EQ(a.BackGround, b.BackGround);
  EXPECT_EQ(a.Frame, b.Frame);
  EXPECT_EQ(a.ItemColors, b.ItemColors);
  EXPECT_EQ(a.TotalColors, b.TotalColors);
  EXPECT_EQ(a.Item, b.Item);
  EXPECT_EQ(a.ItemStates, b.ItemStates);
  EXPECT_EQ(a.Total, b.Total);
  EXPECT_EQ(a.TotalStates, b.TotalStates);
  EXPECT_EQ(a.Bar, b.Bar);
  EXPECT_EQ(a.BarState, b.BarState);
  EXPECT_EQ(a.MoveOverlay, b.MoveOverlay);
  EXPECT_EQ(a.PulseOverlay, b.PulseOverlay);
}

// Every row written out from the published table, so that a slip in the table shows.
TEST(SchemeTable, RowsHoldThePublishedValues) {
  // The top bit is set, which puts the number above the range of a signed 32-bit integer; hence
  // the unsigned literal and the explicit cast. The six themed rows share it as their BackGround.
  const TColor kWindow = static_cast<TColor>(0xFF000005u);
  const TkyStatusColors::Values kNoColors{0, 0, 0, 0, 0, 0};
  const TkyThemedStatusStates::Values kNoStates{0, 0, 0, 0, 0, 0};
  // The two differ only in the first and the last two entries, 4 for items and 1 for the total.
  // The rows with parts 5 and 6 use them; the other themed rows have all states 0.
  const TkyThemedStatusStates::Values kFillItem{4, 1, 2, 3, 4, 4}, kFillTotal{1, 1, 2, 3, 1, 1};
  struct Row {
    const char* name;
    TkyDrawScheme scheme;
    TkyDrawSchemeValues values;
  };
  TkyDrawSchemeValues custom{ds3D, bsFrame,   25, false,     0, 0, kNoColors, kNoColors,
                             0,    kNoStates, 0,  kNoStates, 0, 0, 0,         0};
  // The custom row's UseWindowsThemes is never applied, so no value of it is published.
  custom.UseWindowsThemes = DrawSchemeValues(dsCustom).UseWindowsThemes;
  // Values stand in the member order of TkyDrawSchemeValues. A themed row and its vertical twin
  // differ in part numbers alone: Item, Total, Bar and PulseOverlay are 5, 5, 11, 7 in
  // dsWindowsTheme_1 and 6, 6, 12, 9 in dsWindowsThemeVert_1.
  const Row rows[] = {
      {"dsCustom", dsCustom, custom},
      {"dsWindowsXP_1",
       dsWindowsXP_1,
       {ds3D,
        bsFrame,
        25,
        false,
        0x00FFFFFF,
        0x00FF0000,
        {0x00FF0000, 0x00FF0000, 0x000000FF, 0x0000FFFF, 0x00FF0000, 0x00FF0000},
        {0x00008000, 0x00008000, 0x000000FF, 0x0000FFFF, 0x00008000, 0x00008000},
        0,
        kNoStates,
        0,
        kNoStates,
        0,
        0,
        0,
        0}},
      {"dsWindowsXP_2",
       dsWindowsXP_2,
       {ds3D,
        bsFrame,
        25,
        false,
        0x00F0FBFF,
        0x00F0CAA6,
        {0x00F0CAA6, 0x00F0CAA6, 0x00C0C0C0, 0x00C0C0C0, 0x00F0CAA6, 0x00F0CAA6},
        {0x00F0CAA6, 0x00F0CAA6, 0x00C0C0C0, 0x00C0C0C0, 0x00F0CAA6, 0x00F0CAA6},
        0,
        kNoStates,
        0,
        kNoStates,
        0,
        0,
        0,
        0}},
      {"dsWindowsXP_3",
       dsWindowsXP_3,
       {ds3D,
        bsFrame,
        25,
        false,
        0x00E55500,
        0x00298514,
        {0x00298514, 0x00298514, 0x00170DD6, 0x000BC5F4, 0x00298514, 0x00298514},
        {0x00296514, 0x00296514, 0x00170DD6, 0x000BC5F4, 0x00296514, 0x00296514},
        0,
        kNoStates,
        0,
        kNoStates,
        0,
        0,
        0,
        0}},
      {"dsWindowsTheme_1",
       dsWindowsTheme_1,
       {ds3D, bsFrame, 80, true, kWindow, 0, kNoColors, kNoColors, 5, kFillItem, 5, kFillTotal, 11, 2, 0, 7}},
      {"dsWindowsThemeVert_1",
       dsWindowsThemeVert_1,
       {ds3D, bsFrame, 80, true, kWindow, 0, kNoColors, kNoColors, 6, kFillItem, 6, kFillTotal, 12, 2, 0, 9}},
      {"dsWindowsTheme_2",
       dsWindowsTheme_2,
       {ds3D, bsFrame, 80, true, kWindow, 0, kNoColors, kNoColors, 3, kNoStates, 3, kNoStates, 11, 2, 0, 7}},
      {"dsWindowsThemeVert_2",
       dsWindowsThemeVert_2,
       {ds3D, bsFrame, 80, true, kWindow, 0, kNoColors, kNoColors, 4, kNoStates, 4, kNoStates, 12, 2, 0, 9}},
      {"dsWindowsThemeXP",
       dsWindowsThemeXP,
       {ds3D, bsNone, 80, true, kWindow, 0, kNoColors, kNoColors, 3, kNoStates, 3, kNoStates, 0, 0, 0, 0}},
      {"dsWindowsThemeXPVert",
       dsWindowsThemeXPVert,
       {ds3D, bsNone, 80, true, kWindow, 0, kNoColors, kNoColors, 4, kNoStates, 4, kNoStates, 0, 0, 0, 0}},
  };
  for (const Row& row : rows) {
    // ExpectLook fails at the same source lines whichever row it checks; the trace adds the
    // scheme's name to the message.
    SCOPED_TRACE(row.name);
    ExpectLook(DrawSchemeValues(row.scheme), row.values);
  }
}

// The scheme's number is the index, so the names must stand in the order of the enumeration, and
// only schemes named here may be passed. The result becomes part of a test's name, which must be
// unique within the suite.
std::string SchemeName(TkyDrawScheme scheme) {
  static const char* const kNames[] = {
      "dsCustom",         "dsWindowsXP_1",        "dsWindowsXP_2",    "dsWindowsXP_3",
      "dsWindowsTheme_1", "dsWindowsThemeVert_1", "dsWindowsTheme_2", "dsWindowsThemeVert_2",
      "dsWindowsThemeXP", "dsWindowsThemeXPVert"};
  return kNames[scheme];
}

// The instantiated tests run under the prefix "Schemes/", so the plain TESTs that use the same
// suite name below form a suite of their own.
class SchemeChoice : public ::testing::TestWithParam<TkyDrawScheme> {};

TEST_P(SchemeChoice, PutsTheWholeRowInPlacePaintsOnceAndReportsTwice) {
  const TkyDrawScheme scheme = GetParam();
  BarOnWindow w;
  // Start from a bar whose look differs everywhere it can: another scheme, then details.
  w.Bar()->SetDrawScheme(scheme == dsWindowsXP_1 ? dsWindowsTheme_2 : dsWindowsXP_1);
  // Every row has ds3D and a split of 25 or 80, so dsFlat and 3 are values that no scheme leaves
  // in place. Both must be replaced for the look to match.
  w.Bar()->SetStyle(dsFlat);
  w.Bar()->SetProgressSplit(3);
  w.ClearLog();
  TkyDrawSchemeValues atPaint{};
  // The look is read back while the paint is being reported, which proves that the whole row is in
  // place before the bar paints. A paint between two values would catch a mixture of the old look
  // and the new.
  w.OnReport = [&](const std::string& what) {
    if (what == "paint") atPaint = LookOf(*w.Bar());
  };

  w.Bar()->SetDrawScheme(scheme);

  EXPECT_EQ(w.Bar()->DrawScheme(), scheme);
  EXPECT_EQ(w.Log(), kOnePaintTwoReports);
  ExpectLook(LookOf(*w.Bar()), DrawSchemeValues(scheme));
  ExpectLook(atPaint, DrawSchemeValues(scheme));
}

// dsCustom is left out because choosing it does nothing; the next test covers that.
INSTANTIATE_TEST_SUITE_P(Schemes, SchemeChoice,
                         ::testing::Values(dsWindowsXP_1, dsWindowsXP_2, dsWindowsXP_3, dsWindowsTheme_1,
                                           dsWindowsThemeVert_1, dsWindowsTheme_2, dsWindowsThemeVert_2,
                                           dsWindowsThemeXP, dsWindowsThemeXPVert),
                         [](const auto& row) { return SchemeName(row.param); });

// Three calls share one check of the log, so a paint or report from any of them fails it. A value
// outside the enumeration is ignored like dsCustom, and the scheme in force stays.
TEST(SchemeChoice, TheSchemeInForceOrCustomChangesNothing) {
  BarOnWindow w;
  w.Bar()->SetDrawScheme(dsWindowsXP_2);
  w.ClearLog();

  w.Bar()->SetDrawScheme(dsWindowsXP_2);
  w.Bar()->SetDrawScheme(dsCustom);
  w.Bar()->SetDrawScheme(static_cast<TkyDrawScheme>(200));  // not a scheme at all

  EXPECT_EQ(w.Log(), Log{});
  EXPECT_EQ(w.Bar()->DrawScheme(), dsWindowsXP_2);
  ExpectLook(LookOf(*w.Bar()), DrawSchemeValues(dsWindowsXP_2));
}

TEST(SchemeChoice, ChoosingTheLeftSchemeAgainRestoresItsDetails) {
  BarOnWindow w;
  w.Bar()->SetDrawScheme(dsWindowsXP_1);
  w.Bar()->SetStyle(dsFlat);
  w.Bar()->Colors()->SetFrame(0x00123456);
  // If the changed details had not taken the bar out of its scheme, choosing dsWindowsXP_1 below
  // would count as choosing the scheme in force and restore nothing, so the test stops here.
  ASSERT_EQ(w.Bar()->DrawScheme(), dsCustom);
  EXPECT_EQ(w.Bar()->Colors()->BackGround(), 0x00FFFFFF);  // the rest stays

  w.ClearLog();
  w.Bar()->SetDrawScheme(dsWindowsXP_1);

  EXPECT_EQ(w.Log(), kOnePaintTwoReports);
  ExpectLook(LookOf(*w.Bar()), DrawSchemeValues(dsWindowsXP_1));
}

struct OrientationCase {
  std::string name;
  TkyDrawOrientation from;
  TkyDrawScheme scheme;  // in force before the change
  // Equal to scheme where turning the bar leaves the scheme alone; the test chooses the log it
  // expects by comparing the two.
  TkyDrawScheme expected;
};
void PrintTo(const OrientationCase& row, std::ostream* os) { *os << row.name; }

class OrientationChange : public ::testing::TestWithParam<OrientationCase> {};

TEST_P(OrientationChange, MovesAThemedSchemeToItsTwin) {
  const OrientationCase& c = GetParam();
  BarOnWindow w;
  // The orientation comes before the scheme, because setting it afterwards could already move a
  // themed scheme to its twin.
  w.Bar()->SetOrientation(c.from);
  // SetDrawScheme ignores dsCustom, so the bar gets there by a changed detail: 50 differs from the
  // 80 of dsWindowsTheme_1, with which a bar starts.
  if (c.scheme == dsCustom) {
    w.Bar()->SetProgressSplit(50);
  } else {
    w.Bar()->SetDrawScheme(c.scheme);
  }
  ASSERT_EQ(w.Bar()->DrawScheme(), c.scheme);
  w.ClearLog();
  const TkyDrawOrientation to = c.from == doHorisontal ? doVertical : doHorisontal;

  w.Bar()->SetOrientation(to);

  EXPECT_EQ(w.Bar()->Orientation(), to);
  EXPECT_EQ(w.Bar()->DrawScheme(), c.expected);
  if (c.expected != c.scheme) {
    // The first three entries are those of a scheme choice, the last two those of a turn that
    // keeps its scheme. The move to the twin therefore adds to the turn's own paint and report and
    // does not replace them.
    EXPECT_EQ(w.Log(), (Log{"paint", "changed", "changed", "paint", "changed"}));
    ExpectLook(LookOf(*w.Bar()), DrawSchemeValues(c.expected));
  } else {
    EXPECT_EQ(w.Log(), (Log{"paint", "changed"}));
  }
}

// The target orientation decides, not the mere fact of a turn: a vertical scheme on a horizontal
// bar stays as it is when the bar becomes vertical. Classic and custom looks have no twin.
INSTANTIATE_TEST_SUITE_P(
    Schemes, OrientationChange,
    ::testing::Values(
        OrientationCase{"Theme1ToVertical", doHorisontal, dsWindowsTheme_1, dsWindowsThemeVert_1},
        OrientationCase{"Theme2ToVertical", doHorisontal, dsWindowsTheme_2, dsWindowsThemeVert_2},
        OrientationCase{"ThemeXPToVertical", doHorisontal, dsWindowsThemeXP, dsWindowsThemeXPVert},
        OrientationCase{"ThemeVert1ToHorisontal", doVertical, dsWindowsThemeVert_1, dsWindowsTheme_1},
        OrientationCase{"ThemeVert2ToHorisontal", doVertical, dsWindowsThemeVert_2, dsWindowsTheme_2},
        OrientationCase{"ThemeXPVertToHorisontal", doVertical, dsWindowsThemeXPVert, dsWindowsThemeXP},
        OrientationCase{"VerticalSchemeToVerticalStays", doHorisontal, dsWindowsThemeVert_2,
                        dsWindowsThemeVert_2},
        OrientationCase{"ClassicStays", doHorisontal, dsWindowsXP_1, dsWindowsXP_1},
        OrientationCase{"CustomStays", doHorisontal, dsCustom, dsCustom}),
    [](const auto& row) { return row.param.name; });

// Visual styles switched off for one test.
class ThemesUnavailable {
public:
  // Availability belongs to ThemeServices and not to a bar, so it would carry over into later
  // tests. The destructor restores it even when an ASSERT leaves the test early, and sets it to
  // true whatever it was before.
  ThemesUnavailable() { ThemeServices().SetThemesAvailable(false); }
  ~ThemesUnavailable() { ThemeServices().SetThemesAvailable(true); }
  // A copy would switch visual styles on again at its own end, while the first object is still in
  // scope.
  ThemesUnavailable(const ThemesUnavailable&) = delete;
  ThemesUnavailable& operator=(const ThemesUnavailable&) = delete;
};

TEST(UseWindowsThemes, OffChoosesTheFirstClassicScheme) {
  BarOnWindow w;
  // Starts as true so that the check below also fails if no first paint is ever seen.
  bool themedAtFirstPaint = true;
  w.OnReport = [&](const std::string& what) {
    if (what == "paint" && w.Paints() == 1) themedAtFirstPaint = w.Bar()->UseWindowsThemes();
  };

  w.Bar()->SetUseWindowsThemes(false);

  EXPECT_FALSE(w.Bar()->UseWindowsThemes());
  EXPECT_FALSE(themedAtFirstPaint);
  EXPECT_EQ(w.Bar()->DrawScheme(), dsWindowsXP_1);
  ExpectLook(LookOf(*w.Bar()), DrawSchemeValues(dsWindowsXP_1));
  EXPECT_EQ(w.Log(), (Log{"paint", "changed", "changed", "paint", "changed"}));
}

TEST(UseWindowsThemes, OnChoosesTheDefaultSchemeWhereVisualStylesAreAvailable) {
  BarOnWindow w;
  w.Bar()->SetDrawScheme(dsWindowsXP_3);
  w.Bar()->SetStyle(dsFlat);  // from dsCustom as well
  w.ClearLog();

  w.Bar()->SetUseWindowsThemes(true);

  EXPECT_TRUE(w.Bar()->UseWindowsThemes());
  EXPECT_EQ(w.Bar()->DrawScheme(), dsWindowsTheme_1);
  ExpectLook(LookOf(*w.Bar()), DrawSchemeValues(dsWindowsTheme_1));
  EXPECT_EQ(w.Log(), (Log{"paint", "changed", "changed", "paint", "changed"}));
}

TEST(UseWindowsThemes, OnWithoutVisualStylesFallsBackToOffAndKeepsTheScheme) {
  // Declared before the bar and so destroyed after it: visual styles stay unavailable for the
  // bar's whole life.
  ThemesUnavailable off;
  BarOnWindow w;
  w.Bar()->SetDrawScheme(dsWindowsXP_3);
  w.ClearLog();

  w.Bar()->SetUseWindowsThemes(true);

  EXPECT_FALSE(w.Bar()->UseWindowsThemes());
  EXPECT_EQ(w.Bar()->DrawScheme(), dsWindowsXP_3);
  ExpectLook(LookOf(*w.Bar()), DrawSchemeValues(dsWindowsXP_3));
  // The flag is false before and after, yet the attempt still costs one paint and one report.
  EXPECT_EQ(w.Log(), (Log{"paint", "changed"}));
}

// Construction does not ask whether visual styles are available. The fallback to off belongs to
// SetUseWindowsThemes, as the test above shows, so a new bar can say it is themed where no themes
// can be drawn.
TEST(UseWindowsThemes, ANewBarIsThemedEvenWithoutVisualStyles) {
  ThemesUnavailable off;
  TkyProgressBar bar(nullptr);
  EXPECT_TRUE(bar.UseWindowsThemes());
  EXPECT_EQ(bar.DrawScheme(), dsWindowsTheme_1);
}

}  // namespace
