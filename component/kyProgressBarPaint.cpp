// Painting of TkyProgressBar: the pipeline (Paint, DrawProgress and its steps), the classic
// look (frame, background, shaded fill) and the themed look (trough and styled fills).
//
// Every routine paints on the canvas and at the rectangle it is given. Coordinates that
// this file derives from a given rectangle (bands, widened fills) saturate at the 32-bit
// limits, so that a band of an extreme rectangle never wraps round to the far side of the
// plane: it stays where it was, or becomes empty.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <type_traits>
#include <typeinfo>

#include "component/kyProgressBar.h"
#include "component/kyProgressSummary.h"
#include "toolkit/themes/Themes.h"

namespace ky {

namespace {

// The themed trough's artwork draws its border one pixel wide. At a line scale above 100 the
// border is made `lines` pixels wide by repeating its outer ring inwards: each pixel of ring i
// takes the colour of the outer ring's pixel straight outwards, so that softened corners stay
// at the outside. Only pixels inside the device's clip are read or written.
void WidenBorder(TCanvas* canvas, const TRect& rect, std::int32_t lines) {
  const TDeviceContext& dc = *canvas->Handle();
  if (dc.Surface == nullptr || lines <= 1) return;
  const TRect64 s = DeviceToSurface(dc, rect);
  const TRect clip = ClipToDevice(dc, s);
  if (clip.IsEmpty()) return;
  TSurface& surface = *dc.Surface;
  const auto inside = [&clip](std::int64_t x, std::int64_t y) {
    return x >= clip.Left && x < clip.Right && y >= clip.Top && y < clip.Bottom;
  };
  const auto copy = [&](std::int64_t x, std::int64_t y, std::int64_t fromX, std::int64_t fromY) {
    if (inside(x, y) && inside(fromX, fromY))
      surface.SetPixel(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y),
                       surface.Pixel(static_cast<std::int32_t>(fromX), static_cast<std::int32_t>(fromY)));
  };
  // A ring's top and bottom rows copy the outer rows' pixels straight above and below them:
  // one move of the part that lies inside the clip, when both rows do.
  const auto copyRow = [&](std::int64_t y, std::int64_t fromY, std::int64_t left, std::int64_t right) {
    if (y < clip.Top || y >= clip.Bottom || fromY < clip.Top || fromY >= clip.Bottom) return;
    const std::int64_t l = std::max<std::int64_t>(left, clip.Left),
                       r = std::min<std::int64_t>(right, clip.Right);
    if (l >= r) return;
    std::memmove(surface.Row(static_cast<std::int32_t>(y)) + l,
                 surface.Row(static_cast<std::int32_t>(fromY)) + l,
                 static_cast<std::size_t>(r - l) * sizeof(TPixel));
  };
  for (std::int64_t i = 1; i < lines && s.Left + i < s.Right - 1 - i && s.Top + i < s.Bottom - 1 - i; ++i) {
    copyRow(s.Top + i, s.Top, s.Left + i, s.Right - i);
    copyRow(s.Bottom - 1 - i, s.Bottom - 1, s.Left + i, s.Right - i);
    for (std::int64_t y = s.Top + i; y < s.Bottom - i; ++y) {
      copy(s.Left + i, y, s.Left, y);
      copy(s.Right - 1 - i, y, s.Right - 1, y);
    }
  }
}

constexpr std::int32_t kShadeBand = 2;           // width of each shaded band, at a line scale of 100
constexpr std::int32_t kStrongShift = 30;        // outer bands
constexpr std::int32_t kWeakShift = 10;          // inner bands
constexpr std::int32_t kMinShadedThickness = 3;  // at a line scale of 100

// Thinner fills are painted flat.
std::int64_t MinShadedThickness(const TkyProgressBar& bar) { return bar.ScaledLine(kMinShadedThickness); }

std::int32_t SaturateAdd(std::int32_t a, std::int32_t b) {
  const std::int64_t sum = std::int64_t{a} + b;
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(sum, std::numeric_limits<std::int32_t>::min(),
                                                            std::numeric_limits<std::int32_t>::max()));
}

