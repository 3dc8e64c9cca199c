// KyProgressWidget as a Qt program uses it: its picture, live updates, a given list, its
// properties and size hints.
#include <QEvent>
#include <QHBoxLayout>
#include <QMetaProperty>
#include <QProgressBar>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <tuple>

#include "model/kyProgressFeed.h"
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
  ApplyLook(*widget.bar(), look, orientation);
  FillParts(*widget.stateList(), 1000, kMixed);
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
  TkyPaintInputs inputs;
  inputs.LineScale = KyLineScale(ratio);
  TSurface surface(device.width(), device.height());
  TCanvas canvas(&surface, TPoint{0, 0}, Rect(0, 0, device.width(), device.height()));
  expected.DrawProgress(widget.stateList(), &canvas, Rect(0, 0, device.width(), device.height()), inputs);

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

// A right-to-left layout mirrors a horizontal bar, as QProgressBar fills from the right there;
// invertedAppearance turns the direction once more. What shows is DrawProgress of the bar
// mirrored or not.
struct DirectionCase {
  const char* name;
  TkyDrawOrientation orientation;
  Qt::LayoutDirection direction;
  bool inverted;
  bool mirrored;
};
void PrintTo(const DirectionCase& c, std::ostream* os) { *os << c.name; }

class WidgetDirection : public ::testing::TestWithParam<DirectionCase> {};

TEST_P(WidgetDirection, MirrorsAsAQProgressBarFills) {
  const DirectionCase& c = GetParam();
  KyProgressWidget widget;
  ApplyLook(*widget.bar(), Classic3D, c.orientation);
  FillParts(*widget.stateList(), 1000, kMixed);
  widget.setLayoutDirection(c.direction);
  widget.setInvertedAppearance(c.inverted);
  EXPECT_EQ(widget.isMirrored(), c.mirrored);
  widget.resize(c.orientation == doHorisontal ? QSize(203, 21) : QSize(21, 127));
  widget.show();
  Settle();
  const double ratio = widget.devicePixelRatioF();
  const QSize device = KyDeviceRect(widget.rect(), ratio).size();
  KyProgressPainter painter;
  const TSurface& expected = painter.Render(device, ratio, *widget.bar(), widget.stateList(),
                                            widget.palette().color(QPalette::Window), c.mirrored);
  const TSurface shown = ToSurface(Grab(widget));
  ASSERT_EQ(shown.Width(), expected.Width());
  int differing = 0;
  for (int y = 0; y < shown.Height(); ++y)
    for (int x = 0; x < shown.Width(); ++x) differing += shown.Pixel(x, y) != expected.Pixel(x, y);
  EXPECT_EQ(differing, 0);
  // The tooltip follows the fills: the first part lies at the far end when mirrored.
  const QPoint nearEnd = c.orientation == doHorisontal ? QPoint(8, 15) : QPoint(10, 120);
  EXPECT_EQ(widget.toolTipAt(nearEnd).startsWith(QStringLiteral("Part 1 of 5")), !c.mirrored)
      << widget.toolTipAt(nearEnd).toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Directions, WidgetDirection,
    ::testing::Values(DirectionCase{"LeftToRight", doHorisontal, Qt::LeftToRight, false, false},
                      DirectionCase{"RightToLeft", doHorisontal, Qt::RightToLeft, false, true},
                      DirectionCase{"Inverted", doHorisontal, Qt::LeftToRight, true, true},
                      DirectionCase{"RightToLeftInverted", doHorisontal, Qt::RightToLeft, true, false},
                      DirectionCase{"VerticalRightToLeft", doVertical, Qt::RightToLeft, false, false},
                      DirectionCase{"VerticalInverted", doVertical, Qt::LeftToRight, true, true}),
    [](const auto& p) { return std::string(p.param.name); });

