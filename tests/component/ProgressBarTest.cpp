// The control: its defaults, its state list, its own setters and the change flow.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "component/kyProgressBar.h"
#include "tests/component/ComponentTestSupport.h"

using namespace ky;

namespace {

using kytest::BarOnWindow;
using Log = std::vector<std::string>;

// Counts the lists a bar makes for itself, in a counter that outlives the bar.
class CountingBar : public TkyProgressBar {
public:
  CountingBar(TComponent* owner, int* created) : TkyProgressBar(owner), created_(created) {}

protected:
  // GetStateList reaches this override when it needs a list, so the count goes up once for each
  // list made; the base class still does the making.
  TkyResourceStateList* CreateStateList() override {
    ++*created_;
    return TkyProgressBar::CreateStateList();
  }

private:
  // Not owned. The tests declare the counter before the bar, so it is still there while the bar is
  // being destroyed.
  int* created_;
};

TEST(ProgressBar, ANewBarHasTheDefaultLookAndNoList) {
  int created = 0;
  CountingBar bar(nullptr, &created);

  EXPECT_EQ(bar.Width(), 150);
  EXPECT_EQ(bar.Height(), GetSystemMetrics(SM_CYVSCROLL));
  EXPECT_EQ(bar.Options(), (TkyDrawPaintOptions{dpDrawTotal, dpDrawItems}));
  EXPECT_EQ(bar.Orientation(), doHorisontal);
  EXPECT_EQ(bar.DrawScheme(), dsWindowsTheme_1);
  EXPECT_TRUE(bar.UseWindowsThemes());
  EXPECT_EQ(bar.Style(), ds3D);
  EXPECT_EQ(bar.BorderStyle(), bsFrame);
  EXPECT_EQ(bar.ProgressSplit(), 80);
  EXPECT_EQ(bar.Colors()->BackGround(), static_cast<TColor>(0xFF000005u));
  EXPECT_EQ(bar.ThemedStyles()->Item(), 5);
  EXPECT_EQ(bar.ThemedStyles()->TotalStates()->StatusFailed(), 2);
  // Checked last on purpose: it also proves that none of the getters read above makes a list as a
  // side effect.
  EXPECT_EQ(created, 0);
}

TEST(ProgressBar, TheListIsMadeOnceOnFirstUse) {
  int created = 0;
  CountingBar bar(nullptr, &created);

  TkyResourceStateList* first = bar.GetStateList();
  TkyResourceStateList* second = bar.GetStateList();

  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first, second);
  EXPECT_EQ(created, 1);
  EXPECT_EQ(first->Count(), 0);
}

TEST(ProgressBar, DestroyingABarWithoutAListMakesNone) {
  int created = 0;
  {
    TWinControl parent(nullptr);
    parent.Handle();
    auto* bar = new CountingBar(&parent, &created);
    bar->SetParent(&parent);
    bar->SetVisible(false);  // so that no repaint of the parent asks for the list
    // The bar is deleted while its parent is still alive, so the next check can show that it took
    // itself off the parent's control list.
    delete bar;
    EXPECT_EQ(parent.ControlCount(), 0);
  }
  // Read after the parent is gone too, so a list made during either destruction would be counted.
  EXPECT_EQ(created, 0);
}

struct SplitCase {
  std::string name;
  std::int32_t value;
  bool accepted;
};
// GoogleTest finds this by argument-dependent lookup and prints the row's name in failure messages
// instead of its raw bytes.
void PrintTo(const SplitCase& row, std::ostream* os) { *os << row.name; }

class ProgressSplitWrite : public ::testing::TestWithParam<SplitCase> {};

TEST_P(ProgressSplitWrite, AcceptsOnlyANewPercentage) {
  const SplitCase& c = GetParam();
  BarOnWindow w;

  w.Bar()->SetProgressSplit(c.value);

  if (c.accepted) {
    EXPECT_EQ(w.Bar()->ProgressSplit(), c.value);
    EXPECT_EQ(w.Bar()->DrawScheme(), dsCustom);
    // The write changes both the split and the scheme, yet it must give a single paint and a
    // single report.
    EXPECT_EQ(w.Log(), (Log{"paint", "changed"}));
  } else {
    EXPECT_EQ(w.Bar()->ProgressSplit(), 80);
    EXPECT_EQ(w.Bar()->DrawScheme(), dsWindowsTheme_1);
    EXPECT_EQ(w.Log(), Log{});
  }
}

// Both ends of the range, 0 and 100, are accepted. 80 is in range but refused because a new bar
// already has it, so nothing changes and the log stays empty.
INSTANTIATE_TEST_SUITE_P(ProgressBar, ProgressSplitWrite,
                         ::testing::Values(SplitCase{"Fifty", 50, true}, SplitCase{"Zero", 0, true},
                                           SplitCase{"Hundred", 100, true}, SplitCase{"Current", 80, false},
                                           SplitCase{"AboveHundred", 101, false},
                                           SplitCase{"Negative", -1, false},
                                           SplitCase{"Lowest", INT32_MIN, false}),
                         [](const auto& row) { return row.param.name; });

