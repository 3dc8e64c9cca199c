// The Qt side of painting a bar: one routine that paints a bar's look and a list into any
// rectangle of a QPainter at device pixels, and the texts that describe what it shows
// (tooltips and the accessible summary). Shared by KyProgressWidget and
// KyProgressItemDelegate.
#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QLocale>
#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QSize>
#include <QSizeF>
#include <QStaticText>
#include <QString>

#include <cstdint>
#include <utility>
#include <vector>

#include "component/kyProgressBar.h"
#include "kyProgressWidgetsExport.h"
#include "model/kyProgressRates.h"
#include "widgets/KyProgressUnits.h"

class QPainter;
class QPalette;

namespace ky {

// What one paint takes from the palette of the widget or cell it paints for.
struct KyPaletteLook {
  // A dark window: the themed look paints its dark trough and frame (TkyPaintInputs::Dark).
  bool dark = false;
  // The classic look's background and frame for this paint in place of the bar's stored
  // colours (TkyPaintInputs::BackGround, Frame); invalid colours keep the bar's own.
  QColor background;
  QColor frame;
};

// Whether a palette's window colour is dark: no channel reaches 128 (an HSV value below
// 128), as in every dark palette, while a mid-tone coloured window still counts as light.
KY_WIDGETS_EXPORT bool KyIsDarkPalette(const QPalette& palette);
// The look of a palette: dark as KyIsDarkPalette says; with `paletteColors`, the background
// of QPalette::Base and the frame of QPalette::Dark (text already follows QPalette::Text and
// QPalette::HighlightedText, see KyDrawProgressText).
KY_WIDGETS_EXPORT KyPaletteLook KyPaletteLookOf(const QPalette& palette, bool paletteColors);

// The text last drawn on a bar, elided to its room in a font, and its laid-out form.
struct KyProgressTextCache {
  QString text;
  int room = -1;
  QFont font;
  QStaticText layout;
  QSizeF layoutSize;          // layout.size()
  std::uint64_t laidOut = 0;  // counts the layouts made: what is kept of one names it
  // The laid-out text's coverage at device pixels, as drawn at `phase` (the fraction of a
  // device pixel where it starts) and `ratio`, for painting it straight into an image's
  // pixels; its first pixel lies `margin` pixels before and above the text's start.
  QImage coverage;
  std::uint64_t coverageOf = 0;            // the layout it shows (laidOut), 0 for none
  std::vector<std::pair<int, int>> spans;  // each coverage row's covered pixels, [first, last)
  // The coverage as pixels of one colour each (on the trough, on the fill), the coverage as
  // alpha, and those colours.
  std::vector<std::uint32_t> colored[2];
  std::uint32_t colors[2] = {0, 0};
  QPointF phase;
  double ratio = 0;
  std::uint64_t coverageMade = 0;  // counts the coverages drawn: what is kept of one names it
  // The last text blended into an image: the pixels it lay over and what the blend made of
  // them, each covered span of each row in turn, with what else the blend was a function of
  // (the coverage, the colours, where it went, the fill's columns). A row painted again over
  // the same pixels takes the blend's result.
  struct Blended {
    std::uint64_t coverage = 0;  // coverageMade; 0: nothing kept
    std::uint32_t colors[2] = {0, 0};
    int origin[2] = {0, 0}, rows[2] = {0, 0}, columns[2] = {0, 0};
    QRect filled;
    struct Span {
      int y, from, count;  // image row and columns
    };
    std::vector<Span> spans;
    std::vector<std::uint32_t> below, above;
  } blended;
};

// The text a paint draws over the bar, as KyProgressPainter::PaintText draws it: the text
// (empty: none), the palette whose colours it takes, and the font a painter begun on the
// widget has (QFont(widget->font(), widget), as QWidget::initPainter gives it).
struct KyTextToPaint {
  const QString& text;
  const QPalette& palette;
  const QFont& font;
};

// Paints into rectangles of QPainters, keeping one scratch surface, and the text's layout,
// between paints.
class KY_WIDGETS_EXPORT KyProgressPainter {
public:
  // Paints `list` (may be null: the empty bar) with `bar`'s look into the logical rectangle
  // `rect`. At the painter's device pixel ratio the bar is laid out over the device pixels
  // (never a 1x picture scaled up) with its frame and shading scaled to match, and put on
  // the device one pixel for one. `backdrop` shows through a see-through themed trough, and
  // fills a rectangle past the toolkit's surface limits, which has no picture. `mirrored`
  // places every fill from the bar's far end (TkyPaintInputs::Mirrored), for a
  // right-to-left layout or an inverted appearance. `look` is what this paint takes from the
  // palette; `textBand` the least thickness of the total band in device pixels, for text
  // (TkyPaintInputs::MinTotalBand); `busyPhase` where busy places show their stripe
  // (TkyPaintInputs::BusyPhase). The bar's settings stay as they are.
  void Paint(QPainter& painter, const QRect& rect, TkyProgressBar& bar, TkyResourceStateList* list,
             const QColor& backdrop, bool mirrored = false, const KyPaletteLook& look = {},
             std::int32_t textBand = 0, std::int32_t busyPhase = 0);

