// A drawing over pixels of one colour: the bar's trough, painted over a cleared bitmap or its
// backdrop at every paint. Its pixels are then a function of the drawing and that colour
// alone, so they are kept per thread and copied while both stay the same.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "toolkit/graphics/PixelKernels.h"
#include "toolkit/themes/ProgressArt.h"
#include "toolkit/themes/ProgressArtCache.h"
#include "toolkit/themes/ProgressArtPlan.h"
#include "toolkit/themes/ProgressArtRender.h"

namespace ky {

namespace progress_art {

namespace detail {

namespace {

using pixel_kernels::CopyPixelRows;
using pixel_kernels::FastestKernelPath;
using pixel_kernels::FillPixels;

// The whole input of the pixels: the drawing, its orientation (the plan is the same both
// ways, the pixels turned) and the colour below.
struct OverKey {
  Drawing drawing{};
  bool vertical = false;
  TPixel under = 0;
  friend bool operator==(const OverKey&, const OverKey&) = default;
};

// The visible rectangle's rows one after another.
struct OverPicture {
  bool known = false;
  std::vector<TPixel> pixels;
};

// At most this many pixels are kept for a picture (512 KB): a trough of 1036 x 50 device pixels
// fits; larger drawings are painted afresh.
constexpr std::int64_t kMaxOverPixels = std::int64_t{1} << 17;

KeptPieces<OverKey, OverPicture, 4>& OverPictures() {
  thread_local KeptPieces<OverKey, OverPicture, 4> pictures;
  return pictures;
}

void FillVisible(TKernelPath path, TSurface& s, const TRect& v, TPixel under) {
  const auto n = static_cast<std::size_t>(v.Right - v.Left);
  for (std::int32_t y = v.Top; y < v.Bottom; ++y) FillPixels(path, s.Row(y) + v.Left, n, under);
}

// The rectangle a drawing of any orientation would be visible in; empty when none is.
TRect VisibleOf(const TDeviceContext& dc, const TRect& rect, const TRect* clip) {
  if (dc.Surface == nullptr || dc.Surface->Empty()) return {};
  TRect v = ClipToDevice(dc, DeviceToSurface(dc, rect));
  if (clip != nullptr) v = IntersectRect(v, ClipToDevice(dc, DeviceToSurface(dc, *clip)));
  return v.IsEmpty() ? TRect{} : v;
}

TRect PaintOverOnPath(TKernelPath path, TDeviceContext& dc, std::int32_t part, std::int32_t state,
                      const TRect& rect, const TRect* clip, TPixel under) {
  const PartRow* row = KnownPart(part, state);
  Placement p;
  if (row == nullptr || !Place(dc, row->vertical, rect, clip, p)) {
    const TRect v = VisibleOf(dc, rect, clip);
    if (!v.IsEmpty()) FillVisible(path, *dc.Surface, v, under);
    return v;
  }
  TSurface& s = *dc.Surface;
  const TRect v = VisibleRect(p);
  const std::int64_t width = p.vr - p.vl, height = p.vb - p.vt;
  const Drawing drawing{row->art, state, GeometryOf(row->vertical, p)};
  if (width * height > kMaxOverPixels) {
    FillVisible(path, s, v, under);
    Render(path, s, CachedPlan(drawing), row->vertical, p);
    return v;
  }
  OverPicture& picture = OverPictures().Get(OverKey{drawing, row->vertical, under},
                                            [](const OverKey&, OverPicture& fresh) { fresh.known = false; });
  TPixel* const corner = s.Row(v.Top) + v.Left;
  const auto rows = static_cast<std::size_t>(height), n = static_cast<std::size_t>(width);
  if (!picture.known) {
    FillVisible(path, s, v, under);
    Render(path, s, CachedPlan(drawing), row->vertical, p);
    if (picture.pixels.size() < rows * n) picture.pixels.resize(rows * n);  // grown only: no clearing
    CopyPixelRows(path, picture.pixels.data(), width, corner, s.Stride(), rows, n);
    picture.known = true;
    return v;
  }
  CopyPixelRows(path, corner, s.Stride(), picture.pixels.data(), width, rows, n);
  return v;
}

}  // namespace

}  // namespace detail

using namespace detail;

TRect PaintOver(TDeviceContext& dc, std::int32_t part, std::int32_t state, const TRect& rect,
                const TRect* clip, TPixel under) {
  return PaintOverOnPath(FastestKernelPath(), dc, part, state, rect, clip, under);
}

TRect PaintOver(pixel_kernels::TKernelPath path, TDeviceContext& dc, std::int32_t part, std::int32_t state,
                const TRect& rect, const TRect* clip, TPixel under) {
  return PaintOverOnPath(path, dc, part, state, rect, clip, under);
}

TRect PaintOverPlain(TDeviceContext& dc, std::int32_t part, std::int32_t state, const TRect& rect,
                     const TRect* clip, TPixel under) {
  const TRect v = VisibleOf(dc, rect, clip);
  for (std::int32_t y = v.Top; y < v.Bottom; ++y) {
    for (std::int32_t x = v.Left; x < v.Right; ++x) dc.Surface->SetPixel(x, y, under);
  }
  PaintPlain(dc, part, state, rect, clip);
  return v;
}

}  // namespace progress_art

}  // namespace ky