// The rectangle a themed fill of part is painted over: a non-empty fill of a real part is one
// pixel longer at each end along the bar, never thicker across it; part 0 and empty fills are
// painted as they are.
TRect ThemedFillRect(TkyDrawOrientation orientation, const TRect& fill, std::int32_t part) {
  TRect r = fill;
  if (part == 0) return r;
  if (orientation != doVertical) {
    if (r.Width() > 0) {
      r.Left = SaturateAdd(r.Left, -1);
      r.Right = SaturateAdd(r.Right, 1);
    }
  } else if (r.Height() > 0) {
    r.Top = SaturateAdd(r.Top, -1);
    r.Bottom = SaturateAdd(r.Bottom, 1);
  }
  return r;
}

// The layers of a themed fill: the part in its state, then each overlay over it. Returns how
// many there are.
std::size_t ThemedLayers(TThemeLayer (&layers)[3], std::int32_t part, std::int32_t state,
                         std::int32_t moveOverlay, std::int32_t pulseOverlay) {
  layers[0] = {part, state};
  std::size_t count = 1;
  if (moveOverlay > 0) layers[count++] = {moveOverlay, 0};
  if (pulseOverlay > 0) layers[count++] = {pulseOverlay, 0};
  return count;
}

// 64-bit size of a target, saturated into the 32-bit range the bitmap request takes; a side
// that large is past every limit of the toolkit, which reports it.
std::int32_t SaturateSide(std::int64_t side) {
  return static_cast<std::int32_t>(std::min<std::int64_t>(side, std::numeric_limits<std::int32_t>::max()));
}

void FillWith(TCanvas* canvas, const TRect& r, TColor color) {
  canvas->SetBrushColor(color);
  canvas->FillRect(r);
}

// The shaded look of a fill at least MinShadedThickness thick: bands 1 and 2 light the
// leading edge (top, or left), bands 3 and 4 darken the trailing one, the middle keeps the
// colour. They are painted as stripes across the fill, each in the colour of the last band
// over it: on thin fills the later bands cover the earlier ones, and a fill three pixels
// thick has bands 2 and 4 pass its edges by a pixel, which is painted too. Out of line, so
// that the empty fills of a many-part bar return from DrawClassicFill without setting up all
// of this.
[[gnu::noinline]] void FillShaded(const TkyProgressBar& bar, TCanvas* ACanvas, const TRect& ARect,
                                  TColor AColor, bool horizontal) {
  const TColor strongLight = bar.ShiftColor(AColor, kStrongShift);
  const TColor weakLight = bar.ShiftColor(AColor, kWeakShift);
  const TColor strongDark = bar.ShiftColor(AColor, -kStrongShift);
  const TColor weakDark = bar.ShiftColor(AColor, -kWeakShift);
  const std::int64_t t = horizontal ? ARect.Height() : ARect.Width();
  // The bands grow with the line scale; the plain middle starts past two of them.
  const std::int64_t band = bar.ScaledLine(kShadeBand);
  const std::int64_t middle = 2 * band;
  TRect r = ARect;
  // Every stripe starts at one of the bands' seven edges, or at the rectangle's edge.
  TStripe stripes[8];
  std::size_t n = 0;
  if (t >= 2 * middle) {
    // The bands lie apart, inside the fill.
    stripes[n++] = {0, strongLight};
    stripes[n++] = {band, weakLight};
    if (t > 2 * middle) stripes[n++] = {middle, AColor};
    stripes[n++] = {t - 2 * band, weakDark};
    stripes[n++] = {t - band, strongDark};
  } else {
    // Thinner than two middles (three to seven pixels unscaled): each pixel the bands reach,
    // in painting order, across offsets lo..hi from the fill's leading edge; equal
    // neighbours make one stripe.
    struct Band {
      std::int64_t from, to;
      TColor color;
    };
    const Band bandsOver[] = {{0, band, strongLight},
                              {band, 2 * band, weakLight},
                              {t - band, t, strongDark},
                              {t - 2 * band, t - band, weakDark},
                              {middle, t - middle, AColor}};
    const std::int64_t lo = std::min<std::int64_t>(0, t - 2 * band);
    const std::int64_t hi = std::max<std::int64_t>(2 * band, t);
    // The rectangle grows to what the bands reach; at the 32-bit limits it cannot, and what
    // lies past them is not painted.
    std::int32_t& lead = horizontal ? r.Top : r.Left;
    std::int32_t& trail = horizontal ? r.Bottom : r.Right;
    const std::int64_t edge = lead;
    lead = SaturateAdd(lead, static_cast<std::int32_t>(lo));
    trail = SaturateAdd(trail, static_cast<std::int32_t>(hi - t));
    for (std::int64_t i = lo; i < hi; ++i) {
      TColor color = AColor;
      for (const Band& over : bandsOver)
        if (over.from <= i && i < over.to) color = over.color;
      if (n == 0 || color != stripes[n - 1].Color) stripes[n++] = {i + edge - lead, color};
    }
  }
  ACanvas->FillStripes(r, horizontal, stripes, n);
  ACanvas->SetBrushColor(AColor);  // as the bands, the middle last, would leave it
}

