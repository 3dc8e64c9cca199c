// Colours, rectangles, raster surfaces, canvases and bitmaps of the toolkit.
//
// A TSurface is a block of 32-bit pixels, 0xFFRRGGBB (opaque; the layout of Qt's
// QImage::Format_RGB32, so a window shows a surface without converting it). A TCanvas
// paints on a device: a surface seen through an origin and a clip rectangle, so that one
// canvas can stand for a region of a larger surface (a control on its parent's backing store).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "kyProgressExport.h"
#include "toolkit/core/Classes.h"

namespace ky {

// --- Colours ---------------------------------------------------------------------------

// 0x00BBGGRR, red in the lowest byte. A top byte of 0xFF names a system colour by the
// index in the low byte (clWindow = 0xFF000005).
using TColor = std::int32_t;

constexpr TColor SystemColor(std::uint8_t index) { return static_cast<TColor>(0xFF000000u | index); }

enum : std::uint8_t {  // system colour indices
  COLOR_SCROLLBAR = 0,
  COLOR_BACKGROUND = 1,
  COLOR_ACTIVECAPTION = 2,
  COLOR_INACTIVECAPTION = 3,
  COLOR_MENU = 4,
  COLOR_WINDOW = 5,
  COLOR_WINDOWFRAME = 6,
  COLOR_MENUTEXT = 7,
  COLOR_WINDOWTEXT = 8,
  COLOR_CAPTIONTEXT = 9,
  COLOR_ACTIVEBORDER = 10,
  COLOR_INACTIVEBORDER = 11,
  COLOR_APPWORKSPACE = 12,
  COLOR_HIGHLIGHT = 13,
  COLOR_HIGHLIGHTTEXT = 14,
  COLOR_BTNFACE = 15,
  COLOR_BTNSHADOW = 16,
  COLOR_GRAYTEXT = 17,
  COLOR_BTNTEXT = 18,
  COLOR_INACTIVECAPTIONTEXT = 19,
  COLOR_BTNHIGHLIGHT = 20,
  COLOR_3DDKSHADOW = 21,
  COLOR_3DLIGHT = 22,
  COLOR_INFOTEXT = 23,
  COLOR_INFOBK = 24,
  COLOR_HOTLIGHT = 26,
  COLOR_GRADIENTACTIVECAPTION = 27,
  COLOR_GRADIENTINACTIVECAPTION = 28,
  COLOR_MENUHILIGHT = 29,
  COLOR_MENUBAR = 30,
};

constexpr TColor clBlack = 0x000000, clMaroon = 0x000080, clGreen = 0x008000, clOlive = 0x008080,
                 clNavy = 0x800000, clPurple = 0x800080, clTeal = 0x808000, clGray = 0x808080,
                 clSilver = 0xC0C0C0, clRed = 0x0000FF, clLime = 0x00FF00, clYellow = 0x00FFFF,
                 clBlue = 0xFF0000, clFuchsia = 0xFF00FF, clAqua = 0xFFFF00, clWhite = 0xFFFFFF;
constexpr TColor clNone = 0x1FFFFFFF, clDefault = 0x20000000;
constexpr TColor clScrollBar = SystemColor(COLOR_SCROLLBAR), clWindow = SystemColor(COLOR_WINDOW),
                 clWindowFrame = SystemColor(COLOR_WINDOWFRAME), clWindowText = SystemColor(COLOR_WINDOWTEXT),
                 clBtnFace = SystemColor(COLOR_BTNFACE), clBtnShadow = SystemColor(COLOR_BTNSHADOW),
                 clBtnHighlight = SystemColor(COLOR_BTNHIGHLIGHT), clBtnText = SystemColor(COLOR_BTNTEXT),
                 clHighlight = SystemColor(COLOR_HIGHLIGHT),
                 clHighlightText = SystemColor(COLOR_HIGHLIGHTTEXT), clGrayText = SystemColor(COLOR_GRAYTEXT),
                 cl3DDkShadow = SystemColor(COLOR_3DDKSHADOW), cl3DLight = SystemColor(COLOR_3DLIGHT);

// The plain colour (0x00BBGGRR) a colour shows as: system colours through the toolkit's one
// table of light-theme values, plain colours as they are (top byte cleared).
KY_EXPORT TColor ColorToRGB(TColor color);

using TPixel = std::uint32_t;  // 0xFFRRGGBB

KY_EXPORT TColor PixelToColor(TPixel pixel);  // 0x00BBGGRR
constexpr TPixel RGBPixel(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  return 0xFF000000u | (TPixel{r} << 16) | (TPixel{g} << 8) | TPixel{b};
}

// The pixel of a system colour (top byte 0xFF) by its index in the low byte.
KY_EXPORT TPixel SystemColorToPixel(std::uint8_t index);

// Resolves system colours. Inline: every fill of a paint sets its colour through it.
inline TPixel ColorToPixel(TColor color) {
  const auto value = static_cast<std::uint32_t>(color);
  if ((value >> 24) == 0xFFu) return SystemColorToPixel(static_cast<std::uint8_t>(value));
  return 0xFF000000u | ((value & 0xFFu) << 16) | (value & 0xFF00u) | ((value >> 16) & 0xFFu);
}

// --- Rectangles ------------------------------------------------------------------------

// Right and Bottom are exclusive. Arithmetic on coordinates wraps as 32-bit two's
// complement; nothing here has undefined behaviour for any input.
struct TRect {
  std::int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;

