// Painting of TkyProgressBar: the pipeline (Paint, DrawProgress and its steps), the classic
// look (frame, background, shaded fill) and the themed look (trough and styled fills).
//
// Every routine paints on the canvas and at the rectangle it is given. Coordinates that
// this file derives from a given rectangle (bands, widened fills) saturate at the 32-bit
// limits, so that a band of an extreme rectangle never wraps round to the far side of the
// plane: it stays where it was, or becomes empty.

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

#include "component/kyProgressBar.h"
#include "component/kyProgressSummary.h"
#include "toolkit/graphics/PixelKernels.h"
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
// thick has bands 2 and 4 pass its edges by a pixel, which is painted too. ShadeStripes works
// the stripes out: r is the rectangle they are painted over, the fill's grown across where
// thin bands pass its edges. Returns how many there are.
std::size_t ShadeStripes(const TkyProgressBar& bar, const TRect& ARect, TColor AColor, bool horizontal,
                         TRect& r, TStripe (&stripes)[8]) {
  const TColor strongLight = bar.ShiftColor(AColor, kStrongShift);
  const TColor weakLight = bar.ShiftColor(AColor, kWeakShift);
  const TColor strongDark = bar.ShiftColor(AColor, -kStrongShift);
  const TColor weakDark = bar.ShiftColor(AColor, -kWeakShift);
  const std::int64_t t = horizontal ? ARect.Height() : ARect.Width();
  // The bands grow with the line scale; the plain middle starts past two of them.
  const std::int64_t band = bar.ScaledLine(kShadeBand);
  const std::int64_t middle = 2 * band;
  r = ARect;
  // Every stripe starts at one of the bands' seven edges, or at the rectangle's edge.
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
  return n;
}

// Out of line, so that the empty fills of a many-part bar return from DrawClassicFill without
// setting up all of this.
[[gnu::noinline]] void FillShaded(const TkyProgressBar& bar, TCanvas* ACanvas, const TRect& ARect,
                                  TColor AColor, bool horizontal) {
  TRect r;
  TStripe stripes[8];
  const std::size_t n = ShadeStripes(bar, ARect, AColor, horizontal, r, stripes);
  ACanvas->FillStripes(r, horizontal, stripes, n);
  ACanvas->SetBrushColor(AColor);  // as the bands, the middle last, would leave it
}

