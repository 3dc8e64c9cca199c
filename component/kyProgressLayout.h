// Geometry of a progress bar: where the total band and the item band lie, and the fill
// rectangle of the total and of each item. Pure functions, no drawing and no state; the
// scaling of amounts to pixels is kyProgressScale.h.
#pragma once

#include <cstdint>

#include "component/kyProgressScale.h"
#include "kyProgressExport.h"
#include "toolkit/core/Sets.h"
#include "toolkit/graphics/Graphics.h"

namespace ky {

// dpDenseSummary: a list with more parts than the item band has pixels along the bar is
// painted as a summary per pixel (SummarizeParts), so that parts narrower than a pixel,
// and above all failed ones, still show.
// dpStatusPatterns: a failed fill is cross-hatched and a fill with errors hatched one way,
// so that the two statuses read apart without their colours (for a reader who cannot tell
// them, or a print in grey).
enum TkyDrawPaintOption : std::uint8_t { dpDrawTotal, dpDrawItems, dpDenseSummary, dpStatusPatterns };
using TkyDrawPaintOptions = TSet<TkyDrawPaintOption, std::uint8_t>;

// doHorisontal fills left to right, doVertical bottom to top; any other value reads as
// doHorisontal.
enum TkyDrawOrientation : std::uint8_t { doHorisontal, doVertical };

struct TkyProgressBands {
  TRect Total;  // the band of the total progress; (0, 0, 0, 0) when not painted
  TRect Item;   // the band of the items; (0, 0, 0, 0) when not painted
};

// The bands inside the inner rectangle: with both options the total band takes
// ProgressSplit percent of the cross direction, above (or left of) the item band. The item
// band's share is scaled from inner.Bottom (inner.Right when vertical), the coordinate and
// not the extent, so a frame's inset makes it one pixel larger. Nothing is clamped: a split
// outside 0..100 gives bands that pass the inner rectangle; coordinates wrap as 32-bit.
KY_EXPORT TkyProgressBands LayoutBands(const TRect& inner, TkyDrawPaintOptions options,
                                       TkyDrawOrientation orientation, std::int32_t progressSplit);

// The fill of the total progress in its band, growing from the band's Left (doHorisontal)
// or Bottom (doVertical). A non-empty fill is one pixel longer than its scaled extent unless
// its far end lies exactly on the band's far edge. The paint asks only with totalSize > 0;
// other values still give a defined rectangle by the rules of ScaleValue.
KY_EXPORT TRect TotalFillRect(const TRect& band, TkyDrawOrientation orientation, std::int64_t totalProcessed,
                              std::int64_t totalSize);

// The fill of one item in the item band: offset and processed are both scaled to the
// band's full length; the same one-pixel rule as for the total.
KY_EXPORT TRect ItemFillRect(const TRect& band, TkyDrawOrientation orientation, std::int64_t offset,
                             std::int64_t processed, std::int64_t totalSize);

namespace kyprogress_layout {

// A fill from start (in pixels along the band from its near edge) over extent pixels. A
// non-empty fill gets one more pixel unless its far end is exactly the band's far edge.
inline TRect Fill(const TRect& band, TkyDrawOrientation orientation, std::int32_t start,
                  std::int32_t extent) {
  TRect fill = band;
  if (orientation == doVertical) {
    fill.Bottom = WrapSub(band.Bottom, start);
    fill.Top = WrapSub(fill.Bottom, extent);
    if (extent != 0 && fill.Top != band.Top) fill.Top = WrapSub(fill.Top, 1);
  } else {
    fill.Left = WrapAdd(band.Left, start);
    fill.Right = WrapAdd(fill.Left, extent);
    if (extent != 0 && fill.Right != band.Right) fill.Right = WrapAdd(fill.Right, 1);
  }
  return fill;
}

inline std::int32_t BandLength(const TRect& band, TkyDrawOrientation orientation) {
  return orientation == doVertical ? WrapSub(band.Bottom, band.Top) : WrapSub(band.Right, band.Left);
}

}  // namespace kyprogress_layout

// A rectangle's place counted from the band's far end instead of its near one: mirrored
// across the band's middle along the bar, so that fills run right to left, or top to
// bottom. Nothing moves across the bar. Wraps as the fills do.
inline TRect MirrorAlong(const TRect& band, TkyDrawOrientation orientation, const TRect& r) {
  TRect m = r;
  if (orientation == doVertical) {
    const std::int32_t ends = WrapAdd(band.Top, band.Bottom);
    m.Top = WrapSub(ends, r.Bottom);
    m.Bottom = WrapSub(ends, r.Top);
  } else {
    const std::int32_t ends = WrapAdd(band.Left, band.Right);
    m.Left = WrapSub(ends, r.Right);
    m.Right = WrapSub(ends, r.Left);
  }
  return m;
}

// The same through a scaler, for painting many items of one band. A scaler made for
// another length or total is not used; the result is ItemFillRect's in every case.
inline TRect ItemFillRect(const TRect& band, TkyDrawOrientation orientation, std::int64_t offset,
                          std::int64_t processed, std::int64_t totalSize, const TkyValueScaler& scaler) {
  using namespace kyprogress_layout;
  if (scaler.Length() != BandLength(band, orientation) || scaler.Total() != totalSize)
    return ItemFillRect(band, orientation, offset, processed, totalSize);
  return Fill(band, orientation, LowPixels(scaler.Scale(offset)), LowPixels(scaler.Scale(processed)));
}

// The scaler of a band's items: its length along the bar (as ItemFillRect measures it) and
// the list's TotalSize.
KY_EXPORT TkyValueScaler BandScaler(const TRect& band, TkyDrawOrientation orientation,
                                    std::int64_t totalSize);

}  // namespace ky