  // Width and height as 64-bit values, so that extreme rectangles do not overflow.
  std::int64_t Width() const { return std::int64_t{Right} - Left; }
  std::int64_t Height() const { return std::int64_t{Bottom} - Top; }
  bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
  friend bool operator==(const TRect&, const TRect&) = default;
};

struct TPoint {
  std::int32_t X = 0, Y = 0;
  friend bool operator==(const TPoint&, const TPoint&) = default;
};

constexpr TRect Rect(std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b) {
  return TRect{l, t, r, b};
}
KY_EXPORT TRect Bounds(std::int32_t left, std::int32_t top, std::int32_t width, std::int32_t height);

// Wrapping 32-bit addition and subtraction, for coordinate arithmetic that must not overflow.
constexpr std::int32_t WrapAdd(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}
constexpr std::int32_t WrapSub(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}

// Each side moves outwards by dx (left and right) or dy (top and bottom); negative shrinks.
KY_EXPORT bool InflateRect(TRect& rect, std::int32_t dx, std::int32_t dy);
KY_EXPORT bool OffsetRect(TRect& rect, std::int32_t dx, std::int32_t dy);
// The overlap of a and b; an empty rectangle (0,0,0,0) when they do not overlap.
KY_EXPORT TRect IntersectRect(const TRect& a, const TRect& b);
KY_EXPORT std::string ToString(const TRect& r);  // "(l, t, r, b)", for messages and test output

// --- Surfaces and devices --------------------------------------------------------------

// One stripe of a striped fill: from From (pixels from the fill's top edge, or its left
// edge) up to the next stripe's From, or to the far edge, in one colour.
struct TStripe {
  std::int64_t From = 0;
  TColor Color = 0;
};

// A block of pixels. Widths and heights are at most MaxSurfaceSide and the pixel count at
// most MaxSurfacePixels; a larger request raises EOutOfResources. Zero or negative sizes
// give an empty surface.
class KY_EXPORT TSurface {
public:
  static constexpr std::int32_t MaxSurfaceSide = 32767;
  static constexpr std::int64_t MaxSurfacePixels = std::int64_t{1} << 26;

