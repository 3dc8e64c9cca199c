// The Qt side of painting a bar: one routine that paints a bar's look and a list into any
// rectangle of a QPainter at device pixels, and the texts that describe what it shows
// (tooltips and the accessible summary). Shared by KyProgressWidget and
// KyProgressItemDelegate.
#pragma once

#include <QColor>
#include <QLocale>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <cstdint>

#include "component/kyProgressBar.h"
#include "kyProgressWidgetsExport.h"

class QPainter;
class QPalette;

namespace ky {

// Paints into rectangles of QPainters, keeping one scratch surface between paints.
class KY_WIDGETS_EXPORT KyProgressPainter {
public:
  // Paints `list` (may be null: the empty bar) with `bar`'s look into the logical rectangle
  // `rect`. At the painter's device pixel ratio the bar is laid out over the device pixels
  // (never a 1x picture scaled up) with its frame and shading scaled to match, and put on
  // the device one pixel for one. `backdrop` shows through a see-through themed trough, and
  // fills a rectangle past the toolkit's surface limits, which has no picture. `mirrored`
  // places every fill from the bar's far end (TkyProgressBar::SetMirrored), for a
  // right-to-left layout or an inverted appearance.
  void Paint(QPainter& painter, const QRect& rect, TkyProgressBar& bar, TkyResourceStateList* list,
             const QColor& backdrop, bool mirrored = false);

  // The picture Paint puts on the device, painted on its own surface of deviceSize pixels
  // at a device pixel ratio of `ratio`. A size past the surface limits raises EOutOfResources.
  const TSurface& Render(QSize deviceSize, double ratio, TkyProgressBar& bar, TkyResourceStateList* list,
                         const QColor& backdrop, bool mirrored = false);

private:
  TSurface surface_;
};

// A Qt program has no application manifest, so the toolkit's visual styles are declared
// once, at the first widget or delegate, for the themed looks to paint. A program may still
// switch them off afterwards (TThemeServices::SetThemesAvailable).
KY_WIDGETS_EXPORT void KyDeclareVisualStylesOnce();

// The device pixels of a logical rectangle at a device pixel ratio: each edge rounded on its
// own, so that neighbouring rectangles meet without a gap.
KY_WIDGETS_EXPORT QRect KyDeviceRect(const QRect& logical, double ratio);
// The line scale (TkyProgressBar::SetLineScale) of a device pixel ratio.
KY_WIDGETS_EXPORT std::int32_t KyLineScale(double ratio);

// What lies under one device pixel of a bar painted over deviceSize pixels.
struct KyProgressHit {
  enum Kind : std::uint8_t { None, Total, Part };
  Kind kind = None;
  int index = -1;   // Part: the most severe part under the pixel
  int sharing = 0;  // Part: how many parts share the pixel
};

// The bar is painted at the line scale of `ratio`, mirrored or not as Paint was; it is read,
// not changed.
KY_WIDGETS_EXPORT KyProgressHit KyProgressHitTest(TkyProgressBar& bar, TkyResourceStateList* list,
                                                  QSize deviceSize, QPoint devicePoint, double ratio,
                                                  bool mirrored = false);

// "Part 3 of 5: failed, 310 of 1,000 (31 %)" for a part, with "; the most severe of 40
// parts at this pixel" when several share it; "Total: in process, 2,310 of 5,000 (46 %),
// 1,250 per second" for the total; empty for nothing.
KY_WIDGETS_EXPORT QString KyProgressToolTip(TkyResourceStateList* list, const KyProgressHit& hit);

// The total percent of a list, 0..100 (0 for none or an empty list).
KY_WIDGETS_EXPORT int KyProgressPercent(TkyResourceStateList* list);
// A format filled in for a list: %p the percent, %v the amount processed, %m the whole's
// size, %n the number of parts, %d the parts done, %f the parts failed, %% a percent sign;
// anything else as it stands. Numbers in the locale's digits, without grouping (as
// QProgressBar writes them).
KY_WIDGETS_EXPORT QString KyProgressText(const QString& format, TkyResourceStateList* list,
                                         const QLocale& locale = QLocale());
// Draws text on a bar painted by KyProgressPainter::Paint into `rect` (the same bar, list and
// direction): centred in the total band (or the whole bar when it shows no total), in the
// palette's text colour over the trough and its highlighted-text colour over the total's
// fill, split exactly at the fill's edge, elided when it does not fit; along the bar, read
// from the bottom up on a vertical one. Drawn by the painter at its device pixel ratio.
KY_WIDGETS_EXPORT void KyDrawProgressText(QPainter& painter, const QRect& rect, TkyProgressBar& bar,
                                          TkyResourceStateList* list, const QString& text,
                                          const QPalette& palette, bool mirrored = false);
// "42 %; 5 parts: 2 done, 1 in process, 1 with errors, 1 failed".
// Reads the list's counts per status: the same cost for any number of parts.
KY_WIDGETS_EXPORT QString KyProgressSummary(TkyResourceStateList* list);
// The description assistive technology reads: a programmer's own description (trimmed), then
// the summary as a sentence of its own ("Nightly image. 42 %; 5 parts: ..."); the summary alone
// when there is no own description.
KY_WIDGETS_EXPORT QString KyProgressDescription(const QString& own, const QString& summary);
// "done", "in process", "with errors", "failed", "terminated", "waiting".
KY_WIDGETS_EXPORT QString KyStatusText(TkyResourceStatus status);
// A whole number with its thousands grouped by commas: "1,000,000".
KY_WIDGETS_EXPORT QString KyGroupedNumber(std::int64_t value);

}  // namespace ky