// The hatching of dpStatusPatterns over a fill: failed crossed, with errors rising lines
// only; other statuses, and bars without the option, are left alone. A line darkens what lies
// under it to half, so it shows on every fill colour, classic or themed. Lines are placed on
// the device's own grid, so that they run on unbroken from one part into the next, and grow
// with the line scale.
void HatchFill(const TkyProgressBar& bar, TCanvas* canvas, const TRect& fill, TkyResourceStatus status) {
  if (!bar.Options().Contains(dpStatusPatterns)) return;
  const TkyResourceStatus known = KnownStatus(status);
  if (known != rsFailed && known != rsErrors) return;
  TDeviceContext& dc = *canvas->Handle();
  if (dc.Surface == nullptr) return;
  const TRect r = ClipToDevice(dc, DeviceToSurface(dc, fill));
  if (r.IsEmpty()) return;
  const std::int64_t period = bar.ScaledLine(6), width = bar.ScaledLine(1);
  const bool falling = known == rsFailed;
  const auto onLine = [&](std::int64_t v) {
    const std::int64_t m = v % period;
    return (m < 0 ? m + period : m) < width;
  };
  for (std::int32_t y = r.Top; y < r.Bottom; ++y) {
    TPixel* row = dc.Surface->Row(y);
    const std::int64_t dy = std::int64_t{y} - dc.Origin.Y;
    for (std::int32_t x = r.Left; x < r.Right; ++x) {
      const std::int64_t dx = std::int64_t{x} - dc.Origin.X;
      if (onLine(dx + dy) || (falling && onLine(dx - dy)))
        row[x] = (row[x] & 0xFF000000u) | ((row[x] >> 1) & 0x007F7F7Fu);
    }
  }
  if (dc.Changed) dc.Changed(r);
}

// One item: its fill rectangle, the hook (DoCustomDraw, through hook) and the fill. Shared by
// DrawItem and the loop of DrawItems, which keeps one scaler for all items of a band.
template <typename Hook>
void PaintItem(TkyProgressBar& bar, const Hook& hook, TkyResourceStateList* AState,
               TkyResourceStateItem* AItem, TCanvas* ACanvas, const TRect& ABand,
               const TkyValueScaler& scaler) {
  const TRect fill = bar.PlaceFill(ABand, ItemFillRect(ABand, bar.Orientation(), AItem->Offset(),
                                                       AItem->Processed(), AState->TotalSize(), scaler));
  const int index = AItem->Index();
  bool handled = false;
  hook(gitProcessItem, ACanvas, fill, (*bar.Colors()->ItemColors())[AItem->Status()], handled);
  if (handled) return;
  // A handler may have deleted the item; then there is nothing left to paint.
  if (index < 0 || index >= AState->Count() || AState->Items(index) != AItem) return;
  const TkyResourceStatus status = AItem->Status();
  if (bar.UseWindowsThemes()) {
    const TkyThemedDrawStyles* styles = bar.ThemedStyles();
    bar.DrawThemedFill(ACanvas, fill, styles->Item(), (*styles->ItemStates())[status], styles->MoveOverlay(),
                       styles->PulseOverlay());
  } else {
    bar.DrawClassicFill(ACanvas, fill, (*bar.Colors()->ItemColors())[status]);
  }
  HatchFill(bar, ACanvas, fill, status);
}

// The hook of a paint whose steps nothing outside can observe (PaintStepsObservable).
struct TNoHook {
  void operator()(TkyProgressBarItemType, TCanvas*, const TRect&, TColor, bool&) const {}
};

