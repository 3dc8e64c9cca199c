// The pixel kernels: filling, copying, comparing and blending spans of pixels. The only code
// of the toolkit that uses vector instructions. Each kernel takes the path to run on; every
// path gives the same pixels, and the scalar path, written plainly, defines them. Callers
// that want speed pass FastestKernelPath(); tests call every path and compare it with the
// scalar one or with BlendPixel.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "toolkit/graphics/Graphics.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ky {

namespace pixel_kernels {

enum class TKernelPath { Scalar, Sse2, Avx2 };

// Whether this build and this processor can run the path. Scalar always can. The processor
// is asked once, on first use: a function's own static, not a global, so that code running
// while globals are initialised (in an order between files that nothing fixes) sees it.
bool KernelPathAvailable(TKernelPath path);
// AVX2 where the processor has it, else SSE2 where the build has it, else scalar.
TKernelPath FastestKernelPath();

// Each kernel below gives the same pixels on every available path (an unavailable one falls
// back to the next slower one) and touches no pixel outside the spans it is given.

// --- Fill, copy, compare ------------------------------------------------------------------

// n pixels of one value.
void FillPixels(TKernelPath path, TPixel* dst, std::size_t n, TPixel value);

// FillSpans past its inline part; call FillSpans.
void FillSpansOutOfLine(TKernelPath path, TPixel* row, std::size_t stride, std::size_t rows, std::size_t n,
                        TPixel value);

// rows spans of n pixels of one value, the first at row and each next one stride pixels on.
// The spans must not overlap.
inline void FillSpans(TKernelPath path, TPixel* row, std::size_t stride, std::size_t rows, std::size_t n,
                      TPixel value) {
  // Bands of one to three pixels are the most frequent fills of a shaded bar: inline, a store
  // a pixel. One pixel a row is a vertical bar's frame sides, down every row.
  if (n < 4 && path != TKernelPath::Scalar) {
    if (n == 0) return;
    if (n == 1) {
      for (; rows != 0; --rows, row += stride) row[0] = value;
      return;
    }
    for (; rows != 0; --rows, row += stride) {
      row[0] = value;
      row[n - 1] = value;
      row[n / 2] = value;
    }
    return;
  }
  FillSpansOutOfLine(path, row, stride, rows, n, value);
}

// A run of one value along a row: pixels from to to - 1 get the value numbered value.
struct TPixelRun {
  std::int32_t from, to;
  std::uint8_t value;
};

// rows rows, stride pixels apart, row pointing at pixel 0 of the first, each painted with the
// count runs in order: run k sets pixels runs[k].from .. runs[k].to - 1 of the row (0 <= from
// < to) to values[runs[k].value]. Where runs meet, the later one's value stays; pixels outside
// every run keep theirs. The rows must not overlap.
void FillRunRows(TKernelPath path, TPixel* row, std::size_t stride, std::size_t rows, const TPixelRun* runs,
                 std::size_t count, const TPixel* values);

// What FillMappedRows leaves as it was.
inline constexpr std::uint8_t kKeepPixel = 0xFF;

// rows rows of n pixels, stride pixels apart from row, each painted through one map of n
// bytes: pixel i of every row gets values[map[i]] (values holds 8 pixels, map[i] < 8), or
// keeps its value where map[i] is kKeepPixel. A row costs the same however many runs the map
// holds. The rows must not overlap.
void FillMappedRows(TKernelPath path, TPixel* row, std::size_t stride, std::size_t rows,
                    const std::uint8_t* map, std::size_t n, const TPixel* values);

// n bytes of value from p on, as memset sets them (the plain form): a map's few bytes a span
// in two overlapping stores, without a call.
inline void FillMapBytes(std::uint8_t* p, std::uint8_t value, std::size_t n) {
  if (n > 8) {
    std::memset(p, value, n);
    return;
  }
  const std::uint64_t pattern = value * std::uint64_t{0x0101010101010101};
  if (n >= 4) {
    const auto v = static_cast<std::uint32_t>(pattern);
    std::memcpy(p, &v, sizeof v);
    std::memcpy(p + n - sizeof v, &v, sizeof v);
  } else if (n >= 2) {
    const auto v = static_cast<std::uint16_t>(pattern);
    std::memcpy(p, &v, sizeof v);
    std::memcpy(p + n - sizeof v, &v, sizeof v);
  } else if (n == 1) {
    *p = value;
  }
}

// n pixels from src to dst, which do not overlap.
void CopyPixels(TKernelPath path, TPixel* dst, const TPixel* src, std::size_t n);

// rows spans of n pixels, each a copy of the n pixels at src, the first at row and each next
// one stride pixels on: one profile across painted into every row of a vertical fill. The
// spans must not overlap each other or src.
void RepeatPixels(TKernelPath path, TPixel* row, std::size_t stride, std::size_t rows, const TPixel* src,
                  std::size_t n);

// Whether the n pixels at a equal those at b.
bool SamePixels(TKernelPath path, const TPixel* a, const TPixel* b, std::size_t n);

// --- Blend --------------------------------------------------------------------------------

using Argb = std::uint32_t;  // 0xAARRGGBB; with alpha 255 it is the surface's pixel value

// src over dst with alpha a (0..255); the result is opaque. Every 16-bit step stays under
// 65536, which the vector forms rely on. This defines every blend below.
inline TPixel BlendPixel(TPixel dst, Argb src, unsigned a) {
  const unsigned inv = 255 - a;
  TPixel out = 0xFF000000u;
  for (unsigned shift = 0; shift < 24; shift += 8) {
    const unsigned v = ((src >> shift) & 255u) * a + ((dst >> shift) & 255u) * inv + 128;
    out |= (((v + (v >> 8)) >> 8) & 255u) << shift;
  }
  return out;
}

// An alpha (0..255) scaled by scale/256, scale 0..256; scale 256 leaves it as it is.
inline unsigned ScaledAlpha(unsigned alpha, unsigned scale) { return (alpha * scale + 128) >> 8; }

// BlendPixel of one colour over n pixels, without vectors, for spans too short for them.
// Red and blue share one 32-bit product: each of their 16-bit fields stays under 65536, so
// neither carries into the other.
inline void BlendColorFew(TPixel* dst, std::size_t n, Argb color) {
  const std::uint32_t a = color >> 24, inv = 255 - a;
  const std::uint32_t rb = (color & 0x00FF00FFu) * a + 0x00800080u;
  const std::uint32_t g = ((color >> 8) & 255u) * a + 128u;
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint32_t vrb = rb + (dst[i] & 0x00FF00FFu) * inv;
    const std::uint32_t vg = g + ((dst[i] >> 8) & 255u) * inv;
    dst[i] = 0xFF000000u | (((vrb + ((vrb >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu) |
             ((vg + (vg >> 8)) & 0xFF00u);
  }
}

// Blending a pixel depends on that pixel alone, so dst may hold anything.

// n pixels of one colour, with the colour's alpha, over dst.
void BlendColor(TKernelPath path, TPixel* dst, std::size_t n, Argb color);

// n pixels of one colour whose alpha is scaled along the span: pixel i gets alpha
// ScaledAlpha(alpha of color, scale[i]), scale[i] in 0..256.
void BlendColorScaled(TKernelPath path, TPixel* dst, std::size_t n, Argb color, const std::uint16_t* scale);

// n pixels src[i], each with its own alpha scaled by one scale (0..256), over dst.
void BlendPixelsScaled(TKernelPath path, TPixel* dst, std::size_t n, const Argb* src, unsigned scale);

// The rows of a vertical run: rows of n pixels at first, first + step, ... (count of them),
// row r blended as BlendPixelsScaled with scale scales[r] (or with `scale` for every row when
// scales is null), a row whose scale is 0 left as it is. The rows must not overlap.
void BlendPixelsScaledRows(TKernelPath path, TPixel* first, std::ptrdiff_t step, std::size_t count,
                           std::size_t n, const Argb* src, const std::uint16_t* scales, unsigned scale);

// Whether the path runs BlendPixelsScaledRows of n pixels a row without a call per row.
bool BlendsRowsAtOnce(TKernelPath path, std::size_t n);

// The rows of a horizontal overlay: rows of n pixels at first, first + step, ... (count of
// them), row r blended as BlendColorScaled with colour colors[r] and the same scales along,
// a row whose colour has alpha 0 left as it is. The rows must not overlap.
void BlendColorScaledRows(TKernelPath path, TPixel* first, std::ptrdiff_t step, std::size_t count,
                          std::size_t n, const Argb* colors, const std::uint16_t* scale);

// The rows of a horizontal drawing with distinct end pixels: rows of n >= 4 pixels at first,
// first + step, ... (count of them), row r being end[r], inner[r], middle[r] on the n - 4
// pixels between, inner[r], end[r], each pixel blended with its colour's own alpha as
// BlendPixel does (alpha 255 stores the colour). No colour may have alpha 0. The rows must
// not overlap.
void BlendEndRows(TKernelPath path, TPixel* first, std::ptrdiff_t step, std::size_t count, std::size_t n,
                  const Argb* end, const Argb* inner, const Argb* middle);

// The rows of a horizontal drawing with distinct end pixels and an overlay over it, in one
// pass: rows of n >= 4 pixels at first, first + step, ... (count of them). Row r is painted as
// BlendEndRows paints it (end[r], inner[r], middle[r], inner[r], end[r]), then blended as
// BlendColorScaled with colour overlay[r] and the n scales along at scale; an overlay colour of
// alpha 0 leaves the row as the first step left it. No colour of the drawing may have alpha 0.
// The rows must not overlap. A row of opaque colours is made without reading what lay below,
// and where the scales read the same from both ends, only its first half is worked out.
void BlendEndRowsOverlaid(TKernelPath path, TPixel* first, std::ptrdiff_t step, std::size_t count,
                          std::size_t n, const Argb* end, const Argb* inner, const Argb* middle,
                          const Argb* overlay, const std::uint16_t* scale);

// The rows of a short horizontal drawing spelled out, each with an overlay painted over it in
// the same pass: rows of n pixels at first, first + step, ... (count of them). Row r is first
// blended as BlendPixelsScaled with the n colours at src + r * n and scale 256 (each pixel
// with its own alpha), then, when overlay is not null, as BlendColorScaled with colour
// overlay[r] and the scales along at overlayScale; an overlay colour of alpha 0 leaves the
// row as the first blend left it. The rows must not overlap. Rows of 4 to 8 pixels are
// blended a row at a time, without a call per row.
void BlendPixelRows(TKernelPath path, TPixel* first, std::ptrdiff_t step, std::size_t count, std::size_t n,
                    const Argb* src, const Argb* overlay, const std::uint16_t* overlayScale);

// CopyPixelRows and SamePixelRows past their inline parts; call those.
void CopyPixelRowsOutOfLine(TKernelPath path, TPixel* dst, std::ptrdiff_t dstStep, const TPixel* src,
                            std::ptrdiff_t srcStep, std::size_t count, std::size_t n);
bool SamePixelRowsOutOfLine(TKernelPath path, const TPixel* a, std::ptrdiff_t aStep, const TPixel* b,
                            std::ptrdiff_t bStep, std::size_t count, std::size_t n);

// count rows of n pixels from src to dst, row r at src + r * srcStep and dst + r * dstStep.
// No two rows of dst overlap, nor dst and src; srcStep may be 0 (one row copied into each).
// Rows of 1 to 64 pixels are copied without a call per row.
[[gnu::always_inline]] inline void CopyPixelRows(TKernelPath path, TPixel* dst, std::ptrdiff_t dstStep,
                                                 const TPixel* src, std::ptrdiff_t srcStep, std::size_t count,
                                                 std::size_t n) {
#if defined(__SSE2__)
  // Rows of 4 to 8 pixels (a bar's tiny parts, kept and copied back by the hundred) inline:
  // the first four pixels and the last four, overlapping under 8, two loads and two stores a
  // row.
  if (path != TKernelPath::Scalar && n - 4 <= 4) {
    for (; count != 0; --count, dst += dstStep, src += srcStep) {
      const __m128i head = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src));
      const __m128i tail = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + n - 4));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), head);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + n - 4), tail);
    }
    return;
  }