// What DrawClassicFill paints over ARect, as stripes across over r: one stripe for a flat or
// thin fill, the shaded bands otherwise. Returns 0 for a fill with no extent along the bar,
// which paints nothing.
std::size_t ClassicStripes(const TkyProgressBar& bar, const TRect& ARect, TColor AColor, TRect& r,
                           TStripe (&stripes)[8]) {
  const bool horizontal = bar.Orientation() != doVertical;
  if (horizontal ? ARect.Right <= ARect.Left : ARect.Bottom <= ARect.Top) return 0;
  const std::int64_t thickness = horizontal ? ARect.Height() : ARect.Width();
  if (bar.Style() == dsFlat || thickness < MinShadedThickness(bar)) {
    r = ARect;
    stripes[0] = {0, AColor};
    return 1;
  }
  return ShadeStripes(bar, ARect, AColor, horizontal, r, stripes);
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

// What a fill shows: the bar's total or one of its parts.
enum class TFillOf : std::uint8_t { Total, Part };

// The one place that decides how a status is filled, themed or classic, with its hatching.
// The look is read afresh at each call: a hook that ran just before may have changed it.
void PaintStatusFill(TkyProgressBar& bar, TCanvas* canvas, const TRect& fill, TkyResourceStatus status,
                     TFillOf of) {
  const bool total = of == TFillOf::Total;
  if (bar.UseWindowsThemes()) {
    const TkyThemedDrawStyles* styles = bar.ThemedStyles();
    const TkyThemedStatusStates& states = total ? *styles->TotalStates() : *styles->ItemStates();
    bar.DrawThemedFill(canvas, fill, total ? styles->Total() : styles->Item(), states[status],
                       styles->MoveOverlay(), styles->PulseOverlay());
  } else {
    const TkyStatusColors& colors = total ? *bar.Colors()->TotalColors() : *bar.Colors()->ItemColors();
    bar.DrawClassicFill(canvas, fill, colors[status]);
  }
  HatchFill(bar, canvas, fill, status);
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
  PaintStatusFill(bar, ACanvas, fill, AItem->Status(), TFillOf::Part);
}

// The hook of a paint whose steps nothing outside can observe (PaintStepsObservable).
struct TNoHook {
  void operator()(TkyProgressBarItemType, TCanvas*, const TRect&, TColor, bool&) const {}
};

// A part's fill with some extent along the bar, the same one pixel longer at each end along
// (saturating, as ThemedFillRect grows it for a real part), and its status (one of the six).
struct TBandFill {
  TRect rect, longer;
  TkyResourceStatus status;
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
  // Paints fills as Add of each in turn and Flush would: fills that each have an extent along
  // the bar, so that each is grown whole.
  void PaintFills(const TBandFill* fills, std::size_t count) {
    Flush();
    const TRect TBandFill::*place = part_ != 0 ? &TBandFill::longer : &TBandFill::rect;
    while (count > 0) {
      const std::size_t n = std::min(count, kBatch);
      for (std::size_t i = 0; i < n; ++i) {
        const TkyResourceStatus status = fills[i].status;
        std::construct_at(slots_.at + i, TThemeStack{fills[i].*place, layers_[status], counts_[status]});
      }
      DrawThemeBackgroundStacks(theme_, dc_, slots_.at, n, nullptr);
      fills += n;
      count -= n;
    }
  }
  // Paints what was added; call it once the last fill is in.
  void Flush() {
    if (n_ > 0) DrawThemeBackgroundStacks(theme_, dc_, slots_.at, n_, nullptr);
    n_ = 0;
  }

  // Everything of the look the fills are painted with, for comparing one paint's with
  // another's; empty when the theme paints nothing (a closed handle).
  void Look(std::vector<std::int64_t>& out) const {
    out.clear();
    if (!ThemeServices().IsOpenTheme(theme_)) return;
    out.push_back(static_cast<std::int64_t>(theme_));
    out.push_back(orientation_);
    out.push_back(part_);
    for (std::size_t status = 0; status < kStatuses; ++status) {
      out.push_back(static_cast<std::int64_t>(counts_[status]));
      for (std::size_t i = 0; i < counts_[status]; ++i) {
        out.push_back(layers_[status][i].part);
        out.push_back(layers_[status][i].state);
      }
    }
  }
  // The rectangle a fill is painted over.
  TRect Place(const TRect& fill) const { return ThemedFillRect(orientation_, fill, part_); }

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

// The themed fills of a band's parts, kept per thread for the next paint of the same parts:
// the fills are a function of the list's ChangeStamp (unique to its parts at one moment), the
// band and where fills are placed; the picture of the fills a function of those, the look,
// the device and the pixels that lay below, which are kept with it.

struct TKeptBand {
  // The fills, of the parts at stamp, on band.
  bool known = false;
  std::uint64_t stamp = 0;
  TRect band;
  TkyDrawOrientation orientation = doHorisontal;
  bool mirrored = false;
  std::vector<TBandFill> fills;
  // The index of each fill's part, rising.
  std::vector<std::int32_t> parts;
  // The look, the device, the rectangle the fills cover on the surface, what lay below and
  // what was painted, and the rectangles the paint reported.
  bool themedKnown = false;
  // Whether these fills were painted in the themed look before: the picture is kept from the
  // second paint on, so that a list that changes at every paint costs no copies for nothing.
  bool themedSeen = false;
  std::vector<std::int64_t> themedLook;
  TPoint themedOrigin;
  TRect themedClip, region;
  std::vector<TPixel> themedBelow, themedPicture;
  std::vector<TRect> changed;
};

// At most this many pixels are kept for a band's picture (1 MB, those below as many again).
constexpr std::size_t kMaxBandPixels = std::size_t{1} << 18;
// Fewer fills are painted one by one: keeping pictures pays only where there are many.
constexpr std::size_t kMinBandFills = 16;
// More fills than this (parts that each show, far more than a band has pixels) are not kept
// past the paint, which frees them.
constexpr std::size_t kMaxKeptFills = std::size_t{1} << 16;

class TKeptBands {
public:
  // Frees what a band of very many fills holds; its fills are worked out again next time.
  static void Trim(TKeptBand& kept) {
    if (kept.fills.size() <= kMaxKeptFills) return;
    kept.known = kept.themedKnown = false;
    std::vector<TBandFill>().swap(kept.fills);
    std::vector<std::int32_t>().swap(kept.parts);
  }

  // The entry for these fills; known is false when they have to be worked out.
  TKeptBand& Find(std::uint64_t stamp, const TRect& band, TkyDrawOrientation orientation, bool mirrored) {
    for (TKeptBand& kept : bands_) {
      if (kept.known && kept.stamp == stamp && kept.band == band && kept.orientation == orientation &&
          kept.mirrored == mirrored)
        return kept;
    }
    TKeptBand& fresh = bands_[next_];
    next_ = (next_ + 1) % bands_.size();
    fresh.known = fresh.themedKnown = fresh.themedSeen = false;
    fresh.stamp = stamp;
    fresh.band = band;
    fresh.orientation = orientation;
    fresh.mirrored = mirrored;
    fresh.fills.clear();
    fresh.parts.clear();
    return fresh;
  }

  // The entry made back entries before fresh (which Find just made; back from 1 to 3), or null
  // where it holds no fills for the same band, orientation and mirroring: fills that a list's
  // changes since may bring up to date.
  TKeptBand* Before(const TKeptBand& fresh, std::size_t back) {
    TKeptBand& last = bands_[(next_ + 2 * bands_.size() - 1 - back) % bands_.size()];
    if (&last == &fresh || !last.known || last.band != fresh.band || last.orientation != fresh.orientation ||
        last.mirrored != fresh.mirrored)
      return nullptr;
    return &last;
  }
  static constexpr std::size_t kEntries = 4;

private:
  std::array<TKeptBand, kEntries> bands_;
  std::size_t next_ = 0;
};

TKeptBands& KeptBands() {
  thread_local TKeptBands bands;
  return bands;
}

// A part's fill along its band, as PlaceFill of ItemFillRect places it: [a, b) in the band's
// coordinates along the bar (x for a horizontal bar, y for a vertical one); across, a fill
// covers the band. Set up once for a band of one paint; the unwatched walks place every part
// through it.
class TFillAlong {
public:
  TFillAlong(const TkyProgressBar& bar, const TRect& band, std::int64_t totalSize,
             const TkyValueScaler& scaler)
      : scaler_(scaler),
        band_(band),
        totalSize_(totalSize),
        orientation_(bar.Orientation()),
        horizontal_(orientation_ != doVertical),
        mirrored_(bar.PaintInputs().Mirrored),
        fits_(scaler.Length() == kyprogress_layout::BandLength(band, orientation_) &&
              scaler.Total() == totalSize),
        near_(horizontal_ ? band.Left : band.Bottom),
        far_(horizontal_ ? band.Right : band.Top),
        ends_(horizontal_ ? WrapAdd(band.Left, band.Right) : WrapAdd(band.Top, band.Bottom)) {}

  bool Horizontal() const { return horizontal_; }

  // False where the fill has no extent along the bar: it paints nothing.
  bool Place(const TkyResourceStateItem* item, std::int32_t& a, std::int32_t& b) const {
    return Place(item->Offset(), item->Processed(), a, b);
  }
  bool Place(std::int64_t offset, std::int64_t processed, std::int32_t& a, std::int32_t& b) const {
    if (fits_) {
      // An extent of 0 gives an empty fill wherever it starts, mirrored or not.
      const std::int32_t extent = LowPixels(scaler_.Scale(processed));
      if (extent == 0) return false;
      const std::int32_t start = LowPixels(scaler_.Scale(offset));
      if (horizontal_) {
        a = WrapAdd(near_, start);
        b = WrapAdd(a, extent);
        if (b != far_) b = WrapAdd(b, 1);
      } else {
        b = WrapSub(near_, start);
        a = WrapSub(b, extent);
        if (a != far_) a = WrapSub(a, 1);
      }
    } else {
      const TRect fill = ItemFillRect(band_, orientation_, offset, processed, totalSize_);
      a = horizontal_ ? fill.Left : fill.Top;
      b = horizontal_ ? fill.Right : fill.Bottom;
    }
    if (mirrored_) {
      const std::int32_t m = WrapSub(ends_, b);
      b = WrapSub(ends_, a);
      a = m;
    }
    return b > a;
  }

  // The whole fill of a part placed at [a, b) (b > a), and the same one pixel longer at each
  // end along.
  TBandFill Fill(std::int32_t a, std::int32_t b, TkyResourceStatus status) const {
    const std::int32_t lo = a == std::numeric_limits<std::int32_t>::min() ? a : a - 1;
    const std::int32_t hi = b == std::numeric_limits<std::int32_t>::max() ? b : b + 1;
    if (horizontal_)
      return {TRect{a, band_.Top, b, band_.Bottom}, TRect{lo, band_.Top, hi, band_.Bottom},
              KnownStatus(status)};
    return {TRect{band_.Left, a, band_.Right, b}, TRect{band_.Left, lo, band_.Right, hi},
            KnownStatus(status)};
  }

private:
  const TkyValueScaler& scaler_;
  TRect band_;
  std::int64_t totalSize_;
  TkyDrawOrientation orientation_;
  bool horizontal_, mirrored_, fits_;
  std::int32_t near_, far_, ends_;
};

// --- The classic band ------------------------------------------------------------------
//
// A classic fill's pixels depend on its status and its position across alone, and the fills
// of one band share their extent across (the band's): so the band is painted from one profile
// across per status, a horizontal band a run of rows of the same colours at a time, a vertical
// one a profile copied into each row of each fill. What is placed is the fills' spans along
// the surface, cut to the device, in the parts' order, consecutive fills of one status that
// meet made one (painted in turn, they give the same pixels as their union); the spans are a
// function of the list's ChangeStamp, the band, where fills are placed and the device, and are
// kept per thread for the next paint of the same parts.

// A fill's place along the surface, clipped, and its status (the run's value).
using TBandSpan = pixel_kernels::TPixelRun;

// Where a device puts a band's fills along: the origin, and what shows, from lo to hi.
struct TAlong {
  std::int64_t origin = 0, lo = 0, hi = 0;
  bool operator==(const TAlong&) const = default;
};

struct TClassicKept {
  static constexpr std::size_t kStatuses = rsTerminated + 1;
  // The spans of the parts at stamp on band, placed so on a device whose origin along is
  // origin, seen along from lo to hi (its clip cut to the surface).
  bool known = false;
  std::uint64_t stamp = 0;
  TRect band;
  TkyDrawOrientation orientation = doHorisontal;
  bool mirrored = false;
  TAlong along;
  std::vector<TBandSpan> spans;
  unsigned statuses = 0;  // a bit for each status among the spans
  // Along from minAlong to maxAlong, the status each pixel shows (or kKeepPixel): worked out
  // for a horizontal band of many spans when it is first painted through it.
  std::int32_t minAlong = 0, maxAlong = 0;
  std::vector<std::uint8_t> map;
};

class TClassicKeptBands {
public:
  static void Trim(TClassicKept& kept) {
    if (kept.spans.size() <= kMaxKeptFills) return;
    kept.known = false;
    std::vector<TBandSpan>().swap(kept.spans);
  }

  // The entry for this key; known is false when its spans have to be placed.
  TClassicKept& Find(std::uint64_t stamp, const TRect& band, TkyDrawOrientation orientation, bool mirrored,
                     const TAlong& along) {
    for (TClassicKept& kept : bands_) {
      if (kept.known && kept.stamp == stamp && kept.band == band && kept.orientation == orientation &&
          kept.mirrored == mirrored && kept.along == along)
        return kept;
    }
    TClassicKept& fresh = bands_[next_];
    next_ = (next_ + 1) % bands_.size();
    fresh.known = false;
    fresh.stamp = stamp;
    fresh.band = band;
    fresh.orientation = orientation;
    fresh.mirrored = mirrored;
    fresh.along = along;
    fresh.spans.clear();
    fresh.statuses = 0;
    return fresh;
  }

private:
  std::array<TClassicKept, 4> bands_;
  std::size_t next_ = 0;
};

TClassicKeptBands& ClassicKeptBands() {
  thread_local TClassicKeptBands bands;
  return bands;
}

class TClassicBand {
public:
  TClassicBand(TkyProgressBar& bar, TCanvas* canvas, const TRect& band)
      : bar_(bar), canvas_(canvas), band_(band) {}

  // Paints the fills of the parts that walk(visit) visits (each part whose fill may show, in
  // order), as DrawClassicFill of each in turn would. False, having painted nothing, where the
  // fills cannot be painted together (their shading saturates at the 32-bit limits).
  template <typename Walk>
  bool Paint(TkyResourceStateList* list, const TkyValueScaler& scaler, const Walk& walk) {
    TDeviceContext& dc = *canvas_->Handle();
    if (dc.Surface == nullptr) return true;  // as FillRect and FillStripes, which paint nothing
    const bool horizontal = bar_.Orientation() != doVertical;
    // The surface's own size too, whatever the clip says (as ClipToDevice cuts).
    const TAlong along{horizontal ? dc.Origin.X : dc.Origin.Y,
                       std::max<std::int64_t>(horizontal ? dc.Clip.Left : dc.Clip.Top, 0),
                       std::min<std::int64_t>(horizontal ? dc.Clip.Right : dc.Clip.Bottom,
                                              horizontal ? dc.Surface->Width() : dc.Surface->Height())};
    TClassicKept& k = ClassicKeptBands().Find(list->ChangeStamp(), band_, bar_.Orientation(),
                                              bar_.PaintInputs().Mirrored, along);
    if (!k.known) Place(k, along, list->TotalSize(), scaler, walk);
    const bool painted = PaintSpans(k, dc);
    TClassicKeptBands::Trim(k);
    return painted;
  }

private:
  static constexpr std::size_t kStatuses = TClassicKept::kStatuses;
  // A row's colours, one for each status and two unused, as FillMappedRows takes them.
  static constexpr std::size_t kRowColours = 8;
  using TExtent = std::pair<std::int64_t, std::int64_t>;

  TColor Color(std::size_t status) const {
    return (*bar_.Colors()->ItemColors())[static_cast<TkyResourceStatus>(status)];
  }

  // The spans of the parts' fills: each fill along, as PlaceFill of ItemFillRect places it, on
  // the surface and cut to the device as ClipToDevice cuts it.
  template <typename Walk>
  void Place(TClassicKept& k, const TAlong& along, std::int64_t totalSize, const TkyValueScaler& scaler,
             const Walk& walk) {
    const TFillAlong placer(bar_, band_, totalSize, scaler);
    const std::int64_t origin = along.origin, lo = along.lo, hi = along.hi;
    std::vector<TBandSpan>& spans = k.spans;
    spans.clear();
    unsigned statuses = 0;
    std::int32_t minAlong = std::numeric_limits<std::int32_t>::max(), maxAlong = 0;
    walk([&](const TkyResourceStateItem* item) {
      std::int32_t a, b;  // the fill along, as band coordinates: [a, b)
      if (!placer.Place(item, a, b)) return;
      const std::int64_t from = std::max<std::int64_t>(a + origin, lo),
                         to = std::min<std::int64_t>(b + origin, hi);
      if (to <= from) return;
      const TkyResourceStatus status = KnownStatus(item->Status());
      // The spans' union along, whichever span grows it.
      minAlong = std::min(minAlong, static_cast<std::int32_t>(from));
      maxAlong = std::max(maxAlong, static_cast<std::int32_t>(to));
      if (!spans.empty()) {
        TBandSpan& last = spans.back();
        if (last.value == status && from <= last.to && to >= last.from) {
          last.from = std::min(last.from, static_cast<std::int32_t>(from));
          last.to = std::max(last.to, static_cast<std::int32_t>(to));
          return;
        }
      }
      spans.push_back({static_cast<std::int32_t>(from), static_cast<std::int32_t>(to), status});
      statuses |= 1u << status;
    });
    k.statuses = statuses;
    k.map.clear();
    if (!spans.empty()) {
      k.minAlong = minAlong;
      k.maxAlong = maxAlong;
    }
    k.known = true;
  }

  bool PaintSpans(TClassicKept& k, TDeviceContext& dc) {
    if (k.spans.empty()) return true;
    const bool horizontal = bar_.Orientation() != doVertical;
    // Each status's stripes over the band's extent across, grown where thin bands pass it:
    // the same for every fill of the band, which differ only along. Left unset (768 bytes)
    // where no span has the status.
    union TStripes {
      TStripes() {}
      TStripe at[kStatuses][8];
    } set;
    TStripe(&stripes)[kStatuses][8] = set.at;
    std::size_t counts[kStatuses] = {};
    TExtent grown{};
    bool first = true;
    for (std::size_t status = 0; status < kStatuses; ++status) {
      if ((k.statuses & (1u << status)) == 0) continue;
      TRect r;
      counts[status] = ClassicStripes(bar_, ProfileRect(), Color(status), r, stripes[status]);
      if (counts[status] == 0 || stripes[status][0].From != 0) return false;
      const TExtent g = horizontal ? TExtent{r.Top, r.Bottom} : TExtent{r.Left, r.Right};
      if (!first && g != grown) return false;
      grown = g;
      first = false;
    }
    // The grown extent across on the surface, cut to the device.
    const std::int64_t origin = horizontal ? dc.Origin.Y : dc.Origin.X;
    const std::int64_t edge = grown.first + origin;
    const std::int64_t c0 = std::max<std::int64_t>({edge, horizontal ? dc.Clip.Top : dc.Clip.Left, 0});
    const std::int64_t c1 =
        std::min<std::int64_t>({grown.second + origin, horizontal ? dc.Clip.Bottom : dc.Clip.Right,
                                horizontal ? dc.Surface->Height() : dc.Surface->Width()});
    if (c1 <= c0) return true;
    const auto width = static_cast<std::size_t>(c1 - c0);
    if (dc.Changed) {
      for (const TBandSpan& span : k.spans) {
        dc.Changed(
            horizontal
                ? TRect{span.from, static_cast<std::int32_t>(c0), span.to, static_cast<std::int32_t>(c1)}
                : TRect{static_cast<std::int32_t>(c0), span.from, static_cast<std::int32_t>(c1), span.to});
      }
    }
    // The profiles across, from c0, in the pixels the canvas would paint. A horizontal band
    // is painted by rows, a vertical one a fill at a time: pixel c of status s lies at
    // c * kRowColours + s for the first, so that a row's colours lie together, and at
    // s * width + c for the second.
    const bool byRow = horizontal;
    std::vector<TPixel>& profiles = Scratch();
    profiles.assign(kRowColours * width, 0);
    for (std::size_t status = 0; status < kStatuses; ++status) {
      if (counts[status] == 0) continue;
      std::size_t s = 0;
      for (std::size_t c = 0; c < width; ++c) {
        const std::int64_t offset = c0 + static_cast<std::int64_t>(c) - edge;
        while (s + 1 < counts[status] && stripes[status][s + 1].From <= offset) ++s;
        profiles[byRow ? c * kRowColours + status : status * width + c] =
            ColorToPixel(stripes[status][s].Color);
      }
    }
    TSurface& surface = *dc.Surface;
    const pixel_kernels::TKernelPath path = pixel_kernels::FastestKernelPath();
    const auto stride = static_cast<std::size_t>(surface.Stride());
    if (horizontal) {
      // Rows of the same colours, one call each run of them: the spans in turn, or the map
      // where it costs less. A span costs about a call for each run of rows and a few
      // stores a row; the map about 0.6 instructions a pixel.
      const auto rowsAlike = [&](std::size_t a, std::size_t b) {
        return std::equal(profiles.data() + a * kRowColours, profiles.data() + (a + 1) * kRowColours,
                          profiles.data() + b * kRowColours);
      };
      std::size_t runsOfRows = 1;
      for (std::size_t c = 1; c < width; ++c) runsOfRows += rowsAlike(c - 1, c) ? 0 : 1;
      const auto length = static_cast<std::size_t>(k.maxAlong - k.minAlong);
      const bool mapped = 10 * k.spans.size() * (25 * runsOfRows + 4 * width) > 6 * width * length;
      if (mapped && k.map.empty()) {
        k.map.assign(length, pixel_kernels::kKeepPixel);
        for (const TBandSpan& span : k.spans)
          pixel_kernels::FillMapBytes(k.map.data() + (span.from - k.minAlong), span.value,
                                      static_cast<std::size_t>(span.to - span.from));
      }
      for (std::size_t c = 0; c < width;) {
        const TPixel* colours = profiles.data() + c * kRowColours;
        std::size_t e = c + 1;
        while (e < width && rowsAlike(c, e)) ++e;
        TPixel* row = surface.Row(static_cast<std::int32_t>(c0 + c));
        if (!mapped) {
          pixel_kernels::FillRunRows(path, row, stride, e - c, k.spans.data(), k.spans.size(), colours);
        } else {
          pixel_kernels::FillMappedRows(path, row + k.minAlong, stride, e - c, k.map.data(), k.map.size(),
                                        colours);
        }
        c = e;
      }
      return true;
    }
    // A vertical band: the rows of each span in turn, its status's profile copied into each.
    for (const TBandSpan& span : k.spans) {
      pixel_kernels::RepeatPixels(path, surface.Row(span.from) + c0, stride,
                                  static_cast<std::size_t>(span.to - span.from),
                                  profiles.data() + span.value * width, width);
    }
    return true;
  }

  // The band's extent across, over one pixel along: what a fill's stripes are worked out from.
  TRect ProfileRect() const {
    return bar_.Orientation() != doVertical ? TRect{0, band_.Top, 1, band_.Bottom}
                                            : TRect{band_.Left, 0, band_.Right, 1};
  }

  // Per thread, so that a paint allocates nothing once they have grown.
  static std::vector<TPixel>& Scratch() {
    thread_local std::vector<TPixel> profiles;
    return profiles;
  }

  TkyProgressBar& bar_;
  TCanvas* canvas_;
  const TRect band_;
};

// The themed fills of kept, as the batch paints them, the picture kept for the next paint of
// the same fills in the same look over the same pixels (the artwork's pixels are a function of
// those alone), and copied then.
void PaintThemedBand(TThemedFillBatch& batch, TKeptBand& kept, TCanvas* canvas) {
  TDeviceContext& dc = *canvas->Handle();
  const auto paintAll = [&] { batch.PaintFills(kept.fills.data(), kept.fills.size()); };
  if (dc.Surface == nullptr || kept.fills.size() < kMinBandFills) return paintAll();
  // Fills painted for the first time keep nothing, whatever the look.
  if (!kept.themedKnown && !kept.themedSeen) {
    kept.themedSeen = true;
    return paintAll();
  }
  thread_local std::vector<std::int64_t> look;
  batch.Look(look);
  if (look.empty()) return paintAll();
  TSurface& surface = *dc.Surface;
  const auto stride = static_cast<std::size_t>(surface.Stride());
  const auto rowsOf = [](const TRect& r) { return static_cast<std::size_t>(r.Bottom - r.Top); };
  const auto widthOf = [](const TRect& r) { return static_cast<std::size_t>(r.Right - r.Left); };
  const auto same = [&](const TRect& r, const std::vector<TPixel>& pixels) {
    const TPixel* a = surface.Row(r.Top) + r.Left;
    const TPixel* b = pixels.data();
    for (std::size_t y = 0; y < rowsOf(r); ++y, a += stride, b += widthOf(r)) {
      if (std::memcmp(a, b, widthOf(r) * sizeof(TPixel)) != 0) return false;
    }
    return true;
  };
  const auto save = [&](const TRect& r, std::vector<TPixel>& into) {
    into.resize(rowsOf(r) * widthOf(r));
    const TPixel* a = surface.Row(r.Top) + r.Left;
    TPixel* b = into.data();
    for (std::size_t y = 0; y < rowsOf(r); ++y, a += stride, b += widthOf(r))
      std::memcpy(b, a, widthOf(r) * sizeof(TPixel));
  };
  if (kept.themedKnown && kept.themedLook == look && kept.themedOrigin == dc.Origin &&
      kept.themedClip == dc.Clip && same(kept.region, kept.themedBelow)) {
    const TRect& r = kept.region;
    const TPixel* b = kept.themedPicture.data();
    TPixel* a = surface.Row(r.Top) + r.Left;
    for (std::size_t y = 0; y < rowsOf(r); ++y, a += stride, b += widthOf(r))
      std::memcpy(a, b, widthOf(r) * sizeof(TPixel));
    if (dc.Changed) {
      for (const TRect& changed : kept.changed) dc.Changed(changed);
    }
    return;
  }
  kept.themedKnown = false;
  // What the fills can change: the union of their rectangles on the device.
  TRect region;
  for (const TBandFill& f : kept.fills) {
    const TRect v = ClipToDevice(dc, DeviceToSurface(dc, batch.Place(f.rect)));
    if (v.IsEmpty()) continue;
    region = region.IsEmpty() ? v
                              : TRect{std::min(region.Left, v.Left), std::min(region.Top, v.Top),
                                      std::max(region.Right, v.Right), std::max(region.Bottom, v.Bottom)};
  }
  if (region.IsEmpty() || rowsOf(region) * widthOf(region) > kMaxBandPixels) return paintAll();
  save(region, kept.themedBelow);
  // The rectangles the paint reports, kept to be reported again by a copy; the device's own
  // handler is put back whatever the paint raises.
  kept.changed.clear();
  struct TPutBack {
    TDeviceContext& dc;
    std::function<void(const TRect&)> reported;
    ~TPutBack() { dc.Changed = std::move(reported); }
  } putBack{dc, dc.Changed};
  dc.Changed = [&kept, &putBack](const TRect& r) {
    kept.changed.push_back(r);
    if (putBack.reported) putBack.reported(r);
  };
  paintAll();
  save(region, kept.themedPicture);
  kept.themedLook = look;
  kept.themedOrigin = dc.Origin;
  kept.themedClip = dc.Clip;
  kept.region = region;
  kept.themedKnown = true;
}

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
  // The fills of the parts that paint, worked out once for each state of the list.
  const auto KeptFills = [&]() -> TKeptBand& {
    const TkyDrawOrientation orientation = bar.Orientation();
    TKeptBand& kept = KeptBands().Find(AState->ChangeStamp(), ABand, orientation, bar.PaintInputs().Mirrored);
    if (kept.known) return kept;
    const TFillAlong placer(bar, ABand, AState->TotalSize(), scaler);
    std::vector<TBandFill>& fills = kept.fills;
    std::vector<std::int32_t>& parts = kept.parts;
    // The fills of the paint before, brought up to date with the parts that changed since,
    // where the list can tell (only Processed and Status changed): each such part's fill is
    // placed again, added or taken out. The list starts keeping its changes at the first ask.
    // The paint before's fills are taken over, not copied: nothing asks for a list's state
    // once it has changed. The list calls nothing where it cannot tell.
    // The most recent first: the list refuses, calling nothing, another list's entry or one from
    // before a change it cannot describe.
    bool asked = false;
    for (std::size_t back = 1; back < TKeptBands::kEntries; ++back) {
      TKeptBand* before = KeptBands().Before(kept, back);
      if (before == nullptr) continue;
      asked = true;
      std::vector<TBandFill>& had = before->fills;
      std::vector<std::int32_t>& hadParts = before->parts;
      // Fills moved by parts that came or went: past about what a walk over every part costs,
      // the rest of the changes are left and the parts walked over instead.
      const std::size_t budget = 16 * static_cast<std::size_t>(count) + 64;
      std::size_t moved = 0;
      const bool updated = AState->ChangesSince(before->stamp, [&](const TkyPartChange& change) {
        if (moved > budget) return;
        const auto at = static_cast<std::size_t>(
            std::lower_bound(hadParts.begin(), hadParts.end(), change.Index) - hadParts.begin());
        const bool found = at < hadParts.size() && hadParts[at] == change.Index;
        std::int32_t a, b;
        if (scaler.ScalesToZero(change.NewProcessed) ||
            !placer.Place(change.Offset, change.NewProcessed, a, b)) {
          if (found) {
            moved += had.size() - at;
            had.erase(had.begin() + static_cast<std::ptrdiff_t>(at));
            hadParts.erase(hadParts.begin() + static_cast<std::ptrdiff_t>(at));
          }
          return;
        }
        const TBandFill fill = placer.Fill(a, b, change.NewStatus);
        if (found) {
          had[at] = fill;
        } else {
          moved += had.size() - at;
          had.insert(had.begin() + static_cast<std::ptrdiff_t>(at), fill);
          hadParts.insert(hadParts.begin() + static_cast<std::ptrdiff_t>(at), change.Index);
        }
      });
      if (!updated) continue;
      before->known = before->themedKnown = false;
      if (moved > budget) break;
      kept.fills.swap(had);
      kept.parts.swap(hadParts);
      kept.known = true;
      return kept;
    }
    if (!asked) AState->ChangesSince(AState->ChangeStamp(), [](const TkyPartChange&) {});
    // Unwatched, nothing changes the list during the walk: every part is read in one pass,
    // those that scale to no pixel passed over as walk would.
    std::int32_t index = 0;
    AState->ForEachItem([&](const TCollectionItem* base) {
      const auto* item = static_cast<const TkyResourceStateItem*>(base);
      std::int32_t a, b;
      if (!scaler.ScalesToZero(item->Processed()) && placer.Place(item, a, b)) {
        fills.push_back(placer.Fill(a, b, item->Status()));
        parts.push_back(index);
      }
      ++index;
    });
    kept.known = true;
    return kept;
  };
  if constexpr (kSkips) {
    // Patterns go over each fill before the next one overlaps it, so the batch is left out.
    if (bar.UseWindowsThemes() && !bar.Options().Contains(dpStatusPatterns)) {
      if (first >= count) return;
      TThemedFillBatch batch(bar, ACanvas);
      TKeptBand& kept = KeptFills();
      PaintThemedBand(batch, kept, ACanvas);
      TKeptBands::Trim(kept);
      return;
    }
  }
  const auto paintEach = [&] {
    walk([&](TkyResourceStateItem* item) { PaintItem(bar, hook, AState, item, ACanvas, ABand, scaler); });
  };
  if constexpr (kSkips) {
    // Classic fills of many parts are painted together, or each in turn where they cannot be;
    // those of a few parts are kept and painted each in turn.
    const bool classic = !bar.UseWindowsThemes() && !bar.Options().Contains(dpStatusPatterns);
    if (classic && first >= count) {
      // No part shows.
    } else if (classic && static_cast<std::size_t>(count) < kMinBandFills) {
      TKeptBand& kept = KeptFills();
      for (const TBandFill& f : kept.fills)
        bar.DrawClassicFill(ACanvas, f.rect, (*bar.Colors()->ItemColors())[f.status]);
    } else if (!classic || !TClassicBand(bar, ACanvas, ABand).Paint(AState, scaler, walk)) {
      paintEach();
    }
  } else {
    paintEach();
  }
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
    PaintStatusFill(bar, ACanvas, fill, run.Status, TFillOf::Part);
  }
}