// Text on the bar: only in the total band, the palette's text colour over the trough and its
// highlighted-text colour over the fill; everything else as without text.
TEST(WidgetText, DrawnInTheTotalBandInThePalettesColours) {
  KyProgressWidget widget;
  ApplyLook(*widget.bar(), ClassicFlat, doHorisontal);
  widget.setProgressSplit(60);
  FillParts(*widget.stateList(), 1000,
            {{1000, rsSuccess}, {1000, rsSuccess}, {0, rsUnknown}, {0, rsUnknown}});
  widget.setFormat(QStringLiteral("WWWWWWWWWWWWWWWWWWWW"));  // wide, across the fill's edge at 50 %
  QPalette palette = widget.palette();
  palette.setColor(QPalette::Text, QColor(0x10, 0x20, 0x30));
  palette.setColor(QPalette::HighlightedText, QColor(0xF0, 0xE0, 0xD0));
  widget.setPalette(palette);
  widget.resize(300, 40);
  widget.show();
  Settle();
  const QImage plain = Grab(widget);
  widget.setTextVisible(true);
  Settle();
  const QImage text = Grab(widget);
  ASSERT_EQ(plain.size(), text.size());

  const double ratio = widget.devicePixelRatioF();
  TRect inner = Rect(0, 0, plain.width(), plain.height());
  InflateRect(inner, -widget.bar()->ScaledLine(1), -widget.bar()->ScaledLine(1));
  (void)ratio;
  const TkyProgressBands bands = LayoutBands(inner, widget.bar()->Options(), doHorisontal, 60);
  const std::int32_t edge = TotalFillRect(bands.Total, doHorisontal, 2000, 4000).Right;
  int dark = 0, light = 0;
  for (int y = 0; y < plain.height(); ++y)
    for (int x = 0; x < plain.width(); ++x) {
      const QRgb before = plain.pixel(x, y), after = text.pixel(x, y);
      if (before == after) continue;
      ASSERT_TRUE(x >= bands.Total.Left && x < bands.Total.Right && y >= bands.Total.Top &&
                  y < bands.Total.Bottom)
          << "text outside the total band at " << x << ", " << y;
      if (after == QColor(0x10, 0x20, 0x30).rgb()) {
        ++dark;
        EXPECT_GE(x, edge) << "the trough's colour over the fill";
      }
      if (after == QColor(0xF0, 0xE0, 0xD0).rgb()) {
        ++light;
        EXPECT_LT(x, edge) << "the fill's colour over the trough";
      }
    }
  EXPECT_GT(dark, 0);
  EXPECT_GT(light, 0);
}

// A short text wholly over the fill or wholly over the trough shows in that side's colour
// alone, also where the painter draws it once.
TEST(WidgetText, WhollyOnOneSideTakesThatSidesColour) {
  struct Row {
    std::int64_t done;  // of 4000
    bool light, dark;
  };
  for (const Row row : {Row{0, false, true}, Row{4000, true, false}}) {
    SCOPED_TRACE(row.done);
    KyProgressWidget widget;
    ApplyLook(*widget.bar(), ClassicFlat, doHorisontal);
    widget.setProgressSplit(60);
    FillParts(*widget.stateList(), 1000,
              {{row.done / 4, rsProcess},
               {row.done / 4, rsProcess},
               {row.done / 4, rsProcess},
               {row.done / 4, rsProcess}});
    widget.setFormat(QStringLiteral("%p"));
    widget.setTextVisible(true);
    QPalette palette = widget.palette();
    palette.setColor(QPalette::Text, QColor(0x10, 0x20, 0x30));
    palette.setColor(QPalette::HighlightedText, QColor(0xF0, 0xE0, 0xD0));
    widget.setPalette(palette);
    widget.resize(300, 40);
    widget.show();
    Settle();
    const std::set<TPixel> colours = ColoursOf(ToSurface(Grab(widget)));
    EXPECT_EQ(colours.count(0xFFF0E0D0u) == 1, row.light);
    EXPECT_EQ(colours.count(0xFF102030u) == 1, row.dark);
  }
}