// The themed fills of items, as DrawThemedFill of each in turn would paint them, handed to the
// theme in batches with the styles read once: only for a paint whose steps nothing outside
// observes, where nothing can change the look, the list or the canvas between two fills.
class TThemedFillBatch {
public:
  TThemedFillBatch(const TkyProgressBar& bar, TCanvas* canvas)
      : orientation_(bar.Orientation()), theme_(ThemeServices().Theme(teProgress)), dc_(canvas->Handle()) {
    const TkyThemedDrawStyles* styles = bar.ThemedStyles();
    part_ = styles->Item();
    for (std::size_t status = 0; status < kStatuses; ++status) {
      counts_[status] = ThemedLayers(layers_[status], part_,
                                     (*styles->ItemStates())[static_cast<TkyResourceStatus>(status)],
                                     styles->MoveOverlay(), styles->PulseOverlay());
    }
  }

  // A status outside the six paints as rsUnknown, as DrawThemedFill of the item would.
  void Add(const TRect& fill, TkyResourceStatus status) {
    const TRect r = ThemedFillRect(orientation_, fill, part_);
    const TkyResourceStatus known = KnownStatus(status);
    std::construct_at(slots_.at + n_++, TThemeStack{r, layers_[known], counts_[known]});
    if (n_ == kBatch) Flush();
  }
  // Paints what was added; call it once the last fill is in.
  void Flush() {
    if (n_ > 0) DrawThemeBackgroundStacks(theme_, dc_, slots_.at, n_, nullptr);
    n_ = 0;
  }

private:
  static constexpr std::size_t kStatuses = rsTerminated + 1;
  static constexpr std::size_t kBatch = 64;
  TkyDrawOrientation orientation_;
  HTHEME theme_;
  HDC dc_;
  std::int32_t part_ = 0;
  TThemeLayer layers_[kStatuses][3];
  std::size_t counts_[kStatuses] = {};
  // Filled as fills come and never read past n_: left unset rather than cleared (2 KB) at
  // every paint.
  union Slots {
    Slots() {}
    TThemeStack at[kBatch];
  } slots_;
  std::size_t n_ = 0;
};

// The walk over the items of a band, each painted by PaintItem with one scaler for all.
// Observed (any hook but TNoHook), every index of the count read at the start is asked for
// and offered to the hook: when a handler has removed items, the list's range check raises
// EListError and DrawProgress leaves the target untouched. Unobserved, an item whose
// processed amount scales to no pixel (its fill is empty along the bar, wherever it starts)
// is passed over, as it would paint nothing; when the list's largest amount does, none is
// visited, and themed fills go to the theme in batches; classic ones leave the brush in the
// last item's colour, as painting every item would.
template <typename Hook>
void WalkItems(TkyProgressBar& bar, const Hook& hook, TkyResourceStateList* AState, TCanvas* ACanvas,
               const TRect& ABand) {
  constexpr bool kSkips = std::is_same_v<Hook, TNoHook>;
  const std::int32_t count = AState->Count();
  // ItemFillRect checks that the scaler still fits, should a handler change the orientation
  // or the list's TotalSize while the items are painted.
  const TkyValueScaler scaler = BandScaler(ABand, bar.Orientation(), AState->TotalSize());
  const auto paints = [&scaler](const TCollectionItem* item) {
    return !scaler.ScalesToZero(static_cast<const TkyResourceStateItem*>(item)->Processed());
  };
  const auto next = [&](std::int32_t from) {
    if constexpr (kSkips) {
      // Where parts paint at all, most do: the next one is asked alone before a scan, which
      // would ask each part up to four times.
      if (from < count && paints(AState->Items(from))) return from;
      return AState->FindFrom(from + 1, paints);
    }
    return from;
  };
  const std::int32_t first = kSkips && scaler.AllScaleToZero(AState->ProcessedBitWidth()) ? count : next(0);
  const auto walk = [&](const auto& paint) {
    for (std::int32_t i = first; i < count; i = next(i + 1)) paint(AState->Items(i));
  };
  if constexpr (kSkips) {
    // Patterns go over each fill before the next one overlaps it, so the batch is left out.
    if (bar.UseWindowsThemes() && !bar.Options().Contains(dpStatusPatterns)) {
      if (first >= count) return;
      TThemedFillBatch batch(bar, ACanvas);
      const TkyDrawOrientation orientation = bar.Orientation();
      const std::int64_t totalSize = AState->TotalSize();
      walk([&](const TkyResourceStateItem* item) {
        batch.Add(bar.PlaceFill(ABand, ItemFillRect(ABand, orientation, item->Offset(), item->Processed(),
                                                    totalSize, scaler)),
                  item->Status());
      });
      batch.Flush();
      return;
    }
  }
  walk([&](TkyResourceStateItem* item) { PaintItem(bar, hook, AState, item, ACanvas, ABand, scaler); });
  if constexpr (kSkips) {
    if (count > 0) ACanvas->SetBrushColor((*bar.Colors()->ItemColors())[AState->Items(count - 1)->Status()]);
  }
}

