// A widget's paint event paints the bar straight into the image Qt redirects it to (the
// window's backing store, or render() into an image) without making a QPainter, where that
// gives the painter's picture. The plain form is the painter: Paint on a QPainter with the
// same transform and system clip, or on screen the same widget with a disabled graphics
// effect (which keeps Qt's ordinary paint but makes the widget take its painter).
#include <gtest/gtest.h>
#include <QBackingStore>
#include <QGraphicsOpacityEffect>
#include <QPaintEngine>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>
#include <QTest>

#include <cmath>
#include <string>

#include "tests/widgets/WidgetsTestSupport.h"
#include "widgets/KyProgressPainter.h"
#include "widgets/KyProgressWidget.h"

using namespace ky;

namespace {

using namespace kytest;

constexpr QRgb kGuard = 0xFF123456u;
const QColor kBackdrop(0xF0, 0xF0, 0xF0);

// A window's backing store as Qt hands it to a paint event: guard pixels, the widget's ratio,
// and the event's region as its engine's system clip.
QImage GuardedImage(QSize size, QImage::Format format, double ratio, const QRegion& clip) {
  QImage device(size, format);
  device.fill(kGuard);
  device.setDevicePixelRatio(ratio);
  device.paintEngine()->setSystemClip(clip);
  return device;
}

void FillList(TkyResourceStateList& list) {
  FillParts(list, 1000,
            {{517, rsSuccess}, {333, rsProcess}, {901, rsErrors}, {77, rsFailed}, {640, rsTerminated}});
}

// Device pixels where two images differ.
int Differing(const QImage& a, const QImage& b) {
  if (a.size() != b.size()) return -1;
  int wrong = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) wrong += a.pixel(x, y) != b.pixel(x, y);
  return wrong;
}

// --- The painter's part: PaintRedirected against Paint on a QPainter ------------------------

struct RedirectCase {
  const char* name;
  QImage::Format format;
  double ratio;
  Look look;
  QPoint redirection;  // logical; the widget lies at minus this on the device
  QRegion clip;        // the engine's system clip, in device pixels; empty: none
  QSize image;         // device pixels
};
void PrintTo(const RedirectCase& c, std::ostream* os) { *os << c.name; }

class PainterRedirected : public ::testing::TestWithParam<RedirectCase> {};

// The same pixels as a painter that Qt's redirection would give, guards and clip included.
TEST_P(PainterRedirected, PaintsWhatAPainterOnTheRedirectedWidgetPaints) {
  const RedirectCase& c = GetParam();
  TkyProgressBar bar(nullptr);
  ApplyLook(bar, c.look, doHorisontal);
  TkyResourceStateList list;
  FillList(list);
  const QRect logical(0, 0, 161, 19);
  const auto image = [&] { return GuardedImage(c.image, c.format, c.ratio, c.clip); };
  QImage plain = image();
  {
    QPainter qp(&plain);
    qp.translate(-c.redirection);
    KyProgressPainter painter;
    painter.Paint(qp, logical, bar, &list, kBackdrop, true, {}, 0, 0);
  }
  plain.paintEngine()->setSystemClip(QRegion());
  QImage fast = image();
  KyProgressPainter painter;
  ASSERT_TRUE(painter.PaintRedirected(fast, c.redirection, logical, c.ratio, bar, &list, kBackdrop, true));
  fast.paintEngine()->setSystemClip(QRegion());
  EXPECT_EQ(Differing(fast, plain), 0);
  EXPECT_NE(Differing(fast, image()), 0) << "nothing was painted";
}

const QRegion kTwoRects = QRegion(20, 3, 30, 9) + QRegion(60, 0, 200, 40);