// A bar in a widget has no parent control behind it: a see-through trough shows the
// palette's window colour, as if the bar were painted over it, not the black of a new bitmap.
TEST(WidgetBackdrop, SeeThroughTroughShowsThePalettesWindowColour) {
  for (const QColor window : {QColor(0x33, 0x66, 0x99), QColor(0xEE, 0x88, 0x22)}) {
    KyProgressWidget widget;
    ApplyLook(*widget.bar(), ThemedSeeThrough, doHorisontal);
    FillParts(*widget.stateList(), 1000, kMixed);
    QPalette palette = widget.palette();
    palette.setColor(QPalette::Window, window);
    widget.setPalette(palette);
    widget.resize(200, 21);
    widget.show();
    Settle();
    const TSurface shown = ToSurface(Grab(widget));

    TkyProgressBar expected(nullptr);
    ApplyLook(expected, ThemedSeeThrough, doHorisontal);
    TkyPaintInputs inputs;
    inputs.LineScale = KyLineScale(widget.devicePixelRatioF());
    const TColor behind = window.red() | (window.green() << 8) | (window.blue() << 16);
    expected.SetOnCustomDraw(
        [behind](TObject*, TkyProgressBarItemType type, TCanvas* canvas, TRect rect, TColor, bool&) {
          if (type != gitFrame) return;
          canvas->SetBrushColor(behind);
          canvas->FillRect(rect);
        });
    TSurface surface(shown.Width(), shown.Height());
    TCanvas canvas(&surface, TPoint{0, 0}, Rect(0, 0, shown.Width(), shown.Height()));
    expected.DrawProgress(widget.stateList(), &canvas, Rect(0, 0, shown.Width(), shown.Height()), inputs);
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
  FillParts(*widget.stateList(), 1000, kMixed);
  widget.resize(200, 20);
  widget.show();
  Settle();
  PaintCounter counter(&widget);
  QSignalSpy changed(&widget, &KyProgressWidget::changed);
  TkyResourceStateList* list = widget.stateList();
  for (int i = 0; i < 500; ++i) list->SetProcessed(list->Items(2), i);
  EXPECT_EQ(counter.paints, 0) << "painted inside the model's handler";
  EXPECT_EQ(changed.count(), 500);
  Settle();
  EXPECT_EQ(counter.paints, 1);
}

// A million parts, each fed a small amount through the feed: a change paints exactly when the
// bar's picture moves (here the total's fill), counted against the plain rule, a picture after
// every change.
class FedMillionParts : public ::testing::TestWithParam<bool> {};

TEST_P(FedMillionParts, PaintOnlyWhenAPixelMoves) {
  KyProgressWidget widget;
  widget.setDenseSummary(GetParam());
  TkyResourceStateList* list = widget.stateList();
  list->InitItems(1000000, 1000000);
  widget.resize(518, 25);
  widget.show();
  Settle();
  TkyProgressFeed feed(list);
  PaintCounter counter(&widget);
  KyProgressPainter reference;
  const double ratio = widget.devicePixelRatioF();
  const QSize size = KyDeviceRect(widget.rect(), ratio).size();
  const auto picture = [&] {
    const TSurface& s =
        reference.Render(size, ratio, *widget.bar(), list, widget.palette().color(QPalette::Window), false,
                         KyPaletteLookOf(widget.palette(), false));
    return std::vector<TPixel>(s.Bits(), s.Bits() + std::size_t(s.Width()) * std::size_t(s.Height()));
  };
  std::vector<TPixel> shown = picture();
  std::mt19937 random(5);
  int moved = 0;
  for (int i = 0; i < 10000; ++i) {
    feed.Add(static_cast<int>(random() % 1000000), 1 + random() % 100);
    feed.Drain();
    Settle();
    std::vector<TPixel> now = picture();
    if (now != shown) {
      ++moved;
      shown = std::move(now);
    }
  }
  EXPECT_EQ(counter.paints, moved);
  EXPECT_GT(moved, 10);
  EXPECT_LT(moved, 1000);
}

INSTANTIATE_TEST_SUITE_P(Summaries, FedMillionParts, ::testing::Bool(),
                         [](const auto& p) { return std::string(p.param ? "Dense" : "Plain"); });

// Text on the bar changes with amounts that move no pixel of the bar: with text showing such a
// change repaints, without it costs nothing. A change of the look repaints either way.
TEST(WidgetUpdates, TextThatChangesRepaints) {
  KyProgressWidget widget;
  widget.stateList()->InitItems(1, 1000000);
  widget.setFormat(QStringLiteral("%v"));
  widget.resize(100, 20);
  widget.show();
  Settle();
  PaintCounter counter(&widget);
  TkyResourceStateList* list = widget.stateList();
  list->SetProcessed(list->Items(0), 1);
  Settle();
  EXPECT_EQ(counter.paints, 0) << "no text, no pixel";
  widget.setTextVisible(true);
  Settle();
  counter.paints = 0;
  list->SetProcessed(list->Items(0), 2);
  Settle();
  EXPECT_EQ(counter.paints, 1) << "the text moved";
  widget.setFormat(QStringLiteral("%m"));
  Settle();
  counter.paints = 0;
  list->SetProcessed(list->Items(0), 3);
  Settle();
  EXPECT_EQ(counter.paints, 0) << "the text stayed";
  widget.bar()->Colors()->SetBackGround(clRed);
  Settle();
  EXPECT_EQ(counter.paints, 1);
  // Other digits: the text shows them at once.
  counter.paints = 0;
  widget.setLocale(QLocale(QLocale::Arabic, QLocale::Egypt));
  Settle();
  EXPECT_EQ(counter.paints, 1) << "a new locale";
  EXPECT_EQ(widget.text(), QString::fromUtf16(u"\u0661\u0660\u0660\u0660\u0660\u0660\u0660"));
}

TEST(WidgetUpdates, ALookChangeRepaintsAndReports) {
  KyProgressWidget widget;
  widget.resize(200, 20);
  widget.show();
  Settle();
  PaintCounter counter(&widget);
  QSignalSpy changed(&widget, &KyProgressWidget::changed);
  widget.bar()->Colors()->SetBackGround(clRed);
  widget.setProgressSplit(30);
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
    widget.setStateList(&list);
    EXPECT_EQ(widget.stateList(), &list);
    list.SetProcessed(list.Items(1), 10);
    EXPECT_EQ(own, 1);
    EXPECT_EQ(changed.count(), 2);  // taking the list, then the change

    widget.setStateList(nullptr);
    EXPECT_NE(widget.stateList(), &list);
    list.SetProcessed(list.Items(1), 20);
    EXPECT_EQ(own, 2);
    EXPECT_EQ(changed.count(), 3);  // letting it go; the later change is not the widget's

    widget.setStateList(&list);
  }
  list.SetProcessed(list.Items(1), 30);  // the widget is gone: no call into it
  EXPECT_EQ(own, 3);
}