// --- Work of unknown size --------------------------------------------------------------

// The stripe over a busy place at a phase, as the place lies before mirroring: a third of
// the place at most, otherwise twice the band's thickness (at least minWidth), entering at the
// place's start at phase 0 and leaving past its end at kBusyPhases. Empty along the bar when
// it lies outside the place.
TRect BusyStripe(const TRect& place, TkyDrawOrientation orientation, std::int32_t phase,
                 std::int32_t minWidth) {
  const bool vertical = orientation == doVertical;
  const std::int64_t length =
      vertical ? std::int64_t{place.Bottom} - place.Top : std::int64_t{place.Right} - place.Left;
  const std::int64_t across =
      vertical ? std::int64_t{place.Right} - place.Left : std::int64_t{place.Bottom} - place.Top;
  TRect r = place;
  if (length <= 0) return r;
  const std::int64_t width = std::max<std::int64_t>(
      1, std::min<std::int64_t>((length + 2) / 3, std::max<std::int64_t>(minWidth, 2 * across)));
  const std::int64_t start = -width + (length + width) * phase / TkyProgressBar::kBusyPhases;
  const std::int64_t from = std::clamp<std::int64_t>(start, 0, length);
  const std::int64_t to = std::clamp<std::int64_t>(start + width, from, length);
  // Both lie inside the place, whose edges are 32-bit: the sums stay in range.
  if (vertical) {
    r.Bottom = static_cast<std::int32_t>(place.Bottom - from);
    r.Top = static_cast<std::int32_t>(place.Bottom - to);
  } else {
    r.Left = static_cast<std::int32_t>(place.Left + from);
    r.Right = static_cast<std::int32_t>(place.Left + to);
  }
  return r;
}