  // Paints as Paint does on a painter begun on a widget whose paint Qt redirects to `device`
  // (QWidget::redirected: the window's backing store), without making one: `redirection` is
  // the offset the redirection gives (logical), `ratio` the widget's device pixel ratio. Only
  // the device pixels the image's paint engine lets through change (its system clip, which Qt
  // sets to the paint event's region on the device; all of the image without one). Returns
  // false, having painted nothing, where such a painter could not be known to give the same
  // picture: an image of another format or ratio (or of one below 1), shared, or with a painter
  // already active on it (a shared painter: render(), a graphics proxy), an offset of part of a
  // device pixel, a bar past the toolkit's limits. The caller then paints with a QPainter.
  // With `text`, the text too, as PaintText on that painter would draw it after Paint, where
  // it is blended into the image: on a horizontal bar whose text band lies inside the image and
  // the system clip; false, having painted nothing, elsewhere.
  bool PaintRedirected(QImage& device, QPoint redirection, const QRect& rect, double ratio,
                       TkyProgressBar& bar, TkyResourceStateList* list, const QColor& backdrop,
                       bool mirrored = false, const KyPaletteLook& look = {}, std::int32_t textBand = 0,
                       std::int32_t busyPhase = 0, const KyTextToPaint* text = nullptr);

  // The picture Paint puts on the device, painted on its own surface of deviceSize pixels
  // at a device pixel ratio of `ratio`. A size past the surface limits raises EOutOfResources.
  const TSurface& Render(QSize deviceSize, double ratio, TkyProgressBar& bar, TkyResourceStateList* list,
                         const QColor& backdrop, bool mirrored = false, const KyPaletteLook& look = {},
                         std::int32_t textBand = 0, std::int32_t busyPhase = 0);