// Every setting reads and writes as a Qt property, enumerations by their names, as a
// QProgressBar's do.
struct PropertyCase {
  const char* name;
  const char* property;
  QVariant written;  // by name for an enumeration
  std::function<bool(const KyProgressWidget&)> took;
  QString read;  // what property() gives back, as text
};
void PrintTo(const PropertyCase& c, std::ostream* os) { *os << c.name; }

class WidgetProperty : public ::testing::TestWithParam<PropertyCase> {};

TEST_P(WidgetProperty, ReadsAndWritesByName) {
  const PropertyCase& c = GetParam();
  KyProgressWidget widget;
  QSignalSpy changed(&widget, &KyProgressWidget::changed);
  ASSERT_TRUE(widget.setProperty(c.property, c.written));
  EXPECT_TRUE(c.took(widget));
  EXPECT_EQ(widget.property(c.property).toString(), c.read);
  const QMetaProperty meta = widget.metaObject()->property(widget.metaObject()->indexOfProperty(c.property));
  if (meta.hasNotifySignal()) {
    EXPECT_GE(changed.count(), 1);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Settings, WidgetProperty,
    ::testing::Values(
        PropertyCase{"Scheme", "drawScheme", QStringLiteral("dsWindowsXP_3"),
                     [](const KyProgressWidget& w) { return w.bar()->DrawScheme() == ky::dsWindowsXP_3; },
                     QStringLiteral("dsWindowsXP_3")},
        PropertyCase{"Style", "drawStyle", QStringLiteral("dsFlat"),
                     [](const KyProgressWidget& w) { return w.bar()->Style() == ky::dsFlat; },
                     QStringLiteral("dsFlat")},
        PropertyCase{"Border", "borderStyle", QStringLiteral("bsNone"),
                     [](const KyProgressWidget& w) { return w.bar()->BorderStyle() == ky::bsNone; },
                     QStringLiteral("bsNone")},
        PropertyCase{"Orientation", "orientation", QVariant::fromValue(Qt::Vertical),
                     [](const KyProgressWidget& w) { return w.bar()->Orientation() == doVertical; },
                     QStringLiteral("Vertical")},
        PropertyCase{"Split", "progressSplit", 40,
                     [](const KyProgressWidget& w) { return w.bar()->ProgressSplit() == 40; },
                     QStringLiteral("40")},
        PropertyCase{"Themed", "themed", false,
                     [](const KyProgressWidget& w) { return !w.bar()->UseWindowsThemes(); },
                     QStringLiteral("false")},
        PropertyCase{"Parts", "partsVisible", false,
                     [](const KyProgressWidget& w) {
                       return !w.bar()->Options().Contains(dpDrawItems) &&
                              w.bar()->Options().Contains(dpDrawTotal);
                     },
                     QStringLiteral("false")},
        PropertyCase{"Total", "totalVisible", false,
                     [](const KyProgressWidget& w) { return !w.bar()->Options().Contains(dpDrawTotal); },
                     QStringLiteral("false")},
        PropertyCase{"Dense", "denseSummary", true,
                     [](const KyProgressWidget& w) { return w.bar()->Options().Contains(dpDenseSummary); },
                     QStringLiteral("true")},
        PropertyCase{"ColorSafe", "drawScheme", QStringLiteral("dsColorSafe"),
                     [](const KyProgressWidget& w) { return w.bar()->DrawScheme() == ky::dsColorSafe; },
                     QStringLiteral("dsColorSafe")},
        PropertyCase{"Patterns", "statusPatterns", true,
                     [](const KyProgressWidget& w) { return w.bar()->Options().Contains(dpStatusPatterns); },
                     QStringLiteral("true")},
        PropertyCase{"PaletteColors", "paletteColors", true,
                     [](const KyProgressWidget& w) {
                       return w.hasPaletteColors() && w.bar()->DrawScheme() == ky::dsWindowsTheme_1;
                     },
                     QStringLiteral("true")},
        PropertyCase{"Format", "format", QStringLiteral("%v of %m"),
                     [](const KyProgressWidget& w) { return w.format() == QStringLiteral("%v of %m"); },
                     QStringLiteral("%v of %m")},
        PropertyCase{"Text", "textVisible", true, [](const KyProgressWidget& w) { return w.isTextVisible(); },
                     QStringLiteral("true")},
        PropertyCase{"Inverted", "invertedAppearance", true,
                     [](const KyProgressWidget& w) { return w.invertedAppearance() && w.isMirrored(); },
                     QStringLiteral("true")}),
    [](const auto& p) { return std::string(p.param.name); });

// A bar of parts driven as a QProgressBar programmer would: value() and valueChanged follow the
// whole percent, statusChanged the whole's status; bad indices change nothing.
TEST(WidgetParts, DrivenWithoutTheModelsNames) {
  KyProgressWidget widget;
  QSignalSpy values(&widget, &KyProgressWidget::valueChanged);
  QSignalSpy statuses(&widget, &KyProgressWidget::statusChanged);
  widget.setPartCount(4, 4000);
  EXPECT_EQ(widget.partCount(), 4);
  EXPECT_EQ(widget.value(), 0);
  widget.setPartStatus(0, KyProgressWidget::rsProcess);
  ASSERT_EQ(statuses.count(), 1);
  EXPECT_EQ(statuses.last().at(0).value<KyProgressWidget::Status>(), KyProgressWidget::rsProcess);
  widget.setPartProgress(0, 5);  // 0.125 %: no whole percent yet
  EXPECT_EQ(values.count(), 0);
  widget.setPartProgress(0, 1000);
  widget.setPartProgress(1, 700);
  EXPECT_EQ(widget.value(), 42);
  EXPECT_EQ(widget.property("value").toInt(), 42);
  ASSERT_EQ(values.count(), 2);
  EXPECT_EQ(values.at(0).at(0).toInt(), 25);
  EXPECT_EQ(values.at(1).at(0).toInt(), 42);
  widget.setPartStatus(2, KyProgressWidget::rsFailed);
  EXPECT_EQ(widget.status(), KyProgressWidget::rsProcess) << "a part in process outranks a failed one";
  EXPECT_EQ(statuses.count(), 1);

  widget.setPartProgress(4, 10);
  widget.setPartProgress(-1, 10);
  widget.setPartStatus(9, KyProgressWidget::rsFailed);
  EXPECT_EQ(widget.value(), 42);

  widget.reset();
  EXPECT_EQ(widget.value(), 0);
  EXPECT_EQ(widget.status(), KyProgressWidget::rsUnknown);
  EXPECT_EQ(widget.partCount(), 4);
  widget.setPartCount(0, 0);
  EXPECT_EQ(widget.partCount(), 0);
  EXPECT_EQ(widget.value(), 0);
}

// The text as QProgressBar's placeholders and ours fill it in.
TEST(WidgetText, FormatPlaceholders) {
  TkyResourceStateList list;
  FillParts(list, 1000, {{1000, rsSuccess}, {310, rsFailed}, {420, rsProcess}, {0, rsUnknown}});
  const QLocale c = QLocale::c();
  EXPECT_EQ(KyProgressText(QStringLiteral("%p%"), &list, c), QStringLiteral("43%"));
  EXPECT_EQ(KyProgressText(QStringLiteral("%v of %m"), &list, c), QStringLiteral("1730 of 4000"));
  EXPECT_EQ(KyProgressText(QStringLiteral("%d/%n done, %f failed"), &list, c),
            QStringLiteral("1/4 done, 1 failed"));
  EXPECT_EQ(KyProgressText(QStringLiteral("100%% %q %"), &list, c), QStringLiteral("100% %q %"));
  EXPECT_EQ(KyProgressText(QStringLiteral("%p"), nullptr, c), QStringLiteral("0"));
}

TEST(WidgetSize, HintsAndPolicyFollowTheOrientation) {
  KyProgressWidget widget;
  const QSize horizontal = widget.sizeHint();
  EXPECT_GT(horizontal.width(), horizontal.height());
  EXPECT_EQ(widget.sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
  EXPECT_EQ(widget.sizePolicy().verticalPolicy(), QSizePolicy::Fixed);

  widget.setOrientation(Qt::Vertical);
  EXPECT_EQ(widget.sizeHint(), horizontal.transposed());
  EXPECT_EQ(widget.sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
  EXPECT_EQ(widget.sizePolicy().verticalPolicy(), QSizePolicy::Expanding);
  EXPECT_LE(widget.minimumSizeHint().height(), widget.sizeHint().height());
}

// Beside a QProgressBar of the same style and font, the bar stands level with it.
TEST(WidgetSize, LevelWithAQProgressBar) {
  QWidget window;
  auto* layout = new QHBoxLayout(&window);
  auto* ours = new KyProgressWidget;
  auto* theirs = new QProgressBar;
  layout->addWidget(theirs);
  layout->addWidget(ours);
  window.resize(500, 80);
  window.show();
  Settle();
  EXPECT_EQ(ours->sizeHint().height(), theirs->sizeHint().height());
  EXPECT_EQ(ours->height(), theirs->height());
  EXPECT_EQ(ours->y(), theirs->y());
}

}  // namespace
