// KyProgressPainter paints straight into the pixels of the image under a QPainter where it
// can: the picture must be the bar's own (Render, the plain path) pixel for pixel and fully
// opaque, nothing outside the bar's device pixels or outside the painter's clip may change,
// and a widget rendered into an image shows what it shows on screen.
#include <gtest/gtest.h>
#include <QPainter>

#include <cstdint>
#include <string>

#include "tests/support/PixelTest.h"
#include "tests/widgets/WidgetsTestSupport.h"
#include "widgets/KyProgressPainter.h"
#include "widgets/KyProgressWidget.h"

using namespace ky;

namespace {

using namespace kytest;

constexpr QRgb kGuard = 0xFF123456u;

struct InPlaceCase {
  const char* name;
  QImage::Format format;
  double ratio;
  Look look;
  TkyDrawOrientation orientation;
  QRect logical;
  bool clipped;  // the painter clips the bar's left half away
};
void PrintTo(const InPlaceCase& c, std::ostream* os) { *os << c.name; }

class PainterInPlace : public ::testing::TestWithParam<InPlaceCase> {};

TEST_P(PainterInPlace, PaintsTheBarsOwnPictureAndNothingElse) {
  const InPlaceCase& c = GetParam();
  TkyProgressBar bar(nullptr);
  ApplyLook(bar, c.look, c.orientation);
  TkyResourceStateList list;
  FillParts(list, 1000,
            {{517, rsSuccess}, {333, rsProcess}, {901, rsErrors}, {77, rsFailed}, {640, rsTerminated}});
  const QRect pixels = KyDeviceRect(c.logical, c.ratio);
  QImage image(pixels.right() + 9, pixels.bottom() + 7, c.format);
  image.fill(kGuard);
  image.setDevicePixelRatio(c.ratio);
  QPainter qp(&image);
  QRect shown = pixels;
  if (c.clipped) {
    const QRect half(c.logical.x() + c.logical.width() / 2, c.logical.y(), c.logical.width(),
                     c.logical.height());
    qp.setClipRect(half);
    shown = KyDeviceRect(half, c.ratio).intersected(pixels);
  }
  KyProgressPainter painter;
  painter.Paint(qp, c.logical, bar, &list, QColor(0xF0, 0xF0, 0xF0));
  qp.end();
  KyProgressPainter reference;
  const TSurface& expected = reference.Render(pixels.size(), c.ratio, bar, &list, QColor(0xF0, 0xF0, 0xF0));
  int wrong = 0, touched = 0;
  for (int y = 0; y < image.height(); ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      if (shown.contains(x, y))
        wrong += row[x] != (expected.Pixel(x - pixels.x(), y - pixels.y()) | 0xFF000000u);
      else
        touched += row[x] != kGuard;
    }
  }
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(touched, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PainterInPlace,
    ::testing::Values(InPlaceCase{"Rgb32Classic", QImage::Format_RGB32, 1.0, Classic3D, doHorisontal,
                                  QRect(3, 2, 161, 19), false},
                      InPlaceCase{"PremultipliedClassic", QImage::Format_ARGB32_Premultiplied, 1.0, Classic3D,
                                  doHorisontal, QRect(3, 2, 161, 19), false},
                      InPlaceCase{"PremultipliedSeeThroughTroughAt2", QImage::Format_ARGB32_Premultiplied,
                                  2.0, ThemedSeeThrough, doHorisontal, QRect(1, 4, 150, 13), false},
                      InPlaceCase{"Argb32ThemedAt15", QImage::Format_ARGB32, 1.5, Themed, doHorisontal,
                                  QRect(3, 1, 121, 17), false},
                      InPlaceCase{"Rgb32VerticalFlatAt2", QImage::Format_RGB32, 2.0, ClassicFlat, doVertical,
                                  QRect(2, 2, 13, 90), false},
                      InPlaceCase{"Rgb32ClippedThemed", QImage::Format_RGB32, 1.0, ThemedSeeThrough,
                                  doHorisontal, QRect(2, 2, 160, 20), true},
                      InPlaceCase{"PremultipliedClippedAt2", QImage::Format_ARGB32_Premultiplied, 2.0,
                                  Classic3D, doHorisontal, QRect(2, 2, 101, 13), true}),
    [](const auto& p) { return std::string(p.param.name); });

// A widget rendered into an image at an offset, as a paint event into a window's backing
// store, shows the picture the screen shows, and leaves the rest of the image alone.
TEST(WidgetInPlace, RenderedIntoAnImageShowsWhatTheScreenShows) {
  for (const Look look : {Classic3D, ThemedSeeThrough}) {
    KyProgressWidget widget;
    ApplyLook(*widget.bar(), look, doHorisontal);
    FillParts(*widget.stateList(), 1000, {{517, rsSuccess}, {333, rsProcess}, {77, rsFailed}});
    widget.resize(180, 21);
    widget.show();
    Settle();
    const TSurface shown = ToSurface(Grab(widget));
    const double ratio = widget.devicePixelRatioF();
    QImage image(shown.Width() + 20, shown.Height() + 12, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(kGuard);
    widget.render(&image, QPoint(8, 6));  // whole device pixels at 1, 1.5 and 2
    const int ox = static_cast<int>(8 * ratio), oy = static_cast<int>(6 * ratio);
    int wrong = 0, touched = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) {
        const QRgb pixel = image.pixel(x, y);
        if (x >= ox && x < ox + shown.Width() && y >= oy && y < oy + shown.Height())
          wrong += pixel != shown.Pixel(x - ox, y - oy);
        else
          touched += pixel != kGuard;
      }
    EXPECT_EQ(wrong, 0) << LookName(look);
    EXPECT_EQ(touched, 0) << LookName(look);
  }
}

}  // namespace

