// The blending kernels of the progress artwork. Internal to the themes layer: the artwork
// calls them with the fastest path of the processor; tests call every path and compare it
// with BlendPixel, which defines the result.
#pragma once

#include <cstddef>
#include <cstdint>

#include "toolkit/graphics/Graphics.h"

namespace progress_art {

using Argb = std::uint32_t;  // 0xAARRGGBB; with alpha 255 it is the surface's pixel value

// src over dst with alpha a (0..255); the result is opaque. Every 16-bit step stays under
// 65536, which the vector forms rely on.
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

enum class TBlendPath { Scalar, Sse2, Avx2 };

// Whether this build and this processor can run the path. Scalar always can.
bool BlendPathAvailable(TBlendPath path);
// AVX2 where the processor has it, else SSE2 where the build has it, else scalar.
TBlendPath FastestBlendPath();

// Each function below gives the same pixels on every available path (an unavailable one
// falls back to scalar). Blending a pixel depends on that pixel alone, so dst may hold
// anything.

// n pixels of one colour, with the colour's alpha, over dst.
void BlendColor(TBlendPath path, TPixel* dst, std::size_t n, Argb color);

// n pixels of one colour whose alpha is scaled along the span: pixel i gets alpha
// ScaledAlpha(alpha of color, scale[i]), scale[i] in 0..256.
void BlendColorScaled(TBlendPath path, TPixel* dst, std::size_t n, Argb color,
                      const std::uint16_t* scale);

// n pixels src[i], each with its own alpha scaled by one scale (0..256), over dst.
void BlendPixelsScaled(TBlendPath path, TPixel* dst, std::size_t n, const Argb* src,
                       unsigned scale);

// The rows of a vertical run: rows of n pixels at first, first + step, ... (count of them),
// row r blended as BlendPixelsScaled with scale scales[r] (or with `scale` for every row when
// scales is null), a row whose scale is 0 left as it is. The rows must not overlap.
void BlendPixelsScaledRows(TBlendPath path, TPixel* first, std::ptrdiff_t step, std::size_t count,
                           std::size_t n, const Argb* src, const std::uint16_t* scales, unsigned scale);

// Whether the path runs BlendPixelsScaledRows of n pixels a row without a call per row.
bool BlendsRowsAtOnce(TBlendPath path, std::size_t n);

// The rows of a horizontal overlay: rows of n pixels at first, first + step, ... (count of
// them), row r blended as BlendColorScaled with colour colors[r] and the same scales along,
// a row whose colour has alpha 0 left as it is. The rows must not overlap.
void BlendColorScaledRows(TBlendPath path, TPixel* first, std::ptrdiff_t step, std::size_t count,
                          std::size_t n, const Argb* colors, const std::uint16_t* scale);

// The rows of a horizontal drawing with distinct end pixels: rows of n >= 4 pixels at first,
// first + step, ... (count of them), row r being end[r], inner[r], middle[r] on the n - 4
// pixels between, inner[r], end[r], each pixel blended with its colour's own alpha as
// BlendPixel does (alpha 255 stores the colour). No colour may have alpha 0. The rows must
// not overlap.
void BlendEndRows(TBlendPath path, TPixel* first, std::ptrdiff_t step, std::size_t count, std::size_t n,
                  const Argb* end, const Argb* inner, const Argb* middle);

}  // namespace progress_art
