// What the widget keeps of its text between paints (the formatted text, its layout, the
// glyphs' coverage, the text blended over the pixels below) never outlives a change: after any
// change a repaint shows what a widget made afresh in that state shows.
#include <QPainter>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

#include "tests/widgets/WidgetsTestSupport.h"
#include "widgets/KyProgressWidget.h"

using namespace ky;

namespace {

using namespace kytest;

constexpr QRgb kGuard = 0xFF123456u;

// The text's figures, each of which a case below moves on its own.
const QString kFormat = QStringLiteral("%p% %d/%n WW");

// A bar whose text lies across the fill's edge, in colours of its own.
void Arrange(KyProgressWidget& widget) {
  ApplyLook(*widget.bar(), ClassicFlat, doHorisontal);
  widget.setProgressSplit(60);
  FillParts(*widget.stateList(), 1000,
            {{1000, rsSuccess}, {1000, rsProcess}, {0, rsUnknown}, {0, rsUnknown}});
  widget.setFormat(kFormat);
  widget.setTextVisible(true);
  widget.setLocale(QLocale::c());
  QPalette palette = widget.palette();
  palette.setColor(QPalette::Text, QColor(0x10, 0x20, 0x30));
  palette.setColor(QPalette::HighlightedText, QColor(0xF0, 0xE0, 0xD0));
  widget.setPalette(palette);
  widget.resize(300, 40);
}

// The widget rendered into an image of its own ratio (the text blended straight into the
// image's pixels), and grabbed (the text drawn by the painter).
struct Pictures {
  QImage rendered, grabbed;
};

Pictures PicturesOf(KyProgressWidget& widget) {
  const double ratio = widget.devicePixelRatioF();
  QImage image(KyDeviceRect(widget.rect(), ratio).size(), QImage::Format_RGB32);
  image.setDevicePixelRatio(ratio);
  image.fill(kGuard);
  widget.render(&image);
  return {image, Grab(widget)};
}

int Differing(const QImage& a, const QImage& b) {
  if (a.size() != b.size()) return -1;
  int differing = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) differing += a.pixel(x, y) != b.pixel(x, y);
  return differing;
}

struct ChangeCase {
  const char* name;
  std::function<void(KyProgressWidget&)> change;
  bool shows;  // whether the picture changes
};
void PrintTo(const ChangeCase& c, std::ostream* os) { *os << c.name; }

class KeptText : public ::testing::TestWithParam<ChangeCase> {};

