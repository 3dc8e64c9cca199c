// The toolkit's own drawings of the "progress" class. Internal to the themes layer: callers
// go through DrawThemeBackground, which checks the theme handle first.
#pragma once

#include <cstddef>
#include <cstdint>

#include "toolkit/graphics/Graphics.h"
#include "toolkit/graphics/PixelKernels.h"
#include "toolkit/themes/Themes.h"

namespace ky {

namespace progress_art {

// True when part and state name a drawing (state 0 is each part's default look).
bool IsKnownPartState(std::int32_t part, std::int32_t state);

// True when the drawing leaves some pixels of what lies behind it visible or blends over
// them. Only meaningful for a known part and state.
bool IsPartiallyTransparent(std::int32_t part, std::int32_t state);

// Paints a part and state over rect (device coordinates of dc) clipped to the device's
// clip, to *clip (device coordinates) when given, and to the surface. Returns the changed
// rectangle in surface coordinates, empty when nothing was visible or the part and state
// name no drawing. Runs on the fastest kernel path.
TRect Paint(TDeviceContext& dc, std::int32_t part, std::int32_t state, const TRect& rect, const TRect* clip);
// The same on the given kernel path: the same pixels on every path.
TRect Paint(pixel_kernels::TKernelPath path, TDeviceContext& dc, std::int32_t part, std::int32_t state,
            const TRect& rect, const TRect* clip);

// Paints each layer in turn over rect, as Paint of each in that order would: the same pixels
// (a layer that names no drawing paints nothing). Returns the changed rectangle, empty when
// no layer painted. A fill with short rows and the overlay that follows it are painted in one
// pass, the rectangle is placed once for all.
TRect PaintLayers(TDeviceContext& dc, const TThemeLayer* layers, std::size_t count, const TRect& rect,
                  const TRect* clip);
// The same on the given kernel path.
TRect PaintLayers(pixel_kernels::TKernelPath path, TDeviceContext& dc, const TThemeLayer* layers,
                  std::size_t count, const TRect& rect, const TRect* clip);

// Paints each stack in turn, as PaintLayers of its layers over its rectangle would, and tells
// dc.Changed (when set) of each changed rectangle as it goes. A stack with an empty rectangle,
// or with a count but no layers, paints nothing. Returns true when every stack was painted
// and every layer named a drawing. The layers must not change during the call.
bool PaintStacks(TDeviceContext& dc, const TThemeStack* stacks, std::size_t count, const TRect* clip);
// The same on the given kernel path.
bool PaintStacks(pixel_kernels::TKernelPath path, TDeviceContext& dc, const TThemeStack* stacks,
                 std::size_t count, const TRect* clip);

// Paints a part and state over rect as Paint would over pixels that all hold `under`: every
// visible pixel is set, those the drawing leaves alone to under itself (all of them when part
// and state name no drawing). The same pixels as filling the visible part with under and then
// Paint. Returns the visible rectangle in surface coordinates, empty when nothing is visible.
TRect PaintOver(TDeviceContext& dc, std::int32_t part, std::int32_t state, const TRect& rect,
                const TRect* clip, TPixel under);
// The same on the given kernel path.
TRect PaintOver(pixel_kernels::TKernelPath path, TDeviceContext& dc, std::int32_t part, std::int32_t state,
                const TRect& rect, const TRect* clip, TPixel under);
// PaintOver's plain form: the visible pixels set one at a time, then PaintPlain.
TRect PaintOverPlain(TDeviceContext& dc, std::int32_t part, std::int32_t state, const TRect& rect,
                     const TRect* clip, TPixel under);

// Paint's drawing built afresh for this call, ignoring what earlier calls kept: whatever
// was painted before, Paint gives the same pixels as this.
TRect PaintUncached(pixel_kernels::TKernelPath path, TDeviceContext& dc, std::int32_t part,
                    std::int32_t state, const TRect& rect, const TRect* clip);

// Paint's drawing made one pixel at a time from a plan built afresh: the plain form of what
// Paint computes, for tests that compare the two on any surface.
TRect PaintPlain(TDeviceContext& dc, std::int32_t part, std::int32_t state, const TRect& rect,
                 const TRect* clip);

}  // namespace progress_art

}  // namespace ky
