// KyProgressWidget as a Qt program uses it: its picture, live updates, a given list, its
// properties and size hints.
#include <QEvent>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>
#include <tuple>

#include "tests/support/PixelTest.h"
#include "tests/widgets/WidgetsTestSupport.h"
#include "widgets/KyProgressWidget.h"

using namespace ky;

namespace {

using namespace kytest;

const std::vector<PartState> kMixed = {
    {1000, rsSuccess}, {1000, rsSuccess}, {420, rsProcess}, {700, rsErrors}, {310, rsFailed}};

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

class WidgetPicture : public ::testing::TestWithParam<std::tuple<Look, TkyDrawOrientation>> {};

// The widget shows exactly what DrawProgress paints for the same bar over the widget's
// device pixels: at a ratio of 1 the plain picture, at other ratios (the suite's runs with a
// scale factor) the picture at the scaled line thickness, never a scaled-up one.
TEST_P(WidgetPicture, EqualsDrawProgressOfTheSameBar) {
  const auto [look, orientation] = GetParam();
  KyProgressWidget widget;
  ApplyLook(*widget.Bar(), look, orientation);
  FillParts(*widget.GetStateList(), 1000, kMixed);
  widget.resize(orientation == doHorisontal ? QSize(203, 21) : QSize(21, 127));
  widget.show();
  Settle();

  const double ratio = widget.devicePixelRatioF();
  // The suite's runs with a scale factor really paint at that ratio.
  if (qEnvironmentVariableIsSet("QT_SCALE_FACTOR")) {
    ASSERT_EQ(ratio, qEnvironmentVariable("QT_SCALE_FACTOR").toDouble());
  }
  const QSize device = KyDeviceRect(widget.rect(), ratio).size();
  TkyProgressBar expected(nullptr);
  ApplyLook(expected, look, orientation);
  expected.SetLineScale(KyLineScale(ratio));
  TSurface surface(device.width(), device.height());
  TCanvas canvas(&surface, TPoint{0, 0}, Rect(0, 0, device.width(), device.height()));
  expected.DrawProgress(widget.GetStateList(), &canvas, Rect(0, 0, device.width(), device.height()));

  const TSurface shown = ToSurface(Grab(widget));
  ASSERT_EQ(shown.Width(), device.width()) << "ratio " << ratio;
  ASSERT_EQ(shown.Height(), device.height());
  for (int y = 0; y < device.height(); ++y)
    for (int x = 0; x < device.width(); ++x)
      ASSERT_EQ(PixelText(shown.Pixel(x, y)), PixelText(surface.Pixel(x, y)))
          << "at (" << x << ", " << y << "), ratio " << ratio;
}

INSTANTIATE_TEST_SUITE_P(Looks, WidgetPicture,
                         ::testing::Combine(::testing::Values(Classic3D, ClassicFlat, Themed),
                                            ::testing::Values(doHorisontal, doVertical)),
                         [](const auto& p) {
                           return std::string(LookName(std::get<0>(p.param))) +
                                  (std::get<1>(p.param) == doHorisontal ? "Horizontal" : "Vertical");
                         });

// A bar in a widget has no parent control behind it: a see-through trough shows the
// palette's window colour, as if the bar were painted over it, not the black of a new bitmap.
TEST(WidgetBackdrop, SeeThroughTroughShowsThePalettesWindowColour) {
  for (const QColor window : {QColor(0x33, 0x66, 0x99), QColor(0xEE, 0x88, 0x22)}) {
    KyProgressWidget widget;
    ApplyLook(*widget.Bar(), ThemedSeeThrough, doHorisontal);
    FillParts(*widget.GetStateList(), 1000, kMixed);
    QPalette palette = widget.palette();
    palette.setColor(QPalette::Window, window);
    widget.setPalette(palette);
    widget.resize(200, 21);
    widget.show();
    Settle();
    const TSurface shown = ToSurface(Grab(widget));

    TkyProgressBar expected(nullptr);
    ApplyLook(expected, ThemedSeeThrough, doHorisontal);
    expected.SetLineScale(KyLineScale(widget.devicePixelRatioF()));
    const TColor behind = window.red() | (window.green() << 8) | (window.blue() << 16);
    expected.SetOnCustomDraw(
        [behind](TObject*, TkyProgressBarItemType type, TCanvas* canvas, TRect rect, TColor, bool&) {
          if (type != gitFrame) return;
          canvas->SetBrushColor(behind);
          canvas->FillRect(rect);
        });
    TSurface surface(shown.Width(), shown.Height());
    TCanvas canvas(&surface, TPoint{0, 0}, Rect(0, 0, shown.Width(), shown.Height()));
    expected.DrawProgress(widget.GetStateList(), &canvas, Rect(0, 0, shown.Width(), shown.Height()));
    int differing = 0;
    for (int y = 0; y < shown.Height(); ++y)
      for (int x = 0; x < shown.Width(); ++x) differing += shown.Pixel(x, y) != surface.Pixel(x, y);
    EXPECT_EQ(differing, 0) << window.name().toStdString();
  }
}

// Every change of the list asks for a repaint, and Qt merges them: a storm of changes costs
// one paint, while every change is still reported.
TEST(WidgetUpdates, AStormOfChangesCostsOnePaint) {
  KyProgressWidget widget;
  FillParts(*widget.GetStateList(), 1000, kMixed);
  widget.resize(200, 20);
  widget.show();
  Settle();
  PaintCounter counter(&widget);
  QSignalSpy changed(&widget, &KyProgressWidget::changed);
  TkyResourceStateList* list = widget.GetStateList();
  for (int i = 0; i < 500; ++i) list->SetProcessed(list->Items(2), i);
  EXPECT_EQ(counter.paints, 0) << "painted inside the model's handler";
  EXPECT_EQ(changed.count(), 500);
  Settle();
  EXPECT_EQ(counter.paints, 1);
}

TEST(WidgetUpdates, ALookChangeRepaintsAndReports) {
  KyProgressWidget widget;
  widget.resize(200, 20);
  widget.show();
  Settle();
  PaintCounter counter(&widget);
  QSignalSpy changed(&widget, &KyProgressWidget::changed);
  widget.Colors()->SetBackGround(clRed);
  widget.SetProgressSplit(30);
  EXPECT_GE(changed.count(), 2);
  Settle();
  EXPECT_EQ(counter.paints, 1);
}

// A given list keeps its own handler working while the widget shows it, and gets it back
// when the widget lets it go or is destroyed.
TEST(WidgetGivenList, ChainsAndGivesBackTheListsHandler) {
  TkyResourceStateList list;
  int own = 0;
  list.SetOnChanged([&own](TObject*) { ++own; });
  kytest::FillParts(list, 100, {{50, rsProcess}, {0, rsUnknown}});
  own = 0;
  {
    KyProgressWidget widget;
    QSignalSpy changed(&widget, &KyProgressWidget::changed);
    widget.SetStateList(&list);
    EXPECT_EQ(widget.GetStateList(), &list);
    list.SetProcessed(list.Items(1), 10);
    EXPECT_EQ(own, 1);
    EXPECT_EQ(changed.count(), 2);  // taking the list, then the change

    widget.SetStateList(nullptr);
    EXPECT_NE(widget.GetStateList(), &list);
    list.SetProcessed(list.Items(1), 20);
    EXPECT_EQ(own, 2);
    EXPECT_EQ(changed.count(), 3);  // letting it go; the later change is not the widget's

    widget.SetStateList(&list);
  }
  list.SetProcessed(list.Items(1), 30);  // the widget is gone: no call into it
  EXPECT_EQ(own, 3);
}

TEST(WidgetProperties, SimpleSettingsAreQtProperties) {
  KyProgressWidget widget;
  QSignalSpy changed(&widget, &KyProgressWidget::changed);
  EXPECT_TRUE(widget.setProperty("ProgressSplit", 40));
  EXPECT_EQ(widget.Bar()->ProgressSplit(), 40);
  EXPECT_TRUE(widget.setProperty("UseWindowsThemes", false));
  EXPECT_FALSE(widget.Bar()->UseWindowsThemes());
  EXPECT_TRUE(widget.setProperty("DrawItems", false));
  EXPECT_FALSE(widget.Bar()->Options().Contains(dpDrawItems));
  EXPECT_TRUE(widget.Bar()->Options().Contains(dpDrawTotal));
  EXPECT_TRUE(widget.setProperty("Style", QVariant::fromValue(dsFlat)));
  EXPECT_EQ(widget.Bar()->Style(), dsFlat);
  EXPECT_EQ(widget.property("DrawScheme").value<TkyDrawScheme>(), dsCustom);
  EXPECT_GE(changed.count(), 4);
}

TEST(WidgetSize, HintsAndPolicyFollowTheOrientation) {
  KyProgressWidget widget;
  const QSize horizontal = widget.sizeHint();
  EXPECT_GT(horizontal.width(), horizontal.height());
  EXPECT_EQ(widget.sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
  EXPECT_EQ(widget.sizePolicy().verticalPolicy(), QSizePolicy::Fixed);

  widget.SetOrientation(doVertical);
  EXPECT_EQ(widget.sizeHint(), horizontal.transposed());
  EXPECT_EQ(widget.sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
  EXPECT_EQ(widget.sizePolicy().verticalPolicy(), QSizePolicy::Expanding);
  EXPECT_LE(widget.minimumSizeHint().height(), widget.sizeHint().height());
}

}  // namespace