INSTANTIATE_TEST_SUITE_P(
    Cases, PainterRedirected,
    ::testing::Values(
        RedirectCase{
            "Rgb32InPlace", QImage::Format_RGB32, 1.0, Classic3D, QPoint(-5, -3), QRegion(), {180, 30}},
        RedirectCase{"PremultipliedInPlaceInsideItsClip",
                     QImage::Format_ARGB32_Premultiplied,
                     1.0,
                     Themed,
                     QPoint(-5, -3),
                     QRegion(0, 0, 175, 30),
                     {180, 30}},
        RedirectCase{"Argb32SeeThroughAt2",
                     QImage::Format_ARGB32,
                     2.0,
                     ThemedSeeThrough,
                     QPoint(-3, -1),
                     QRegion(),
                     {340, 45}},
        RedirectCase{"TwoRectsOfTheEventAt1",
                     QImage::Format_RGB32,
                     1.0,
                     Classic3D,
                     QPoint(-5, -3),
                     kTwoRects,
                     {180, 30}},
        RedirectCase{"TwoRectsOfTheEventAt2",
                     QImage::Format_ARGB32_Premultiplied,
                     2.0,
                     Themed,
                     QPoint(-2, -4),
                     kTwoRects,
                     {340, 50}},
        RedirectCase{"TwoRectsOfTheEventAt15",
                     QImage::Format_RGB32,
                     1.5,
                     Classic3D,
                     QPoint(-2, -4),
                     kTwoRects,
                     {260, 40}},
        RedirectCase{
            "InPlaceAt15", QImage::Format_RGB32, 1.5, ClassicFlat, QPoint(-4, 0), QRegion(), {260, 40}},
        RedirectCase{
            "PastTheImagesEdge", QImage::Format_RGB32, 1.0, Classic3D, QPoint(-40, 6), QRegion(), {180, 30}}),
    [](const auto& p) { return std::string(p.param.name); });

// With text: the painter's picture of Paint then PaintText where the text's band lies inside
// the image and what the engine lets through; elsewhere nothing, and the caller takes a painter.
TEST(PainterRedirected, TextAsAPainterDrawsItOverTheBar) {
  struct Row {
    const char* name;
    QImage::Format format;
    double ratio;
    Look look;
    TkyDrawOrientation orientation;
    bool mirrored;
    QPoint redirection;
    QRegion clip;
    QSize image;
    bool paints;
  };
  const Row rows[] = {
      {"Rgb32", QImage::Format_RGB32, 1.0, Classic3D, doHorisontal, false, {-5, -3}, {}, {180, 40}, true},
      {"PremultipliedAt2Themed",
       QImage::Format_ARGB32_Premultiplied,
       2.0,
       Themed,
       doHorisontal,
       false,
       {-3, -1},
       {},
       {340, 70},
       true},
      {"SeeThroughMirroredAt15",
       QImage::Format_ARGB32,
       1.5,
       ThemedSeeThrough,
       doHorisontal,
       true,
       {-4, 0},
       {},
       {260, 60},
       true},
      {"InsideItsClip",
       QImage::Format_RGB32,
       1.0,
       ClassicFlat,
       doHorisontal,
       false,
       {-5, -3},
       QRegion(0, 0, 175, 40),
       {180, 40},
       true},
      {"ClipAcrossTheBand",
       QImage::Format_RGB32,
       1.0,
       Classic3D,
       doHorisontal,
       false,
       {-5, -3},
       kTwoRects,
       {180, 40},
       false},
      {"BandPastTheImagesEdge",
       QImage::Format_RGB32,
       1.0,
       Classic3D,
       doHorisontal,
       false,
       {-40, 6},
       {},
       {180, 40},
       false},
      {"Vertical", QImage::Format_RGB32, 1.0, Classic3D, doVertical, false, {-5, -3}, {}, {60, 200}, false},
  };
  QPalette palette;
  palette.setColor(QPalette::Text, QColor(0x10, 0x20, 0x30));
  palette.setColor(QPalette::HighlightedText, QColor(0xF0, 0xE0, 0xD0));
  const QString words = QStringLiteral("58% WWWWW");
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TkyProgressBar bar(nullptr);
    ApplyLook(bar, row.look, row.orientation);
    TkyResourceStateList list;
    FillList(list);
    const QRect logical = row.orientation == doHorisontal ? QRect(0, 0, 161, 30) : QRect(0, 0, 30, 161);
    const std::int32_t band = KyDeviceRect(QRect(0, 0, 1, 14), row.ratio).height();
    const auto image = [&] { return GuardedImage(row.image, row.format, row.ratio, row.clip); };
    QImage plain = image();
    QFont font;
    {
      QPainter qp(&plain);
      font = qp.font();
      qp.translate(-row.redirection);
      KyProgressPainter painter;
      painter.Paint(qp, logical, bar, &list, kBackdrop, row.mirrored, {}, band, 0);
      painter.PaintText(qp, logical, bar, &list, words, palette, row.mirrored, band);
    }
    plain.paintEngine()->setSystemClip(QRegion());
    const KyTextToPaint text{words, palette, font};
    QImage fast = image();
    KyProgressPainter painter;
    ASSERT_EQ(painter.PaintRedirected(fast, row.redirection, logical, row.ratio, bar, &list, kBackdrop,
                                      row.mirrored, {}, band, 0, &text),
              row.paints);
    fast.paintEngine()->setSystemClip(QRegion());
    if (!row.paints) {
      EXPECT_EQ(Differing(fast, image()), 0) << "painted after all";
      continue;
    }
    EXPECT_EQ(Differing(fast, plain), 0);
    // Again with the text kept, and without text: the text shows.
    QImage again = image();
    ASSERT_TRUE(painter.PaintRedirected(again, row.redirection, logical, row.ratio, bar, &list, kBackdrop,
                                        row.mirrored, {}, band, 0, &text));
    again.paintEngine()->setSystemClip(QRegion());
    EXPECT_EQ(Differing(again, plain), 0);
    QImage bare = image();
    ASSERT_TRUE(painter.PaintRedirected(bare, row.redirection, logical, row.ratio, bar, &list, kBackdrop,
                                        row.mirrored, {}, band, 0));
    bare.paintEngine()->setSystemClip(QRegion());
    EXPECT_NE(Differing(bare, plain), 0) << "no text";
  }
}

