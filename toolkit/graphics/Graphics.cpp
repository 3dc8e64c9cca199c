// Colours, rectangles and raster surfaces.
#include "toolkit/graphics/Graphics.h"

#include "toolkit/graphics/PixelKernels.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

namespace ky {

// --- Colours ---------------------------------------------------------------------------

namespace {

constexpr TColor BGR(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  return static_cast<TColor>(std::uint32_t{r} | (std::uint32_t{g} << 8) | (std::uint32_t{b} << 16));
}

// The light theme every window of the toolkit uses. Index 25 has no meaning and shows black,
// as do indices past the table.
constexpr std::array<TColor, 31> kSystemColors = {
    BGR(200, 200, 200),  // COLOR_SCROLLBAR
    BGR(0, 0, 0),        // COLOR_BACKGROUND
    BGR(153, 180, 209),  // COLOR_ACTIVECAPTION
    BGR(191, 205, 219),  // COLOR_INACTIVECAPTION
    BGR(240, 240, 240),  // COLOR_MENU
    BGR(255, 255, 255),  // COLOR_WINDOW
    BGR(100, 100, 100),  // COLOR_WINDOWFRAME
    BGR(0, 0, 0),        // COLOR_MENUTEXT
    BGR(0, 0, 0),        // COLOR_WINDOWTEXT
    BGR(0, 0, 0),        // COLOR_CAPTIONTEXT
    BGR(180, 180, 180),  // COLOR_ACTIVEBORDER
    BGR(244, 247, 252),  // COLOR_INACTIVEBORDER
    BGR(171, 171, 171),  // COLOR_APPWORKSPACE
    BGR(0, 120, 215),    // COLOR_HIGHLIGHT
    BGR(255, 255, 255),  // COLOR_HIGHLIGHTTEXT
    BGR(240, 240, 240),  // COLOR_BTNFACE
    BGR(160, 160, 160),  // COLOR_BTNSHADOW
    BGR(109, 109, 109),  // COLOR_GRAYTEXT
    BGR(0, 0, 0),        // COLOR_BTNTEXT
    BGR(0, 0, 0),        // COLOR_INACTIVECAPTIONTEXT
    BGR(255, 255, 255),  // COLOR_BTNHIGHLIGHT
    BGR(105, 105, 105),  // COLOR_3DDKSHADOW
    BGR(227, 227, 227),  // COLOR_3DLIGHT
    BGR(0, 0, 0),        // COLOR_INFOTEXT
    BGR(255, 255, 225),  // COLOR_INFOBK
    BGR(0, 0, 0),        // 25: unused
    BGR(0, 102, 204),    // COLOR_HOTLIGHT
    BGR(185, 209, 234),  // COLOR_GRADIENTACTIVECAPTION
    BGR(215, 228, 242),  // COLOR_GRADIENTINACTIVECAPTION
    BGR(0, 120, 215),    // COLOR_MENUHILIGHT
    BGR(240, 240, 240),  // COLOR_MENUBAR
};

}  // namespace

TColor ColorToRGB(TColor color) {
  const auto value = static_cast<std::uint32_t>(color);
  if ((value >> 24) == 0xFFu) {
    const std::uint32_t index = value & 0xFFu;
    return index < kSystemColors.size() ? kSystemColors[index] : clBlack;
  }
  return static_cast<TColor>(value & 0x00FFFFFFu);
}

TPixel SystemColorToPixel(std::uint8_t index) {
  const auto rgb = static_cast<std::uint32_t>(index < kSystemColors.size() ? kSystemColors[index] : clBlack);
  return RGBPixel(static_cast<std::uint8_t>(rgb), static_cast<std::uint8_t>(rgb >> 8),
                  static_cast<std::uint8_t>(rgb >> 16));
}

TColor PixelToColor(TPixel pixel) {
  const std::uint32_t r = (pixel >> 16) & 0xFFu, g = (pixel >> 8) & 0xFFu, b = pixel & 0xFFu;
  return static_cast<TColor>(r | (g << 8) | (b << 16));
}

// --- Rectangles ------------------------------------------------------------------------

TRect Bounds(std::int32_t left, std::int32_t top, std::int32_t width, std::int32_t height) {
  return TRect{left, top, WrapAdd(left, width), WrapAdd(top, height)};
}

namespace {

// The top-left corner moves by (dx1, dy1), the bottom-right one by (dx2, dy2), wrapping.
bool MoveCorners(TRect& rect, std::int32_t dx1, std::int32_t dy1, std::int32_t dx2, std::int32_t dy2) {
  rect.Left = WrapAdd(rect.Left, dx1);
  rect.Top = WrapAdd(rect.Top, dy1);
  rect.Right = WrapAdd(rect.Right, dx2);
  rect.Bottom = WrapAdd(rect.Bottom, dy2);
  return true;
}

}  // namespace

bool InflateRect(TRect& rect, std::int32_t dx, std::int32_t dy) {
  return MoveCorners(rect, WrapSub(0, dx), WrapSub(0, dy), dx, dy);
}

bool OffsetRect(TRect& rect, std::int32_t dx, std::int32_t dy) { return MoveCorners(rect, dx, dy, dx, dy); }

TRect IntersectRect(const TRect& a, const TRect& b) {
  // Only comparisons, so any pair of 32-bit rectangles works; an inverted input yields an
  // empty overlap.
  const TRect r{std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right),
                std::min(a.Bottom, b.Bottom)};
  return r.IsEmpty() ? TRect{} : r;
}

