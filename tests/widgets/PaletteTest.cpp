// The widget and the delegate under the palette they are given: a dark window darkens the
// themed trough, paletteColors puts the palette's colours on the classic trough and frame,
// and a palette or style change repaints at once.
#include <QApplication>
#include <QPalette>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QStyle>
#include <QStyleFactory>
#include <QTableView>

#include <gtest/gtest.h>

#include <memory>

#include "tests/support/PixelTest.h"
#include "tests/widgets/WidgetsTestSupport.h"
#include "widgets/KyProgressItemDelegate.h"
#include "widgets/KyProgressWidget.h"

using namespace ky;

namespace {

using namespace kytest;

const std::vector<PartState> kMixed = {
    {1000, rsSuccess}, {1000, rsSuccess}, {420, rsProcess}, {700, rsErrors}, {310, rsFailed}};

// A palette as a program that darkens Fusion sets it up.
QPalette DarkPalette() {
  QPalette p;
  p.setColor(QPalette::Window, QColor(53, 53, 53));
  p.setColor(QPalette::WindowText, Qt::white);
  p.setColor(QPalette::Base, QColor(35, 35, 35));
  p.setColor(QPalette::AlternateBase, QColor(53, 53, 53));
  p.setColor(QPalette::Text, Qt::white);
  p.setColor(QPalette::Button, QColor(53, 53, 53));
  p.setColor(QPalette::ButtonText, Qt::white);
  p.setColor(QPalette::Dark, QColor(25, 25, 25));
  p.setColor(QPalette::Mid, QColor(40, 40, 40));
  p.setColor(QPalette::Highlight, QColor(42, 130, 218));
  p.setColor(QPalette::HighlightedText, Qt::black);
  return p;
}

TColor ToColor(const QColor& c) { return c.red() | (c.green() << 8) | (c.blue() << 16); }

// Counts the paint events a widget receives.
class PaintCounter : public QObject {
public:
  explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
  int paints = 0;

protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    return false;
  }
};

int Differing(const TSurface& a, const TSurface& b) {
  if (a.Width() != b.Width() || a.Height() != b.Height()) return -1;
  int n = 0;
  for (int y = 0; y < a.Height(); ++y)
    for (int x = 0; x < a.Width(); ++x) n += a.Pixel(x, y) != b.Pixel(x, y);
  return n;
}

// What a bar of the same look paints when told directly that the window is dark.
TSurface DarkPicture(const TkyProgressBar& look, TkyResourceStateList* list, QSize size, double ratio,
                     const QColor& window) {
  TkyProgressBar bar(nullptr);
  bar.SetDrawScheme(look.DrawScheme());
  bar.SetOrientation(look.Orientation());
  TkyPaintInputs inputs;
  inputs.LineScale = KyLineScale(ratio);
  inputs.Backdrop = ToColor(window);
  inputs.Dark = true;
  TSurface surface(size.width(), size.height());
  TCanvas canvas(&surface, TPoint{0, 0}, Rect(0, 0, size.width(), size.height()));
  bar.DrawProgress(list, &canvas, Rect(0, 0, size.width(), size.height()), inputs);
  return surface;
}

TEST(WidgetPalette, APaletteOrStyleChangeRepaintsAtOnce) {
  KyProgressWidget widget;
  FillParts(*widget.stateList(), 1000, kMixed);
  widget.resize(200, 20);
  widget.show();
  Settle();
  PaintCounter counter(&widget);
  widget.setPalette(DarkPalette());
  Settle();
  EXPECT_EQ(counter.paints, 1);
  std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
  ASSERT_NE(fusion, nullptr);
  widget.setStyle(fusion.get());
  Settle();
  EXPECT_EQ(counter.paints, 2);
  widget.setStyle(nullptr);
}

// The themed look on a dark window paints the dark trough, as the bar told so directly would;
// the bar itself is left as it was, and a light palette again paints the light trough.
TEST(WidgetPalette, ADarkWindowGivesTheThemedLookItsDarkTrough) {
  for (Look look : {Themed, ThemedSeeThrough}) {
    SCOPED_TRACE(LookName(look));
    KyProgressWidget widget;
    ApplyLook(*widget.bar(), look, doHorisontal);
    FillParts(*widget.stateList(), 1000, kMixed);
    const QPalette light = widget.palette();
    widget.setPalette(DarkPalette());
    widget.resize(203, 21);
    widget.show();
    Settle();
    const TSurface shown = ToSurface(Grab(widget));
    const QSize size(shown.Width(), shown.Height());
    EXPECT_EQ(Differing(shown, DarkPicture(*widget.bar(), widget.stateList(), size,
                                           widget.devicePixelRatioF(), QColor(53, 53, 53))),
              0);
    EXPECT_EQ(widget.bar()->PaintInputs(), TkyPaintInputs{});

    widget.setPalette(light);
    Settle();
    KyProgressPainter painter;
    const TSurface& plain = painter.Render(size, widget.devicePixelRatioF(), *widget.bar(),
                                           widget.stateList(), light.color(QPalette::Window), false);
    TSurface expected(size.width(), size.height());
    for (int y = 0; y < size.height(); ++y)
      for (int x = 0; x < size.width(); ++x) expected.SetPixel(x, y, plain.Pixel(x, y));
    EXPECT_EQ(Differing(ToSurface(Grab(widget)), expected), 0);
  }
}