// Where a painter could differ, or the pixels are not the painter's, nothing is painted and
// the caller is told to take a painter.
TEST(PainterRedirected, DeclinesWhereAPainterCouldPaintOtherwise) {
  TkyProgressBar bar(nullptr);
  ApplyLook(bar, Classic3D, doHorisontal);
  TkyResourceStateList list;
  FillList(list);
  const QRect logical(0, 0, 161, 19);
  struct Row {
    const char* name;
    QImage::Format format;
    double imageRatio, ratio;
    QPoint redirection;
    bool shared, painting;
  };
  for (const Row& row : {Row{"Rgb16", QImage::Format_RGB16, 1, 1, {}, false, false},
                         Row{"AnotherRatio", QImage::Format_RGB32, 1, 2, {}, false, false},
                         Row{"RatioBelowOne", QImage::Format_RGB32, 0.5, 0.5, {}, false, false},
                         Row{"AnImageBelowOne", QImage::Format_RGB32, 0.5, 1, {}, false, false},
                         Row{"HalfAPixel", QImage::Format_RGB32, 1.5, 1.5, {-1, 0}, false, false},
                         Row{"Shared", QImage::Format_RGB32, 1, 1, {}, true, false},
                         Row{"APainterIsActive", QImage::Format_RGB32, 1, 1, {}, false, true}}) {
    SCOPED_TRACE(row.name);
    QImage device(260, 40, row.format);
    device.fill(kGuard);
    device.setDevicePixelRatio(row.imageRatio);
    const QImage before = device.copy();
    QImage copy = row.shared ? device : QImage();
    QPainter other;
    if (row.painting) other.begin(&device);
    KyProgressPainter painter;
    EXPECT_FALSE(painter.PaintRedirected(device, row.redirection, logical, row.ratio, bar, &list, kBackdrop));
    if (row.painting) other.end();
    EXPECT_EQ(Differing(device, before), 0);
  }
}

// --- The widget on screen ---------------------------------------------------------------------

// Counts the painters begun on it, and keeps the region of its last paint event.
class TCountingWidget : public KyProgressWidget {
public:
  mutable int painters = 0;
  QRegion painted;

protected:
  void initPainter(QPainter* painter) const override {
    ++painters;
    KyProgressWidget::initPainter(painter);
  }
  void paintEvent(QPaintEvent* event) override {
    painted = event->region();
    KyProgressWidget::paintEvent(event);
  }
};

// The window's backing store, where the paint events of its widgets land.
QImage* BackingImage(QWidget& widget) {
  QBackingStore* store = widget.window()->backingStore();
  QPaintDevice* device = store != nullptr ? store->paintDevice() : nullptr;
  return device != nullptr && device->devType() == QInternal::Image ? static_cast<QImage*>(device) : nullptr;
}

// The widget's device pixels in its window's backing store.
QRect DeviceRectInWindow(QWidget& widget) {
  return KyDeviceRect(QRect(widget.mapTo(widget.window(), QPoint()), widget.size()),
                      widget.devicePixelRatioF());
}

QImage OnScreen(QWidget& widget) {
  const QImage* image = BackingImage(widget);
  return image->copy(DeviceRectInWindow(widget)).convertToFormat(QImage::Format_RGB32);
}

// The bar's own picture of the widget at its ratio.
QImage OwnPicture(KyProgressWidget& widget) {
  const double ratio = widget.devicePixelRatioF();
  KyProgressPainter painter;
  const TSurface& s =
      painter.Render(KyDeviceRect(widget.rect(), ratio).size(), ratio, *widget.bar(), widget.stateList(),
                     widget.palette().color(QPalette::Window), widget.isMirrored(),
                     KyPaletteLookOf(widget.palette(), widget.hasPaletteColors()));
  QImage image(s.Width(), s.Height(), QImage::Format_RGB32);
  for (int y = 0; y < s.Height(); ++y)
    for (int x = 0; x < s.Width(); ++x) image.setPixel(x, y, s.Pixel(x, y));
  return image;
}

