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
        // A status outside the six is counted by no status of the list, and reads as waiting.
        SummaryCase{"StrayStatusReadsAsWaiting",
                    100,
                    {{50, rsSuccess}, {0, static_cast<TkyResourceStatus>(9)}},
                    25,
                    "25 %; 2 parts: 1 done, 1 waiting"},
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

struct DescriptionCase {
  const char* name;
  const char* own;
  const char* description;
};
void PrintTo(const DescriptionCase& c, std::ostream* os) { *os << c.name; }

class AccessibleDescription : public ::testing::TestWithParam<DescriptionCase> {};

// The programmer's description says what the bar is for; the summary still follows it.
TEST_P(AccessibleDescription, KeepsTheProgrammersOwnAndThenTheSummary) {
  const DescriptionCase& c = GetParam();
  KyProgressWidget widget;
  FillParts(*widget.stateList(), 1000, {{1000, rsSuccess}, {100, rsProcess}, {0, rsFailed}});
  widget.setAccessibleDescription(QString::fromUtf8(c.own));
  QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&widget);
  EXPECT_EQ(accessible->text(QAccessible::Description).toStdString(), c.description);
  EXPECT_EQ(accessible->text(QAccessible::Value).toStdString(),
            "36 %; 3 parts: 1 done, 1 in process, 1 failed");
  // The summary follows the list, under the programmer's text.
  widget.setPartStatus(2, KyProgressWidget::rsSuccess);
  widget.setPartProgress(2, 1000);
  EXPECT_NE(accessible->text(QAccessible::Description).toStdString().find("70 %; 3 parts: 2 done"),
            std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, AccessibleDescription,
    ::testing::Values(DescriptionCase{"None", "", "36 %; 3 parts: 1 done, 1 in process, 1 failed"},
                      DescriptionCase{"OnlySpaces", "  ", "36 %; 3 parts: 1 done, 1 in process, 1 failed"},
                      DescriptionCase{"AWord", "Nightly image",
                                      "Nightly image. 36 %; 3 parts: 1 done, 1 in process, 1 failed"},
                      DescriptionCase{"ASentence", "Nightly image.  ",
                                      "Nightly image. 36 %; 3 parts: 1 done, 1 in process, 1 failed"},
                      DescriptionCase{"AQuestion", "Done yet?",
                                      "Done yet? 36 %; 3 parts: 1 done, 1 in process, 1 failed"}),
    [](const auto& p) { return std::string(p.param.name); });

// The offscreen platform has no accessibility bridge, so QAccessible is never active there and
// drops every event before an update handler could see it: a widget that listens as assistive
// technology would records what it announces.
class ListenedWidget : public KyProgressWidget {
public:
  std::vector<int> announced;
  std::vector<std::string> described;

protected:
  bool AccessibilityActive() const override { return true; }
  void AnnounceValue(int percent) override {
    announced.push_back(percent);
    KyProgressWidget::AnnounceValue(percent);
  }
  void AnnounceDescription(const QString& summary) override {
    described.push_back(summary.toStdString());
    KyProgressWidget::AnnounceDescription(summary);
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

namespace {

// A caching client reads the description again only when told: every paint that shows another
// summary tells once, whatever happened before it, and a paint with the same summary is silent.
TEST(AccessibleDescriptionChange, IsAnnouncedOncePerRepaintAndOnlyWhenTheSummaryMoved) {
  ListenedWidget widget;
  FillParts(*widget.stateList(), 100, {{0, rsProcess}, {0, rsProcess}});
  widget.resize(200, 20);
  widget.show();
  Settle();
  using Texts = std::vector<std::string>;
  EXPECT_EQ(widget.described, Texts{"0 %; 2 parts: 2 in process"});

  TkyResourceStateList* list = widget.stateList();
  for (int i = 1; i <= 100; ++i) list->SetProcessed(list->Items(0), i);
  list->SetStatus(list->Items(0), rsSuccess);
  EXPECT_EQ(widget.described.size(), 1u) << "announced outside a repaint";
  Settle();
  EXPECT_EQ(widget.described, (Texts{"0 %; 2 parts: 2 in process", "50 %; 2 parts: 1 done, 1 in process"}));

  // The percent stays and the status moves: the description alone is news.
  const std::vector<int> values = widget.announced;
  list->SetStatus(list->Items(1), rsFailed);
  Settle();
  EXPECT_EQ(widget.described.back(), "50 %; 2 parts: 1 done, 1 failed");
  EXPECT_EQ(widget.announced, values);

  // Repaints that show the same summary, with or without a change of the list, tell nothing.
  const std::size_t told = widget.described.size();
  widget.repaint();
  list->SetProcessed(list->Items(1), 1);  // 50 % still
  Settle();
  EXPECT_EQ(widget.described.size(), told);

  // A change and its undoing before the next paint: the paint shows what was told last.
  list->SetStatus(list->Items(1), rsErrors);
  list->SetStatus(list->Items(1), rsFailed);
  Settle();
  EXPECT_EQ(widget.described.size(), told);
}

// A hidden bar paints nothing and so tells nothing; shown again, it tells what it shows once.
TEST(AccessibleDescriptionChange, AHiddenBarTellsWhenItIsShownAgain) {
  ListenedWidget widget;
  FillParts(*widget.stateList(), 100, {{0, rsProcess}});
  widget.resize(200, 20);
  widget.show();
  Settle();
  widget.hide();
  widget.setPartProgress(0, 40);
  widget.setPartStatus(0, KyProgressWidget::rsErrors);
  Settle();
  EXPECT_EQ(widget.described, std::vector<std::string>{"0 %; 1 part: 1 in process"});
  widget.show();
  Settle();
  EXPECT_EQ(widget.described,
            (std::vector<std::string>{"0 %; 1 part: 1 in process", "40 %; 1 part: 1 with errors"}));
}

}  // namespace
