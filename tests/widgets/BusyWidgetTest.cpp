// Work of unknown size in the widget: the stripe's animation (when it runs, what it repaints,
// reduced motion), what screen readers and tooltips say of a busy bar, and a total that grows.
#include <QAccessible>
#include <QApplication>
#include <QElapsedTimer>
#include <QPaintEvent>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/widgets/WidgetsTestSupport.h"
#include "widgets/KyProgressWidget.h"

using namespace ky;
using namespace kytest;

namespace {

// A widget that keeps the rectangle of every paint and what the list held then.
class WatchedWidget : public KyProgressWidget {
public:
  struct Paint {
    QRect rect;
    std::int64_t totalSize;
    int parts;
  };
  std::vector<Paint> paints;

protected:
  void paintEvent(QPaintEvent* event) override {
    paints.push_back({event->rect(), stateList()->TotalSize(), stateList()->Count()});
    KyProgressWidget::paintEvent(event);
  }
};

// Four parts of 100 over a framed bar 200 pixels long: part 1 lies at 51..102 along it, inside
// the frame.
void FourParts(KyProgressWidget& widget) {
  ApplyLook(*widget.bar(), ClassicFlat, doHorisontal);
  FillParts(*widget.stateList(), 100, {{30, rsProcess}, {0, rsProcess}, {0, rsUnknown}, {0, rsUnknown}});
  widget.resize(200, 24);
}

struct AnimationCase {
  const char* name;
  bool shown;
  bool busyList;
  bool busyPart;
  bool reduced;
  bool animates;
};

TEST(BusyAnimation, RunsOnlyWhileShownBusyAndMotionAllowed) {
  const AnimationCase cases[] = {
      {"a busy list, shown", true, true, false, false, true},
      {"a busy part, shown", true, false, true, false, true},
      {"nothing busy", true, false, false, false, false},
      {"hidden", false, true, true, false, false},
      {"reduced motion", true, true, true, true, false},
  };
  for (const AnimationCase& c : cases) {
    SCOPED_TRACE(c.name);
    KyProgressWidget widget;
    FourParts(widget);
    widget.setReducedMotion(c.reduced);
    if (c.shown) widget.show();
    widget.setBusy(c.busyList);
    widget.stateList()->SetBusy(widget.stateList()->Items(1), c.busyPart);
    Settle();
    EXPECT_EQ(widget.isAnimating(), c.animates);
  }
}

TEST(BusyAnimation, StopsWhenHiddenOrDoneAndStartsAgainWhenShown) {
  KyProgressWidget widget;
  FourParts(widget);
  widget.show();
  widget.setBusy(true);
  ASSERT_TRUE(widget.isAnimating());
  widget.hide();
  EXPECT_FALSE(widget.isAnimating());
  widget.show();
  EXPECT_TRUE(widget.isAnimating());
  widget.setReducedMotion(true);
  EXPECT_FALSE(widget.isAnimating());
  widget.setReducedMotion(false);
  EXPECT_TRUE(widget.isAnimating());
  widget.setBusy(false);
  EXPECT_FALSE(widget.isAnimating());
}

// A new busy mark moves no amount and no status, and still shows at once, still stripe and all.
TEST(BusyAnimation, ANewMarkRepaintsOnceThoughNoAmountMoved) {
  WatchedWidget widget;
  FourParts(widget);
  widget.setReducedMotion(true);
  widget.show();
  Settle();
  const QImage before = Grab(widget);
  widget.paints.clear();
  widget.stateList()->SetBusy(widget.stateList()->Items(1), true);
  Settle();
  EXPECT_EQ(widget.paints.size(), 1u);
  EXPECT_NE(Grab(widget), before);
  widget.paints.clear();
  widget.stateList()->SetBusy(widget.stateList()->Items(1), false);
  Settle();
  EXPECT_EQ(widget.paints.size(), 1u);
  EXPECT_EQ(Grab(widget), before);
}

TEST(BusyAnimation, ReducedMotionFollowsTheEnvironmentAndStandsStill) {
  qputenv("KY_REDUCED_MOTION", "1");
  KyProgressWidget reduced;
  qunsetenv("KY_REDUCED_MOTION");
  KyProgressWidget moving;
  EXPECT_TRUE(reduced.reducedMotion());
  EXPECT_FALSE(moving.reducedMotion());

  // A still stripe: the same picture at any time, with the stripe in the middle.
  FourParts(reduced);
  reduced.setBusy(true);
  reduced.show();
  Settle();
  EXPECT_EQ(reduced.busyPhase(), TkyProgressBar::kBusyPhases / 2);
  const QImage first = Grab(reduced);
  QTest::qWait(3 * KyProgressWidget::kBusyFrame);
  EXPECT_EQ(Grab(reduced), first);
}

// The frames of a busy part repaint its place and nothing else, at most 30 a second, in
// either direction.
class BusyFrames : public ::testing::TestWithParam<bool> {};

TEST_P(BusyFrames, RepaintOnlyTheBusyPlaceAtMostThirtyASecond) {
  const bool rightToLeft = GetParam();
  WatchedWidget widget;
  FourParts(widget);
  if (rightToLeft) widget.setLayoutDirection(Qt::RightToLeft);
  widget.show();
  Settle();
  widget.stateList()->SetBusy(widget.stateList()->Items(1), true);
  Settle();
  widget.paints.clear();
  QElapsedTimer clock;
  clock.start();
  while (widget.paints.size() < 4 && clock.elapsed() < 5000) QTest::qWait(10);
  const qint64 elapsed = clock.elapsed();
  ASSERT_GE(widget.paints.size(), 4u) << "the stripe moves";
  // The part's place at any device pixel ratio, with a logical pixel to spare at each end for
  // the frame's scaling and the rounding out to logical pixels.
  const QRect place = rightToLeft ? QRect(97, 0, 53, 24) : QRect(50, 0, 53, 24);
  for (const WatchedWidget::Paint& paint : widget.paints)
    EXPECT_TRUE(place.contains(paint.rect)) << paint.rect.x() << ", " << paint.rect.width();
  EXPECT_LE(static_cast<qint64>(widget.paints.size()), elapsed / 33 + 1);
  // And the picture moves: two frames apart differ inside the place only.
  const QImage a = Grab(widget);
  QTest::qWait(5 * KyProgressWidget::kBusyFrame);
  const QImage b = Grab(widget);
  ASSERT_EQ(a.size(), b.size());
  const double ratio = widget.devicePixelRatioF();
  const QRectF devicePlace(place.x() * ratio, place.y() * ratio, place.width() * ratio,
                           place.height() * ratio);
  bool moved = false;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      if (a.pixel(x, y) == b.pixel(x, y)) continue;
      moved = true;
      ASSERT_TRUE(devicePlace.contains(x + 0.5, y + 0.5)) << x << ", " << y;
    }
  EXPECT_TRUE(moved);
}