// Halfway to white: the classic stripe, which shows on every fill colour but white itself.
TColor BusyStripeColor(TColor color) {
  const auto bits = static_cast<std::uint32_t>(ColorToRGB(color));
  const auto lift = [bits](int shift) { return ((((bits >> shift) & 0xFFu) + 256u) / 2u) << shift; };
  return static_cast<TColor>(lift(0) | lift(8) | lift(16));
}

// The place of a part across the whole of its size, as its fill would be when done.
TRect PartPlace(const TRect& band, TkyDrawOrientation orientation, const TkyResourceStateItem& item,
                std::int64_t totalSize, const TkyValueScaler& scaler) {
  return ItemFillRect(band, orientation, item.Offset(), item.Size(), totalSize, scaler);
}

// The busy parts of a band, over what the walk painted, each offered to the hook as an item
// over its whole place first. Called only for a list with busy parts.
template <typename Hook>
void PaintBusyParts(TkyProgressBar& bar, const Hook& hook, TkyResourceStateList* AState, TCanvas* ACanvas,
                    const TRect& ABand) {
  const TkyValueScaler scaler = BandScaler(ABand, bar.Orientation(), AState->TotalSize());
  const auto busy = [](const TCollectionItem* item) {
    return static_cast<const TkyResourceStateItem*>(item)->Busy();
  };
  for (std::int32_t i = AState->FindFrom(0, busy); i < AState->Count(); i = AState->FindFrom(i + 1, busy)) {
    const TkyResourceStateItem* item = AState->Items(i);
    const TRect place = PartPlace(ABand, bar.Orientation(), *item, AState->TotalSize(), scaler);
    bool handled = false;
    hook(gitProcessItem, ACanvas, bar.PlaceFill(ABand, place), (*bar.Colors()->ItemColors())[rsProcess],
         handled);
    if (!handled) bar.DrawBusyPlace(ACanvas, ABand, place, false);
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

  // A framed themed bar with nothing behind its see-through trough paints the trough over the
  // pixels of a cleared bitmap (0): DrawFrame sets every pixel to what that gives at once, from
  // a kept picture, so the bitmap need not be cleared, nor made at all where the target shows.
  const bool troughOverCleared = !PaintStepsObservable() && UseWindowsThemes() && BorderStyle() == bsFrame &&
                                 Parent() == nullptr && paint_.Backdrop == clNone && TroughSeeThrough(paint_);
  struct TTake {
    bool& flag;
    ~TTake() { flag = false; }
  } take{troughOverCleared_};

  // Where the steps cover every pixel whatever lay there and nothing outside can watch them,
  // and the whole target shows on its device, they paint straight into the target's pixels:
  // the same pixels as through a bitmap, without the bitmap and its copy.
  TDeviceContext& target = *ACanvas->Handle();
  if (target.Surface != nullptr && (troughOverCleared || PaintsEveryPixel(paint_))) {
    const TRect64 on = DeviceToSurface(target, ARect);
    if (on.Left >= target.Clip.Left && on.Top >= target.Clip.Top && on.Right <= target.Clip.Right &&
        on.Bottom <= target.Clip.Bottom) {
      const TRect place{static_cast<std::int32_t>(on.Left), static_cast<std::int32_t>(on.Top),
                        static_cast<std::int32_t>(on.Right), static_cast<std::int32_t>(on.Bottom)};
      TCanvas canvas(target.Surface, TPoint{place.Left, place.Top}, place);
      troughOverCleared_ = troughOverCleared;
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
  bitmap.SetHandle(coveredByClassic || troughOverCleared
                       ? CreateUninitializedBitmap(ACanvas->Handle(), r.Right, r.Bottom)
                       : CreateCompatibleBitmap(ACanvas->Handle(), r.Right, r.Bottom));
  troughOverCleared_ = troughOverCleared;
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
  } else if (AState != nullptr && AState->Busy()) {
    // A size not known yet has no parts to place, only the stripe.
    const TkyProgressBands bands = Bands(r);
    if (Options().Contains(dpDrawTotal))
      DrawTotal(AState, canvas, bands.Total);
    else if (Options().Contains(dpDrawItems))
      DrawBusyPlace(canvas, bands.Item, bands.Item, true);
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
  return TroughSeeThrough(inputs);
}

bool TkyProgressBar::TroughSeeThrough(const TkyPaintInputs& inputs) const {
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
  if (AState->Busy()) {
    bool handled = false;
    DoCustomDraw(gitProcessTotal, ACanvas, ABand, (*Colors()->TotalColors())[rsProcess], handled);
    if (!handled) DrawBusyPlace(ACanvas, ABand, ABand, true);
    return;
  }
  const TRect fill =
      PlaceFill(ABand, TotalFillRect(ABand, Orientation(), AState->GetTotalProcessed(), AState->TotalSize()));
  bool handled = false;
  DoCustomDraw(gitProcessTotal, ACanvas, fill, (*Colors()->TotalColors())[AState->GetStatus()], handled);
  if (handled) return;
  // The handler may have changed the list: its status is read afresh.
  PaintStatusFill(*this, ACanvas, fill, AState->GetStatus(), TFillOf::Total);
}

void TkyProgressBar::DrawItems(TkyResourceStateList* AState, TCanvas* ACanvas, const TRect& ABand) {
  const std::int32_t length = kyprogress_layout::BandLength(ABand, Orientation());
  // More parts than pixels: each pixel shows what its share of the whole holds. The runs
  // stay alive for the whole walk, even if a hook changes the list and paints again.
  const auto runs = Options().Contains(dpDenseSummary) && AState->Count() > length
                        ? denseSummary_.Runs(*AState, length)
                        : nullptr;
  // A busy list without its total band shows the stripe under the parts.
  const bool busyBand = AState->Busy() && !Options().Contains(dpDrawTotal);
  if (busyBand) DrawBusyPlace(ACanvas, ABand, ABand, true);
  const auto walk = [&](const auto& hook) {
    if (runs != nullptr)
      PaintDenseItems(*this, hook, *runs, ACanvas, ABand);
    else
      WalkItems(*this, hook, AState, ACanvas, ABand);
    if (AState->BusyCount() > 0) PaintBusyParts(*this, hook, AState, ACanvas, ABand);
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
  // Only the first step of a paint finds the bitmap as DrawProgress made it.
  const bool overCleared = std::exchange(troughOverCleared_, false);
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
  const HTHEME theme = ThemeServices().Theme(teProgress);
  const bool seeThrough = TroughSeeThrough(paint_);
  TWinControl* parent = Parent();
  if (parent == nullptr && seeThrough && !PaintStepsObservable() &&
      (paint_.Backdrop != clNone || overCleared)) {
    // Over the backdrop, or over the pixels (0) of the cleared bitmap that DrawProgress left
    // out: what the backdrop's fill and the trough give, from a kept picture.
    if (paint_.Backdrop != clNone) ACanvas->SetBrushColor(paint_.Backdrop);
    DrawThemeBackgroundOver(theme, ACanvas->Handle(), part, styles->BarState(), &ARect, nullptr,
                            paint_.Backdrop != clNone ? ColorToPixel(paint_.Backdrop) : TPixel{0});
  } else {
    if (parent != nullptr) {
      if (seeThrough) DrawThemeParentBackground(parent->Handle(), ACanvas->Handle(), nullptr);
    } else if (paint_.Backdrop != clNone && seeThrough) {
      FillWith(ACanvas, ARect, paint_.Backdrop);
    }
    DrawThemeBackground(theme, ACanvas->Handle(), part, styles->BarState(), &ARect, nullptr);
  }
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

// --- Work of unknown size --------------------------------------------------------------

void TkyProgressBar::DrawBusyPlace(TCanvas* ACanvas, const TRect& ABand, const TRect& APlace, bool total) {
  const TRect place = PlaceFill(ABand, APlace);
  const TRect stripe =
      PlaceFill(ABand, BusyStripe(APlace, Orientation(), PaintInputs().EffectiveBusyPhase(), ScaledLine(8)));
  if (UseWindowsThemes()) {
    const TkyThemedDrawStyles* styles = ThemedStyles();
    const std::int32_t part = total ? styles->Total() : styles->Item();
    const std::int32_t state =
        total ? (*styles->TotalStates())[rsProcess] : (*styles->ItemStates())[rsProcess];
    DrawThemedFill(ACanvas, place, part, state, 0, 0);
    // The artwork's move overlay is made for this; a scheme without one takes the class's own.
    std::int32_t overlay = styles->MoveOverlay();
    if (overlay <= 0) overlay = Orientation() == doVertical ? PP_MOVEOVERLAYVERT : PP_MOVEOVERLAY;
    const TRect r = ThemedFillRect(Orientation(), stripe, part);
    if (!stripe.IsEmpty())
      DrawThemeBackground(ThemeServices().Theme(teProgress), ACanvas->Handle(), overlay, 0, &r, nullptr);
    return;
  }
  const TColor color = total ? (*Colors()->TotalColors())[rsProcess] : (*Colors()->ItemColors())[rsProcess];
  DrawClassicFill(ACanvas, place, color);
  if (!stripe.IsEmpty()) DrawClassicFill(ACanvas, stripe, BusyStripeColor(color));
}

std::vector<TRect> TkyProgressBar::BusyPlaces(const TkyResourceStateList* AState, const TRect& ARect,
                                              const TkyPaintInputs& inputs, std::size_t maxPlaces) const {
  std::vector<TRect> places;
  if (AState == nullptr || (!AState->Busy() && AState->BusyCount() == 0)) return places;
  if (ARect.Width() <= 0 || ARect.Height() <= 0) return places;
  TRect r = ARect;
  if (BorderStyle() == bsFrame) InflateRect(r, -inputs.ScaledLine(1), -inputs.ScaledLine(1));
  const TkyProgressBands bands = Bands(r, inputs);
  const bool drawTotal = Options().Contains(dpDrawTotal);
  const bool drawItems = Options().Contains(dpDrawItems);
  if (AState->Busy() && (drawTotal || drawItems)) places.push_back(drawTotal ? bands.Total : bands.Item);
  if (AState->TotalSize() > 0 && drawItems && AState->BusyCount() > 0) {
    const TkyValueScaler scaler = BandScaler(bands.Item, Orientation(), AState->TotalSize());
    for (std::int32_t i = 0; i < AState->Count(); ++i) {
      const TkyResourceStateItem* item = AState->Items(i);
      if (item->Busy())
        places.push_back(PlaceFill(
            bands.Item, PartPlace(bands.Item, Orientation(), *item, AState->TotalSize(), scaler), inputs));
    }
  }
  std::erase_if(places, [](const TRect& place) { return place.IsEmpty(); });
  if (places.size() > maxPlaces) {
    TRect bounds = places.front();
    for (const TRect& place : places) {
      bounds.Left = std::min(bounds.Left, place.Left);
      bounds.Top = std::min(bounds.Top, place.Top);
      bounds.Right = std::max(bounds.Right, place.Right);
      bounds.Bottom = std::max(bounds.Bottom, place.Bottom);
    }
    places.assign(1, bounds);
  }
  return places;
}

}  // namespace ky
