// Canvases, device bitmaps and memory bitmaps.
#include "toolkit/graphics/Graphics.h"

#include <algorithm>
#include <cstring>

namespace ky {

namespace {

// The smallest rectangle holding both; an empty side is ignored.
TRect Union(const TRect& a, const TRect& b) {
  if (a.IsEmpty()) return b;
  if (b.IsEmpty()) return a;
  return TRect{std::min(a.Left, b.Left), std::min(a.Top, b.Top), std::max(a.Right, b.Right),
               std::max(a.Bottom, b.Bottom)};
}

}  // namespace

// --- Canvas ----------------------------------------------------------------------------

TCanvas::TCanvas(TSurface* surface, TPoint origin, TRect clip) { SetDevice(surface, origin, clip); }

void TCanvas::SetDevice(TSurface* surface, TPoint origin, TRect clip) {
  // The Changed callback stays: it belongs to whoever owns the canvas, not to the device.
  dc_.Surface = surface;
  dc_.Origin = origin;
  dc_.Clip = surface ? IntersectRect(clip, TRect{0, 0, surface->Width(), surface->Height()}) : TRect{};
}

void TCanvas::FillRect(const TRect& r) {
  if (dc_.Surface == nullptr) return;
  const TRect s = ClipToDevice(dc_, DeviceToSurface(dc_, r));
  if (s.IsEmpty()) return;
  dc_.Surface->FillClipped(s, brushPixel_);
  if (dc_.Changed) dc_.Changed(s);
}

void TCanvas::FillStripes(const TRect& r, bool acrossRows, const TStripe* stripes, std::size_t count) {
  if (count == 0 || dc_.Surface == nullptr) return;
  TRect s = ClipToDevice(dc_, DeviceToSurface(dc_, r));
  if (s.IsEmpty()) return;
  // Offsets from the fill's edge, in 64 bits: the edge may lie far outside the clip. Rows or
  // columns before the first stripe are cut off.
  const std::int64_t edge =
      acrossRows ? std::int64_t{r.Top} + dc_.Origin.Y : std::int64_t{r.Left} + dc_.Origin.X;
  std::int32_t& near = acrossRows ? s.Top : s.Left;
  const std::int32_t far = acrossRows ? s.Bottom : s.Right;
  if (near - edge < stripes[0].From) {
    if (far - edge <= stripes[0].From) return;
    near = static_cast<std::int32_t>(edge + stripes[0].From);
  }
  dc_.Surface->FillStripesInside(s, acrossRows, near - edge, stripes, count);
  if (dc_.Changed) dc_.Changed(s);
}

void TCanvas::FrameRect(const TRect& r) {
  if (r.IsEmpty() || dc_.Surface == nullptr) return;
  // Top and bottom rows span the full width; the sides lie between them. r is not empty,
  // so Top + 1 <= Bottom and Left + 1 <= Right: none of these sums overflows.
  const TRect pieces[4] = {
      {r.Left, r.Top, r.Right, r.Top + 1},
      {r.Left, r.Bottom - 1, r.Right, r.Bottom},
      {r.Left, r.Top + 1, r.Left + 1, r.Bottom - 1},
      {r.Right - 1, r.Top + 1, r.Right, r.Bottom - 1},
  };
  TRect changed;
  for (const TRect& piece : pieces) {
    const TRect s = ClipToDevice(dc_, DeviceToSurface(dc_, piece));
    if (s.IsEmpty()) continue;
    dc_.Surface->FillClipped(s, brushPixel_);
    changed = Union(changed, s);
  }
  if (!changed.IsEmpty() && dc_.Changed) dc_.Changed(changed);
}

void TCanvas::Draw(std::int32_t x, std::int32_t y, const TBitmap* bitmap) {
  if (bitmap == nullptr || bitmap->Surface() == nullptr) return;
  DrawSurface(x, y, *bitmap->Surface());
}

void TCanvas::DrawSurface(std::int32_t x, std::int32_t y, const TSurface& surface) {
  if (surface.Empty() || dc_.Surface == nullptr) return;
  // The destination in surface coordinates, taken in 64 bits: x + width may pass INT32_MAX.
  const std::int64_t dx = std::int64_t{x} + dc_.Origin.X, dy = std::int64_t{y} + dc_.Origin.Y;
  const TRect d = ClipToDevice(dc_, TRect64{dx, dy, dx + surface.Width(), dy + surface.Height()});
  if (d.IsEmpty()) return;

  const auto width = static_cast<std::size_t>(d.Right - d.Left);
  const auto srcX = static_cast<std::int32_t>(d.Left - dx), srcY = static_cast<std::int32_t>(d.Top - dy);
  const std::int32_t dstX = d.Left, dstY = d.Top;
  const std::int32_t rows = d.Bottom - d.Top;
  if (&surface == dc_.Surface) {
    // Drawing a surface onto itself: source and destination may overlap, so copy with
    // memmove in the order that reads each row before it is overwritten.
    const bool upwards = dstY <= srcY;
    for (std::int32_t i = 0; i < rows; ++i) {
      const std::int32_t row = upwards ? i : rows - 1 - i;
      std::memmove(dc_.Surface->Row(dstY + row) + dstX, surface.Row(srcY + row) + srcX,
                   width * sizeof(TPixel));
    }
  } else {
    for (std::int32_t i = 0; i < rows; ++i) {
      std::memcpy(dc_.Surface->Row(dstY + i) + dstX, surface.Row(srcY + i) + srcX, width * sizeof(TPixel));
    }
  }
  if (dc_.Changed) {
    dc_.Changed(d);
  }
}

TPixel TCanvas::Pixel(std::int32_t x, std::int32_t y) const {
  if (dc_.Surface == nullptr) return 0;
  const std::int64_t sx = std::int64_t{x} + dc_.Origin.X, sy = std::int64_t{y} + dc_.Origin.Y;
  const TRect at = ClipToDevice(dc_, TRect64{sx, sy, sx + 1, sy + 1});
  if (at.IsEmpty()) return 0;
  return dc_.Surface->Pixel(at.Left, at.Top);
}

// --- Device bitmaps --------------------------------------------------------------------

HBITMAP CreateCompatibleBitmap(HDC /*dc*/, std::int32_t width, std::int32_t height) {
  // Every device of the toolkit uses the same pixel format, so the device adds nothing.
  return std::make_unique<TSurface>(width, height);
}

HBITMAP CreateUninitializedBitmap(HDC /*dc*/, std::int32_t width, std::int32_t height) {
  return std::make_unique<TSurface>(width, height, TSurface::Uninitialized{});
}

// --- Bitmap ----------------------------------------------------------------------------

TBitmap::TBitmap() = default;
TBitmap::~TBitmap() = default;

void TBitmap::SetHandle(HBITMAP bitmap) {
  surface_ = std::move(bitmap);
  if (canvas_) canvas_->SetDevice(surface_.get(), TPoint{}, TRect{0, 0, Width(), Height()});
}

void TBitmap::SetSize(std::int32_t width, std::int32_t height) {
  const bool wantEmpty = width <= 0 || height <= 0;
  if (surface_ &&
      (wantEmpty ? surface_->Empty() : surface_->Width() == width && surface_->Height() == height)) {
    return;
  }
  // The picture keeps what fits of its old content at the top left; new pixels are 0.
  // A refused size raises before anything changes.
  auto next = std::make_unique<TSurface>(width, height);
  if (surface_ && !next->Empty()) {
    TCanvas copier(next.get(), TPoint{}, TRect{0, 0, next->Width(), next->Height()});
    copier.DrawSurface(0, 0, *surface_);
  }
  SetHandle(std::move(next));
}

TCanvas* TBitmap::Canvas() {
  if (!canvas_) {
    canvas_ = std::make_unique<TCanvas>();
    canvas_->SetDevice(surface_.get(), TPoint{}, TRect{0, 0, Width(), Height()});
  }
  return canvas_.get();
}

}  // namespace ky
