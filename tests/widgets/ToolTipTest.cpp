// Tooltips of KyProgressWidget: the part under the pointer, the total band, the most severe
// of many parts under one pixel, and vertical bars; at whatever ratio the suite runs.
#include <QApplication>
#include <QHelpEvent>
#include <QToolTip>

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/widgets/WidgetsTestSupport.h"
#include "widgets/KyProgressWidget.h"

using namespace ky;

namespace {

using namespace kytest;

struct TipCase {
  const char* name;
  TkyDrawOrientation orientation;
  QPoint pos;  // logical, in a bar of 502 x 22 (22 x 502 vertical): a one-pixel frame
               // around 500 x 20, the total band the first 40 % across
  const char* text;
};
void PrintTo(const TipCase& c, std::ostream* os) { *os << c.name; }

class ToolTips : public ::testing::TestWithParam<TipCase> {};

TEST_P(ToolTips, NameWhatLiesUnderThePointer) {
  const TipCase& c = GetParam();
  KyProgressWidget widget;
  ApplyLook(*widget.bar(), Classic3D, c.orientation);
  widget.setProgressSplit(40);
  // Parts of 1,000 each, 100 logical pixels long.
  FillParts(*widget.stateList(), 1000,
            {{1000, rsSuccess}, {1000, rsSuccess}, {310, rsFailed}, {420, rsProcess}, {0, rsUnknown}});
  widget.resize(c.orientation == doHorisontal ? QSize(502, 22) : QSize(22, 502));
  // The widget's rates start at this first look: no figure is known yet.
  EXPECT_EQ(widget.toolTipAt(c.pos).toStdString(), c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Positions, ToolTips,
    ::testing::Values(
        TipCase{"ThirdPart", doHorisontal, {250, 15}, "Part 3 of 5: failed, 310 of 1,000 (31 %)"},
        TipCase{"FirstPixelOfAPart", doHorisontal, {301, 15}, "Part 4 of 5: in process, 420 of 1,000 (42 %)"},
        TipCase{"LastPixelOfAPart", doHorisontal, {300, 15}, "Part 3 of 5: failed, 310 of 1,000 (31 %)"},
        TipCase{"UnfilledPartOfAPart", doHorisontal, {490, 15}, "Part 5 of 5: waiting, 0 of 1,000 (0 %)"},
        TipCase{"TotalBand", doHorisontal, {250, 4}, "Total: in process, 2,730 of 5,000 (54 %)"},
        TipCase{"Frame", doHorisontal, {0, 10}, ""}, TipCase{"PastTheEnd", doHorisontal, {501, 15}, ""},
        TipCase{"VerticalFirstPartAtTheBottom",
                doVertical,
                {15, 480},
                "Part 1 of 5: done, 1,000 of 1,000 (100 %)"},
        TipCase{"VerticalFourthPart", doVertical, {15, 150}, "Part 4 of 5: in process, 420 of 1,000 (42 %)"},
        TipCase{"VerticalTotalBand", doVertical, {4, 150}, "Total: in process, 2,730 of 5,000 (54 %)"}),
    [](const auto& p) { return std::string(p.param.name); });

// With many parts under each pixel the tooltip names the most severe one there and how many
// share the pixel.
TEST(ToolTipsSubPixel, NameTheMostSevereOfThePartsSharingThePixel) {
  KyProgressWidget widget;
  ApplyLook(*widget.bar(), ClassicFlat, doHorisontal);
  TkyResourceStateList* list = widget.stateList();
  constexpr std::int64_t kParts = 100000;
  list->InitItems(kParts, kParts);
  widget.resize(502, 22);
  // The device pixel under logical x = 151, counted from the start of the bar, and the
  // first part whose start the exact rounding puts there.
  const double ratio = widget.devicePixelRatioF();
  const std::int32_t frame = static_cast<std::int32_t>(std::lround(ratio));
  const std::int32_t length = static_cast<std::int32_t>(std::lround(502 * ratio)) - 2 * frame;
  const std::int64_t along = static_cast<std::int64_t>(151 * ratio) - frame;
  std::int64_t first = along * kParts / length - 10;
  while (ScaleValue(length, first, kParts) < along) ++first;
  ASSERT_EQ(ScaleValue(length, first, kParts), along);
  // Errors on both sides, the failed part in the middle of those sharing the pixel.
  const int failed = static_cast<int>(first + 40 / ratio);
  list->SetStatus(list->Items(static_cast<int>(first)), rsErrors);
  list->SetStatus(list->Items(failed), rsFailed);
  list->SetStatus(list->Items(failed + 1), rsErrors);
  list->SetProcessed(list->Items(failed), 1);

  const std::string text = widget.toolTipAt(QPoint(151, 15)).toStdString();
  const std::string expected = "Part " + KyGroupedNumber(failed + 1).toStdString() +
                               " of 100,000: failed, 1 of 1 (100 %); the most severe of ";
  EXPECT_EQ(text.rfind(expected, 0), 0u) << text;
  // 200 parts a logical pixel, shared by the device pixels of one.
  const int sharing = std::stoi(text.substr(expected.size()));
  EXPECT_NEAR(sharing, 200 / ratio, 2) << text;
  // Away from them, only waiting parts.
  EXPECT_NE(widget.toolTipAt(QPoint(300, 15)).indexOf(QStringLiteral(": waiting, 0 of 1 (0 %); ")), -1);
}

TEST(ToolTipsEvent, AToolTipEventShowsTheText) {
  KyProgressWidget widget;
  ApplyLook(*widget.bar(), ClassicFlat, doHorisontal);
  FillParts(*widget.stateList(), 1000, {{500, rsProcess}, {0, rsUnknown}});
  widget.resize(402, 22);
  widget.show();
  Settle();
  QHelpEvent event(QEvent::ToolTip, QPoint(100, 15), widget.mapToGlobal(QPoint(100, 15)));
  QApplication::sendEvent(&widget, &event);
  EXPECT_EQ(QToolTip::text().toStdString(), "Part 1 of 2: in process, 500 of 1,000 (50 %)");
  QToolTip::hideText();
}

}  // namespace

namespace {

// With rates, the tooltips carry the figures in the list's unit, and say which part is stuck.
TEST(ToolTipsRates, FiguresInTheUnitAndStalledParts) {
  TkyResourceStateList list;
  list.InitItems(2, 2'000'000'000);  // two parts of 1 GB
  list.SetStatus(list.Items(0), rsProcess);
  list.SetStatus(list.Items(1), rsProcess);
  double now = 0;
  TkyProgressRates rates(&list, [&now] { return now; });
  rates.SetStallAfter(10);
  rates.Sample();
  // Part 1 moves at 10 MB/s for 42 s; part 2 moves once and then stands still.
  list.SetProcessed(list.Items(1), 100'000'000);
  for (int second = 1; second <= 42; ++second) {
    now = second;
    list.SetProcessed(list.Items(0), std::int64_t{10'000'000} * second);
    rates.Sample();
  }
  const QLocale english(QLocale::English, QLocale::UnitedStates);
  const KyAmountUnit bytes{KyAmountUnit::Bytes, {}};
  const auto tip = [&](KyProgressHit::Kind kind, int index) {
    return KyProgressToolTip(&list, KyProgressHit{kind, index, 1}, &rates, bytes, english).toStdString();
  };
  // 580 MB left at 10 MB/s.
  EXPECT_EQ(tip(KyProgressHit::Part, 0),
            "Part 1 of 2: in process, 420 MB of 1.0 GB (42 %), 10.0 MB/s, 58 s left");
  EXPECT_EQ(tip(KyProgressHit::Part, 1),
            "Part 2 of 2: in process, 100 MB of 1.0 GB (10 %), stalled for 41 s");
  EXPECT_EQ(tip(KyProgressHit::Total, -1).rfind("Total: in process, 520 MB of 2.0 GB (26 %), ", 0), 0u)
      << tip(KyProgressHit::Total, -1);
  // A part done shows no figures; without rates the tooltip is as before.
  list.SetStatus(list.Items(0), rsSuccess);
  EXPECT_EQ(tip(KyProgressHit::Part, 0), "Part 1 of 2: done, 420 MB of 1.0 GB (42 %)");
  EXPECT_EQ(KyProgressToolTip(&list, KyProgressHit{KyProgressHit::Part, 0, 1}).toStdString(),
            "Part 1 of 2: done, 420,000,000 of 1,000,000,000 (42 %)");
}

// %r and %t in the text: the whole's rate and time left, a dash while they are not known.
TEST(TextRates, RateAndTimeLeftPlaceholders) {
  TkyResourceStateList list;
  list.InitItems(1, 1000);
  list.SetStatus(list.Items(0), rsProcess);
  double now = 0;
  TkyProgressRates rates(&list, [&now] { return now; });
  const QLocale english(QLocale::English, QLocale::UnitedStates);
  const KyAmountUnit files{KyAmountUnit::Items, QStringLiteral("files")};
  const QString format = QStringLiteral("%p% at %r, %t left");
  EXPECT_EQ(KyProgressText(format, &list, english, nullptr, files).toStdString(),
            "0% at \u2013, \u2013 left");
  rates.Sample();
  for (int second = 1; second <= 5; ++second) {
    now = second;
    list.SetProcessed(list.Items(0), 20 * second);
    rates.Sample();
  }
  EXPECT_EQ(KyProgressText(format, &list, english, &rates, files).toStdString(),
            "10% at 20.0 files/s, 45 s left");
}

}  // namespace