  TSurface() = default;
  TSurface(std::int32_t width, std::int32_t height);  // pixels start at 0 (black, alpha 0)
  // Pixels start undefined: only for a caller that paints every pixel before any is read.
  struct Uninitialized {};
  TSurface(std::int32_t width, std::int32_t height, Uninitialized);
  // A surface over pixels the caller owns, such as a QImage's (Format_RGB32 or
  // Format_ARGB32_Premultiplied: the same 0xAARRGGBB words), with rows `stride` pixels apart
  // (at least width). The caller keeps them alive while the surface is in use; the surface
  // never frees them. A copy of it owns a copy of its pixels. Sizes past the limits raise
  // EOutOfResources; zero or negative ones, or no pixels, give an empty surface.
  TSurface(TPixel* pixels, std::int32_t width, std::int32_t height, std::ptrdiff_t stride);

  TSurface(const TSurface& other);
  TSurface& operator=(const TSurface& other);
  TSurface(TSurface&& other) noexcept;
  TSurface& operator=(TSurface&& other) noexcept;
  ~TSurface() = default;

  std::int32_t Width() const { return width_; }
  std::int32_t Height() const { return height_; }
  bool Empty() const { return width_ == 0 || height_ == 0; }
  // Whether the pixels are the caller's (the constructor over pixels).
  bool IsView() const { return data_ != nullptr && pixels_.empty(); }
  void Resize(std::int32_t width, std::int32_t height);  // content is lost; pixels 0, owned

  // Pixels from one row to the next: the width, or a view's stride.
  std::ptrdiff_t Stride() const { return stride_; }
  TPixel* Row(std::int32_t y) { return data_ + std::ptrdiff_t{y} * stride_; }
  const TPixel* Row(std::int32_t y) const { return data_ + std::ptrdiff_t{y} * stride_; }
  TPixel Pixel(std::int32_t x, std::int32_t y) const { return Row(y)[x]; }
  void SetPixel(std::int32_t x, std::int32_t y, TPixel p) { Row(y)[x] = p; }
  TPixel* Bits() { return data_; }
  const TPixel* Bits() const { return data_; }
  std::size_t StrideBytes() const { return static_cast<std::size_t>(stride_) * sizeof(TPixel); }

  // Fills a rectangle (already clipped to the surface) with one pixel value; the hot loop
  // of every paint.
  void FillClipped(const TRect& r, TPixel value);

private:
  friend class TCanvas;  // clips to its own region, which lies inside the surface

  // TCanvas::FillStripes on a rectangle inside the surface whose first row (or column) lies
  // `first` rows (or columns) past the fill's edge; the stripes cover all of it.
  void FillStripesInside(const TRect& r, bool acrossRows, std::int64_t first, const TStripe* stripes,
                         std::size_t count);

  // Leaves new elements default-initialised (undefined for pixels), so that a surface that
  // is about to be painted over is not cleared first; zeroing is explicit.
  template <typename T>
  struct DefaultInitAllocator : std::allocator<T> {
    using value_type = T;
    template <typename U>
    struct rebind {
      using other = DefaultInitAllocator<U>;
    };
    DefaultInitAllocator() = default;
    template <typename U>
    DefaultInitAllocator(const DefaultInitAllocator<U>&) noexcept {}
    template <typename U>
    void construct(U* p) noexcept(noexcept(::new (static_cast<void*>(p)) U)) {
      ::new (static_cast<void*>(p)) U;
    }
    template <typename U, typename... Args>
    void construct(U* p, Args&&... args) {
      ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
  };

  void Allocate(std::int32_t width, std::int32_t height, bool zero);

