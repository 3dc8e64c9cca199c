// The settings objects: every change reports to the bar once per step, takes the bar out of
// its named scheme, and scheme loads report nothing.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "component/kyProgressBar.h"
#include "tests/component/ComponentTestSupport.h"

using namespace ky;

namespace {

using kytest::BarOnWindow;
using Log = std::vector<std::string>;

// One value reachable from the bar, read and written as a 32-bit integer.
struct Detail {
  // Also the last part of the test's name, so it must be unique and hold only letters, digits and
  // underscores.
  std::string name;
  std::function<std::int32_t(TkyProgressBar&)> get;
  std::function<void(TkyProgressBar&, std::int32_t)> set;
  // A value other than v that the setter accepts.
  std::function<std::int32_t(std::int32_t)> other = [](std::int32_t v) { return v + 1; };
};
void PrintTo(const Detail& row, std::ostream* os) { *os << row.name; }

// For settings with the two values 0 and 1. The default v + 1 would turn 1 into 2, which is
// neither.
std::int32_t Flip(std::int32_t v) { return v == 0 ? 1 : 0; }

std::vector<Detail> Details() {
  // Rows without a fourth entry use the default v + 1. ProgressSplit goes from 100 back to 0 to
  // stay in range; from a new bar's 80 it gives 81. One value stands for each of the four groups
  // of status values, which shows that a change reaches the bar from the nested objects too.
  return {
      {"Style", [](auto& b) { return b.Style(); },
       [](auto& b, auto v) { b.SetStyle(static_cast<TkyDrawStyle>(v)); }, Flip},
      {"BorderStyle", [](auto& b) { return b.BorderStyle(); },
       [](auto& b, auto v) { b.SetBorderStyle(static_cast<TkyBorderStyle>(v)); }, Flip},
      {"ProgressSplit", [](auto& b) { return b.ProgressSplit(); },
       [](auto& b, auto v) { b.SetProgressSplit(v); }, [](std::int32_t v) { return v == 100 ? 0 : v + 1; }},
      {"Colors_BackGround", [](auto& b) { return b.Colors()->BackGround(); },
       [](auto& b, auto v) { b.Colors()->SetBackGround(v); }},
      {"Colors_Frame", [](auto& b) { return b.Colors()->Frame(); },
       [](auto& b, auto v) { b.Colors()->SetFrame(v); }},
      {"Colors_ItemColors_StatusFailed", [](auto& b) { return b.Colors()->ItemColors()->StatusFailed(); },
       [](auto& b, auto v) { b.Colors()->ItemColors()->SetStatusFailed(v); }},
      {"Colors_TotalColors_StatusTerminated",
       [](auto& b) { return b.Colors()->TotalColors()->StatusTerminated(); },
       [](auto& b, auto v) { b.Colors()->TotalColors()->SetStatusTerminated(v); }},
      {"ThemedStyles_Bar", [](auto& b) { return b.ThemedStyles()->Bar(); },
       [](auto& b, auto v) { b.ThemedStyles()->SetBar(v); }},
      {"ThemedStyles_BarState", [](auto& b) { return b.ThemedStyles()->BarState(); },
       [](auto& b, auto v) { b.ThemedStyles()->SetBarState(v); }},
      {"ThemedStyles_Item", [](auto& b) { return b.ThemedStyles()->Item(); },
       [](auto& b, auto v) { b.ThemedStyles()->SetItem(v); }},
      {"ThemedStyles_Total", [](auto& b) { return b.ThemedStyles()->Total(); },
       [](auto& b, auto v) { b.ThemedStyles()->SetTotal(v); }},
      {"ThemedStyles_MoveOverlay", [](auto& b) { return b.ThemedStyles()->MoveOverlay(); },
       [](auto& b, auto v) { b.ThemedStyles()->SetMoveOverlay(v); }},
      {"ThemedStyles_PulseOverlay", [](auto& b) { return b.ThemedStyles()->PulseOverlay(); },
       [](auto& b, auto v) { b.ThemedStyles()->SetPulseOverlay(v); }},
      {"ThemedStyles_ItemStates_StatusUnknown",
       [](auto& b) { return b.ThemedStyles()->ItemStates()->StatusUnknown(); },
       [](auto& b, auto v) { b.ThemedStyles()->ItemStates()->SetStatusUnknown(v); }},
      {"ThemedStyles_TotalStates_StatusErrors",
       [](auto& b) { return b.ThemedStyles()->TotalStates()->StatusErrors(); },
       [](auto& b, auto v) { b.ThemedStyles()->TotalStates()->SetStatusErrors(v); }},
  };
}

class DetailWrite : public ::testing::TestWithParam<Detail> {};

TEST_P(DetailWrite, EqualValueDoesNothingNewValueReportsOnceAsCustom) {
  const Detail& d = GetParam();
  BarOnWindow w;
  TkyProgressBar& bar = *w.Bar();

  // Writing back the value just read must leave both the log and the scheme alone. The second half
  // relies on this: the bar has to be in its named scheme still for the change to dsCustom to
  // prove anything.
  d.set(bar, d.get(bar));
  EXPECT_EQ(w.Log(), Log{});
  EXPECT_EQ(bar.DrawScheme(), dsWindowsTheme_1);

  const std::int32_t fresh = d.other(d.get(bar));
  // Both variables start with what must not be found at the end, the old scheme and the old value,
  // so a paint or report that never comes fails the checks.
  TkyDrawScheme schemeAtReport = dsWindowsTheme_1;
  std::int32_t valueAtPaint = d.get(bar);
  w.OnReport = [&](const std::string& what) {
    if (what == "paint") valueAtPaint = d.get(bar);
    // Written at the paint and again at the report, so the value checked is the one seen by the
    // last entry, "changed".
    schemeAtReport = bar.DrawScheme();
  };
  d.set(bar, fresh);
  EXPECT_EQ(w.Log(), (Log{"paint", "changed"}));
  EXPECT_EQ(valueAtPaint, fresh);
  EXPECT_EQ(schemeAtReport, dsCustom);
  EXPECT_EQ(d.get(bar), fresh);
}

INSTANTIATE_TEST_SUITE_P(Settings, DetailWrite, ::testing::ValuesIn(Details()),
                         [](const auto& row) { return row.param.name; });

// Which groups of a bar's colours equal those of a reference bar.
std::vector<bool> ColorsMatch(const TkyDrawColors& c, const TkyDrawColors& ref) {
  // The groups copied last stand last, so a copy caught halfway reads as a run of true followed by
  // false.
  return {c.Frame() == ref.Frame(), c.BackGround() == ref.BackGround(),
          c.TotalColors()->AllValues() == ref.TotalColors()->AllValues(),
          c.ItemColors()->AllValues() == ref.ItemColors()->AllValues()};
}

TEST(DrawColorsAssign, ReportsThreeTimesWithTheTotalColoursCopiedBeforeTheItemColours) {
  BarOnWindow w;
  TkyProgressBar source(nullptr);
  source.SetDrawScheme(dsWindowsXP_3);  // every group differs from dsWindowsTheme_1
  std::vector<std::vector<bool>> atReports;
  std::vector<TkyDrawScheme> schemes;
  w.OnReport = [&](const std::string& what) {
    // Each report is preceded by a paint; skipping the paints leaves one snapshot for each
    // "changed".
    if (what != "changed") return;
    atReports.push_back(ColorsMatch(*w.Bar()->Colors(), *source.Colors()));
    schemes.push_back(w.Bar()->DrawScheme());
  };

  w.Bar()->Colors()->Assign(source.Colors());

  // The second and third snapshots are alike: nothing is left to copy after the item colours, but
  // a closing report still follows.
  EXPECT_EQ(w.Log(), (Log{"paint", "changed", "paint", "changed", "paint", "changed"}));
  // Frame, BackGround, TotalColors, ItemColors.
  EXPECT_EQ(atReports, (std::vector<std::vector<bool>>{
                           {true, true, true, false}, {true, true, true, true}, {true, true, true, true}}));
  // The scheme is already dsCustom at the first report, so a listener never sees half-copied
  // colours under a scheme's name.
  EXPECT_EQ(schemes, (std::vector<TkyDrawScheme>{dsCustom, dsCustom, dsCustom}));
}

// Unlike the setters of single values, which ignore an equal value, assigning the whole object
// does not compare first. Even identical colours cost three paints and take the bar out of its
// scheme.
TEST(DrawColorsAssign, EqualValuesStillReportThreeTimesAndLeaveTheScheme) {
  BarOnWindow w;
  TkyProgressBar source(nullptr);  // the same scheme, so the same colours

  w.Bar()->SetColors(source.Colors());

  EXPECT_EQ(w.Paints(), 3);
  EXPECT_EQ(w.Reports(), 3);
  EXPECT_EQ(w.Bar()->DrawScheme(), dsCustom);
}

// The flags follow the progress of the copy, as in ColorsMatch, so each report in the test below
// turns a further stretch of them true.
std::vector<bool> StylesMatch(const TkyThemedDrawStyles& s, const TkyThemedDrawStyles& ref) {
  return {s.Bar() == ref.Bar(),
          s.BarState() == ref.BarState(),
          s.Item() == ref.Item(),
          s.ItemStates()->AllValues() == ref.ItemStates()->AllValues(),
          s.Total() == ref.Total(),
          s.TotalStates()->AllValues() == ref.TotalStates()->AllValues(),
          s.MoveOverlay() == ref.MoveOverlay(),
          s.PulseOverlay() == ref.PulseOverlay()};
}

TEST(ThemedDrawStylesAssign, ReportsAfterItemStatesAfterTotalStatesAndAtTheEnd) {
  BarOnWindow w;
  w.Bar()->SetDrawScheme(dsWindowsTheme_2);
  TkyProgressBar source(nullptr);
  source.SetDrawScheme(dsWindowsThemeVert_1);
  // Both schemes have BarState 2 and MoveOverlay 0. Left so, these two flags would be true from
  // the start and could not show when the values are copied; 1 and 8 make them differ.
  source.ThemedStyles()->SetBarState(1);  // so that every value differs
  source.ThemedStyles()->SetMoveOverlay(8);
  w.ClearLog();
  std::vector<std::vector<bool>> atReports;
  w.OnReport = [&](const std::string& what) {
    if (what == "changed") atReports.push_back(StylesMatch(*w.Bar()->ThemedStyles(), *source.ThemedStyles()));
  };

  w.Bar()->SetThemedStyles(source.ThemedStyles());

  EXPECT_EQ(w.Log(), (Log{"paint", "changed", "paint", "changed", "paint", "changed"}));
  // Bar, BarState, Item, ItemStates, Total, TotalStates, MoveOverlay, PulseOverlay.
  EXPECT_EQ(atReports, (std::vector<std::vector<bool>>{{true, true, true, true, false, false, false, false},
                                                       {true, true, true, true, true, true, false, false},
                                                       {true, true, true, true, true, true, true, true}}));
  EXPECT_EQ(w.Bar()->DrawScheme(), dsCustom);
}

TEST(StatusValuesAssign, CopiesOnceAndKeepsNoLinkToTheSource) {
  BarOnWindow w;
  TkyProgressBar source(nullptr);
  source.SetDrawScheme(dsWindowsXP_1);

  // One group of six values is copied as a single step with a single report, where assigning all
  // the colours takes three.
  w.Bar()->Colors()->SetItemColors(source.Colors()->ItemColors());
  EXPECT_EQ(w.Log(), (Log{"paint", "changed"}));
  EXPECT_EQ(w.Bar()->Colors()->ItemColors()->AllValues(), source.Colors()->ItemColors()->AllValues());
  // Compares the pointers: the bar keeps its own object and takes over only the values.
  EXPECT_NE(w.Bar()->Colors()->ItemColors(), source.Colors()->ItemColors());

  w.ClearLog();
  // The source belongs to another bar, so changing it must neither reach this bar's log nor its
  // colours. StatusFailed keeps 0x000000FF, the value copied from dsWindowsXP_1.
  source.Colors()->ItemColors()->SetStatusFailed(0x00123456);
  EXPECT_EQ(w.Log(), Log{});
  EXPECT_EQ(w.Bar()->Colors()->ItemColors()->StatusFailed(), 0x000000FF);

  // Equal values still report once.
  w.Bar()->ThemedStyles()->SetTotalStates(w.Bar()->ThemedStyles()->TotalStates());
  EXPECT_EQ(w.Log(), (Log{"paint", "changed"}));
}

// Loading stores values without a report and without touching the scheme's name. The bar therefore
// still says dsWindowsTheme_1 while it holds the colours of one scheme and the themed styles of
// another.
TEST(SettingsLoadScheme, ReplacesEveryValueSilentlyAndKeepsTheScheme) {
  BarOnWindow w;
  TkyProgressBar reference(nullptr);
  reference.SetDrawScheme(dsWindowsXP_3);

  w.Bar()->Colors()->LoadScheme(dsWindowsXP_3);
  w.Bar()->ThemedStyles()->LoadScheme(dsWindowsThemeXPVert);
  // Comes after the colours' LoadScheme, which would otherwise overwrite these six numbers. It is
  // also why the last flag of ColorsMatch below is false.
  w.Bar()->Colors()->ItemColors()->LoadValues({1, 2, 3, 4, 5, 6});

  EXPECT_EQ(w.Log(), Log{});
  EXPECT_EQ(w.Bar()->DrawScheme(), dsWindowsTheme_1);
  EXPECT_EQ(ColorsMatch(*w.Bar()->Colors(), *reference.Colors()),
            (std::vector<bool>{true, true, true, false}));
  EXPECT_EQ(w.Bar()->Colors()->ItemColors()->AllValues(), (TkyStatusColors::Values{1, 2, 3, 4, 5, 6}));
  // The values of dsWindowsThemeXPVert. A new bar starts with 5, 11 and 7 for Item, Bar and
  // PulseOverlay, so each of these three checks shows a replaced value.
  EXPECT_EQ(w.Bar()->ThemedStyles()->Item(), 4);
  EXPECT_EQ(w.Bar()->ThemedStyles()->Bar(), 0);
  EXPECT_EQ(w.Bar()->ThemedStyles()->PulseOverlay(), 0);
}

struct BadAssign {
  std::string name;
  // Receives the bar under test and a second bar with another scheme, which serves as the source
  // where an object of the wrong class is assigned.
  std::function<void(TkyProgressBar&, TkyProgressBar& other)> assign;
  std::string message;
};
void PrintTo(const BadAssign& row, std::ostream* os) { *os << row.name; }

class SettingsAssignError : public ::testing::TestWithParam<BadAssign> {};

TEST_P(SettingsAssignError, RaisesConvertErrorAndChangesNothing) {
  BarOnWindow w;
  TkyProgressBar other(nullptr);
  other.SetDrawScheme(dsWindowsXP_2);
  // Never touched, so it still holds the values with which the bar under test began. The other bar
  // has different colours, so anything copied before the error would show against this one.
  TkyProgressBar before(nullptr);

  try {
    GetParam().assign(*w.Bar(), other);
    // FAIL leaves the test at once, so the checks after the try block run only when the expected
    // error was caught. An exception of another type passes the handler and is reported by the
    // test framework as a failure.
    FAIL() << "no error";
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), GetParam().message);
  }
  EXPECT_EQ(w.Log(), Log{});
  EXPECT_EQ(w.Bar()->DrawScheme(), dsWindowsTheme_1);
  EXPECT_EQ(ColorsMatch(*w.Bar()->Colors(), *before.Colors()), (std::vector<bool>{true, true, true, true}));
  // One true for each of the eight values that StylesMatch compares.
  EXPECT_EQ(StylesMatch(*w.Bar()->ThemedStyles(), *before.ThemedStyles()), std::vector<bool>(8, true));
}