// Makes the widget take Qt's ordinary paint through a QPainter, and back.
void TakePainter(QWidget& widget, bool on) {
  if (on) {
    auto* effect = new QGraphicsOpacityEffect;
    effect->setEnabled(false);
    widget.setGraphicsEffect(effect);
  } else {
    widget.setGraphicsEffect(nullptr);
  }
}

struct ScreenCase {
  const char* name;
  Look look;
  Qt::Orientation orientation;
  Qt::LayoutDirection direction;
  QPoint at;  // in the parent window
  bool text;
  bool paletteColors;
};
void PrintTo(const ScreenCase& c, std::ostream* os) { *os << c.name; }

class WidgetRedirected : public ::testing::TestWithParam<ScreenCase> {
protected:
  void SetUp() override {
    const ScreenCase& c = GetParam();
    ApplyLook(*widget->bar(), c.look, doHorisontal);
    widget->setOrientation(c.orientation);
    widget->setLayoutDirection(c.direction);
    widget->setPaletteColors(c.paletteColors);
    widget->setTextVisible(c.text);
    FillList(*widget->stateList());
    window.resize(240, 160);
    widget->move(c.at);
    widget->resize(c.orientation == Qt::Horizontal ? QSize(181, 21) : QSize(21, 121));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    Settle();
    ASSERT_NE(BackingImage(*widget), nullptr);
  }

  // Whether the paint event could have gone without a painter: a ratio of 1 or more, the
  // widget's origin on a whole device pixel, and text only on a horizontal bar repainted whole
  // (the text's band inside the event's region).
  bool WithoutPainter(bool whole) const {
    const double ratio = widget->devicePixelRatioF();
    const ScreenCase& c = GetParam();
    return (!c.text || (whole && c.orientation == Qt::Horizontal)) && ratio >= 1 &&
           c.at.x() * ratio == std::floor(c.at.x() * ratio) &&
           c.at.y() * ratio == std::floor(c.at.y() * ratio);
  }

  QWidget window;
  TCountingWidget* widget = new TCountingWidget;  // owned by the window

public:
  WidgetRedirected() { widget->setParent(&window); }
};

// A repaint shows the painter's picture (the same widget with a painter: the whole window's
// backing store alike), which is the bar's own picture wherever the paint needs no painter and
// has no text.
TEST_P(WidgetRedirected, ARepaintShowsThePaintersPicture) {
  widget->painters = 0;
  widget->repaint();
  EXPECT_EQ(widget->painters > 0, !WithoutPainter(true));
  const QImage fast = BackingImage(*widget)->copy();
  if (WithoutPainter(true) && !GetParam().text) {
    EXPECT_EQ(Differing(OnScreen(*widget), OwnPicture(*widget)), 0);
  }
  if (GetParam().text) {
    EXPECT_NE(Differing(OnScreen(*widget), OwnPicture(*widget)), 0) << "no text";
  }
  TakePainter(*widget, true);
  widget->painters = 0;
  widget->repaint();
  EXPECT_GT(widget->painters, 0);
  EXPECT_EQ(Differing(BackingImage(*widget)->copy(), fast), 0);
  TakePainter(*widget, false);
}

