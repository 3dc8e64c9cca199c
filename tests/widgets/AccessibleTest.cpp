// KyProgressWidget through QAccessible: a progress bar whose value is the total percent and
// whose text sums up the parts; value changes are announced at most once per repaint.
#include <QAccessible>
#include <QAccessibleValueInterface>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/widgets/WidgetsTestSupport.h"
#include "widgets/KyProgressWidget.h"

using namespace ky;

namespace {

using namespace kytest;

struct SummaryCase {
  const char* name;
  std::int64_t partSize;
  std::vector<PartState> parts;
  int value;
  const char* text;
};
void PrintTo(const SummaryCase& c, std::ostream* os) { *os << c.name; }

class AccessibleSummary : public ::testing::TestWithParam<SummaryCase> {};

TEST_P(AccessibleSummary, IsAProgressBarWithTheTotalPercentAndASummary) {
  const SummaryCase& c = GetParam();
  KyProgressWidget widget;
  if (!c.parts.empty()) FillParts(*widget.stateList(), c.partSize, c.parts);
  QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&widget);
  ASSERT_NE(accessible, nullptr);
  EXPECT_EQ(accessible->role(), QAccessible::ProgressBar);
  QAccessibleValueInterface* value = accessible->valueInterface();
  ASSERT_NE(value, nullptr);
  EXPECT_EQ(value->minimumValue().toInt(), 0);
  EXPECT_EQ(value->maximumValue().toInt(), 100);
  EXPECT_EQ(value->currentValue().toInt(), c.value);
  EXPECT_EQ(accessible->text(QAccessible::Value).toStdString(), c.text);
  EXPECT_EQ(accessible->text(QAccessible::Description).toStdString(), c.text);
  value->setCurrentValue(7);  // read only
  EXPECT_EQ(value->currentValue().toInt(), c.value);
}

INSTANTIATE_TEST_SUITE_P(
    Lists, AccessibleSummary,
    ::testing::Values(
        SummaryCase{"Empty", 0, {}, 0, "0 %; no parts"},
        SummaryCase{"FiveMixed",
                    1000,
                    {{1000, rsSuccess}, {1000, rsSuccess}, {100, rsProcess}, {0, rsErrors}, {0, rsFailed}},
                    42,
                    "42 %; 5 parts: 2 done, 1 in process, 1 with errors, 1 failed"},
        SummaryCase{"OnePartWaiting", 500, {{0, rsUnknown}}, 0, "0 %; 1 part: 1 waiting"},
        SummaryCase{"PercentRoundsDown", 3, {{2, rsProcess}}, 66, "66 %; 1 part: 1 in process"},
        SummaryCase{"OverProcessedStaysAtAHundred",
                    100,
                    {{250, rsSuccess}, {100, rsTerminated}},
                    100,
                    "100 %; 2 parts: 1 done, 1 terminated"},
        SummaryCase{"ThousandsGrouped", 1, std::vector<PartState>(1200, PartState{1, rsSuccess}), 100,
                    "100 %; 1,200 parts: 1,200 done"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(AccessibleName, IsTheWidgetsNameOrProgress) {
  KyProgressWidget widget;
  QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&widget);
  EXPECT_EQ(accessible->text(QAccessible::Name).toStdString(), "Progress");
  widget.setAccessibleName("Download of disk.img");
  EXPECT_EQ(accessible->text(QAccessible::Name).toStdString(), "Download of disk.img");
}

// The offscreen platform has no accessibility bridge, so QAccessible is never active there:
// a widget that listens as assistive technology would records what it announces.
class ListenedWidget : public KyProgressWidget {
public:
  std::vector<int> announced;

protected:
  bool AccessibilityActive() const override { return true; }
  void AnnounceValue(int percent) override {
    announced.push_back(percent);
    KyProgressWidget::AnnounceValue(percent);
  }
};

TEST(AccessibleValue, ChangesAreAnnouncedAtMostOncePerRepaint) {
  ListenedWidget widget;
  FillParts(*widget.stateList(), 100, {{0, rsProcess}, {0, rsProcess}});
  widget.resize(200, 20);
  widget.show();
  Settle();
  EXPECT_EQ(widget.announced, std::vector<int>{0});

  TkyResourceStateList* list = widget.stateList();
  for (int i = 1; i <= 100; ++i) list->SetProcessed(list->Items(0), i);
  EXPECT_EQ(widget.announced, std::vector<int>{0}) << "announced outside a repaint";
  Settle();
  EXPECT_EQ(widget.announced, (std::vector<int>{0, 50}));

  // A repaint whose percent did not move announces nothing.
  list->SetStatus(list->Items(1), rsErrors);
  Settle();
  EXPECT_EQ(widget.announced, (std::vector<int>{0, 50}));
}

}  // namespace