// With paletteColors the classic trough is the palette's base and the frame its dark colour,
// at every paint; the scheme and its stored colours stay, and switching off brings them back.
TEST(WidgetPalette, PaletteColorsPaintTheClassicTroughAndFrame) {
  KyProgressWidget widget;
  widget.setDrawScheme(KyProgressWidget::dsColorSafe);
  QPalette palette = widget.palette();
  palette.setColor(QPalette::Base, QColor(0x12, 0x34, 0x56));
  palette.setColor(QPalette::Dark, QColor(0xAB, 0xCD, 0xEF));
  widget.setPalette(palette);
  widget.resize(120, 20);
  widget.show();
  Settle();
  const TSurface before = ToSurface(Grab(widget));

  QSignalSpy changed(&widget, &KyProgressWidget::changed);
  PaintCounter counter(&widget);
  widget.setPaletteColors(true);
  EXPECT_EQ(changed.count(), 1);
  Settle();
  EXPECT_EQ(counter.paints, 1);
  const TSurface shown = ToSurface(Grab(widget));
  const int w = shown.Width(), h = shown.Height();
  EXPECT_EQ(shown.Pixel(0, 0), RGBPixel(0xAB, 0xCD, 0xEF));
  EXPECT_EQ(shown.Pixel(w - 1, h - 1), RGBPixel(0xAB, 0xCD, 0xEF));
  EXPECT_EQ(shown.Pixel(w / 2, h / 2), RGBPixel(0x12, 0x34, 0x56));  // no parts: all trough
  EXPECT_EQ(widget.drawScheme(), KyProgressWidget::dsColorSafe);
  EXPECT_EQ(widget.bar()->Colors()->BackGround(), DrawSchemeValues(dsColorSafe).BackGround);
  EXPECT_EQ(widget.bar()->PaintInputs(), TkyPaintInputs{});

  widget.setPaletteColors(false);
  Settle();
  EXPECT_EQ(Differing(ToSurface(Grab(widget)), before), 0);
}

// A cell takes the look of its own palette (option.palette): a dark one darkens the themed
// trough, and with paletteColors a classic cell's frame is the palette's dark colour.
TEST(DelegatePalette, CellsFollowTheirPalette) {
  TkyResourceStateList list;
  FillParts(list, 1000, kMixed);
  QStandardItemModel model(1, 1);
  model.setItem(0, 0, new QStandardItem);
  model.item(0, 0)->setData(QVariant::fromValue<KyProgressListPointer>(&list),
                            KyProgressItemDelegate::DefaultRole);
  QTableView view;
  view.setModel(&model);
  auto* delegate = new KyProgressItemDelegate(&view);
  view.setItemDelegateForColumn(0, delegate);
  view.setColumnWidth(0, 240);
  view.setPalette(DarkPalette());
  view.resize(300, 120);
  view.show();
  Settle();
  const double ratio = view.viewport()->devicePixelRatioF();
  const auto cell = [&] {
    const QRect bar =
        KyDeviceRect(KyProgressItemDelegate::barRect(view.visualRect(model.index(0, 0))), ratio);
    return ToSurface(Grab(*view.viewport()).copy(bar));
  };

  ApplyLook(*delegate->bar(), ThemedSeeThrough, doHorisontal);
  view.viewport()->update();
  Settle();
  const TSurface themed = cell();
  EXPECT_EQ(Differing(themed, DarkPicture(*delegate->bar(), &list, QSize(themed.Width(), themed.Height()),
                                          ratio, view.palette().color(QPalette::Base))),
            0);

  delegate->bar()->SetDrawScheme(dsWindowsXP_1);
  delegate->setPaletteColors(true);
  EXPECT_TRUE(delegate->property("paletteColors").toBool());
  delegate->setProperty("statusPatterns", true);
  EXPECT_TRUE(delegate->bar()->Options().Contains(dpStatusPatterns));
  view.viewport()->update();
  Settle();
  const TSurface classic = cell();
  EXPECT_EQ(classic.Pixel(0, 0), RGBPixel(25, 25, 25));
  EXPECT_EQ(delegate->bar()->DrawScheme(), dsWindowsXP_1);
}

}  // namespace