// The parts of a list summarised over the pixels of the band (SummarizeParts): each run of
// pixels that show one status is offered to the hook as an item and filled as one.
template <typename Hook>
void PaintDenseItems(TkyProgressBar& bar, const Hook& hook, const std::vector<TkyDenseRun>& runs,
                     TCanvas* ACanvas, const TRect& ABand) {
  const TkyDrawOrientation orientation = bar.Orientation();
  const auto runFill = [&](const TkyDenseRun& run) {
    TRect fill = ABand;
    if (orientation == doVertical) {
      fill.Bottom = WrapSub(ABand.Bottom, run.Start);
      fill.Top = WrapSub(fill.Bottom, run.Length);
    } else {
      fill.Left = WrapAdd(ABand.Left, run.Start);
      fill.Right = WrapAdd(fill.Left, run.Length);
    }
    return bar.PlaceFill(ABand, fill);
  };
  if constexpr (std::is_same_v<Hook, TNoHook>) {
    if (bar.UseWindowsThemes() && !bar.Options().Contains(dpStatusPatterns)) {
      TThemedFillBatch batch(bar, ACanvas);
      for (const TkyDenseRun& run : runs) batch.Add(runFill(run), run.Status);
      batch.Flush();
      return;
    }
  }
  for (const TkyDenseRun& run : runs) {
    const TRect fill = runFill(run);
    bool handled = false;
    hook(gitProcessItem, ACanvas, fill, (*bar.Colors()->ItemColors())[run.Status], handled);
    if (handled) continue;
    // What is painted is read afresh, as for single items: the handler may change the look.
    if (bar.UseWindowsThemes()) {
      const TkyThemedDrawStyles* styles = bar.ThemedStyles();
      bar.DrawThemedFill(ACanvas, fill, styles->Item(), (*styles->ItemStates())[run.Status],
                         styles->MoveOverlay(), styles->PulseOverlay());
    } else {
      bar.DrawClassicFill(ACanvas, fill, (*bar.Colors()->ItemColors())[run.Status]);
    }
    HatchFill(bar, ACanvas, fill, run.Status);
  }
}

}  // namespace

std::int32_t ShiftChannel(std::int32_t value, std::int32_t delta) {
  const std::int64_t sum = std::int64_t{value} + delta;
  return (sum >= 0 && sum <= 255) ? static_cast<std::int32_t>(sum) : value;
}

TColor TkyProgressBar::ShiftColor(TColor AColor, std::int32_t ADelta) const {
  // Only a top byte of 0x01..0x7F is positive as a signed value; those colours are kept.
  // Every other colour, system colours included, is taken apart as three plain channels.
  const auto bits = static_cast<std::uint32_t>(AColor);
  if (static_cast<std::int32_t>(bits & 0xFF000000u) > 0) return AColor;
  const std::int32_t red = ShiftChannel(static_cast<std::int32_t>(bits & 0xFFu), ADelta);
  const std::int32_t green = ShiftChannel(static_cast<std::int32_t>((bits >> 8) & 0xFFu), ADelta);
  const std::int32_t blue = ShiftChannel(static_cast<std::int32_t>((bits >> 16) & 0xFFu), ADelta);
  return red + green * 256 + blue * 65536;
}

// --- Pipeline --------------------------------------------------------------------------

void TkyProgressBar::Paint() {
  if (IsLoading()) return;
  if (!Visible() && !IsDesigning()) return;
  TWinControl* parent = Parent();
  if (parent == nullptr || !parent->HandleAllocated()) return;

  TkyResourceStateList* list = nullptr;
  DoPaint(list);
  if (list == nullptr) list = GetStateList();
  DrawProgress(list, Canvas(), ClientRect());
}

void TkyProgressBar::DrawProgress(TkyResourceStateList* AState, TCanvas* ACanvas, const TRect& ARect) {
  DrawProgress(AState, ACanvas, ARect, TkyPaintInputs{});
}

