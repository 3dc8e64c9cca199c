// Painting at device pixel ratios of 2 and 1.5: parts are placed by the exact rounding over
// the device length, frame and shading are scaled, and a classic picture holds no colour the
// look does not define.
#include <gtest/gtest.h>
#include <QPainter>
#include <QScreen>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <limits>

#include <set>
#include <string>
#include <vector>

#include "tests/support/PixelTest.h"
#include "tests/widgets/WidgetsTestSupport.h"
#include "widgets/KyProgressPainter.h"
#include "widgets/KyProgressWidget.h"

using namespace ky;

namespace {

using namespace kytest;

struct RatioCase {
  const char* name;
  double ratio;
  TkyDrawOrientation orientation;
  QRect logical;  // where the bar lies; an odd position puts it at half device pixels
  QRect device;   // its device pixels, worked out by hand: each edge rounded to the nearest
};
void PrintTo(const RatioCase& c, std::ostream* os) { *os << c.name; }

class HiDpi : public ::testing::TestWithParam<RatioCase> {
protected:
  // Parts of 1000 whose fills end inside their range, so each fill's far edge meets the
  // background; one part in each status.
  static void FillList(TkyResourceStateList& list) {
    FillParts(list, 1000,
              {{517, rsSuccess},
               {333, rsProcess},
               {901, rsErrors},
               {77, rsFailed},
               {640, rsTerminated},
               {250, rsUnknown}});
  }
};

// Every colour the classic look defines for a bar: frame, background and each status colour
// of parts and total with its four shades.
std::set<TPixel> DefinedColours(const TkyProgressBar& bar) {
  std::set<TPixel> colours = {ColorToPixel(bar.Colors()->Frame()), ColorToPixel(bar.Colors()->BackGround())};
  for (const TkyStatusColors* set : {bar.Colors()->ItemColors(), bar.Colors()->TotalColors()})
    for (const std::int32_t color : set->AllValues())
      for (const std::int32_t shift : {0, 10, 30, -10, -30})
        colours.insert(ColorToPixel(bar.ShiftColor(color, shift)));
  return colours;
}

// Each logical edge lands on the nearest device pixel (halves away from zero), so that bars
// side by side share their edges.
TEST_P(HiDpi, DeviceRectangleRoundsEachEdgeToTheNearestPixel) {
  const RatioCase& c = GetParam();
  EXPECT_EQ(KyDeviceRect(c.logical, c.ratio), c.device);
}

// At a whole ratio the products are taken as they are, without rounding: the same edges as
// rounding each to the nearest (the plain rule), for edges on both sides of zero and far out.
TEST(DeviceRect, WholeRatiosGiveTheEdgesOfTheNearestRounding) {
  const auto nearest = [](const QRect& r, double ratio) {
    const auto at = [ratio](int v) { return static_cast<int>(std::lround(v * ratio)); };
    const int left = at(r.x()), top = at(r.y());
    return QRect(left, top, std::max(0, at(r.x() + r.width()) - left),
                 std::max(0, at(r.y() + r.height()) - top));
  };
  for (const double ratio : {1.0, 2.0, 3.0, 4.0})
    for (const QRect& r : {QRect(0, 0, 259, 13), QRect(-7, -3, 20, 9), QRect(5, 1, 0, 0), QRect(3, 2, -4, 6),
                           QRect(-100000, 40000, 200000, 3), QRect(1 << 28, -(1 << 28), 1000, 1000)})
      EXPECT_EQ(KyDeviceRect(r, ratio), nearest(r, ratio)) << ratio << " " << r.x() << "," << r.y();
}

// The line scale is the ratio in percent, rounded half away from zero and held to 1..1000:
// the plain rule, at halves, just beside them, and past both ends.
TEST(LineScale, IsTheRatioInPercentRoundedAndHeldInRange) {
  const auto plain = [](double ratio) {
    return static_cast<std::int32_t>(std::clamp(std::round(ratio * 100.0), 1.0, 1000.0));
  };
  std::vector<double> ratios = {1.0,   1.25,  1.5,   1.75,    2.0,    2.5,    3.0,
                                0.5,   0.01,  0.004, 0.005,   0.006,  1.005,  1.015,
                                1.125, 2.675, 9.995, 9.994,   10.0,   10.004, 10.01,
                                1e6,   0.0,   -1.0,  -0.0049, 1e-300, 1e300,  4.994999999999999};
  for (int step = 0; step <= 20000; ++step) ratios.push_back(step / 2000.0);
  // Just below and above a half, where a half added before truncating might round up.
  for (const double half : {0.495, 1.005, 2.505, 4.995}) {
    ratios.push_back(std::nextafter(half, 0.0));
    ratios.push_back(std::nextafter(half, 10.0));
  }
  ratios.push_back(std::nextafter(0.5, 0.0) / 100.0);
  // Every whole percent and its half, with the two doubles on each side of it.
  for (int percent = 0; percent <= 1001; ++percent)
    for (const double at : {percent / 100.0, (percent + 0.5) / 100.0}) {
      ratios.push_back(at);
      for (const double toward : {0.0, 20.0}) {
        const double next = std::nextafter(at, toward);
        ratios.push_back(next);
        ratios.push_back(std::nextafter(next, toward));
      }
    }
  for (const double ratio : ratios) EXPECT_EQ(KyLineScale(ratio), plain(ratio)) << ratio;
  EXPECT_EQ(KyLineScale(std::numeric_limits<double>::quiet_NaN()), 1);
  EXPECT_EQ(KyLineScale(std::numeric_limits<double>::infinity()), 1000);
  EXPECT_EQ(KyLineScale(-std::numeric_limits<double>::infinity()), 1);
}

TEST_P(HiDpi, PartEdgesFollowTheExactRoundingOverTheDeviceLength) {
  const RatioCase& c = GetParam();
  const bool horizontal = c.orientation == doHorisontal;
  TkyProgressBar bar(nullptr);
  ApplyLook(bar, Classic3D, c.orientation);
  TkyResourceStateList list;
  FillList(list);
  const QRect pixels = c.device;
  KyProgressPainter painter;
  const TSurface& picture = painter.Render(pixels.size(), c.ratio, bar, &list, Qt::white);
  ASSERT_EQ(picture.Width(), pixels.width());

  // The frame is scaled: round(ratio) rings.
  const std::int32_t frame = static_cast<std::int32_t>(std::lround(c.ratio));
  TRect inner = Rect(0, 0, pixels.width(), pixels.height());
  for (std::int32_t ring = 0; ring < frame; ++ring)
    EXPECT_EQ(PixelText(picture.Pixel(inner.Right - 1 - ring, inner.Bottom - 1 - ring)),
              PixelText(ColorToPixel(bar.Colors()->Frame())))
        << "ring " << ring;
  InflateRect(inner, -frame, -frame);
  EXPECT_NE(picture.Pixel(inner.Left, inner.Bottom - 1), ColorToPixel(bar.Colors()->Frame()));

  const TkyProgressBands bands = LayoutBands(inner, bar.Options(), c.orientation, bar.ProgressSplit());
  const TPixel background = ColorToPixel(bar.Colors()->BackGround());
  const std::int32_t across =
      horizontal ? (bands.Item.Top + bands.Item.Bottom) / 2 : (bands.Item.Left + bands.Item.Right) / 2;
  const auto at = [&](std::int32_t along) {
    return horizontal ? picture.Pixel(along, across) : picture.Pixel(across, along);
  };
  for (int i = 0; i < list.Count(); ++i) {
    const TkyResourceStateItem* item = list.Items(i);
    const TRect fill =
        ItemFillRect(bands.Item, c.orientation, item->Offset(), item->Processed(), list.TotalSize());
    // The last pixel of the fill is the part's, the next one along the bar is background.
    const std::int32_t last = horizontal ? fill.Right - 1 : fill.Top;
    const std::int32_t next = horizontal ? fill.Right : fill.Top - 1;
    EXPECT_NE(PixelText(at(last)), PixelText(background)) << "part " << i;
    EXPECT_EQ(PixelText(at(next)), PixelText(background)) << "part " << i;
  }
}

TEST_P(HiDpi, ClassicPictureHasNoColourTheLookDoesNotDefine) {
  const RatioCase& c = GetParam();
  for (const Look look : {Classic3D, ClassicFlat}) {
    TkyProgressBar bar(nullptr);
    ApplyLook(bar, look, c.orientation);
    TkyResourceStateList list;
    FillList(list);
    const QRect pixels = c.device;
    KyProgressPainter painter;
    const std::set<TPixel> defined = DefinedColours(bar);
    for (const TPixel colour : ColoursOf(painter.Render(pixels.size(), c.ratio, bar, &list, Qt::white)))
      EXPECT_TRUE(defined.contains(colour)) << LookName(look) << ": " << PixelText(colour);
  }
}

// The same through a QPainter on an image of that ratio, placed at a logical position: the
// picture lands on the device pixels one for one, with nothing blended at its edges.
TEST_P(HiDpi, PaintPutsThePictureOnTheDeviceOnePixelForOne) {
  const RatioCase& c = GetParam();
  TkyProgressBar bar(nullptr);
  ApplyLook(bar, Classic3D, c.orientation);
  TkyResourceStateList list;
  FillList(list);
  const QRect pixels = c.device;
  QImage image(pixels.right() + 8, pixels.bottom() + 8, QImage::Format_RGB32);
  image.fill(Qt::white);
  image.setDevicePixelRatio(c.ratio);
  QPainter qp(&image);
  KyProgressPainter painter;
  painter.Paint(qp, c.logical, bar, &list, Qt::white);
  qp.end();
  KyProgressPainter reference;
  const TSurface& expected = reference.Render(pixels.size(), c.ratio, bar, &list, Qt::white);
  for (int y = 0; y < pixels.height(); ++y)
    for (int x = 0; x < pixels.width(); ++x)
      ASSERT_EQ(PixelText(image.pixel(pixels.x() + x, pixels.y() + y) | 0xFF000000u),
                PixelText(expected.Pixel(x, y)))
          << "at (" << x << ", " << y << ")";
}

// A rectangle past the toolkit's surface limits has no picture: the paint shows the backdrop
// instead of letting an exception into Qt's event loop.
TEST(HugePaint, ShowsTheBackdrop) {
  TkyProgressBar bar(nullptr);
  ApplyLook(bar, Classic3D, doHorisontal);
  QImage image(64, 8, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter qp(&image);
  KyProgressPainter painter;
  EXPECT_NO_THROW(painter.Paint(qp, QRect(0, 0, 40000, 8), bar, nullptr, QColor(0x12, 0x34, 0x56)));
  qp.end();
  EXPECT_EQ(QColor(image.pixel(10, 4)), QColor(0x12, 0x34, 0x56));
}

INSTANTIATE_TEST_SUITE_P(
    Ratios, HiDpi,
    ::testing::Values(RatioCase{"Two", 2.0, doHorisontal, QRect(0, 0, 259, 13), QRect(0, 0, 518, 26)},
                      RatioCase{"TwoVertical", 2.0, doVertical, QRect(4, 3, 13, 181), QRect(8, 6, 26, 362)},
                      // Edges at 4.5 and 1.5 go to 5 and 2; the far ones, 456 and 27, are whole.
                      RatioCase{"OneAndAHalf", 1.5, doHorisontal, QRect(3, 1, 301, 17), QRect(5, 2, 451, 25)},
                      RatioCase{"OneAndAHalfVertical", 1.5, doVertical, QRect(1, 1, 17, 199),
                                QRect(2, 2, 25, 298)}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace

namespace {

// A widget inside a window lies wherever the layout puts it, at half device pixels too at
// 1.5: its frame is whole on every side.
TEST(HiDpiWidget, FrameIsWholeWhereverTheWidgetLies) {
  for (const QPoint at : {QPoint(3, 7), QPoint(4, 8), QPoint(5, 3)}) {
    SCOPED_TRACE("at (" + std::to_string(at.x()) + ", " + std::to_string(at.y()) + ")");
    QWidget window;
    window.resize(160, 48);
    auto* widget = new KyProgressWidget(&window);
    ApplyLook(*widget->bar(), ClassicFlat, doHorisontal);
    widget->setGeometry(QRect(at, QSize(101, 17)));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    Settle();
    const QRect device = KyDeviceRect(widget->geometry(), window.devicePixelRatioF());
    const QRgb frame = ColorToPixel(widget->bar()->Colors()->Frame()) & 0xFFFFFFu;
    const QImage picture = Grab(window);
    ASSERT_GE(picture.width(), device.right() + 1);
    ASSERT_GE(picture.height(), device.bottom() + 1);
    for (int x = device.left(); x <= device.right(); ++x) {
      ASSERT_EQ(picture.pixel(x, device.top()) & 0xFFFFFFu, frame) << "top, x " << x;
      ASSERT_EQ(picture.pixel(x, device.bottom()) & 0xFFFFFFu, frame) << "bottom, x " << x;
    }
    for (int y = device.top(); y <= device.bottom(); ++y) {
      ASSERT_EQ(picture.pixel(device.left(), y) & 0xFFFFFFu, frame) << "left, y " << y;
      ASSERT_EQ(picture.pixel(device.right(), y) & 0xFFFFFFu, frame) << "right, y " << y;
    }
  }
}

// The themed trough's border is as many device pixels wide as the classic frame's line at
// the ratio, on every side, in the border's colour all along; its outer corners stay soft.
TEST(HiDpiWidget, ThemedBorderIsScaledWithTheRatio) {
  TkyProgressBar bar(nullptr);
  ApplyLook(bar, ThemedSeeThrough, doHorisontal);
  bar.SetBorderStyle(bsFrame);
  for (const double ratio : {1.0, 1.5, 2.0, 3.0}) {
    SCOPED_TRACE("ratio " + std::to_string(ratio));
    KyProgressPainter painter;
    const QSize size(static_cast<int>(120 * ratio), static_cast<int>(20 * ratio));
    const TSurface& picture = painter.Render(size, ratio, bar, nullptr, Qt::white);
    const int lines = static_cast<int>(std::lround(ratio));
    const int w = size.width(), h = size.height();
    const TPixel border = picture.Pixel(w / 2, 0);
    for (int i = 0; i < lines; ++i) {
      EXPECT_EQ(PixelText(picture.Pixel(w / 2, i)), PixelText(border)) << "top ring " << i;
      EXPECT_EQ(PixelText(picture.Pixel(w / 2, h - 1 - i)), PixelText(border)) << "bottom ring " << i;
      EXPECT_EQ(PixelText(picture.Pixel(i, h / 2)), PixelText(border)) << "left ring " << i;
      EXPECT_EQ(PixelText(picture.Pixel(w - 1 - i, h / 2)), PixelText(border)) << "right ring " << i;
    }
    // Past the border, the trough's inside.
    EXPECT_NE(PixelText(picture.Pixel(w / 2, lines)), PixelText(border));
    EXPECT_NE(PixelText(picture.Pixel(0, 0)), PixelText(border)) << "the corner is softened";
  }
}

}  // namespace