TEST(ProgressBar, OptionsRepaintAndReportButKeepTheScheme) {
  BarOnWindow w;

  // This is the set a new bar starts with, so the write must be silent; the next one drops
  // dpDrawItems and is a real change.
  w.Bar()->SetOptions({dpDrawTotal, dpDrawItems});
  EXPECT_EQ(w.Log(), Log{});

  w.Bar()->SetOptions({dpDrawTotal});
  EXPECT_EQ(w.Bar()->Options(), TkyDrawPaintOptions{dpDrawTotal});
  EXPECT_EQ(w.Bar()->DrawScheme(), dsWindowsTheme_1);
  EXPECT_EQ(w.Log(), (Log{"paint", "changed"}));
}

TEST(ProgressBar, EveryListNotificationPaintsAtOnceThenReports) {
  BarOnWindow w;
  TkyResourceStateList* list = w.Bar()->GetStateList();
  // No processed total is negative, so -1 would survive to the last check if no paint had run.
  std::int64_t processedAtPaint = -1;
  w.OnReport = [&](const std::string& what) {
    if (what == "paint") processedAtPaint = list->GetTotalProcessed();
  };

  list->InitItems(3, 300);
  // Three parts give three notifications, and each one paints before it reports; the paints are
  // not merged into one at the end.
  EXPECT_EQ(w.Log(), (Log{"paint", "changed", "paint", "changed", "paint", "changed"}));

  w.ClearLog();
  list->SetProcessed(list->Items(1), 40);
  EXPECT_EQ(w.Log(), (Log{"paint", "changed"}));
  // The paint already sees the new total, 0 + 40 + 0, so the list updates its sums before it
  // notifies the bar.
  EXPECT_EQ(processedAtPaint, 40);
}

struct HiddenCase {
  std::string name;
  std::function<void(BarOnWindow&)> disable;
};
void PrintTo(const HiddenCase& row, std::ostream* os) { *os << row.name; }

class BarThatCannotPaint : public ::testing::TestWithParam<HiddenCase> {};

TEST_P(BarThatCannotPaint, StillReportsEveryListChange) {
  BarOnWindow w;
  TkyResourceStateList* list = w.Bar()->GetStateList();
  GetParam().disable(w);
  // Disabling the bar may itself log something, so the log is emptied here and holds only what the
  // list changes cause.
  w.ClearLog();

  list->InitItems(2, 100);
  list->SetProcessed(list->Items(0), 10);
  list->SetStatus(list->Items(0), rsFailed);
  list->Clear();

  // Five entries fit two from InitItems, one per part, and one each from SetProcessed, SetStatus
  // and Clear. A single paint among them would fail the comparison.
  EXPECT_EQ(w.Log(), Log(5, "changed"));
}

INSTANTIATE_TEST_SUITE_P(
    ProgressBar, BarThatCannotPaint,
    ::testing::Values(HiddenCase{"Hidden", [](BarOnWindow& w) { w.Bar()->SetVisible(false); }},
                      HiddenCase{"WithoutParent", [](BarOnWindow& w) { w.Bar()->SetParent(nullptr); }},
                      HiddenCase{"Loading", [](BarOnWindow& w) { w.Bar()->BeginLoading(); }}),
    [](const auto& row) { return row.param.name; });

TEST(ProgressBar, AHiddenBarBeingDesignedStillPaints) {
  BarOnWindow w;
  w.Bar()->SetVisible(false);
  w.Bar()->SetDesigning(true);
  w.ClearLog();

  // Leaves out dpDrawTotal, which the default set has; writing an equal set would log nothing and
  // prove nothing.
  w.Bar()->SetOptions({dpDrawItems});

  EXPECT_EQ(w.Log(), (Log{"paint", "changed"}));
}

TEST(ProgressBar, AListSuppliedByOnPaintIsPaintedAndTheOwnListIsNotMade) {
  int created = 0;
  TWinControl parent(nullptr);
  parent.SetBounds(0, 0, 200, 40);
  parent.Handle();
  auto* bar = new CountingBar(&parent, &created);
  bar->SetParent(&parent);
  TkyResourceStateList other;
  other.InitItems(1, 10);
  std::vector<TkyProgressBarItemType> painted;
  // The list arrives as a reference to a null pointer because the bar has none yet. Pointing it at
  // another list makes this paint use that one, so CreateStateList is not called.
  bar->SetOnPaint([&](TObject* sender, TkyResourceStateList*& state) {
    EXPECT_EQ(sender, bar);
    EXPECT_EQ(state, nullptr);
    state = &other;
  });
  // Records the parts in the order they are painted and leaves the bool as it came.
  bar->SetOnCustomDraw([&](TObject*, TkyProgressBarItemType type, TCanvas*, TRect, TColor, bool&) {
    painted.push_back(type);
  });

  bar->Changed();

  EXPECT_EQ(created, 0);
  // The other list has a positive size, so its total and its one item are painted.
  EXPECT_EQ(painted,
            (std::vector<TkyProgressBarItemType>{gitFrame, gitBackGround, gitProcessTotal, gitProcessItem}));
}

}  // namespace
