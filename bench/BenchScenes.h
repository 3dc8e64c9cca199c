// What the benchmarks paint: the target sizes, the looks, the lists and a bar set up with
// them, and the list of rectangles and colours a hand-written raster bar fills to paint the
// same picture. Case names follow one pattern, so that the report can pair every case with
// the floor and the peers of the same size: "<kind>/<look>/<W>x<H>/parts:<n>".
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "component/kyProgressBar.h"
#include "toolkit/graphics/Graphics.h"

using namespace ky;

namespace kybench {

// A target: a bar of W x H pixels painted at (X, Y) of a target surface. The list-view cell
// lies inside a larger list view, as the sample paints it; the others fill their target.
struct TTarget {
  const char* Name;  // "518x25"
  std::int32_t Width, Height;
  std::int32_t SurfaceWidth, SurfaceHeight;
  std::int32_t X, Y;
  TkyDrawOrientation Orientation;

  TRect Rect() const { return TRect{X, Y, X + Width, Y + Height}; }
};

const std::vector<TTarget>& Targets();
const TTarget& TargetNamed(const std::string& name);

enum TLook : std::uint8_t { lk3D, lkFlat, lkThemed };
const char* LookName(TLook look);

inline constexpr std::int64_t kPartCounts[] = {5, 100, 10000};
// Divisible by every part count, so all parts have one size.
inline constexpr std::int64_t kTotalSize = 3'000'000;

// A bar without a parent in the given look and orientation, its own list holding `parts`
// parts each about one third processed and in process. Made with no parent, so setting up
// the list paints nothing.
std::unique_ptr<TkyProgressBar> MakeBar(TLook look, TkyDrawOrientation orientation, std::int64_t parts);

// Fills a bar's list with `parts` equal parts of kTotalSize, each one third processed.
void FillList(TkyResourceStateList& list, std::int64_t parts);

// One solid fill of a raster bar: what a hand-written bar paints, in order.
struct TFillOp {
  TRect Rect;  // in the bar's own coordinates, (0, 0) at its top-left
  TPixel Pixel;
};

// The fills that paint exactly what DrawProgress paints for a classic bar (frame, background,
// total, parts; shaded bands as four fills and a middle), worked out from the same layout.
std::vector<TFillOp> ClassicFillOps(TkyProgressBar& bar, std::int32_t width, std::int32_t height);

// In the child of the fresh-process case (its environment says so): times that case's one
// call, prints the nanoseconds and returns true; the program then exits. False otherwise.
bool RunFreshChild();

// Visual styles in use, as a program with the common-controls 6 manifest has them.
void EnableVisualStyles();

}  // namespace kybench