void TkyProgressBar::DrawProgress(TkyResourceStateList* AState, TCanvas* ACanvas, const TRect& ARect,
                                  const TkyPaintInputs& AInputs) {
  // The steps, and a handler that paints through them, read the inputs of this paint; a
  // paint that a handler starts inside this one has its own, and this one's come back after
  // it, whatever a step raises.
  struct TRestore {
    TkyPaintInputs& field;
    TkyPaintInputs saved;
    ~TRestore() { field = saved; }
  } restore{paint_, paint_};
  paint_ = AInputs;
  // An empty or inverted target has nothing to show: no bitmap is made, no hook is
  // consulted and the target is left as it is. Sizes are taken in 64 bits, because a
  // 32-bit difference of far-apart coordinates would wrap to a small or negative size.
  const std::int64_t width = ARect.Width();
  const std::int64_t height = ARect.Height();
  if (width <= 0 || height <= 0) return;

  // Where the steps cover every pixel whatever lay there and nothing outside can watch them,
  // and the whole target shows on its device, they paint straight into the target's pixels:
  // the same pixels as through a bitmap, without the bitmap and its copy.
  TDeviceContext& target = *ACanvas->Handle();
  if (target.Surface != nullptr && PaintsEveryPixel(paint_)) {
    const TRect64 on = DeviceToSurface(target, ARect);
    if (on.Left >= target.Clip.Left && on.Top >= target.Clip.Top && on.Right <= target.Clip.Right &&
        on.Bottom <= target.Clip.Bottom) {
      const TRect place{static_cast<std::int32_t>(on.Left), static_cast<std::int32_t>(on.Top),
                        static_cast<std::int32_t>(on.Right), static_cast<std::int32_t>(on.Bottom)};
      TCanvas canvas(target.Surface, TPoint{place.Left, place.Top}, place);
      PaintSteps(AState, &canvas, Rect(0, 0, SaturateSide(width), SaturateSide(height)));
      if (target.Changed) target.Changed(place);
      return;
    }
  }

  // Owned on the stack: whatever a step raises, the bitmap and its device bitmap are freed
  // and the target, painted only by the last step, stays untouched.
  TBitmap bitmap;
  const TRect r = Rect(0, 0, SaturateSide(width), SaturateSide(height));
  // The new bitmap starts black. Where nothing can keep the classic frame and background
  // from covering every pixel (no hook handler, DoCustomDraw not overridden, no themed
  // trough) that clearing would be painted over at once, so it is left out.
  const bool coveredByClassic = (!UseWindowsThemes() || BorderStyle() == bsNone) && !PaintStepsObservable();
  bitmap.SetHandle(coveredByClassic ? CreateUninitializedBitmap(ACanvas->Handle(), r.Right, r.Bottom)
                                    : CreateCompatibleBitmap(ACanvas->Handle(), r.Right, r.Bottom));
  PaintSteps(AState, bitmap.Canvas(), r);
  ACanvas->Draw(ARect.Left, ARect.Top, &bitmap);
}

void TkyProgressBar::PaintSteps(TkyResourceStateList* AState, TCanvas* canvas, TRect r) {
  if (BorderStyle() == bsFrame) {
    DrawFrame(canvas, r);
    InflateRect(r, -ScaledLine(1), -ScaledLine(1));
  }
  DrawBackground(canvas, r);

  if (AState != nullptr && AState->TotalSize() > 0) {
    const TkyProgressBands bands = Bands(r);
    if (Options().Contains(dpDrawTotal)) DrawTotal(AState, canvas, bands.Total);
    // The total's hook may have changed Options; whether items are painted is read after it.
    if (Options().Contains(dpDrawItems)) DrawItems(AState, canvas, bands.Item);
  }
}

bool TkyProgressBar::PaintsEveryPixel(const TkyPaintInputs& inputs) const {
  if (PaintStepsObservable()) return false;
  // The classic frame and background cover the whole surface, and so does the themed look's
  // background without a frame; the themed fills blend over them.
  if (!UseWindowsThemes() || BorderStyle() == bsNone) return true;
  // A framed themed bar's trough is its background: it covers everything only where DrawFrame
  // fills the backdrop under a see-through one first.
  if (Parent() != nullptr || inputs.Backdrop == clNone) return false;
  const TkyThemedDrawStyles* styles = ThemedStyles();
  const std::int32_t part = inputs.Dark ? DarkTroughPart(styles->Bar()) : styles->Bar();
  return IsThemeBackgroundPartiallyTransparent(ThemeServices().Theme(teProgress), part, styles->BarState()) !=
         0;
}

