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
  // The speed is whatever the list measured while it was filled.
  std::string expected = c.text;
  if (const auto at = expected.find("{speed}"); at != std::string::npos)
    expected.replace(at, 7, KyGroupedNumber(std::llround(widget.stateList()->Speed())).toStdString());
  EXPECT_EQ(widget.toolTipAt(c.pos).toStdString(), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Positions, ToolTips,
    ::testing::Values(
        TipCase{"ThirdPart", doHorisontal, {250, 15}, "Part 3 of 5: failed, 310 of 1,000 (31 %)"},
        TipCase{"FirstPixelOfAPart", doHorisontal, {301, 15}, "Part 4 of 5: in process, 420 of 1,000 (42 %)"},
        TipCase{"LastPixelOfAPart", doHorisontal, {300, 15}, "Part 3 of 5: failed, 310 of 1,000 (31 %)"},
        TipCase{"UnfilledPartOfAPart", doHorisontal, {490, 15}, "Part 5 of 5: waiting, 0 of 1,000 (0 %)"},
        TipCase{"TotalBand",
                doHorisontal,
                {250, 4},
                "Total: in process, 2,730 of 5,000 (54 %), {speed} per second"},
        TipCase{"Frame", doHorisontal, {0, 10}, ""}, TipCase{"PastTheEnd", doHorisontal, {501, 15}, ""},
        TipCase{"VerticalFirstPartAtTheBottom",
                doVertical,
                {15, 480},
                "Part 1 of 5: done, 1,000 of 1,000 (100 %)"},
        TipCase{"VerticalFourthPart", doVertical, {15, 150}, "Part 4 of 5: in process, 420 of 1,000 (42 %)"},
        TipCase{"VerticalTotalBand",
                doVertical,
                {4, 150},
                "Total: in process, 2,730 of 5,000 (54 %), {speed} per second"}),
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