  std::int32_t width_ = 0, height_ = 0;
  std::ptrdiff_t stride_ = 0;
  TPixel* data_ = nullptr;  // pixels_'s, or a view's
  std::vector<TPixel, DefaultInitAllocator<TPixel>> pixels_;
};

// Fills n pixels with one value, on the fastest path of the pixel kernels (PixelKernels.h).
KY_EXPORT void FillPixels(TPixel* dst, std::size_t n, TPixel value);
// Blends n pixels 0xAARRGGBB, each with its own alpha, over dst, on the fastest path.
KY_EXPORT void BlendPixelsOver(TPixel* dst, std::size_t n, const std::uint32_t* src);

// What a canvas paints on: a surface, the surface position of the device's (0, 0), and the
// clip rectangle in surface coordinates. A device of a control on its parent's backing
// store has the control's position as origin and the control's bounds as clip.
struct TDeviceContext {
  TSurface* Surface = nullptr;
  TPoint Origin;
  TRect Clip;  // in surface coordinates, always inside the surface
  // Called after painting with the changed rectangle in surface coordinates, so that a
  // window can show the new pixels at once (see TCanvas::OnChange).
  std::function<void(const TRect&)> Changed;
};

// A rectangle in surface coordinates taken in 64 bits: a device rectangle moved by an origin,
// or one a drawing's size puts past the 32-bit range, may leave it.
struct TRect64 {
  std::int64_t Left = 0, Top = 0, Right = 0, Bottom = 0;
};

// r, in device coordinates of dc, in surface coordinates: exact for every r and origin.
inline TRect64 DeviceToSurface(const TDeviceContext& dc, const TRect& r) {
  return TRect64{std::int64_t{r.Left} + dc.Origin.X, std::int64_t{r.Top} + dc.Origin.Y,
                 std::int64_t{r.Right} + dc.Origin.X, std::int64_t{r.Bottom} + dc.Origin.Y};
}

// The part of r (surface coordinates) that lies inside dc's clip and, when dc has a surface,
// inside the surface too, whatever the clip says; an empty rectangle (0,0,0,0) when there is
// none, also for an inverted r. Every painting of a device cuts its rectangle here: the result
// lies inside the clip, so it fits 32 bits and can be written to without a further check.
// Inline: it runs for every drawing of a bar with many parts.
inline TRect ClipToDevice(const TDeviceContext& dc, const TRect64& r) {
  std::int64_t l = r.Left > dc.Clip.Left ? r.Left : dc.Clip.Left;
  std::int64_t t = r.Top > dc.Clip.Top ? r.Top : dc.Clip.Top;
  std::int64_t rt = r.Right < dc.Clip.Right ? r.Right : dc.Clip.Right;
  std::int64_t b = r.Bottom < dc.Clip.Bottom ? r.Bottom : dc.Clip.Bottom;
  if (dc.Surface != nullptr) {
    if (l < 0) l = 0;
    if (t < 0) t = 0;
    if (rt > dc.Surface->Width()) rt = dc.Surface->Width();
    if (b > dc.Surface->Height()) b = dc.Surface->Height();
  }
  if (rt <= l || b <= t) return TRect{};
  return TRect{static_cast<std::int32_t>(l), static_cast<std::int32_t>(t), static_cast<std::int32_t>(rt),
               static_cast<std::int32_t>(b)};
}

using HDC = TDeviceContext*;
using HBITMAP = std::unique_ptr<TSurface>;
using HWND = std::uintptr_t;  // a window of the toolkit; 0: none

// A new device bitmap of width x height pixels that can be drawn on the device dc, pixels
// starting at 0. Sizes of 0 or less give an empty bitmap; a size past the limits of
// TSurface raises EOutOfResources. dc may be null (a screen-compatible bitmap).
KY_EXPORT HBITMAP CreateCompatibleBitmap(HDC dc, std::int32_t width, std::int32_t height);
// The same with undefined pixels, for a painter that covers every pixel before any is read.
KY_EXPORT HBITMAP CreateUninitializedBitmap(HDC dc, std::int32_t width, std::int32_t height);

class TBitmap;

// --- Canvas ----------------------------------------------------------------------------

// Paints on a device. Coordinates are device coordinates; everything is clipped to the
// device's clip rectangle. Empty or inverted rectangles paint nothing.
class KY_EXPORT TCanvas : public TPersistent {
public:
  TCanvas() = default;
  // A canvas on a region of surface: device (0, 0) is surface point origin, clipped to clip
  // (and to the surface).
  TCanvas(TSurface* surface, TPoint origin, TRect clip);