TEST_P(KeptText, ARepaintAfterAChangeShowsWhatAFreshWidgetShows) {
  const ChangeCase& c = GetParam();
  KyProgressWidget kept;
  Arrange(kept);
  kept.show();
  Settle();
  // Twice, so that everything a paint keeps is kept, and kept again from a kept paint.
  PicturesOf(kept);
  const Pictures before = PicturesOf(kept);
  c.change(kept);
  Settle();
  const Pictures after = PicturesOf(kept);

  KyProgressWidget fresh;
  Arrange(fresh);
  c.change(fresh);
  fresh.show();
  Settle();
  const Pictures expected = PicturesOf(fresh);
  EXPECT_EQ(Differing(after.rendered, expected.rendered), 0) << "rendered";
  EXPECT_EQ(Differing(after.grabbed, expected.grabbed), 0) << "grabbed";
  EXPECT_EQ(Differing(before.rendered, after.rendered) != 0, c.shows);
  EXPECT_EQ(Differing(before.grabbed, after.grabbed) != 0, c.shows);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, KeptText,
    ::testing::Values(
        ChangeCase{"Nothing", [](KyProgressWidget&) {}, false},
        ChangeCase{"Format", [](KyProgressWidget& w) { w.setFormat(QStringLiteral("%v of %m")); }, true},
        // The percent and the fill's edge.
        ChangeCase{"Value", [](KyProgressWidget& w) { w.setPartProgress(2, 700); }, true},
        // A figure of the text while the percent and the total's fill stay.
        ChangeCase{"PartsDone", [](KyProgressWidget& w) { w.setPartStatus(1, KyProgressWidget::rsSuccess); },
                   true},
        ChangeCase{"PartsCount", [](KyProgressWidget& w) { w.setPartCount(5, 5000); }, true},
        ChangeCase{"Font",
                   [](KyProgressWidget& w) {
                     QFont font = w.font();
                     font.setPointSizeF(font.pointSizeF() * 1.5);
                     w.setFont(font);
                   },
                   true},
        ChangeCase{"TextColours",
                   [](KyProgressWidget& w) {
                     QPalette palette = w.palette();
                     palette.setColor(QPalette::Text, QColor(0x80, 0x00, 0x00));
                     palette.setColor(QPalette::HighlightedText, QColor(0x00, 0x80, 0x00));
                     w.setPalette(palette);
                   },
                   true},
        // Other pixels below the text, the text itself the same.
        ChangeCase{"PixelsBelow",
                   [](KyProgressWidget& w) {
                     QPalette palette = w.palette();
                     palette.setColor(QPalette::Base, QColor(0xC0, 0xFF, 0xC0));
                     w.setPalette(palette);
                     w.setPaletteColors(true);
                   },
                   true},
        ChangeCase{"Locale",
                   [](KyProgressWidget& w) { w.setLocale(QLocale(QLocale::Arabic, QLocale::Egypt)); }, true},
        ChangeCase{"RightToLeft", [](KyProgressWidget& w) { w.setLayoutDirection(Qt::RightToLeft); }, true},
        ChangeCase{"Inverted", [](KyProgressWidget& w) { w.setInvertedAppearance(true); }, true},
        ChangeCase{"Size", [](KyProgressWidget& w) { w.resize(257, 40); }, true},
        ChangeCase{"Vertical",
                   [](KyProgressWidget& w) {
                     w.setOrientation(Qt::Vertical);
                     w.resize(40, 300);
                   },
                   true},
        ChangeCase{"Hidden", [](KyProgressWidget& w) { w.setTextVisible(false); }, true}),
    [](const auto& p) { return std::string(p.param.name); });