  // KyDrawProgressText, with the elided text and its layout kept from the last paint while
  // the text, its room and the painter's font stay the same. `ratio` is the painter's device
  // pixel ratio where the caller has it at hand (a widget's devicePixelRatioF(), when the
  // painter is on that widget); 0 asks the painter's device.
  void PaintText(QPainter& painter, const QRect& rect, TkyProgressBar& bar, TkyResourceStateList* list,
                 const QString& text, const QPalette& palette, bool mirrored = false,
                 std::int32_t textBand = 0, double ratio = 0);

private:
  TSurface surface_;
  KyProgressTextCache text_;
};

// A Qt program has no application manifest, so the toolkit's visual styles are declared
// once, at the first widget or delegate, for the themed looks to paint. A program may still
// switch them off afterwards (TThemeServices::SetThemesAvailable).
KY_WIDGETS_EXPORT void KyDeclareVisualStylesOnce();

// The device pixels of a logical rectangle at a device pixel ratio: each edge rounded on its
// own, so that neighbouring rectangles meet without a gap.
KY_WIDGETS_EXPORT QRect KyDeviceRect(const QRect& logical, double ratio);
// The inputs KyProgressPainter::Paint gives a bar's paint: the line scale of `ratio`, the
// backdrop (a widget or cell has no parent control whose background a see-through trough
// could show, so its window colour stands in), the direction, the palette's look, the text
// band and the busy stripe's phase.
KY_WIDGETS_EXPORT TkyPaintInputs KyPaintInputsOf(double ratio, const QColor& backdrop, bool mirrored,
                                                 const KyPaletteLook& look, std::int32_t textBand,
                                                 std::int32_t busyPhase = 0);
// The line scale (TkyPaintInputs::LineScale) of a device pixel ratio.
KY_WIDGETS_EXPORT std::int32_t KyLineScale(double ratio);

// What lies under one device pixel of a bar painted over deviceSize pixels.
struct KyProgressHit {
  enum Kind : std::uint8_t { None, Total, Part };
  Kind kind = None;
  int index = -1;   // Part: the most severe part under the pixel
  int sharing = 0;  // Part: how many parts share the pixel
};

// The bar is painted at the line scale of `ratio`, mirrored or not and with the text band
// that Paint was given; it is read, not changed.
KY_WIDGETS_EXPORT KyProgressHit KyProgressHitTest(TkyProgressBar& bar, TkyResourceStateList* list,
                                                  QSize deviceSize, QPoint devicePoint, double ratio,
                                                  bool mirrored = false, std::int32_t textBand = 0);

// The places a bar painted into `logical` at `ratio` (mirrored or not and with the text band,
// as Paint was given) shows busy (TkyProgressBar::BusyPlaces), in the same logical
// coordinates, each rounded outwards to whole logical pixels: what a frame of the busy stripe
// repaints. The bar is read, not changed.
KY_WIDGETS_EXPORT std::vector<QRect> KyBusyRects(const TkyProgressBar& bar, const TkyResourceStateList* list,
                                                 const QRect& logical, double ratio, bool mirrored = false,
                                                 std::int32_t textBand = 0);

// "Part 3 of 5: failed, 310 of 1,000 (31 %)" for a part, with "; the most severe of 40
// parts at this pixel" when several share it; "Total: in process, 2,310 of 5,000 (46 %),
// 1,250 per second" for the total (the list's Speed); empty for nothing.
//
// With `rates` (sampled by the caller), amounts read in `unit` and the figures are the
// rates': "Part 3 of 8: in process, 420 MB of 1.0 GB (41 %), 12.3 MB/s, 47 s left" for a part
// in process, "..., stalled for 23 s" for one that has not moved for the rates' StallAfter;
// "Total: in process, 2.3 GB of 5.0 GB (46 %), 25.1 MB/s, 1 min 47 s left" for the total. A
// figure not known yet (less than a second of samples, as TkyProgressRates::TimeLeft counts)
// is left out. A busy list's total reads "Total: busy, 2.3 GB so far, 25.1 MB/s", a busy part
// "Part 3 of 8: busy, 420 MB so far, 12.3 MB/s" (or "stalled for 23 s"): no share, no time left.
KY_WIDGETS_EXPORT QString KyProgressToolTip(TkyResourceStateList* list, const KyProgressHit& hit,
                                            const TkyProgressRates* rates = nullptr,
                                            const KyAmountUnit& unit = {}, const QLocale& locale = QLocale());

// The total percent of a list, 0..100 (0 for none or an empty list).
KY_WIDGETS_EXPORT int KyProgressPercent(TkyResourceStateList* list);
// A format filled in for a list: %p the percent, %v the amount processed, %m the whole's
// size, %n the number of parts, %d the parts done, %f the parts failed, %% a percent sign;
// with `rates`, %r the whole's rate in `unit` ("12.3 MB/s") and %t the time left ("47 s"),
// "–" while not known (and without rates); anything else as it stands. Numbers in the
// locale's digits, without grouping (as QProgressBar writes them).
KY_WIDGETS_EXPORT QString KyProgressText(const QString& format, TkyResourceStateList* list,
                                         const QLocale& locale = QLocale(),
                                         const TkyProgressRates* rates = nullptr,
                                         const KyAmountUnit& unit = {});
// KyProgressText kept between calls: made again only when the format, the locale or a figure
// it reads (the amounts, the count of parts, done and failed) changed since the last call. A
// format with %r or %t, whose figures move with time, is made afresh at every call.
class KY_WIDGETS_EXPORT KyProgressTextKeeper {
public:
  const QString& Text(const QString& format, TkyResourceStateList* list, const QLocale& locale = QLocale(),
                      const TkyProgressRates* rates = nullptr, const KyAmountUnit& unit = {});
  // The next Text is made afresh.
  void Forget() { made_ = false; }

private:
  QString format_;
  bool timed_ = false;  // the format reads the rates
  bool made_ = false;
  QLocale locale_;
  std::int64_t figures_[5] = {};  // processed, size, parts, done, failed
  QString text_;
};
// Draws text on a bar painted by KyProgressPainter::Paint into `rect` (the same bar, list and
// direction): centred in the total band (or the whole bar when it shows no total), in the
// palette's text colour over the trough and its highlighted-text colour over the total's
// fill, split exactly at the fill's edge, elided when it does not fit; along the bar, read
// from the bottom up on a vertical one. Drawn by the painter at its device pixel ratio.
KY_WIDGETS_EXPORT void KyDrawProgressText(QPainter& painter, const QRect& rect, TkyProgressBar& bar,
                                          TkyResourceStateList* list, const QString& text,
                                          const QPalette& palette, bool mirrored = false,
                                          std::int32_t textBand = 0);
// "42 %; 5 parts: 2 done, 1 in process, 1 with errors, 1 failed"; "busy; ..." for a busy list
// (TkyResourceStateList::Busy). With `rates` (sampled by the caller), the time left as people
// say it follows the percent once it is known: "41 %, about 2 minutes left; 8 parts: ...".
// Reads the list's counts per status: the same cost for any number of parts.
KY_WIDGETS_EXPORT QString KyProgressSummary(TkyResourceStateList* list,
                                            const TkyProgressRates* rates = nullptr,
                                            const QLocale& locale = QLocale());
// The description assistive technology reads: a programmer's own description (trimmed), then
// the summary as a sentence of its own ("Nightly image. 42 %; 5 parts: ..."); the summary alone
// when there is no own description.
KY_WIDGETS_EXPORT QString KyProgressDescription(const QString& own, const QString& summary);
// "done", "in process", "with errors", "failed", "terminated", "waiting".
KY_WIDGETS_EXPORT QString KyStatusText(TkyResourceStatus status);
// A whole number with its thousands grouped by commas: "1,000,000".
KY_WIDGETS_EXPORT QString KyGroupedNumber(std::int64_t value);

}  // namespace ky