  // Points the canvas at another device (a surface region); nullptr surface: no device,
  // nothing is painted. The OnChange callback is kept.
  void SetDevice(TSurface* surface, TPoint origin, TRect clip);
  HDC Handle() { return &dc_; }
  bool HandleAllocated() const { return dc_.Surface != nullptr; }

  // Brush colour: any TColor; system colours resolve through the toolkit's table.
  TColor BrushColor() const { return brushColor_; }
  void SetBrushColor(TColor c) {
    brushColor_ = c;
    brushPixel_ = ColorToPixel(c);
  }

  void FillRect(const TRect& r);  // the rectangle with the brush
  // Fills r with stripes in their own colours: each row of r (acrossRows) or each column
  // takes the colour of the last stripe whose From is at or before it; rows or columns before
  // the first stripe are left as they are. Stripes ascend strictly by From. One change notice;
  // the brush is left as it was. A shaded fill is one call instead of a fill per band.
  void FillStripes(const TRect& r, bool acrossRows, const TStripe* stripes, std::size_t count);
  void FrameRect(const TRect& r);  // one-pixel border in the brush colour, inside the rectangle
  void Draw(std::int32_t x, std::int32_t y, const TBitmap* bitmap);  // unchanged, clipped
  void DrawSurface(std::int32_t x, std::int32_t y, const TSurface& surface);

  // Pixel read-back in device coordinates (for tests and tools); outside the device: 0.
  TPixel Pixel(std::int32_t x, std::int32_t y) const;

  // Called after every paint operation with the changed rectangle in surface coordinates.
  std::function<void(const TRect&)>& OnChange() { return dc_.Changed; }

private:
  TDeviceContext dc_;
  TColor brushColor_ = clWhite;
  TPixel brushPixel_ = 0xFFFFFFFFu;
};

// --- Bitmap ----------------------------------------------------------------------------

// A memory bitmap: owns a device bitmap (a surface) and gives a canvas on it.
class KY_EXPORT TBitmap : public TPersistent {
public:
  TBitmap();
  ~TBitmap() override;

  // Takes ownership of a device bitmap, releasing the one held before.
  void SetHandle(HBITMAP bitmap);
  const TSurface* Surface() const { return surface_.get(); }
  TSurface* Surface() { return surface_.get(); }
  std::int32_t Width() const { return surface_ ? surface_->Width() : 0; }
  std::int32_t Height() const { return surface_ ? surface_->Height() : 0; }
  // Keeps the old content that fits, at the top left; new pixels are 0. A size past the
  // limits of TSurface raises EOutOfResources and changes nothing.
  void SetSize(std::int32_t width, std::int32_t height);

  TCanvas* Canvas();  // a canvas on the whole bitmap

private:
  HBITMAP surface_;
  std::unique_ptr<TCanvas> canvas_;
};

// --- Pictures --------------------------------------------------------------------------

// Writes a surface (or a region of it, clipped to the surface) to PNG, 8-bit RGB. Raises
// Exception on failure, also for an empty picture; a failed write leaves no file behind and
// an existing file at path unchanged.
KY_EXPORT void SavePng(const TSurface& surface, const std::string& path);
KY_EXPORT void SavePng(const TSurface& surface, const TRect& region, const std::string& path);
// Reads a PNG into a surface (for reference pictures in tests and for built-in artwork).
// Any PNG pixel format is read as 8-bit 0xAARRGGBB; the file's alpha is kept in the top
// byte (0xFF where it has none). Raises Exception with the reason for a damaged file, and
// EOutOfResources for a picture past the limits of TSurface.
KY_EXPORT TSurface LoadPng(const std::string& path);
KY_EXPORT TSurface LoadPngFromMemory(const std::uint8_t* data, std::size_t size);

}  // namespace ky