std::string ToString(const TRect& r) {
  return "(" + std::to_string(r.Left) + ", " + std::to_string(r.Top) + ", " + std::to_string(r.Right) + ", " +
         std::to_string(r.Bottom) + ")";
}

// --- Surfaces --------------------------------------------------------------------------

namespace {

// The pixel count of a request, or 0 for an empty one; raises for one past the limits.
std::size_t CheckedPixelCount(std::int32_t width, std::int32_t height) {
  if (width <= 0 || height <= 0) return 0;
  const std::int64_t count = std::int64_t{width} * height;
  if (width > TSurface::MaxSurfaceSide || height > TSurface::MaxSurfaceSide ||
      count > TSurface::MaxSurfacePixels) {
    throw EOutOfResources("Cannot create a bitmap of " + std::to_string(width) + " x " +
                          std::to_string(height) + " pixels: the limit is " +
                          std::to_string(TSurface::MaxSurfaceSide) + " pixels a side and " +
                          std::to_string(TSurface::MaxSurfacePixels) + " pixels in all");
  }
  return static_cast<std::size_t>(count);
}

}  // namespace

TSurface::TSurface(std::int32_t width, std::int32_t height) { Allocate(width, height, true); }

TSurface::TSurface(std::int32_t width, std::int32_t height, Uninitialized) { Allocate(width, height, false); }

TSurface::TSurface(TPixel* pixels, std::int32_t width, std::int32_t height, std::ptrdiff_t stride) {
  if (pixels == nullptr || CheckedPixelCount(width, height) == 0 || stride < width) return;
  data_ = pixels;
  width_ = width;
  height_ = height;
  stride_ = stride;
}

TSurface::TSurface(const TSurface& other) { *this = other; }

TSurface& TSurface::operator=(const TSurface& other) {
  if (this == &other) return *this;
  if (!other.IsView()) {
    pixels_ = other.pixels_;
    data_ = pixels_.empty() ? nullptr : pixels_.data();
    width_ = other.width_;
    height_ = other.height_;
    stride_ = other.stride_;
    return *this;
  }
  // A copy of a view owns its pixels, rows next to each other.
  std::vector<TPixel, DefaultInitAllocator<TPixel>> pixels(std::size_t(other.width_) *
                                                           std::size_t(other.height_));
  for (std::int32_t y = 0; y < other.height_; ++y)
    std::memcpy(pixels.data() + std::size_t(y) * std::size_t(other.width_), other.Row(y),
                std::size_t(other.width_) * sizeof(TPixel));
  pixels_.swap(pixels);
  data_ = pixels_.data();
  width_ = other.width_;
  height_ = other.height_;
  stride_ = other.width_;
  return *this;
}