// A repaint of part of the widget paints the event's region at device pixels and nothing
// else, as the painter does.
TEST_P(WidgetRedirected, APartialRepaintChangesOnlyItsRegion) {
  const QRect device = DeviceRectInWindow(*widget);
  const double ratio = widget->devicePixelRatioF();
  const QRegion region = widget->orientation() == Qt::Horizontal
                             ? QRegion(10, 2, 40, 9) + QRegion(120, 0, 80, 30)
                             : QRegion(2, 10, 9, 40) + QRegion(0, 90, 30, 80);
  // Guards over the widget's pixels, then the repaint: what the region shows is painted anew.
  const auto repaintPart = [&] {
    QImage* image = BackingImage(*widget);
    for (int y = device.top(); y <= device.bottom(); ++y)
      for (int x = device.left(); x <= device.right(); ++x) image->setPixel(x, y, kGuard);
    widget->repaint(region);
    return BackingImage(*widget)->copy();
  };
  widget->painters = 0;
  const QImage fast = repaintPart();
  EXPECT_EQ(widget->painters > 0, !WithoutPainter(false));
  ASSERT_FALSE(widget->painted.isEmpty());
  EXPECT_NE(widget->painted, QRegion(widget->rect()));
  const QRegion shown = QTransform::fromScale(ratio, ratio).map(widget->painted.translated(widget->pos()));
  // The same repaint through a painter (whose widget Qt repaints over the region's bounding
  // rectangle: only the region counts).
  TakePainter(*widget, true);
  Settle();
  const QImage plain = repaintPart();
  TakePainter(*widget, false);
  const QImage own = OwnPicture(*widget);
  int inside = 0, wrong = 0, unlikePainter = 0, touched = 0;
  for (int y = device.top(); y <= device.bottom(); ++y)
    for (int x = device.left(); x <= device.right(); ++x) {
      if (shown.contains(QPoint(x, y))) {
        ++inside;
        wrong += fast.pixel(x, y) != own.pixel(x - device.x(), y - device.y());
        unlikePainter += fast.pixel(x, y) != plain.pixel(x, y);
      } else {
        touched += fast.pixel(x, y) != kGuard;
      }
    }
  EXPECT_GT(inside, 0);
  if (WithoutPainter(false) && !GetParam().text) {
    EXPECT_EQ(wrong, 0);
  }
  EXPECT_EQ(unlikePainter, 0);
  EXPECT_EQ(touched, 0);
}

// grab() (into a pixmap) and render() into an image or a pixmap (through a painter of its own
// on the target, which the paint event shares) take a painter, and give the bar's own picture
// (with text: the grab's).
TEST_P(WidgetRedirected, GrabAndRenderGiveTheBarsOwnPicture) {
  const bool text = GetParam().text;
  const QImage reference = text ? Grab(*widget) : OwnPicture(*widget);
  widget->painters = 0;
  EXPECT_EQ(Differing(Grab(*widget), reference), 0);
  EXPECT_GT(widget->painters, 0);
  const double ratio = widget->devicePixelRatioF();
  QImage image(reference.width() + 20, reference.height() + 12, QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(ratio);
  image.fill(kGuard);
  widget->painters = 0;
  widget->render(&image, QPoint(8, 6));  // whole device pixels at 1, 1.5 and 2
  EXPECT_GT(widget->painters, 0);
  // Text blended into an image differs from a painter's at glyph edges (WidgetInPlace).
  const QRect at(QPoint(static_cast<int>(8 * ratio), static_cast<int>(6 * ratio)), reference.size());
  if (!text) {
    EXPECT_EQ(Differing(image.copy(at).convertToFormat(QImage::Format_RGB32), reference), 0);
  }
  QPixmap pixmap(reference.size());
  pixmap.setDevicePixelRatio(ratio);
  widget->render(&pixmap);
  EXPECT_EQ(Differing(pixmap.toImage().convertToFormat(QImage::Format_RGB32), reference), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WidgetRedirected,
    ::testing::Values(
        ScreenCase{"Classic", Classic3D, Qt::Horizontal, Qt::LeftToRight, QPoint(8, 6), false, false},
        ScreenCase{"ThemedMirrored", Themed, Qt::Horizontal, Qt::RightToLeft, QPoint(8, 6), false, false},
        ScreenCase{"SeeThroughVertical", ThemedSeeThrough, Qt::Vertical, Qt::LeftToRight, QPoint(12, 4),
                   false, false},
        ScreenCase{"PaletteColorsAtTheOrigin", ClassicFlat, Qt::Horizontal, Qt::LeftToRight, QPoint(0, 0),
                   false, true},
        ScreenCase{"OddOffset", Classic3D, Qt::Horizontal, Qt::LeftToRight, QPoint(7, 5), false, false},
        ScreenCase{"WithText", Classic3D, Qt::Horizontal, Qt::LeftToRight, QPoint(8, 6), true, false},
        ScreenCase{"WithTextThemedMirrored", Themed, Qt::Horizontal, Qt::RightToLeft, QPoint(8, 6), true,
                   false},
        ScreenCase{"WithTextAtTheOrigin", ClassicFlat, Qt::Horizontal, Qt::LeftToRight, QPoint(0, 0), true,
                   true},
        ScreenCase{"WithTextSeeThrough", ThemedSeeThrough, Qt::Horizontal, Qt::LeftToRight, QPoint(12, 4),
                   true, false},
        ScreenCase{"WithTextOddOffset", Classic3D, Qt::Horizontal, Qt::LeftToRight, QPoint(7, 5), true,
                   false},
        ScreenCase{"WithTextVertical", Classic3D, Qt::Vertical, Qt::LeftToRight, QPoint(8, 6), true, false}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