INSTANTIATE_TEST_SUITE_P(Directions, BusyFrames, ::testing::Bool(),
                         [](const auto& param) { return param.param ? "RightToLeft" : "LeftToRight"; });

TEST(BusyAccessibility, ABusyBarIsBusyAndNotZeroPercent) {
  KyProgressWidget widget;
  FourParts(widget);
  widget.show();
  QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&widget);
  ASSERT_NE(accessible, nullptr);
  ASSERT_NE(accessible->valueInterface(), nullptr);
  EXPECT_EQ(accessible->valueInterface()->maximumValue().toInt(), 100);
  EXPECT_FALSE(accessible->state().busy);

  widget.setBusy(true);
  EXPECT_TRUE(accessible->state().busy);
  EXPECT_EQ(accessible->valueInterface()->minimumValue().toInt(), 0);
  EXPECT_EQ(accessible->valueInterface()->maximumValue().toInt(), 0);
  EXPECT_EQ(accessible->text(QAccessible::Value).toStdString(), "busy; 4 parts: 2 in process, 2 waiting");
  EXPECT_EQ(accessible->text(QAccessible::Description).toStdString().rfind("busy; ", 0), 0u);
  EXPECT_TRUE(widget.text().isEmpty()) << "as a busy QProgressBar's";
}

