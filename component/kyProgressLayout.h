// Geometry of a progress bar: where the total band and the item band lie, and the fill
// rectangle of the total and of each item. Pure functions, no drawing and no state.
#pragma once

#include <cstdint>

#include "toolkit/core/Sets.h"
#include "toolkit/graphics/Graphics.h"

enum TkyDrawPaintOption : std::uint8_t { dpDrawTotal, dpDrawItems };
using TkyDrawPaintOptions = TSet<TkyDrawPaintOption, std::uint8_t>;

// doHorisontal fills left to right, doVertical bottom to top.
enum TkyDrawOrientation : std::uint8_t { doHorisontal, doVertical };

// Value / Total x Length, rounded as x87 extended precision does it: the quotient rounded to
// a 64-bit significand, the product rounded again, then to the nearest integer with ties to
// even. Callers use the low 32 bits as a pixel count.
//
// Results beyond the signed 64-bit range saturate to INT64_MIN or INT64_MAX. Total = 0 gives
// what the extended steps give once their infinities saturate and NaN becomes 0: 0 when
// Value or Length is 0, otherwise the saturated value with the sign of Value x Length.
// Every input has a defined result; the computation is exact integer arithmetic.
std::int64_t ScaleValue(std::int32_t Length, std::int64_t Value, std::int64_t Total);

// The same result through the exact path alone, without the shortcut ScaleValue takes when
// the answer cannot be near a tie. For tests and benchmarks.
std::int64_t ScaleValueExact(std::int32_t Length, std::int64_t Value, std::int64_t Total);

// The four steps carried out on x87 long double, the reference that ScaleValue must agree
// with on every input (same saturation and Total = 0 rules). Only where long double has a
// 64-bit significand; elsewhere HasScaleValueX87() is false and the call returns 0.
bool HasScaleValueX87();
std::int64_t ScaleValueX87(std::int32_t Length, std::int64_t Value, std::int64_t Total);

struct TkyProgressBands {
  TRect Total;  // the band of the total progress; (0, 0, 0, 0) when not painted
  TRect Item;   // the band of the items; (0, 0, 0, 0) when not painted
};

// The bands inside the inner rectangle: with both options the total band takes
// ProgressSplit percent of the cross direction, above (or left of) the item band. The item
// band's share is scaled from inner.Bottom (inner.Right when vertical), the coordinate and
// not the extent, so a frame's inset makes it one pixel larger. Nothing is clamped: a split
// outside 0..100 gives bands that pass the inner rectangle; coordinates wrap as 32-bit.
TkyProgressBands LayoutBands(const TRect& inner, TkyDrawPaintOptions options,
                             TkyDrawOrientation orientation, std::int32_t progressSplit);

// The fill of the total progress in its band, growing from the band's Left (doHorisontal)
// or Bottom (doVertical). A non-empty fill is one pixel longer than its scaled extent unless
// its far end lies exactly on the band's far edge. The paint asks only with totalSize > 0;
// other values still give a defined rectangle by the rules of ScaleValue.
TRect TotalFillRect(const TRect& band, TkyDrawOrientation orientation,
                    std::int64_t totalProcessed, std::int64_t totalSize);

// The fill of one item in the item band: offset and processed are both scaled to the
// band's full length; the same one-pixel rule as for the total.
TRect ItemFillRect(const TRect& band, TkyDrawOrientation orientation, std::int64_t offset,
                   std::int64_t processed, std::int64_t totalSize);