// The setters accept objects of other settings classes, so a wrong class shows only at run time,
// as EConvertError. The message names the source's class, or "nil" for a null pointer, and then
// the target's, and the rows reach it both through the setters and through Assign.
INSTANTIATE_TEST_SUITE_P(
    Settings, SettingsAssignError,
    ::testing::Values(
        BadAssign{"ColorsFromNil", [](auto& b, auto&) { b.Colors()->Assign(nullptr); },
                  "Cannot assign a nil to a TkyDrawColors"},
        BadAssign{"ColorsFromThemedStyles", [](auto& b, auto& o) { b.SetColors(o.ThemedStyles()); },
                  "Cannot assign a TkyThemedDrawStyles to a TkyDrawColors"},
        BadAssign{"ThemedStylesFromNil", [](auto& b, auto&) { b.SetThemedStyles(nullptr); },
                  "Cannot assign a nil to a TkyThemedDrawStyles"},
        BadAssign{"ItemColorsFromItemStates",
                  [](auto& b, auto& o) { b.Colors()->SetItemColors(o.ThemedStyles()->ItemStates()); },
                  "Cannot assign a TkyThemedStatusStates to a TkyStatusColors"},
        BadAssign{"TotalStatesFromNil",
                  [](auto& b, auto&) { b.ThemedStyles()->TotalStates()->Assign(nullptr); },
                  "Cannot assign a nil to a TkyThemedStatusStates"}),
    [](const auto& row) { return row.param.name; });

}  // namespace