bool TkyProgressBar::PaintStepsObservable() const {
  return OnCustomDraw() || typeid(*this) != typeid(TkyProgressBar);
}

TkyProgressBands TkyProgressBar::Bands(const TRect& inner, const TkyPaintInputs& inputs) const {
  TkyProgressBands bands = LayoutBands(inner, Options(), Orientation(), ProgressSplit());
  const std::int32_t minTotalBand = inputs.MinTotalBand;
  if (minTotalBand <= 0 || bands.Total.IsEmpty() || bands.Item.IsEmpty()) return bands;
  const bool vertical = Orientation() == doVertical;
  const std::int64_t across =
      vertical ? std::int64_t{inner.Right} - inner.Left : std::int64_t{inner.Bottom} - inner.Top;
  const std::int64_t total = vertical ? std::int64_t{bands.Total.Right} - bands.Total.Left
                                      : std::int64_t{bands.Total.Bottom} - bands.Total.Top;
  const std::int64_t wanted = std::min<std::int64_t>(minTotalBand, across - (across + 2) / 3);
  if (wanted <= total) return bands;
  const auto edge = static_cast<std::int32_t>((vertical ? inner.Left : inner.Top) + wanted);
  if (vertical) {
    bands.Total.Right = edge;
    bands.Item.Left = edge;
  } else {
    bands.Total.Bottom = edge;
    bands.Item.Top = edge;
  }
  return bands;
}

void TkyProgressBar::DrawTotal(TkyResourceStateList* AState, TCanvas* ACanvas, const TRect& ABand) {
  const TRect fill =
      PlaceFill(ABand, TotalFillRect(ABand, Orientation(), AState->GetTotalProcessed(), AState->TotalSize()));
  bool handled = false;
  DoCustomDraw(gitProcessTotal, ACanvas, fill, (*Colors()->TotalColors())[AState->GetStatus()], handled);
  if (handled) return;
  // The handler may have changed the look or the list: what is painted is read afresh.
  const TkyResourceStatus status = AState->GetStatus();
  if (UseWindowsThemes()) {
    const TkyThemedDrawStyles* styles = ThemedStyles();
    DrawThemedFill(ACanvas, fill, styles->Total(), (*styles->TotalStates())[status], styles->MoveOverlay(),
                   styles->PulseOverlay());
  } else {
    DrawClassicFill(ACanvas, fill, (*Colors()->TotalColors())[status]);
  }
  HatchFill(*this, ACanvas, fill, status);
}

void TkyProgressBar::DrawItems(TkyResourceStateList* AState, TCanvas* ACanvas, const TRect& ABand) {
  const std::int32_t length = kyprogress_layout::BandLength(ABand, Orientation());
  // More parts than pixels: each pixel shows what its share of the whole holds. The runs
  // stay alive for the whole walk, even if a hook changes the list and paints again.
  const auto runs = Options().Contains(dpDenseSummary) && AState->Count() > length
                        ? denseSummary_.Runs(*AState, length)
                        : nullptr;
  const auto walk = [&](const auto& hook) {
    if (runs != nullptr)
      PaintDenseItems(*this, hook, *runs, ACanvas, ABand);
    else
      WalkItems(*this, hook, AState, ACanvas, ABand);
  };
  if (PaintStepsObservable()) {
    walk([this](TkyProgressBarItemType type, TCanvas* canvas, const TRect& rect, TColor color,
                bool& handled) { DoCustomDraw(type, canvas, rect, color, handled); });
  } else {
    walk(TNoHook{});
  }
}

void TkyProgressBar::DrawItem(TkyResourceStateList* AState, TkyResourceStateItem* AItem, TCanvas* ACanvas,
                              const TRect& ABand) {
  const auto hook = [this](TkyProgressBarItemType type, TCanvas* canvas, const TRect& rect, TColor color,
                           bool& handled) { DoCustomDraw(type, canvas, rect, color, handled); };
  PaintItem(*this, hook, AState, AItem, ACanvas, ABand,
            BandScaler(ABand, Orientation(), AState->TotalSize()));
}