namespace {

// Text drawn straight into an image (its coverage blended in the palette's colours, split at
// the fill's edge) against the plain path (QPainter drawing it, as a grab shows): the same
// pixels wherever the text is not, and over the text the same colour at every pixel a glyph
// covers whole; where glyphs' edges blend, no channel further off than the blending's
// rounding and gamma allow.
TEST(WidgetInPlace, TextDrawnStraightIntoTheImageMatchesThePlainText) {
  struct Row {
    const char* name;
    std::int64_t done;  // of 4000
  };
  for (const Row row : {Row{"AcrossTheEdge", 2000}, Row{"OnTheTrough", 0}, Row{"OnTheFill", 4000}}) {
    SCOPED_TRACE(row.name);
    KyProgressWidget widget;
    ApplyLook(*widget.bar(), ClassicFlat, doHorisontal);
    widget.setProgressSplit(60);
    FillParts(*widget.stateList(), 1000,
              {{row.done / 4, rsProcess},
               {row.done / 4, rsProcess},
               {row.done / 4, rsProcess},
               {row.done / 4, rsProcess}});
    widget.setFormat(row.done == 2000 ? QStringLiteral("WWWWWWWWWWWWWWWWWWWW") : QStringLiteral("WWW"));
    widget.setTextVisible(true);
    QPalette palette = widget.palette();
    palette.setColor(QPalette::Text, QColor(0x10, 0x20, 0x30));
    palette.setColor(QPalette::HighlightedText, QColor(0xF0, 0xE0, 0xD0));
    widget.setPalette(palette);
    widget.resize(300, 40);
    widget.show();
    Settle();
    const QImage plain = Grab(widget);
    const double ratio = widget.devicePixelRatioF();
    QImage image(plain.size(), QImage::Format_RGB32);
    image.setDevicePixelRatio(ratio);
    image.fill(kGuard);
    widget.render(&image);
    int worst = 0, differing = 0, text = 0;
    for (int y = 0; y < plain.height(); ++y)
      for (int x = 0; x < plain.width(); ++x) {
        const QRgb a = plain.pixel(x, y), b = image.pixel(x, y);
        text += a == QColor(0x10, 0x20, 0x30).rgb() || a == QColor(0xF0, 0xE0, 0xD0).rgb();
        if (a == QColor(0x10, 0x20, 0x30).rgb() || a == QColor(0xF0, 0xE0, 0xD0).rgb()) {
          EXPECT_EQ(QColor(b), QColor(a)) << x << ", " << y;
        }
        if (a == b) continue;
        ++differing;
        worst = std::max({worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                          std::abs(qBlue(a) - qBlue(b))});
      }
    EXPECT_GT(text, 0);
    EXPECT_LE(worst, 40) << differing << " pixels differ";
  }
}

}  // namespace
