// Placing a drawing on a surface, and painting plans: on the kernel path given, the same
// pixels on every path. A drawing's cost follows its visible area, whatever its rectangle.
#pragma once

#include <cstddef>
#include <cstdint>

#include "toolkit/graphics/Graphics.h"
#include "toolkit/graphics/PixelKernels.h"
#include "toolkit/themes/ProgressArtPlan.h"
#include "toolkit/themes/Themes.h"

namespace ky {

namespace progress_art {

namespace detail {

using pixel_kernels::TKernelPath;

// Where a drawing lands: its rectangle and visible part in surface coordinates, and its
// geometry in its own coordinates.
struct Placement {
  std::int64_t left, top, right, bottom;
  std::int64_t vl, vt, vr, vb;
  Geometry g;
};

// The geometry of a placed drawing, from the placement's corners. Callers that key on it build
// it afresh from these: copied from p.g right after Place stored it, its wide loads would stall
// on the narrow stores.
[[gnu::always_inline]] inline Geometry GeometryOf(bool vertical, const Placement& p) {
  if (vertical) {
    return {p.bottom - p.top, p.right - p.left, p.bottom - p.vb,
            p.bottom - p.vt,  p.vl - p.left,    p.vr - p.left};
  }
  return {p.right - p.left, p.bottom - p.top, p.vl - p.left, p.vr - p.left, p.vt - p.top, p.vb - p.top};
}

// False when nothing is visible; p is then left incomplete. Inline: the placement is read
// right after it is stored, and as a call its wide loads stall on the narrow stores.
[[gnu::always_inline]] inline bool Place(const TDeviceContext& dc, bool vertical, const TRect& rect,
                                         const TRect* clip, Placement& p) {
  if (dc.Surface == nullptr || dc.Surface->Empty()) return false;
  // The part's rectangle in surface coordinates, in 64 bits: it may lie far outside.
  const TRect64 r = DeviceToSurface(dc, rect);
  TRect v = ClipToDevice(dc, r);
  if (clip != nullptr) v = IntersectRect(v, ClipToDevice(dc, DeviceToSurface(dc, *clip)));
  if (v.IsEmpty()) return false;
  const std::int64_t left = r.Left, top = r.Top, right = r.Right, bottom = r.Bottom;
  const std::int64_t vl = v.Left, vt = v.Top, vr = v.Right, vb = v.Bottom;
  p.left = left;
  p.top = top;
  p.right = right;
  p.bottom = bottom;
  p.vl = vl;
  p.vt = vt;
  p.vr = vr;
  p.vb = vb;
  p.g = GeometryOf(vertical, p);
  return true;
}

inline TRect VisibleRect(const Placement& p) {
  return TRect{static_cast<std::int32_t>(p.vl), static_cast<std::int32_t>(p.vt),
               static_cast<std::int32_t>(p.vr), static_cast<std::int32_t>(p.vb)};
}

// A plan painted where p places it, on the path given.
void Render(TKernelPath path, TSurface& s, const Plan& plan, bool vertical, const Placement& p);

// The layers in turn, as Paint of each; a fill with short rows and the overlay that follows it
// in one pass. known, when given, is where the rectangle lands for parts of knownVertical.
TRect PaintEachLayer(TKernelPath path, TDeviceContext& dc, const TThemeLayer* layers, std::size_t count,
                     const TRect& rect, const TRect* clip, const Placement* known = nullptr,
                     bool knownVertical = false);

}  // namespace detail

}  // namespace progress_art

}  // namespace ky