TSurface::TSurface(TSurface&& other) noexcept { *this = std::move(other); }

TSurface& TSurface::operator=(TSurface&& other) noexcept {
  if (this == &other) return *this;
  // A moved vector keeps its block, so data_ stays valid for an owned surface too.
  pixels_ = std::move(other.pixels_);
  data_ = other.data_;
  width_ = other.width_;
  height_ = other.height_;
  stride_ = other.stride_;
  other.pixels_.clear();
  other.data_ = nullptr;
  other.width_ = other.height_ = 0;
  other.stride_ = 0;
  return *this;
}

void TSurface::Resize(std::int32_t width, std::int32_t height) { Allocate(width, height, true); }

void TSurface::Allocate(std::int32_t width, std::int32_t height, bool zero) {
  const std::size_t count = CheckedPixelCount(width, height);
  // Build the new block first so that a failed request leaves the surface as it was.
  std::vector<TPixel, DefaultInitAllocator<TPixel>> pixels(count);
  if (zero) FillPixels(pixels.data(), count, 0);
  pixels_.swap(pixels);
  width_ = count ? width : 0;
  height_ = count ? height : 0;
  stride_ = width_;
  data_ = count ? pixels_.data() : nullptr;
}

void TSurface::FillClipped(const TRect& r, TPixel value) {
  // The contract says r is inside the surface; clipping again keeps a careless caller from
  // writing outside the block.
  const TRect c = IntersectRect(r, TRect{0, 0, width_, height_});
  if (c.IsEmpty()) return;
  const auto w = static_cast<std::size_t>(c.Right - c.Left);
  TPixel* row = Row(c.Top);
  const auto rows = static_cast<std::size_t>(c.Bottom - c.Top);
  if (c.Left == 0 && c.Right == width_ && stride_ == width_) {
    // Whole rows lie next to each other: one long fill.
    FillPixels(row, w * rows, value);
    return;
  }
  pixel_kernels::FillSpans(pixel_kernels::FastestKernelPath(), row + c.Left,
                           static_cast<std::size_t>(stride_), rows, w, value);
}

void TSurface::FillStripesInside(const TRect& r, bool acrossRows, std::int64_t first, const TStripe* stripes,
                                 std::size_t count) {
  const auto w = static_cast<std::size_t>(r.Right - r.Left);
  const auto stride = static_cast<std::size_t>(stride_);
  const std::int64_t extent = acrossRows ? r.Bottom - r.Top : r.Right - r.Left;
  TPixel* row = Row(r.Top) + r.Left;
  const pixel_kernels::TKernelPath path = pixel_kernels::FastestKernelPath();
  // Each stripe over its rows (or columns) of r: from its From to the next stripe's.
  for (std::size_t k = 0; k < count; ++k) {
    const std::int64_t from = std::max<std::int64_t>(stripes[k].From - first, 0);
    const std::int64_t to = k + 1 < count ? std::min(stripes[k + 1].From - first, extent) : extent;
    if (from >= to) continue;
    const TPixel pixel = ColorToPixel(stripes[k].Color);
    const auto a = static_cast<std::size_t>(from), n = static_cast<std::size_t>(to - from);
    if (acrossRows) {
      pixel_kernels::FillSpans(path, row + a * stride, stride, n, w, pixel);
    } else {
      pixel_kernels::FillSpans(path, row + a, stride, 1, n,
                               pixel);  // the first row; the others copy it below
    }
  }
  if (acrossRows || r.Bottom - r.Top < 2) return;
  pixel_kernels::RepeatPixels(path, row + stride, stride, static_cast<std::size_t>(r.Bottom - r.Top - 1), row,
                              w);
}

}  // namespace ky
