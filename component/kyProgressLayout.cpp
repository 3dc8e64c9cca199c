#include "component/kyProgressLayout.h"

namespace ky {

namespace {

// Value / Total x Length in pixels.
std::int32_t Pixels(std::int32_t length, std::int64_t value, std::int64_t total) {
  return LowPixels(ScaleValue(length, value, total));
}

}  // namespace

TkyProgressBands LayoutBands(const TRect& inner, TkyDrawPaintOptions options, TkyDrawOrientation orientation,
                             std::int32_t progressSplit) {
  const bool total = options.Contains(dpDrawTotal), items = options.Contains(dpDrawItems);
  TkyProgressBands bands;
  if (total && !items) {
    bands.Total = inner;
  } else if (items && !total) {
    bands.Item = inner;
  } else if (total && items) {
    // The item band's share; computed in 64 bits so that no split value can overflow.
    const std::int64_t itemShare = std::int64_t{100} - progressSplit;
    // The Length is the far coordinate, not the extent: with a frame the bands are cut from
    // a length one pixel longer than the inner rectangle.
    if (orientation == doVertical) {
      const std::int32_t cut = Pixels(inner.Right, itemShare, 100);
      const std::int32_t edge = WrapSub(inner.Right, cut);
      bands.Total = Rect(inner.Left, inner.Top, edge, inner.Bottom);
      bands.Item = Rect(edge, inner.Top, inner.Right, inner.Bottom);
    } else {
      const std::int32_t cut = Pixels(inner.Bottom, itemShare, 100);
      const std::int32_t edge = WrapSub(inner.Bottom, cut);
      bands.Total = Rect(inner.Left, inner.Top, inner.Right, edge);
      bands.Item = Rect(inner.Left, edge, inner.Right, inner.Bottom);
    }
  }
  return bands;
}

using kyprogress_layout::BandLength;
using kyprogress_layout::Fill;

TRect TotalFillRect(const TRect& band, TkyDrawOrientation orientation, std::int64_t totalProcessed,
                    std::int64_t totalSize) {
  const std::int32_t length = BandLength(band, orientation);
  return Fill(band, orientation, 0, Pixels(length, totalProcessed, totalSize));
}

TRect ItemFillRect(const TRect& band, TkyDrawOrientation orientation, std::int64_t offset,
                   std::int64_t processed, std::int64_t totalSize) {
  const std::int32_t length = BandLength(band, orientation);
  return Fill(band, orientation, Pixels(length, offset, totalSize), Pixels(length, processed, totalSize));
}

TkyValueScaler BandScaler(const TRect& band, TkyDrawOrientation orientation, std::int64_t totalSize) {
  return TkyValueScaler(BandLength(band, orientation), totalSize);
}

}  // namespace ky