// --- Classic look ----------------------------------------------------------------------

TColor TkyProgressBar::PaintBackGround() const {
  return paint_.BackGround != clNone ? paint_.BackGround : Colors()->BackGround();
}

TColor TkyProgressBar::PaintFrame() const {
  return paint_.Frame != clNone ? paint_.Frame : Colors()->Frame();
}

void TkyProgressBar::DrawBackground(TCanvas* ACanvas, const TRect& ARect) {
  // A themed bar without a frame on a dark window shows the window: its light window colour
  // would glare. Read again after the handler, which may change the look.
  const auto color = [this] {
    return UseWindowsThemes() && paint_.Dark && paint_.Backdrop != clNone ? paint_.Backdrop
                                                                          : PaintBackGround();
  };
  bool handled = false;
  DoCustomDraw(gitBackGround, ACanvas, ARect, color(), handled);
  if (handled) return;
  // With visual styles and a frame, the trough that DrawFrame painted over the whole
  // surface is the background.
  if (!UseWindowsThemes() || BorderStyle() == bsNone) FillWith(ACanvas, ARect, color());
}

void TkyProgressBar::DrawFrame(TCanvas* ACanvas, const TRect& ARect) {
  bool handled = false;
  DoCustomDraw(gitFrame, ACanvas, ARect, PaintFrame(), handled);
  if (handled) return;
  if (!UseWindowsThemes()) {
    ACanvas->SetBrushColor(PaintFrame());
    // A scaled frame is as many one-pixel rings, from the outside in.
    TRect ring = ARect;
    for (std::int32_t i = 0; i < ScaledLine(1) && !ring.IsEmpty(); ++i) {
      ACanvas->FrameRect(ring);
      InflateRect(ring, -1, -1);
    }
    return;
  }

  const TkyThemedDrawStyles* styles = ThemedStyles();
  const std::int32_t part = paint_.Dark ? DarkTroughPart(styles->Bar()) : styles->Bar();
  if (TWinControl* parent = Parent()) {
    if (IsThemeBackgroundPartiallyTransparent(ThemeServices().Theme(teProgress), part, styles->BarState()) !=
        0)
      DrawThemeParentBackground(parent->Handle(), ACanvas->Handle(), nullptr);
  } else if (paint_.Backdrop != clNone &&
             IsThemeBackgroundPartiallyTransparent(ThemeServices().Theme(teProgress), part,
                                                   styles->BarState()) != 0) {
    FillWith(ACanvas, ARect, paint_.Backdrop);
  }
  DrawThemeBackground(ThemeServices().Theme(teProgress), ACanvas->Handle(), part, styles->BarState(), &ARect,
                      nullptr);
  // The inside starts ScaledLine(1) pixels in, past a border as wide.
  WidenBorder(ACanvas, ARect, ScaledLine(1));
}

void TkyProgressBar::DrawClassicFill(TCanvas* ACanvas, const TRect& ARect, TColor AColor) {
  const bool horizontal = Orientation() != doVertical;
  // No extent along the bar: every band is empty too and nothing is painted. The canvas is
  // left with the brush it would have after the bands, the colour itself.
  if (horizontal ? ARect.Right <= ARect.Left : ARect.Bottom <= ARect.Top) {
    ACanvas->SetBrushColor(AColor);
    return;
  }
  const std::int64_t thickness = horizontal ? ARect.Height() : ARect.Width();
  if (Style() == dsFlat || thickness < MinShadedThickness(*this)) {
    FillWith(ACanvas, ARect, AColor);
    return;
  }
  FillShaded(*this, ACanvas, ARect, AColor, horizontal);
}

// --- Themed look -----------------------------------------------------------------------

void TkyProgressBar::DrawThemedFill(TCanvas* ACanvas, const TRect& ARect, std::int32_t APart,
                                    std::int32_t AState, std::int32_t AMoveOverlay,
                                    std::int32_t APulseOverlay) {
  const TRect r = ThemedFillRect(Orientation(), ARect, APart);
  // The fill, then each overlay over it, in one call.
  TThemeLayer layers[3];
  const std::size_t count = ThemedLayers(layers, APart, AState, AMoveOverlay, APulseOverlay);
  DrawThemeBackgroundLayers(ThemeServices().Theme(teProgress), ACanvas->Handle(), layers, count, &r, nullptr);
}

}  // namespace ky