// The painter's text over images of their own ratio and pixels, one change at a time, with one
// painter kept through every step and a new one at each: the same pixels at every step.
TEST(KeptText, APainterKeptThroughChangesPaintsAsANewOne) {
  TkyProgressBar bar(nullptr);
  ApplyLook(bar, ClassicFlat, doHorisontal);
  bar.SetProgressSplit(60);
  TkyResourceStateList list;
  FillParts(list, 1000, {{1000, rsSuccess}, {1000, rsSuccess}, {0, rsUnknown}, {0, rsUnknown}});
  QPalette base;
  base.setColor(QPalette::Text, QColor(0x10, 0x20, 0x30));
  base.setColor(QPalette::HighlightedText, QColor(0xF0, 0xE0, 0xD0));
  QPalette other = base;
  other.setColor(QPalette::HighlightedText, QColor(0x20, 0x90, 0x20));
  struct Step {
    const char* name;
    double ratio;
    QRgb below;
    const char* text;
    const QPalette* palette;
    bool givenRatio;  // the caller hands the ratio in, rather than the painter's device
    bool mirrored;
  };
  const Step steps[] = {
      {"First", 1, 0xFFFFFFFFu, "50 % WWWWWW", &base, false, false},
      {"Again", 1, 0xFFFFFFFFu, "50 % WWWWWW", &base, false, false},
      {"RatioGiven", 1, 0xFFFFFFFFu, "50 % WWWWWW", &base, true, false},
      {"OtherBelow", 1, 0xFF8080FFu, "50 % WWWWWW", &base, false, false},
      {"FirstBelowAgain", 1, 0xFFFFFFFFu, "50 % WWWWWW", &base, false, false},
      {"OtherBelowAgain", 1, 0xFF8080FFu, "50 % WWWWWW", &base, false, false},
      {"Ratio2", 2, 0xFF8080FFu, "50 % WWWWWW", &base, false, false},
      {"Ratio2Given", 2, 0xFF8080FFu, "50 % WWWWWW", &base, true, false},
      {"Ratio1.5", 1.5, 0xFF8080FFu, "50 % WWWWWW", &base, true, false},
      {"BackTo1", 1, 0xFF8080FFu, "50 % WWWWWW", &base, false, false},
      {"OtherText", 1, 0xFF8080FFu, "51 % WWWWWW", &base, false, false},
      {"OtherColour", 1, 0xFF8080FFu, "51 % WWWWWW", &other, false, false},
      {"Mirrored", 1, 0xFF8080FFu, "51 % WWWWWW", &other, false, true},
      {"Elided", 1, 0xFF8080FFu, "51 % WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW", &other, false, true},
  };
  KyProgressPainter keptPainter;
  const QRect rect(0, 0, 240, 30);
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    QImage images[2];
    for (int i = 0; i < 2; ++i) {
      QImage& image = images[i];
      image = QImage(KyDeviceRect(rect, step.ratio).size(), QImage::Format_RGB32);
      image.setDevicePixelRatio(step.ratio);
      image.fill(step.below);
      KyProgressPainter freshPainter;
      KyProgressPainter& painter = i == 0 ? keptPainter : freshPainter;
      QPainter qp(&image);
      painter.PaintText(qp, rect, bar, &list, QString::fromUtf8(step.text), *step.palette, step.mirrored,
                        KyDeviceRect(QRect(0, 0, 1, 16), step.ratio).height(),
                        step.givenRatio ? step.ratio : 0);
    }
    EXPECT_EQ(Differing(images[0], images[1]), 0);
    int text = 0;
    for (int y = 0; y < images[1].height(); ++y)
      for (int x = 0; x < images[1].width(); ++x) text += images[1].pixel(x, y) != step.below;
    EXPECT_GT(text, 0);
  }
}

// The kept text is the format filled in afresh after any change of what it reads.
TEST(KeptText, TheKeptTextIsTheFormatFilledInAfresh) {
  TkyResourceStateList list;
  FillParts(list, 1000, {{1000, rsSuccess}, {310, rsFailed}, {420, rsProcess}, {0, rsUnknown}});
  QString format = QStringLiteral("%p% %v/%m %d+%f of %n");
  QLocale locale = QLocale::c();
  TkyResourceStateList* shown = &list;
  struct Step {
    const char* name;
    std::function<void()> change;
  };
  const Step steps[] = {
      {"First", [] {}},
      {"Again", [] {}},
      {"ProcessedOnly", [&] { list.SetProcessed(list.Items(2), 421); }},
      {"Percent", [&] { list.SetProcessed(list.Items(2), 900); }},
      {"Done", [&] { list.SetStatus(list.Items(2), rsSuccess); }},
      {"Failed", [&] { list.SetStatus(list.Items(3), rsFailed); }},
      {"Parts", [&] { list.InitItems(2, 2000); }},
      {"Format", [&] { format = QStringLiteral("%v of %m"); }},
      {"SameFormatAgain", [&] { format = QStringLiteral("%v of %m"); }},
      {"Locale", [&] { locale = QLocale(QLocale::Arabic, QLocale::Egypt); }},
      {"NoList", [&] { shown = nullptr; }},
      {"ListAgain", [&] { shown = &list; }},
      {"Timed", [&] { format = QStringLiteral("%p% %t"); }},
  };
  KyProgressTextKeeper keeper;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    step.change();
    EXPECT_EQ(keeper.Text(format, shown, locale).toStdString(),
              KyProgressText(format, shown, locale).toStdString());
  }
}

}  // namespace