#endif
  CopyPixelRowsOutOfLine(path, dst, dstStep, src, srcStep, count, n);
}

// Whether count rows of n pixels at a, a + aStep, ... equal those at b, b + bStep, ... Rows of
// 1 to 8 pixels are compared without a call per row.
[[gnu::always_inline]] inline bool SamePixelRows(TKernelPath path, const TPixel* a, std::ptrdiff_t aStep,
                                                 const TPixel* b, std::ptrdiff_t bStep, std::size_t count,
                                                 std::size_t n) {
#if defined(__SSE2__)
  // Rows of 4 to 8 pixels inline, as CopyPixelRows: every row's differences gathered, then
  // tested once.
  if (path != TKernelPath::Scalar && n - 4 <= 4) {
    const auto load = [](const TPixel* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); };
    __m128i diff = _mm_setzero_si128();
    for (; count != 0; --count, a += aStep, b += bStep) {
      diff = _mm_or_si128(diff, _mm_xor_si128(load(a), load(b)));
      diff = _mm_or_si128(diff, _mm_xor_si128(load(a + n - 4), load(b + n - 4)));
    }
    return _mm_movemask_epi8(_mm_cmpeq_epi32(diff, _mm_setzero_si128())) == 0xFFFF;
  }
#endif
  return SamePixelRowsOutOfLine(path, a, aStep, b, bStep, count, n);
}

}  // namespace pixel_kernels

}  // namespace ky