// The time left as a screen reader says it, after the percent.
TEST(BusyAccessibility, TheSummaryWithRatesSaysTheTimeLeftAsPeopleSayIt) {
  struct Case {
    double perSecond;  // of a whole of 12,000
    const char* expected;
  };
  // Each reaches 4,920 (41 %) in a whole number of seconds; 7,080 are left.
  const Case cases[] = {
      {2460, "41 %, a few seconds left"},    // 2.9 s
      {164, "41 %, about 40 seconds left"},  // 43 s
      {41, "41 %, about 3 minutes left"},    // 173 s
      {1, "41 %, about 2 hours left"},       // 7,080 s
      {0.041, "41 %, about 2 days left"},    // 172,683 s
  };
  const QLocale english(QLocale::English, QLocale::UnitedStates);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    TkyResourceStateList list;
    list.InitItems(1, 12000);
    list.SetStatus(list.Items(0), rsProcess);
    double now = 0;
    TkyProgressRates rates(&list, [&now] { return now; });
    rates.Sample();
    // Steady progress, sampled about fifty times.
    const int seconds = static_cast<int>(std::lround(4920 / c.perSecond));
    const int step = std::max(1, seconds / 50);
    for (int second = step; second < seconds; second += step) {
      now = second;
      list.SetProcessed(list.Items(0), static_cast<std::int64_t>(c.perSecond * second));
      rates.Sample();
    }
    now = seconds;
    list.SetProcessed(list.Items(0), 4920);
    rates.Sample();
    const std::string summary = KyProgressSummary(&list, &rates, english).toStdString();
    EXPECT_EQ(summary.substr(0, summary.find(';')), c.expected) << summary;
  }
}

TEST(BusyToolTips, SayBusyAndWhatWasDoneSoFar) {
  TkyResourceStateList list;
  list.InitItems(2, 0);
  list.SetBusy(true);
  list.SetStatus(list.Items(0), rsProcess);
  list.SetBusy(list.Items(0), true);
  list.SetProcessed(list.Items(0), 420'000'000);
  const QLocale english(QLocale::English, QLocale::UnitedStates);
  const KyAmountUnit bytes{KyAmountUnit::Bytes, {}};
  EXPECT_EQ(KyProgressToolTip(&list, {KyProgressHit::Total, -1, 1}, nullptr, bytes, english).toStdString(),
            "Total: busy, 420 MB so far");
  EXPECT_EQ(KyProgressToolTip(&list, {KyProgressHit::Part, 0, 1}, nullptr, bytes, english).toStdString(),
            "Part 1 of 2: busy, 420 MB so far");
  // Not busy any more: the part reads as before.
  list.SetBusy(list.Items(0), false);
  EXPECT_EQ(KyProgressToolTip(&list, {KyProgressHit::Part, 0, 1}).toStdString(),
            "Part 1 of 2: in process, 420,000,000 of 0");
}

// A total that grows, or a size that becomes known, is one paint of the new layout: no frame
// in between shows an empty trough.
TEST(GrowingTotal, RepaintsOnceToTheNewLayout) {
  WatchedWidget widget;
  ApplyLook(*widget.bar(), ClassicFlat, doHorisontal);
  widget.resize(200, 24);
  TkyResourceStateList* list = widget.stateList();
  widget.setBusy(true);
  widget.show();
  Settle();
  widget.paints.clear();

  // The size becomes known and three parts are appended, each change notifying on its own.
  list->SetTotalSize(300);
  for (int i = 0; i < 3; ++i) {
    TkyResourceStateItem* part = list->Add();
    part->SetOffset(100 * i);
    part->SetSize(100);
    list->SetProcessed(part, 50);
  }
  widget.setBusy(false);
  Settle();
  ASSERT_EQ(widget.paints.size(), 1u);
  EXPECT_EQ(widget.paints[0].totalSize, 300);
  EXPECT_EQ(widget.paints[0].parts, 3);

  // Grown again: still one paint, of the final list.
  widget.paints.clear();
  list->SetTotalSize(600);
  list->SetProcessed(list->Add(), 10);
  Settle();
  ASSERT_EQ(widget.paints.size(), 1u);
  EXPECT_EQ(widget.paints[0].totalSize, 600);
  EXPECT_EQ(widget.paints[0].parts, 4);
}

}  // namespace
