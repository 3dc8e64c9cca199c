// Painting a bar into a QPainter at device pixels, and the texts of tooltips and the
// accessible summary.
#include "widgets/KyProgressPainter.h"

#include <QFontMetrics>
#include <QImage>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QRegion>
#include <QStaticText>
#include <QTransform>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <utility>

#include "toolkit/core/SysUtils.h"
#include "toolkit/themes/Themes.h"

namespace ky {

namespace {

TColor ToColor(const QColor& color) {
  const QRgb rgb = color.rgb();
  return static_cast<TColor>(qRed(rgb) | (qGreen(rgb) << 8) | (qBlue(rgb) << 16));
}

// Worse statuses rank higher; a byte outside the six ranks as rsUnknown (KnownStatus).
int Severity(TkyResourceStatus status) {
  switch (KnownStatus(status)) {
    case rsFailed: return 5;
    case rsErrors: return 4;
    case rsTerminated: return 3;
    case rsProcess: return 2;
    case rsSuccess: return 0;
    case rsUnknown: return 1;
  }
  return 1;
}

std::int64_t SaturatingSum(std::int64_t a, std::int64_t b) {
  std::int64_t sum = 0;
  if (__builtin_add_overflow(a, b, &sum))
    return b > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
  return sum;
}

bool Inside(const TRect& r, QPoint p) {
  return p.x() >= r.Left && p.x() < r.Right && p.y() >= r.Top && p.y() < r.Bottom;
}

// floor(100 * part / whole), exact for every 64-bit input; 0 for a whole of 0 or less.
std::int64_t PercentOf(std::int64_t part, std::int64_t whole) {
  if (whole <= 0) return 0;
  __extension__ using I128 = __int128;
  I128 product = I128{part} * 100;
  I128 q = product / whole;
  if (product % whole != 0 && product < 0) --q;
  return static_cast<std::int64_t>(q);
}

QString AmountText(std::int64_t processed, std::int64_t size) {
  QString text = KyGroupedNumber(processed) + QStringLiteral(" of ") + KyGroupedNumber(size);
  if (size > 0) text += QStringLiteral(" (%1 %)").arg(PercentOf(processed, size));
  return text;
}

TColor OverrideOf(const QColor& color) { return color.isValid() ? ToColor(color) : clNone; }

}  // namespace

TkyPaintInputs KyPaintInputsOf(double ratio, const QColor& backdrop, bool mirrored, const KyPaletteLook& look,
                               std::int32_t textBand, std::int32_t busyPhase) {
  TkyPaintInputs inputs;
  inputs.LineScale = KyLineScale(ratio);
  inputs.Backdrop = ToColor(backdrop);
  inputs.Mirrored = mirrored;
  inputs.Dark = look.dark;
  inputs.BackGround = OverrideOf(look.background);
  inputs.Frame = OverrideOf(look.frame);
  inputs.MinTotalBand = textBand;
  inputs.BusyPhase = busyPhase;
  return inputs;
}

namespace {

// The 32-bit formats whose pixels the bar's own (0xFFRRGGBB) can be written into as they are.
bool TakesBarPixels(QImage::Format format) {
  return format == QImage::Format_RGB32 || format == QImage::Format_ARGB32_Premultiplied ||
         format == QImage::Format_ARGB32;
}

// Whether `outer` holds all of `inner`, a rectangle that is not empty.
bool Holds(const QRect& outer, const QRect& inner) {
  return inner.left() >= outer.left() && inner.right() <= outer.right() && inner.top() >= outer.top() &&
         inner.bottom() <= outer.bottom();
}

// Whether a clip region lets all of `target` (not empty) through; a region of one rectangle
// is asked without making regions.
bool Passes(const QRegion& clip, const QRect& target) {
  if (clip.rectCount() == 1) return Holds(clip.boundingRect(), target);
  return QRegion(target).subtracted(clip).isEmpty();
}

// What a painter's engine lets through: all of the image (`bounds`) without a system clip,
// the clip inside it otherwise. Nothing of an empty `target`.
bool LetsThrough(const QRegion& system, const QRect& bounds, const QRect& target) {
  if (target.isEmpty() || !Holds(bounds, target)) return false;
  switch (system.rectCount()) {
    case 0: return true;
    case 1: return Holds(system.boundingRect(), target);
    default: return QRegion(target).subtracted(system).isEmpty();
  }
}

// Whether an offset in device pixels is a whole number of them, near enough to take as one.
bool WholePixels(double d) {
  return std::fabs(d) <= 1e9 && d == static_cast<double>(static_cast<std::int64_t>(d));
}

// The pixels of the image under a painter, where a routine may write them itself and give
// what the painter would: a raster image of 32-bit pixels that only this painter uses,
// reached at the painter's ratio through whole device pixels, with a plain source-over
// paint. `pixels` (device pixels of the painter's logical space) is moved to the image's own
// and must lie inside the image and inside every clip. Null elsewhere.
QImage* ImageUnder(QPainter& painter, double ratio, QRect& pixels) {
  QPaintEngine* engine = painter.paintEngine();
  if (engine == nullptr || engine->type() != QPaintEngine::Raster) return nullptr;
  QPaintDevice* device = engine->paintDevice();
  if (device == nullptr || device->devType() != QInternal::Image) return nullptr;
  auto* image = static_cast<QImage*>(device);
  if (!TakesBarPixels(image->format())) return nullptr;
  // A shared image would be copied by bits(), away from the painter's pixels.
  if (!image->isDetached()) return nullptr;
  if (painter.opacity() != 1.0 || painter.compositionMode() != QPainter::CompositionMode_SourceOver)
    return nullptr;
  const QTransform& t = painter.deviceTransform();
  if (t.type() > QTransform::TxScale || t.m11() != ratio || t.m22() != ratio) return nullptr;
  if (t.dx() != std::floor(t.dx()) || t.dy() != std::floor(t.dy())) return nullptr;
  if (std::fabs(t.dx()) > 1e9 || std::fabs(t.dy()) > 1e9) return nullptr;
  const QRect target = pixels.translated(static_cast<int>(t.dx()), static_cast<int>(t.dy()));
  if (!LetsThrough(engine->systemClip(), image->rect(), target)) return nullptr;
  if (painter.hasClipping() && !Passes(t.map(painter.clipRegion()), target)) return nullptr;
  pixels = target;
  return image;
}

// Paints the bar straight into `target`, device pixels inside `image`, through a surface over
// the image's own pixels. False where the toolkit's limits refuse the image.
bool PaintPixels(QImage& image, QSize size, const QRect& target, TkyProgressBar& bar,
                 TkyResourceStateList* list, const TkyPaintInputs& inputs) {
  try {
    TSurface view(reinterpret_cast<TPixel*>(image.bits()), size.width(), size.height(),
                  image.bytesPerLine() / static_cast<qsizetype>(sizeof(TPixel)));
    const TRect r = Rect(target.x(), target.y(), target.x() + target.width(), target.y() + target.height());
    TCanvas canvas(&view, TPoint{0, 0}, r);
    bar.DrawProgress(list, &canvas, r, inputs);
  } catch (const EOutOfResources&) {
    return false;  // an image past the toolkit's limits: the plain path says what shows
  }
  return true;
}

// Paints the bar straight into the pixels of the image under the painter (ImageUnder), where
// that gives the picture the plain path (Render, then drawImage) puts there: for a bar that
// sets every pixel to an opaque colour. Returns false, having painted nothing, elsewhere.
bool PaintInPlace(QPainter& painter, QRect pixels, double ratio, TkyProgressBar& bar,
                  TkyResourceStateList* list, const TkyPaintInputs& inputs) {
  if (!bar.PaintsEveryPixel(inputs)) return false;
  QImage* image = ImageUnder(painter, ratio, pixels);
  return image != nullptr && PaintPixels(*image, image->size(), pixels, bar, list, inputs);
}

// The way of KyProgressPainter::PaintRedirected for what it cannot paint in place: the bar
// rendered on the painter's own surface, its pixels copied into `device` inside `target`
// (device pixels) where the engine's `system` clip lets them through, as drawImage puts an
// opaque picture one pixel for one. False where the toolkit's limits refuse it. Out of line:
// the paint in place keeps none of this on its stack.
[[gnu::noinline]] bool PaintCopied(KyProgressPainter& painter, QImage& device, const QRegion& system,
                                   const QRect& target, double ratio, TkyProgressBar& bar,
                                   TkyResourceStateList* list, const QColor& backdrop, bool mirrored,
                                   const KyPaletteLook& look, std::int32_t textBand, std::int32_t busyPhase) {
  const TSurface* rendered = nullptr;
  try {
    rendered =
        &painter.Render(target.size(), ratio, bar, list, backdrop, mirrored, look, textBand, busyPhase);
  } catch (const EOutOfResources&) {
    return false;
  }
  const QRect bounds = device.rect();
  const QRegion shown = (system.isEmpty() ? QRegion(bounds) : system.intersected(bounds)).intersected(target);
  uchar* bits = device.bits();
  const qsizetype stride = device.bytesPerLine();
  for (const QRect& r : shown)
    for (int y = r.top(); y <= r.bottom(); ++y)
      std::memcpy(bits + y * stride + qsizetype{r.left()} * 4,
                  rendered->Row(y - target.y()) + (r.left() - target.x()),
                  std::size_t(r.width()) * sizeof(TPixel));
  return true;
}

// Where a bar's text goes when it is painted into `rect` at `ratio`: the device pixels, the band
// (the total's, or the whole inside) and the total's fill over it (device pixels of the bar),
// the band in logical units, the text's own box, its room, and the band's parts over the fill
// and past it. False where the bar has no pixels or no band.
struct TextPlace {
  QRect pixels;
  TRect band{}, fill{};
  QRectF bandRect, box, fillRect, rest;
  int room = 0;
  bool vertical = false;
};
bool PlaceText(const QRect& rect, double ratio, const TkyProgressBar& bar, const TkyResourceStateList* list,
               bool mirrored, std::int32_t textBand, TextPlace& place);
// The text elided to `room` in `font` and laid out, kept while the three stay the same.
void LayOutText(KyProgressTextCache& cache, const QString& text, int room, const QFont& font);
// The band's device pixels, where the text is blended.
QRect TextArea(const TextPlace& place);
// Draws the cached, laid-out text of a horizontal bar straight into the pixels of `image`,
// blended by its coverage: over the total's fill in `onFill`, elsewhere in `onTrough`, inside
// the band only. `shift` takes the painter's device pixels to the image's; the caller has made
// sure that the band's pixels lie inside the image and inside every clip. The coverage is
// drawn once by Qt for each layout, ratio and phase, so the text is as crisp as Qt draws it.
// Returns false, having drawn nothing, for a place too far off to reach.
bool BlendText(QImage& image, QPoint shift, const TextPlace& place, double ratio, const QColor& onTrough,
               const QColor& onFill, KyProgressTextCache& cache);

// The bar (`paintBar`), then the text blended over it as PaintText blends it on a painter that
// the redirection gives (`shift`: the painter's device pixels to the image's), which it does
// where the band lies inside the image and `system`, the engine's clip; false, having painted
// nothing, elsewhere (a vertical bar, a repaint of part of the band), where the painter draws
// the text itself. Out of line: a paint without text keeps none of this on its stack.
template <class PaintBar>
[[gnu::noinline]] bool PaintWithText(QImage& device, QPoint shift, const QRegion& system, const QRect& rect,
                                     double ratio, const TkyProgressBar& bar,
                                     const TkyResourceStateList* list, bool mirrored, std::int32_t textBand,
                                     const KyTextToPaint& text, KyProgressTextCache& cache,
                                     const PaintBar& paintBar) {
  TextPlace place;
  if (!PlaceText(rect, ratio, bar, list, mirrored, textBand, place)) return paintBar();
  const QRect area = TextArea(place).translated(shift);
  if (place.vertical || !LetsThrough(system, device.rect(), area)) return false;
  if (!paintBar()) return false;
  LayOutText(cache, text.text, place.room, text.font);
  BlendText(device, shift, place, ratio, text.palette.color(QPalette::Text),
            text.palette.color(QPalette::HighlightedText), cache);
  return true;
}

// The inside of a bar painted over `pixels` device pixels: past the frame, when it has one.
TRect InnerRect(const TkyProgressBar& bar, QSize pixels, const TkyPaintInputs& inputs) {
  TRect inner = Rect(0, 0, pixels.width(), pixels.height());
  if (bar.BorderStyle() == bsFrame) InflateRect(inner, -inputs.ScaledLine(1), -inputs.ScaledLine(1));
  return inner;
}

}  // namespace

bool KyIsDarkPalette(const QPalette& palette) { return palette.color(QPalette::Window).value() < 128; }

KyPaletteLook KyPaletteLookOf(const QPalette& palette, bool paletteColors) {
  KyPaletteLook look;
  look.dark = KyIsDarkPalette(palette);
  if (paletteColors) {
    look.background = palette.color(QPalette::Base);
    look.frame = palette.color(QPalette::Dark);
  }
  return look;
}

void KyDeclareVisualStylesOnce() {
  static const bool declared = [] {
    if (!ThemeServices().ThemesEnabled()) ThemeServices().SetManifest(kVisualStylesManifest);
    return true;
  }();
  (void)declared;
}

QRect KyDeviceRect(const QRect& logical, double ratio) {
  // At a whole ratio every product is a whole number already, exactly as lround gives it, and
  // the same in integers: |v| < 2^32 and the ratio at most 1e6 keep it below 2^53.
  const bool whole = std::fabs(ratio) <= 1e6 && ratio == static_cast<double>(static_cast<long>(ratio));
  const long factor = whole ? static_cast<long>(ratio) : 0;
  const auto at = [ratio, whole, factor](int v) {
    return static_cast<int>(whole ? v * factor : std::lround(v * ratio));
  };
  const int left = at(logical.x()), top = at(logical.y());
  const int right = at(logical.x() + logical.width());
  const int bottom = at(logical.y() + logical.height());
  return QRect(left, top, std::max(0, right - left), std::max(0, bottom - top));
}

std::int32_t KyLineScale(double ratio) {
  // ratio * 100 rounded half away from zero, within 1..1000 (1 for NaN), without a call.
  const double percent = ratio * 100.0;
  if (!(percent >= 1.0)) return 1;
  if (percent >= 1000.0) return 1000;
  // From 1 up, a half added and the sum truncated rounds halves away from zero exactly: the
  // sum can round in floating point only where it crosses a power of two, just past a half.
  return static_cast<std::int32_t>(percent + 0.5);
}

const TSurface& KyProgressPainter::Render(QSize deviceSize, double ratio, TkyProgressBar& bar,
                                          TkyResourceStateList* list, const QColor& backdrop, bool mirrored,
                                          const KyPaletteLook& look, std::int32_t textBand,
                                          std::int32_t busyPhase) {
  const int w = deviceSize.width(), h = deviceSize.height();
  if (surface_.Width() != w || surface_.Height() != h)
    surface_ = TSurface(std::max(w, 0), std::max(h, 0), TSurface::Uninitialized{});
  if (surface_.Empty()) return surface_;
  TCanvas canvas(&surface_, TPoint{0, 0}, Rect(0, 0, w, h));
  bar.DrawProgress(list, &canvas, Rect(0, 0, w, h),
                   KyPaintInputsOf(ratio, backdrop, mirrored, look, textBand, busyPhase));
  return surface_;
}

void KyProgressPainter::Paint(QPainter& painter, const QRect& rect, TkyProgressBar& bar,
                              TkyResourceStateList* list, const QColor& backdrop, bool mirrored,
                              const KyPaletteLook& look, std::int32_t textBand, std::int32_t busyPhase) {
  const QPaintDevice* device = painter.device();
  const double ratio = device != nullptr ? device->devicePixelRatioF() : 1.0;
  const QRect pixels = KyDeviceRect(rect, ratio);
  if (pixels.isEmpty()) return;
  if (PaintInPlace(painter, pixels, ratio, bar, list,
                   KyPaintInputsOf(ratio, backdrop, mirrored, look, textBand, busyPhase)))
    return;
  // A paint runs inside Qt's event loop, where an exception must not escape: a bar past the
  // toolkit's surface limits shows the backdrop instead.
  const TSurface* rendered = nullptr;
  try {
    rendered = &Render(pixels.size(), ratio, bar, list, backdrop, mirrored, look, textBand, busyPhase);
  } catch (const EOutOfResources&) {
    surface_ = TSurface();
    painter.fillRect(rect, backdrop);
    return;
  }
  const TSurface& surface = *rendered;
  // The surface's pixels are Format_RGB32 already; the image only looks at them.
  QImage image(reinterpret_cast<const uchar*>(surface.Bits()), surface.Width(), surface.Height(),
               static_cast<qsizetype>(surface.StrideBytes()), QImage::Format_RGB32);
  image.setDevicePixelRatio(ratio);
  const QRectF target(pixels.x() / ratio, pixels.y() / ratio, pixels.width() / ratio,
                      pixels.height() / ratio);
  painter.drawImage(target, image);
}

bool KyProgressPainter::PaintRedirected(QImage& device, QPoint redirection, const QRect& rect, double ratio,
                                        TkyProgressBar& bar, TkyResourceStateList* list,
                                        const QColor& backdrop, bool mirrored, const KyPaletteLook& look,
                                        std::int32_t textBand, std::int32_t busyPhase,
                                        const KyTextToPaint* text) {
  if (!TakesBarPixels(device.format()) || !device.isDetached()) return false;
  // The painter would be the image's raster engine's only one, at the image's ratio, moved by
  // the redirection in logical units and then scaled. A painter never scales below 1: a ratio
  // below takes the painter, which puts the picture there scaled.
  QPaintEngine* engine = device.paintEngine();
  if (engine == nullptr || engine->type() != QPaintEngine::Raster || engine->isActive() ||
      !engine->coordinateOffset().isNull())
    return false;
  if (device.devicePixelRatio() != ratio || ratio < 1) return false;
  const double dx = -redirection.x() * ratio, dy = -redirection.y() * ratio;
  if (!WholePixels(dx) || !WholePixels(dy)) return false;
  const QRect pixels = KyDeviceRect(rect, ratio);
  if (pixels.isEmpty()) return true;
  const QRect target = pixels.translated(static_cast<int>(dx), static_cast<int>(dy));
  const TkyPaintInputs inputs = KyPaintInputsOf(ratio, backdrop, mirrored, look, textBand, busyPhase);
  // What the painter's engine lets through: the system clip (the paint event's region at the
  // device's pixels) inside the image; all of the image where there is none.
  const QRegion system = engine->systemClip();
  const QSize size = device.size();
  const auto paintBar = [&]() -> bool {
    if (LetsThrough(system, QRect(QPoint(0, 0), size), target) && bar.PaintsEveryPixel(inputs))
      return PaintPixels(device, size, target, bar, list, inputs);
    return PaintCopied(*this, device, system, target, ratio, bar, list, backdrop, mirrored, look, textBand,
                       busyPhase);
  };
  if (text == nullptr || text->text.isEmpty()) return paintBar();
  return PaintWithText(device, QPoint(static_cast<int>(dx), static_cast<int>(dy)), system, rect, ratio, bar,
                       list, mirrored, textBand, *text, text_, paintBar);
}

std::vector<QRect> KyBusyRects(const TkyProgressBar& bar, const TkyResourceStateList* list,
                               const QRect& logical, double ratio, bool mirrored, std::int32_t textBand) {
  std::vector<QRect> rects;
  if (list == nullptr || (!list->Busy() && list->BusyCount() == 0) || ratio <= 0) return rects;
  const QRect pixels = KyDeviceRect(logical, ratio);
  const TkyPaintInputs inputs = KyPaintInputsOf(ratio, QColor(), mirrored, {}, textBand);
  for (const TRect& place : bar.BusyPlaces(list, Rect(0, 0, pixels.width(), pixels.height()), inputs)) {
    const int left = static_cast<int>(std::floor((pixels.x() + place.Left) / ratio));
    const int top = static_cast<int>(std::floor((pixels.y() + place.Top) / ratio));
    const int right = static_cast<int>(std::ceil((pixels.x() + place.Right) / ratio));
    const int bottom = static_cast<int>(std::ceil((pixels.y() + place.Bottom) / ratio));
    rects.emplace_back(left, top, right - left, bottom - top);
  }
  return rects;
}

KyProgressHit KyProgressHitTest(TkyProgressBar& bar, TkyResourceStateList* list, QSize deviceSize,
                                QPoint devicePoint, double ratio, bool mirrored, std::int32_t textBand) {
  KyProgressHit hit;
  if (list == nullptr) return hit;
  const TkyPaintInputs inputs = KyPaintInputsOf(ratio, QColor(), mirrored, {}, textBand);
  const TRect inner = InnerRect(bar, deviceSize, inputs);
  if (!Inside(inner, devicePoint)) return hit;
  const TkyProgressBands bands = bar.Bands(inner, inputs);
  const bool horizontal = bar.Orientation() != doVertical;
  if (bar.Options().Contains(dpDrawItems) && Inside(bands.Item, devicePoint) && list->TotalSize() > 0) {
    const TRect& band = bands.Item;
    // Pixels along the bar from where it starts filling: the left edge or the bottom one, the
    // right or the top one when mirrored.
    const std::int64_t along = horizontal ? (mirrored ? std::int64_t{band.Right} - 1 - devicePoint.x()
                                                      : std::int64_t{devicePoint.x()} - band.Left)
                                          : (mirrored ? std::int64_t{devicePoint.y()} - band.Top
                                                      : std::int64_t{band.Bottom} - 1 - devicePoint.y());
    const TkyValueScaler scaler = BandScaler(band, bar.Orientation(), list->TotalSize());
    int best = -1, bestSeverity = -1, sharing = 0;
    const int count = list->Count();
    for (int i = 0; i < count; ++i) {
      const TkyResourceStateItem* item = list->Items(i);
      // A part covers the pixels from where its offset scales to up to where its end does, at
      // least one, so that the parts of a list share out the bar without overlapping.
      const std::int64_t start = LowPixels(scaler.Scale(item->Offset()));
      const std::int64_t end = LowPixels(scaler.Scale(SaturatingSum(item->Offset(), item->Size())));
      if (along < start || along >= std::max(end, start + 1)) continue;
      ++sharing;
      const int severity = Severity(item->Status());
      if (severity > bestSeverity) {
        best = i;
        bestSeverity = severity;
      }
    }
    if (best >= 0) {
      hit.kind = KyProgressHit::Part;
      hit.index = best;
      hit.sharing = sharing;
    }
    return hit;
  }
  if (bar.Options().Contains(dpDrawTotal) && Inside(bands.Total, devicePoint))
    hit.kind = KyProgressHit::Total;
  return hit;
}

namespace {

// "420 MB of 1.0 GB (41 %)".
QString AmountText(std::int64_t processed, std::int64_t size, const KyAmountUnit& unit,
                   const QLocale& locale) {
  QString text =
      KyAmountText(processed, unit, locale) + QStringLiteral(" of ") + KyAmountText(size, unit, locale);
  if (size > 0) text += QStringLiteral(" (%1 %)").arg(PercentOf(processed, size));
  return text;
}

// ", 12.3 MB/s, 47 s left" as far as the figures are known.
QString Figures(double rate, bool rateKnown, const std::optional<double>& left, const KyAmountUnit& unit,
                const QLocale& locale) {
  QString text;
  if (rateKnown) text += QStringLiteral(", ") + KyRateText(rate, unit, locale);
  if (left && *left > 0)
    text += QStringLiteral(", ") + KyDurationText(*left, locale) + QStringLiteral(" left");
  return text;
}

}  // namespace

QString KyProgressToolTip(TkyResourceStateList* list, const KyProgressHit& hit, const TkyProgressRates* rates,
                          const KyAmountUnit& unit, const QLocale& locale) {
  if (list == nullptr) return {};
  if (hit.kind == KyProgressHit::Total) {
    // A size not known yet has no share to give: the amount so far and its rate.
    if (list->Busy())
      return QStringLiteral("Total: busy, ") + KyAmountText(list->GetTotalProcessed(), unit, locale) +
             QStringLiteral(" so far") +
             (rates != nullptr
                  ? Figures(rates->TotalRate(), rates->Elapsed() >= 1.0, std::nullopt, unit, locale)
                  : QString());
    QString text = QStringLiteral("Total: ") + KyStatusText(list->GetStatus()) + QStringLiteral(", ");
    if (rates == nullptr) {
      const double speed = list->Speed();
      const std::int64_t perSecond =
          std::isfinite(speed) && std::fabs(speed) < 9e18 ? std::llround(speed) : 0;
      return text + AmountText(list->GetTotalProcessed(), list->TotalSize()) + QStringLiteral(", ") +
             KyGroupedNumber(perSecond) + QStringLiteral(" per second");
    }
    return text + AmountText(list->GetTotalProcessed(), list->TotalSize(), unit, locale) +
           Figures(rates->TotalRate(), rates->Elapsed() >= 1.0, rates->TimeLeft(), unit, locale);
  }
  if (hit.kind != KyProgressHit::Part || hit.index < 0 || hit.index >= list->Count()) return {};
  const TkyResourceStateItem* item = list->Items(hit.index);
  QString text =
      QStringLiteral("Part %1 of %2: ").arg(KyGroupedNumber(hit.index + 1), KyGroupedNumber(list->Count())) +
      (item->Busy() ? QStringLiteral("busy") : KyStatusText(item->Status())) + QStringLiteral(", ");
  if (item->Busy()) {
    // Its amount is not known: what it did so far, and whether it still moves.
    text += KyAmountText(item->Processed(), unit, locale) + QStringLiteral(" so far");
    if (rates != nullptr && rates->Elapsed() >= 1.0) {
      if (rates->Stalled(hit.index))
        text += QStringLiteral(", stalled for ") + KyDurationText(rates->StalledFor(hit.index), locale);
      else
        text += Figures(rates->PartRate(hit.index), true, std::nullopt, unit, locale);
    }
  } else if (rates == nullptr) {
    text += AmountText(item->Processed(), item->Size());
  } else {
    text += AmountText(item->Processed(), item->Size(), unit, locale);
    if (KnownStatus(item->Status()) == rsProcess && rates->Elapsed() >= 1.0) {
      if (rates->Stalled(hit.index))
        text += QStringLiteral(", stalled for ") + KyDurationText(rates->StalledFor(hit.index), locale);
      else
        text += Figures(rates->PartRate(hit.index), true, rates->PartTimeLeft(hit.index), unit, locale);
    }
  }
  if (hit.sharing > 1)
    text += QStringLiteral("; the most severe of %1 parts at this pixel").arg(KyGroupedNumber(hit.sharing));
  return text;
}

int KyProgressPercent(TkyResourceStateList* list) {
  if (list == nullptr) return 0;
  const std::int64_t percent = PercentOf(list->GetTotalProcessed(), list->TotalSize());
  return static_cast<int>(std::clamp<std::int64_t>(percent, 0, 100));
}

QString KyProgressText(const QString& format, TkyResourceStateList* list, const QLocale& locale,
                       const TkyProgressRates* rates, const KyAmountUnit& unit) {
  QString text;
  text.reserve(format.size() + 16);
  QLocale plain = locale;
  plain.setNumberOptions(plain.numberOptions() | QLocale::OmitGroupSeparator);
  const auto number = [&plain](std::int64_t n) { return plain.toString(static_cast<qlonglong>(n)); };
  for (qsizetype i = 0; i < format.size(); ++i) {
    const QChar c = format[i];
    if (c != QLatin1Char('%') || i + 1 == format.size()) {
      text += c;
      continue;
    }
    const QChar code = format[i + 1];
    switch (code.unicode()) {
      case 'p': text += number(KyProgressPercent(list)); break;
      case 'v': text += number(list != nullptr ? list->GetTotalProcessed() : 0); break;
      case 'm': text += number(list != nullptr ? list->TotalSize() : 0); break;
      case 'n': text += number(list != nullptr ? list->Count() : 0); break;
      case 'd': text += number(list != nullptr ? list->StatusCount(rsSuccess) : 0); break;
      case 'f': text += number(list != nullptr ? list->StatusCount(rsFailed) : 0); break;
      case 'r':
        text += rates != nullptr && rates->Elapsed() >= 1.0 ? KyRateText(rates->TotalRate(), unit, locale)
                                                            : QStringLiteral("\u2013");
        break;
      case 't': {
        const std::optional<double> left = rates != nullptr ? rates->TimeLeft() : std::nullopt;
        text += left ? KyDurationText(*left, locale) : QStringLiteral("\u2013");
        break;
      }
      case '%': text += QLatin1Char('%'); break;
      default: text += c; continue;  // the character after stands as it is
    }
    ++i;
  }
  return text;
}

const QString& KyProgressTextKeeper::Text(const QString& format, TkyResourceStateList* list,
                                          const QLocale& locale, const TkyProgressRates* rates,
                                          const KyAmountUnit& unit) {
  if (!made_ || format != format_) {
    timed_ = format.contains(QLatin1String("%r")) || format.contains(QLatin1String("%t"));
    format_ = format;
    made_ = false;
  }
  const std::int64_t figures[5] = {
      list != nullptr ? list->GetTotalProcessed() : 0, list != nullptr ? list->TotalSize() : 0,
      list != nullptr ? list->Count() : 0, list != nullptr ? list->StatusCount(rsSuccess) : 0,
      list != nullptr ? list->StatusCount(rsFailed) : 0};
  if (made_ && !timed_ && std::equal(std::begin(figures), std::end(figures), std::begin(figures_)) &&
      locale == locale_)
    return text_;
  text_ = KyProgressText(format, list, locale, rates, unit);
  std::copy(std::begin(figures), std::end(figures), std::begin(figures_));
  locale_ = locale;
  made_ = true;
  return text_;
}

namespace {

bool PlaceText(const QRect& rect, double ratio, const TkyProgressBar& bar, const TkyResourceStateList* list,
               bool mirrored, std::int32_t textBand, TextPlace& place) {
  place.pixels = KyDeviceRect(rect, ratio);
  if (place.pixels.isEmpty()) return false;
  // The bands as the paint laid them out over the device pixels: of the paint's inputs, the
  // line scale, the direction and the text band place them.
  TkyPaintInputs inputs;
  inputs.LineScale = KyLineScale(ratio);
  inputs.Mirrored = mirrored;
  inputs.MinTotalBand = textBand;
  const TRect inner = InnerRect(bar, place.pixels.size(), inputs);
  const TkyProgressBands bands = bar.Bands(inner, inputs);
  const bool inTotal = bar.Options().Contains(dpDrawTotal) && !bands.Total.IsEmpty();
  place.band = inTotal ? bands.Total : inner;
  place.fill = TRect{};
  if (inTotal && list != nullptr)
    place.fill = bar.PlaceFill(
        place.band,
        TotalFillRect(place.band, bar.Orientation(), list->GetTotalProcessed(), list->TotalSize()), inputs);
  if (place.band.IsEmpty()) return false;
  const QRect& pixels = place.pixels;
  // At a ratio of 1 the quotients are the numbers themselves, without the divisions' time.
  const bool one = ratio == 1;
  const auto logical = [&](const TRect& r) {
    if (one) return QRectF(pixels.x() + r.Left, pixels.y() + r.Top, r.Right - r.Left, r.Bottom - r.Top);
    return QRectF((pixels.x() + r.Left) / ratio, (pixels.y() + r.Top) / ratio, (r.Right - r.Left) / ratio,
                  (r.Bottom - r.Top) / ratio);
  };
  place.bandRect = logical(place.band);
  place.vertical = bar.Orientation() == doVertical;
  // The text's own box: along the bar, turned a quarter up on a vertical one.
  const QRectF& bandRect = place.bandRect;
  place.box = place.vertical ? QRectF(0, 0, bandRect.height(), bandRect.width())
                             : QRectF(0, 0, bandRect.width(), bandRect.height());
  place.room = static_cast<int>(place.box.width()) - 4;
  // The fill's edge lies on a device pixel: the clips, in logical units, keep it there. The
  // fill starts at one end of the band, so what it leaves is one rectangle too.
  place.fillRect = place.fill.IsEmpty() ? QRectF() : logical(place.fill).intersected(bandRect);
  place.rest = bandRect;
  if (!place.fillRect.isEmpty()) {
    if (!place.vertical) {
      if (place.fillRect.left() <= bandRect.left())
        place.rest.setLeft(place.fillRect.right());
      else
        place.rest.setRight(place.fillRect.left());
    } else {
      if (place.fillRect.top() <= bandRect.top())
        place.rest.setTop(place.fillRect.bottom());
      else
        place.rest.setBottom(place.fillRect.top());
    }
  }
  return true;
}

void LayOutText(KyProgressTextCache& cache, const QString& text, int room, const QFont& font) {
  if (cache.text == text && cache.room == room && cache.font == font) return;
  cache.text = text;
  cache.room = room;
  cache.font = font;
  cache.layout.setText(QFontMetrics(font).elidedText(text, Qt::ElideRight, room));
  cache.layout.setTextFormat(Qt::PlainText);
  cache.layout.prepare(QTransform(), font);
  cache.layoutSize = cache.layout.size();
  ++cache.laidOut;
}

QRect TextArea(const TextPlace& place) {
  return QRect(place.pixels.x() + place.band.Left, place.pixels.y() + place.band.Top,
               place.band.Right - place.band.Left, place.band.Bottom - place.band.Top);
}

bool BlendText(QImage& image, QPoint shift, const TextPlace& place, double ratio, const QColor& onTrough,
               const QColor& onFill, KyProgressTextCache& cache) {
  const QRect& pixels = place.pixels;
  const TRect& band = place.band;
  const QRectF& box = place.box;
  const QRect area = TextArea(place);
  const QRect onImage = area.translated(shift);
  constexpr int kMargin = 3;  // for glyphs that reach past their box
  const QSizeF size = cache.layoutSize;
  // Where the text starts on the device, as the plain path places it in the band.
  const double x0 = area.x() + (box.width() - size.width()) / 2 * ratio;
  const double y0 = area.y() + (box.height() - size.height()) / 2 * ratio;
  const double left = std::floor(x0), top = std::floor(y0);
  if (std::fabs(left) > 1e9 || std::fabs(top) > 1e9) return false;
  const QPointF phase(x0 - left, y0 - top);
  if (cache.coverageOf != cache.laidOut || cache.phase != phase || cache.ratio != ratio) {
    const int w = static_cast<int>(std::ceil(size.width() * ratio)) + 2 * kMargin + 1;
    const int h = static_cast<int>(std::ceil(size.height() * ratio)) + 2 * kMargin + 1;
    QImage coverage(std::max(w, 1), std::max(h, 1), QImage::Format_ARGB32_Premultiplied);
    coverage.fill(Qt::transparent);
    coverage.setDevicePixelRatio(ratio);
    QPainter glyphs(&coverage);
    glyphs.setFont(cache.font);
    glyphs.setPen(Qt::white);
    glyphs.drawStaticText(QPointF((kMargin + phase.x()) / ratio, (kMargin + phase.y()) / ratio),
                          cache.layout);
    glyphs.end();
    cache.coverage = coverage.convertToFormat(QImage::Format_Alpha8);
    cache.coverageOf = cache.laidOut;
    cache.phase = phase;
    cache.ratio = ratio;
    cache.spans.assign(static_cast<std::size_t>(cache.coverage.height()), {0, 0});
    for (int y = 0; y < cache.coverage.height(); ++y) {
      const uchar* a = cache.coverage.constScanLine(y);
      int first = 0, last = cache.coverage.width();
      while (first < last && a[first] == 0) ++first;
      while (last > first && a[last - 1] == 0) --last;
      cache.spans[static_cast<std::size_t>(y)] = {first, last};
    }
    cache.colors[0] = cache.colors[1] = 0;  // the coloured forms below are made afresh
    ++cache.coverageMade;
  }
  const TPixel trough = 0xFF000000u | (onTrough.rgb() & 0xFFFFFFu),
               over = 0xFF000000u | (onFill.rgb() & 0xFFFFFFu);
  // The text in each colour, each pixel with its coverage as alpha, for the blend kernels.
  const auto colored = [&cache](int which, TPixel color) -> const std::vector<TPixel>& {
    std::vector<TPixel>& tinted = cache.colored[which];
    if (cache.colors[which] != color || tinted.empty()) {
      const QImage& c = cache.coverage;
      tinted.resize(std::size_t(c.width()) * std::size_t(c.height()));
      for (int y = 0; y < c.height(); ++y) {
        const uchar* a = c.constScanLine(y);
        for (int x = 0; x < c.width(); ++x)
          tinted[std::size_t(y) * std::size_t(c.width()) + std::size_t(x)] =
              (TPixel{a[x]} << 24) | (color & 0xFFFFFFu);
      }
      cache.colors[which] = color;
    }
    return tinted;
  };
  // From the painter's device pixels to the image's.
  const int dx = onImage.x() - area.x(), dy = onImage.y() - area.y();
  const TRect fill = IntersectRect(place.fill, band);
  const QRect filled(pixels.x() + fill.Left + dx, pixels.y() + fill.Top + dy, fill.Right - fill.Left,
                     fill.Bottom - fill.Top);
  const int originX = static_cast<int>(left) - kMargin + dx, originY = static_cast<int>(top) - kMargin + dy;
  const QImage& coverage = cache.coverage;
  const int y1 = std::max(originY, onImage.top()),
            y2 = std::min(originY + coverage.height(), onImage.bottom() + 1);
  const int x1 = std::max(originX, onImage.left()),
            x2 = std::min(originX + coverage.width(), onImage.right() + 1);
  uchar* bits = image.bits();
  const qsizetype stride = image.bytesPerLine();
  const int width = coverage.width();
  const auto row = [bits, stride](int y) { return reinterpret_cast<TPixel*>(bits + y * stride); };
  // The blend is a function of the pixels below and of the key: a row over the same pixels as
  // the last time takes the last result. The same key gives the same spans.
  KyProgressTextCache::Blended& kept = cache.blended;
  const bool sameKey = kept.coverage == cache.coverageMade && kept.colors[0] == trough &&
                       kept.colors[1] == over && kept.origin[0] == originX && kept.origin[1] == originY &&
                       kept.rows[0] == y1 && kept.rows[1] == y2 && kept.columns[0] == x1 &&
                       kept.columns[1] == x2 && kept.filled == filled;
  if (!sameKey) {
    kept.coverage = 0;  // kept again below, once whole
    kept.spans.clear();
    std::size_t count = 0;
    for (int y = y1; y < y2; ++y) {
      const auto [first, last] = cache.spans[static_cast<std::size_t>(y - originY)];
      const int from = std::max(x1, originX + first), to = std::min(x2, originX + last);
      if (from >= to) continue;
      kept.spans.push_back({y, from, to - from});
      count += static_cast<std::size_t>(to - from);
    }
    kept.below.resize(count);
    kept.above.resize(count);
  }
  const std::vector<TPixel>* inTrough = nullptr;
  const std::vector<TPixel>* inFill = nullptr;
  // Blends [from, to) of image row y from the coloured text's row, at image columns.
  const auto blend = [&](int y, const std::vector<TPixel>& glyphs, int from, int to) {
    if (from >= to) return;
    const TPixel* src =
        glyphs.data() + std::size_t(y - originY) * std::size_t(width) + std::size_t(from - originX);
    BlendPixelsOver(row(y) + from, static_cast<std::size_t>(to - from), src);
  };
  std::size_t at = 0;
  for (const auto& [y, from, n] : kept.spans) {
    TPixel* const on = row(y) + from;
    const std::size_t bytes = std::size_t(n) * sizeof(TPixel);
    TPixel* const below = kept.below.data() + at;
    TPixel* const above = kept.above.data() + at;
    at += static_cast<std::size_t>(n);
    if (sameKey && std::memcmp(on, below, bytes) == 0) {
      std::memcpy(on, above, bytes);
      continue;
    }
    std::memcpy(below, on, bytes);
    if (inTrough == nullptr) {
      inTrough = &colored(0, trough);
      inFill = &colored(1, over);
    }
    const int to = from + n;
    if (y < filled.top() || y > filled.bottom() || filled.isEmpty()) {
      blend(y, *inTrough, from, to);
    } else {
      // The fill's edge splits the row exactly: the fill's columns in its colour, the rest not.
      const int fillFrom = std::clamp(filled.left(), from, to),
                fillTo = std::clamp(filled.right() + 1, from, to);
      blend(y, *inTrough, from, fillFrom);
      blend(y, *inFill, fillFrom, fillTo);
      blend(y, *inTrough, fillTo, to);
    }
    std::memcpy(above, on, bytes);
  }
  kept.coverage = cache.coverageMade;
  kept.colors[0] = trough;
  kept.colors[1] = over;
  kept.origin[0] = originX;
  kept.origin[1] = originY;
  kept.rows[0] = y1;
  kept.rows[1] = y2;
  kept.columns[0] = x1;
  kept.columns[1] = x2;
  kept.filled = filled;
  return true;
}

// Draws the text as KyDrawProgressText says. With a cache, the elided text and its layout are
// kept between paints while the text, the room and the font stay the same.
void DrawProgressText(QPainter& painter, const QRect& rect, TkyProgressBar& bar, TkyResourceStateList* list,
                      const QString& text, const QPalette& palette, bool mirrored, std::int32_t textBand,
                      KyProgressTextCache* cache, double ratio) {
  if (text.isEmpty()) return;
  if (ratio <= 0) {
    const QPaintDevice* device = painter.device();
    ratio = device != nullptr ? device->devicePixelRatioF() : 1.0;
  }
  TextPlace place;
  if (!PlaceText(rect, ratio, bar, list, mirrored, textBand, place)) return;
  const bool vertical = place.vertical;
  const QRectF& bandRect = place.bandRect;
  const QRectF& box = place.box;
  QString elided;
  if (cache == nullptr)
    elided = QFontMetrics(painter.font()).elidedText(text, Qt::ElideRight, place.room);
  else
    LayOutText(*cache, text, place.room, painter.font());
  const auto draw = [&](const QRectF& clip, const QColor& color) {
    if (clip.isEmpty()) return;
    painter.save();
    painter.setClipRect(clip, Qt::IntersectClip);
    if (vertical) {
      painter.translate(bandRect.bottomLeft());
      painter.rotate(-90);
    } else {
      painter.translate(bandRect.topLeft());
    }
    painter.setPen(color);
    if (cache != nullptr) {
      const QSizeF size = cache->layoutSize;
      painter.drawStaticText(QPointF((box.width() - size.width()) / 2, (box.height() - size.height()) / 2),
                             cache->layout);
    } else {
      painter.drawText(box, Qt::AlignCenter, elided);
    }
    painter.restore();
  };
  const QRectF& fillRect = place.fillRect;
  if (cache != nullptr && !vertical) {
    const QRect area = TextArea(place);
    QRect onImage = area;
    if (QImage* image = ImageUnder(painter, ratio, onImage);
        image != nullptr &&
        BlendText(*image, onImage.topLeft() - area.topLeft(), place, ratio, palette.color(QPalette::Text),
                  palette.color(QPalette::HighlightedText), *cache))
      return;
  }
  // Text wholly on one side of the fill's edge (with two pixels to spare for glyphs that
  // reach past their box) is drawn once.
  if (cache != nullptr && !vertical) {
    const QSizeF size = cache->layoutSize;
    const QRectF glyphs(bandRect.left() + (box.width() - size.width()) / 2 - 2, bandRect.top(),
                        size.width() + 4, bandRect.height());
    if (fillRect.contains(glyphs)) return draw(bandRect, palette.color(QPalette::HighlightedText));
    if (!fillRect.intersects(glyphs)) return draw(bandRect, palette.color(QPalette::Text));
  }
  draw(fillRect, palette.color(QPalette::HighlightedText));
  draw(place.rest, palette.color(QPalette::Text));
}

}  // namespace

void KyDrawProgressText(QPainter& painter, const QRect& rect, TkyProgressBar& bar, TkyResourceStateList* list,
                        const QString& text, const QPalette& palette, bool mirrored, std::int32_t textBand) {
  DrawProgressText(painter, rect, bar, list, text, palette, mirrored, textBand, nullptr, 0);
}

void KyProgressPainter::PaintText(QPainter& painter, const QRect& rect, TkyProgressBar& bar,
                                  TkyResourceStateList* list, const QString& text, const QPalette& palette,
                                  bool mirrored, std::int32_t textBand, double ratio) {
  DrawProgressText(painter, rect, bar, list, text, palette, mirrored, textBand, &text_, ratio);
}

namespace {

// A time left as people say it: rounded, in one unit. "a few seconds", "about 40 seconds",
// "about 2 minutes", "about 1 hour", "about 3 days".
QString SpokenDuration(double seconds, const QLocale& locale) {
  const auto about = [&locale](double n, const char* one, const char* many) {
    const auto whole = static_cast<qlonglong>(std::max(1.0, std::round(n)));
    return QStringLiteral("about ") + locale.toString(whole) + QLatin1Char(' ') +
           QLatin1String(whole == 1 ? one : many);
  };
  if (seconds < 10) return QStringLiteral("a few seconds");
  if (seconds < 50) return about(std::round(seconds / 10) * 10, "second", "seconds");
  if (seconds < 90 * 60) return about(seconds / 60, "minute", "minutes");
  if (seconds < 36 * 3600) return about(seconds / 3600, "hour", "hours");
  return about(std::min(seconds / 86400, 1e6), "day", "days");
}

}  // namespace

QString KyProgressSummary(TkyResourceStateList* list, const TkyProgressRates* rates, const QLocale& locale) {
  // A busy list has no share done to tell: screen readers hear "busy", never "0 %".
  QString text = list != nullptr && list->Busy() ? QStringLiteral("busy")
                                                 : QStringLiteral("%1 %").arg(KyProgressPercent(list));
  if (rates != nullptr && list != nullptr && !list->Busy()) {
    const std::optional<double> left = rates->TimeLeft();
    if (left && std::isfinite(*left) && *left > 0)
      text += QStringLiteral(", ") + SpokenDuration(*left, locale) + QStringLiteral(" left");
  }
  const int count = list != nullptr ? list->Count() : 0;
  if (count == 0) return text + QStringLiteral("; no parts");
  // From the list's counts per status, so that a paint that compares the summary with the one
  // it announced last costs the same for a million parts as for ten. Parts with a status outside
  // the six are counted nowhere and read as waiting.
  std::array<int, 6> counts{};
  int known = 0;
  for (TkyResourceStatus status : {rsSuccess, rsFailed, rsErrors, rsProcess, rsTerminated}) {
    counts[status] = list->StatusCount(status);
    known += counts[status];
  }
  counts[rsUnknown] = count - known;
  text += QStringLiteral("; %1 %2:")
              .arg(KyGroupedNumber(count), count == 1 ? QStringLiteral("part") : QStringLiteral("parts"));
  // Good news first, then what needs attention, then what has not begun.
  static constexpr TkyResourceStatus order[] = {rsSuccess, rsProcess,    rsErrors,
                                                rsFailed,  rsTerminated, rsUnknown};
  bool first = true;
  for (TkyResourceStatus status : order) {
    if (counts[status] == 0) continue;
    text += (first ? QStringLiteral(" ") : QStringLiteral(", ")) + KyGroupedNumber(counts[status]) +
            QLatin1Char(' ') + KyStatusText(status);
    first = false;
  }
  return text;
}

QString KyProgressDescription(const QString& own, const QString& summary) {
  const QString mine = own.trimmed();
  if (mine.isEmpty()) return summary;
  // Two sentences, so that a screen reader pauses between them.
  static const QString kEnds = QStringLiteral(".!?:;");
  return mine + (kEnds.contains(mine.back()) ? QStringLiteral(" ") : QStringLiteral(". ")) + summary;
}

QString KyStatusText(TkyResourceStatus status) {
  switch (KnownStatus(status)) {
    case rsSuccess: return QStringLiteral("done");
    case rsFailed: return QStringLiteral("failed");
    case rsErrors: return QStringLiteral("with errors");
    case rsProcess: return QStringLiteral("in process");
    case rsTerminated: return QStringLiteral("terminated");
    case rsUnknown: break;
  }
  return QStringLiteral("waiting");
}

QString KyGroupedNumber(std::int64_t value) {
  // Through the unsigned magnitude, so that the lowest 64-bit value has one too.
  const bool negative = value < 0;
  std::uint64_t magnitude =
      negative ? std::uint64_t{0} - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
  QString digits;
  int n = 0;
  do {
    if (n > 0 && n % 3 == 0) digits.prepend(QLatin1Char(','));
    digits.prepend(QLatin1Char(static_cast<char>('0' + magnitude % 10)));
    magnitude /= 10;
    ++n;
  } while (magnitude != 0);
  return negative ? QLatin1Char('-') + digits : digits;
}

}  // namespace ky
