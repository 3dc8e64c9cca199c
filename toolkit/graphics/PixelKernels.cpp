#include "toolkit/graphics/PixelKernels.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define KY_KERNELS_AVX2 1
// The AVX2 forms are compiled for AVX2 alone and run only where the processor has it; the
// rest of the build stays at the baseline instruction set.
#define KY_TARGET_AVX2 __attribute__((target("avx2")))
#endif

namespace ky {

namespace pixel_kernels {
namespace {

void BlendColorScalar(TPixel* dst, std::size_t n, Argb color) { BlendColorFew(dst, n, color); }

void BlendColorScaledScalar(TPixel* dst, std::size_t n, Argb color, const std::uint16_t* scale) {
  const unsigned alpha = color >> 24;
  for (std::size_t i = 0; i < n; ++i) dst[i] = BlendPixel(dst[i], color, ScaledAlpha(alpha, scale[i]));
}

void BlendPixelsScaledScalar(TPixel* dst, std::size_t n, const Argb* src, unsigned scale) {
  for (std::size_t i = 0; i < n; ++i) dst[i] = BlendPixel(dst[i], src[i], ScaledAlpha(src[i] >> 24, scale));
}

#if defined(__SSE2__)
// Four pixels of src, each over dst with its own alpha byte.
inline __m128i Blend4(__m128i dst, __m128i src) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i c255 = _mm_set1_epi16(255), c128 = _mm_set1_epi16(128);
  auto half = [&](__m128i d, __m128i s) {
    __m128i a = _mm_shufflelo_epi16(s, _MM_SHUFFLE(3, 3, 3, 3));
    a = _mm_shufflehi_epi16(a, _MM_SHUFFLE(3, 3, 3, 3));
    __m128i v = _mm_add_epi16(_mm_mullo_epi16(s, a), _mm_mullo_epi16(d, _mm_sub_epi16(c255, a)));
    v = _mm_add_epi16(v, c128);
    return _mm_srli_epi16(_mm_add_epi16(v, _mm_srli_epi16(v, 8)), 8);
  };
  const __m128i lo = half(_mm_unpacklo_epi8(dst, zero), _mm_unpacklo_epi8(src, zero));
  const __m128i hi = half(_mm_unpackhi_epi8(dst, zero), _mm_unpackhi_epi8(src, zero));
  return _mm_or_si128(_mm_packus_epi16(lo, hi), _mm_set1_epi32(static_cast<int>(0xFF000000u)));
}

// Four pixels with their alphas (in the top bytes) scaled by the 32-bit lanes of scale.
// alpha * scale <= 255 * 256 fits the low 16 bits of each lane.
inline __m128i ScaleAlpha4(__m128i src, __m128i scale) {
  const __m128i alpha = _mm_srli_epi32(src, 24);
  const __m128i scaled = _mm_srli_epi32(_mm_add_epi32(_mm_mullo_epi16(alpha, scale), _mm_set1_epi32(128)), 8);
  return _mm_or_si128(_mm_and_si128(src, _mm_set1_epi32(0x00FFFFFF)), _mm_slli_epi32(scaled, 24));
}

// What lies below is mostly one colour (a cleared bitmap, a background, a fill): a step whose
// pixels all equal the last one blended stores that result again instead of blending.
void BlendColorSse2(TPixel* dst, std::size_t n, Argb color) {
  std::size_t i = 0;
  const __m128i src = _mm_set1_epi32(static_cast<int>(color));
  if (n >= 4) {
    __m128i below = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst));
    __m128i lastBelow = _mm_shuffle_epi32(below, 0);
    __m128i lastOut = Blend4(lastBelow, src);
    for (; i + 4 <= n; i += 4) {
      auto* p = reinterpret_cast<__m128i*>(dst + i);
      below = _mm_loadu_si128(p);
      if (_mm_movemask_epi8(_mm_cmpeq_epi32(below, lastBelow)) == 0xFFFF) {
        _mm_storeu_si128(p, lastOut);
        continue;
      }
      const __m128i out = Blend4(below, src);
      _mm_storeu_si128(p, out);
      lastBelow = _mm_shuffle_epi32(below, _MM_SHUFFLE(3, 3, 3, 3));
      lastOut = _mm_shuffle_epi32(out, _MM_SHUFFLE(3, 3, 3, 3));
    }
  }
  BlendColorScalar(dst + i, n - i, color);
}

void BlendColorScaledSse2(TPixel* dst, std::size_t n, Argb color, const std::uint16_t* scale) {
  std::size_t i = 0;
  const __m128i src = _mm_set1_epi32(static_cast<int>(color)), zero = _mm_setzero_si128();
  for (; i + 4 <= n; i += 4) {
    const __m128i sc = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(scale + i));
    auto* p = reinterpret_cast<__m128i*>(dst + i);
    _mm_storeu_si128(p, Blend4(_mm_loadu_si128(p), ScaleAlpha4(src, _mm_unpacklo_epi16(sc, zero))));
  }
  BlendColorScaledScalar(dst + i, n - i, color, scale + i);
}

void BlendPixelsScaledSse2(TPixel* dst, std::size_t n, const Argb* src, unsigned scale) {
  std::size_t i = 0;
  const __m128i sc = _mm_set1_epi32(static_cast<int>(scale));
  for (; i + 4 <= n; i += 4) {
    __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
    if (scale != 256) s = ScaleAlpha4(s, sc);
    auto* p = reinterpret_cast<__m128i*>(dst + i);
    _mm_storeu_si128(p, Blend4(_mm_loadu_si128(p), s));
  }
  BlendPixelsScaledScalar(dst + i, n - i, src + i, scale);
}
#endif

#if defined(KY_KERNELS_AVX2)
// Eight pixels are two halves of four, widened to 16 bits a channel (pixel k of a half in
// words 4k..4k+3). A half of a span's last pixels may overlap the other half: both halves
// are read before either is written, and a blended pixel depends on its own old value alone.

KY_TARGET_AVX2 inline __m256i Load8(const TPixel* p0, const TPixel* p1) {
  const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p0));
  const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p1));
  return _mm256_inserti128_si256(_mm256_castsi128_si256(lo), hi, 1);
}

KY_TARGET_AVX2 inline void Store8(TPixel* p0, TPixel* p1, __m256i v) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(p0), _mm256_castsi256_si128(v));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(p1), _mm256_extracti128_si256(v, 1));
}

KY_TARGET_AVX2 inline __m256i WidenLo(__m256i v) { return _mm256_cvtepu8_epi16(_mm256_castsi256_si128(v)); }
KY_TARGET_AVX2 inline __m256i WidenHi(__m256i v) {
  return _mm256_cvtepu8_epi16(_mm256_extracti128_si256(v, 1));
}

// v = s * a + d * (255 - a) + 128 < 65536 to a channel: (v + (v >> 8)) >> 8 equals
// (v * 257) >> 16 for every such v.
KY_TARGET_AVX2 inline __m256i Round(__m256i v) { return _mm256_mulhi_epu16(v, _mm256_set1_epi16(257)); }

// Two rounded halves back to eight opaque pixels in order.
KY_TARGET_AVX2 inline __m256i Narrow(__m256i lo, __m256i hi) {
  const __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi16(lo, hi), _MM_SHUFFLE(3, 1, 2, 0));
  return _mm256_or_si256(packed, _mm256_set1_epi32(static_cast<int>(0xFF000000u)));
}

// One widened half of src with its per-channel alphas a over d.
KY_TARGET_AVX2 inline __m256i BlendHalf(__m256i d, __m256i s, __m256i a) {
  const __m256i inv = _mm256_sub_epi16(_mm256_set1_epi16(255), a);
  const __m256i v = _mm256_add_epi16(_mm256_add_epi16(_mm256_mullo_epi16(s, a), _mm256_mullo_epi16(d, inv)),
                                     _mm256_set1_epi16(128));
  return Round(v);
}

// One colour: s * a + 128 and 255 - a are the same for every pixel.
struct TColorTerms {
  __m256i sa128, inv;
};

KY_TARGET_AVX2 inline TColorTerms ColorTerms(Argb color) {
  const __m256i s = _mm256_cvtepu8_epi16(_mm_set1_epi32(static_cast<int>(color)));
  const __m256i a = _mm256_set1_epi16(static_cast<short>(color >> 24));
  return {_mm256_add_epi16(_mm256_mullo_epi16(s, a), _mm256_set1_epi16(128)),
          _mm256_sub_epi16(_mm256_set1_epi16(255), a)};
}

KY_TARGET_AVX2 inline __m256i BlendColor8(__m256i below, const TColorTerms& t) {
  const __m256i lo = Round(_mm256_add_epi16(t.sa128, _mm256_mullo_epi16(WidenLo(below), t.inv)));
  const __m256i hi = Round(_mm256_add_epi16(t.sa128, _mm256_mullo_epi16(WidenHi(below), t.inv)));
  return Narrow(lo, hi);
}

// A span of n >= 4 pixels blended in groups of eight: group(i) gives the eight pixels from i
// blended, halves(i0, i1) the four from i0 and the four from i1. A span under eight pixels is
// one group of its first and last four. A longer one that eight does not divide ends in a
// group of its last eight, blended from the pixels as they were before the others and
// stored last.
template <typename Halves, typename Group>
KY_TARGET_AVX2 inline void BlendGroupsOf8(TPixel* dst, std::size_t n, const Halves& halves,
                                          const Group& group) {
  if (n < 8) {
    Store8(dst, dst + n - 4, halves(0, n - 4));
    return;
  }
  const bool ragged = n % 8 != 0;
  const __m256i tail = ragged ? halves(n - 8, n - 4) : __m256i{};
  for (std::size_t i = 0; i + 8 <= n; i += 8)
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), group(i));
  if (ragged) _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + n - 8), tail);
}

// What lies below is mostly one colour (a cleared bitmap, a background, a fill): a group
// whose pixels all equal the last one blended stores that result again instead of blending,
// and four such groups are checked at once.
KY_TARGET_AVX2 void BlendColorAvx2(TPixel* dst, std::size_t n, Argb color) {
  if (n < 4) {
    BlendColorScalar(dst, n, color);
    return;
  }
  const TColorTerms terms = ColorTerms(color);
  if (n < 8) {
    Store8(dst, dst + n - 4, BlendColor8(Load8(dst, dst + n - 4), terms));
    return;
  }
  // The last eight pixels as they are now, blended after the others are done.
  const bool ragged = n % 8 != 0;
  const __m256i tail = ragged ? BlendColor8(Load8(dst + n - 8, dst + n - 4), terms) : __m256i{};
  // The last pixel blended, and its result, each in all lanes.
  const __m256i last = _mm256_set1_epi32(7);
  auto* p = reinterpret_cast<__m256i*>(dst);
  __m256i below = _mm256_loadu_si256(p);
  __m256i out = BlendColor8(below, terms);
  _mm256_storeu_si256(p, out);
  __m256i lastBelow = _mm256_permutevar8x32_epi32(below, last);
  __m256i lastOut = _mm256_permutevar8x32_epi32(out, last);
  std::size_t i = 8;
  while (i + 8 <= n) {
    p = reinterpret_cast<__m256i*>(dst + i);
    if (i + 32 <= n) {
      const __m256i diff =
          _mm256_or_si256(_mm256_or_si256(_mm256_xor_si256(_mm256_loadu_si256(p), lastBelow),
                                          _mm256_xor_si256(_mm256_loadu_si256(p + 1), lastBelow)),
                          _mm256_or_si256(_mm256_xor_si256(_mm256_loadu_si256(p + 2), lastBelow),
                                          _mm256_xor_si256(_mm256_loadu_si256(p + 3), lastBelow)));
      if (_mm256_testz_si256(diff, diff)) {
        _mm256_storeu_si256(p, lastOut);
        _mm256_storeu_si256(p + 1, lastOut);
        _mm256_storeu_si256(p + 2, lastOut);
        _mm256_storeu_si256(p + 3, lastOut);
        i += 32;
        continue;
      }
    }
    below = _mm256_loadu_si256(p);
    i += 8;
    if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(below, lastBelow)) == -1) {
      _mm256_storeu_si256(p, lastOut);
      continue;
    }
    out = BlendColor8(below, terms);
    _mm256_storeu_si256(p, out);
    lastBelow = _mm256_permutevar8x32_epi32(below, last);
    lastOut = _mm256_permutevar8x32_epi32(out, last);
  }
  if (ragged) _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + n - 8), tail);
}

// Spreads eight 16-bit alphas (pixels 0..7) over the channels of the two widened halves.
KY_TARGET_AVX2 inline void SpreadAlphas(__m128i alphas, __m256i& lo, __m256i& hi) {
  const __m256i both = _mm256_broadcastsi128_si256(alphas);
  const __m256i toLo = _mm256_setr_epi8(0, 1, 0, 1, 0, 1, 0, 1, 2, 3, 2, 3, 2, 3, 2, 3,  //
                                        4, 5, 4, 5, 4, 5, 4, 5, 6, 7, 6, 7, 6, 7, 6, 7);
  const __m256i toHi = _mm256_setr_epi8(8, 9, 8, 9, 8, 9, 8, 9, 10, 11, 10, 11, 10, 11, 10, 11,  //
                                        12, 13, 12, 13, 12, 13, 12, 13, 14, 15, 14, 15, 14, 15, 14, 15);
  lo = _mm256_shuffle_epi8(both, toLo);
  hi = _mm256_shuffle_epi8(both, toHi);
}

// Eight pixels of one colour (widened in s) with alpha * scale / 256, scale in 16-bit lanes.
// alpha * scale <= 255 * 256 fits them.
KY_TARGET_AVX2 inline __m256i BlendColorScaled8(__m256i below, __m256i s, __m128i alpha, __m128i scale) {
  const __m128i a = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(scale, alpha), _mm_set1_epi16(128)), 8);
  __m256i aLo, aHi;
  SpreadAlphas(a, aLo, aHi);
  return Narrow(BlendHalf(WidenLo(below), s, aLo), BlendHalf(WidenHi(below), s, aHi));
}

KY_TARGET_AVX2 inline __m128i LoadScales(const std::uint16_t* s0, const std::uint16_t* s1) {
  return _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(s0)),
                            _mm_loadl_epi64(reinterpret_cast<const __m128i*>(s1)));
}

KY_TARGET_AVX2 void BlendColorScaledAvx2(TPixel* dst, std::size_t n, Argb color, const std::uint16_t* scale) {
  if (n < 4) {
    BlendColorScaledScalar(dst, n, color, scale);
    return;
  }
  const __m256i s = _mm256_cvtepu8_epi16(_mm_set1_epi32(static_cast<int>(color)));
  const __m128i alpha = _mm_set1_epi16(static_cast<short>(color >> 24));
  BlendGroupsOf8(
      dst, n,
      [&](std::size_t i0, std::size_t i1) KY_TARGET_AVX2 {
        return BlendColorScaled8(Load8(dst + i0, dst + i1), s, alpha, LoadScales(scale + i0, scale + i1));
      },
      [&](std::size_t i) KY_TARGET_AVX2 {
        const __m128i sc = _mm_loadu_si128(reinterpret_cast<const __m128i*>(scale + i));
        return BlendColorScaled8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(dst + i)), s, alpha, sc);
      });
}

// Eight pixels of src, each alpha scaled by scale (0..256) unless scale is 256.
KY_TARGET_AVX2 inline __m256i BlendPixels8(__m256i below, __m256i src, unsigned scale) {
  if (scale != 256) {
    const __m256i alpha = _mm256_srli_epi32(src, 24);
    const __m256i scaled = _mm256_srli_epi32(
        _mm256_add_epi32(_mm256_mullo_epi16(alpha, _mm256_set1_epi32(static_cast<int>(scale))),
                         _mm256_set1_epi32(128)),
        8);
    src =
        _mm256_or_si256(_mm256_and_si256(src, _mm256_set1_epi32(0x00FFFFFF)), _mm256_slli_epi32(scaled, 24));
  }
  // The alpha word of each pixel into all four of its channels.
  const __m256i spread = _mm256_setr_epi8(6, 7, 6, 7, 6, 7, 6, 7, 14, 15, 14, 15, 14, 15, 14, 15,  //
                                          6, 7, 6, 7, 6, 7, 6, 7, 14, 15, 14, 15, 14, 15, 14, 15);
  const __m256i sLo = WidenLo(src), sHi = WidenHi(src);
  return Narrow(BlendHalf(WidenLo(below), sLo, _mm256_shuffle_epi8(sLo, spread)),
                BlendHalf(WidenHi(below), sHi, _mm256_shuffle_epi8(sHi, spread)));
}

KY_TARGET_AVX2 void BlendPixelsScaledAvx2(TPixel* dst, std::size_t n, const Argb* src, unsigned scale) {
  if (n < 4) {
    BlendPixelsScaledScalar(dst, n, src, scale);
    return;
  }
  BlendGroupsOf8(
      dst, n,
      [&](std::size_t i0, std::size_t i1) KY_TARGET_AVX2 {
        return BlendPixels8(Load8(dst + i0, dst + i1), Load8(src + i0, src + i1), scale);
      },
      [&](std::size_t i) KY_TARGET_AVX2 {
        return BlendPixels8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(dst + i)),
                            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i)), scale);
      });
}

// A vertical run: the same src on every row, only the scale changes, so src is widened once.
// G groups of eight pixels a row, the last one ending at the row's end (it may overlap the one
// before); one group of 4 to 8 pixels is the first four and the last four. A row is loaded
// whole before any of it is stored, and a row that holds what the last blended row held, at
// the same scale, gets its result.
template <std::size_t G>
KY_TARGET_AVX2 void BlendRunRowsAvx2(TPixel* first, std::ptrdiff_t step, std::size_t count, std::size_t n,
                                     const Argb* src, const std::uint16_t* scales, unsigned scale) {
  std::size_t at[G];
  for (std::size_t g = 0; g < G; ++g) at[g] = std::min(8 * g, n - 8);
  auto load = [&](const TPixel* p, std::size_t g) KY_TARGET_AVX2 {
    if constexpr (G == 1) {
      return Load8(p, p + n - 4);
    } else {
      return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + at[g]));
    }
  };
  const __m256i spread = _mm256_setr_epi8(6, 7, 6, 7, 6, 7, 6, 7, 14, 15, 14, 15, 14, 15, 14, 15,  //
                                          6, 7, 6, 7, 6, 7, 6, 7, 14, 15, 14, 15, 14, 15, 14, 15);
  __m256i sLo[G], sHi[G], aLo[G], aHi[G];
  for (std::size_t g = 0; g < G; ++g) {
    const __m256i s = load(src, g);
    sLo[g] = WidenLo(s);
    sHi[g] = WidenHi(s);
    aLo[g] = _mm256_shuffle_epi8(sLo[g], spread);
    aHi[g] = _mm256_shuffle_epi8(sHi[g], spread);
  }
  __m256i below[G], out[G];
  for (std::size_t g = 0; g < G; ++g) below[g] = out[g] = _mm256_setzero_si256();
  bool held = false;
  unsigned heldScale = 0;
  const __m256i c128 = _mm256_set1_epi16(128);
  for (std::size_t r = 0; r < count; ++r) {
    const unsigned sc = scales != nullptr ? scales[r] : scale;
    if (sc == 0) continue;
    TPixel* p = first + static_cast<std::ptrdiff_t>(r) * step;
    __m256i d[G];
    __m256i diff = _mm256_setzero_si256();
    for (std::size_t g = 0; g < G; ++g) {
      d[g] = load(p, g);
      diff = _mm256_or_si256(diff, _mm256_xor_si256(d[g], below[g]));
    }
    if (!held || sc != heldScale || !_mm256_testz_si256(diff, diff)) {
      // alpha * scale + 128 <= 255 * 256 + 128 fits 16 bits: ScaledAlpha in every channel.
      const __m256i s16 = _mm256_set1_epi16(static_cast<short>(sc));
      for (std::size_t g = 0; g < G; ++g) {
        const __m256i lo = _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(aLo[g], s16), c128), 8);
        const __m256i hi = _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(aHi[g], s16), c128), 8);
        out[g] = Narrow(BlendHalf(WidenLo(d[g]), sLo[g], lo), BlendHalf(WidenHi(d[g]), sHi[g], hi));
        below[g] = d[g];
      }
      held = true;
      heldScale = sc;
    }
    if constexpr (G == 1) {
      Store8(p, p + n - 4, out[0]);
    } else {
      for (std::size_t g = 0; g < G; ++g) _mm256_storeu_si256(reinterpret_cast<__m256i*>(p + at[g]), out[g]);
    }
  }
}

// Rows of 4 to 32 pixels.
KY_TARGET_AVX2 void BlendPixelsScaledRowsAvx2(TPixel* first, std::ptrdiff_t step, std::size_t count,
                                              std::size_t n, const Argb* src, const std::uint16_t* scales,
                                              unsigned scale) {
  switch ((n + 7) / 8) {
    case 1: return BlendRunRowsAvx2<1>(first, step, count, n, src, scales, scale);
    case 2: return BlendRunRowsAvx2<2>(first, step, count, n, src, scales, scale);
    case 3: return BlendRunRowsAvx2<3>(first, step, count, n, src, scales, scale);
    default: return BlendRunRowsAvx2<4>(first, step, count, n, src, scales, scale);
  }
}

// Rows of 8 pixels or more with distinct ends: the first eight and the last eight pixels
// (which overlap under 16) are blended pixel by pixel, from the pixels as they were, and
// stored after the middle, which is filled or blended as one colour.
KY_TARGET_AVX2 void BlendEndRowsAvx2(TPixel* first, std::ptrdiff_t step, std::size_t count, std::size_t n,
                                     const Argb* end, const Argb* inner, const Argb* middle) {
  for (std::size_t r = 0; r < count; ++r) {
    TPixel* p = first + static_cast<std::ptrdiff_t>(r) * step;
    const int e = static_cast<int>(end[r]), i = static_cast<int>(inner[r]), m = static_cast<int>(middle[r]);
    auto* head = reinterpret_cast<__m256i*>(p);
    if (n == 8) {  // one group is the whole row
      _mm256_storeu_si256(
          head, BlendPixels8(_mm256_loadu_si256(head), _mm256_setr_epi32(e, i, m, m, m, m, i, e), 256));
      continue;
    }
    auto* tail = reinterpret_cast<__m256i*>(p + n - 8);
    __m256i srcHead = _mm256_setr_epi32(e, i, m, m, m, m, m, m);
    __m256i srcTail = _mm256_setr_epi32(m, m, m, m, m, m, i, e);
    if (n < 16) {
      // The two groups overlap: each takes the other end's colours where it covers them. A
      // head lane k is n - 1 - k pixels from the last pixel, a tail lane n - 8 + k from the first.
      const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
      auto pick = [&](__m256i distance, __m256i src) KY_TARGET_AVX2 {
        src =
            _mm256_blendv_epi8(src, _mm256_set1_epi32(i), _mm256_cmpeq_epi32(distance, _mm256_set1_epi32(1)));
        return _mm256_blendv_epi8(src, _mm256_set1_epi32(e),
                                  _mm256_cmpeq_epi32(distance, _mm256_setzero_si256()));
      };
      srcHead = pick(_mm256_sub_epi32(_mm256_set1_epi32(static_cast<int>(n - 1)), lane), srcHead);
      srcTail = pick(_mm256_add_epi32(lane, _mm256_set1_epi32(static_cast<int>(n - 8))), srcTail);
    }
    const __m256i outHead = BlendPixels8(_mm256_loadu_si256(head), srcHead, 256);
    const __m256i outTail = BlendPixels8(_mm256_loadu_si256(tail), srcTail, 256);
    if (n > 16) {
      if (middle[r] >> 24 == 255) {
        // Stores past the middle land on the last eight, stored again below.
        const __m256i fill = _mm256_set1_epi32(m);
        for (std::size_t k = 8; k < n - 8; k += 8)
          _mm256_storeu_si256(reinterpret_cast<__m256i*>(p + k), fill);
      } else if (n >= 24) {
        // A middle of one colour below (a cleared bitmap, a background) is one blend; the
        // stores may overlap, the loads are all done first.
        const __m256i below = _mm256_set1_epi32(static_cast<int>(p[8]));
        __m256i diff =
            _mm256_xor_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + n - 16)), below);
        for (std::size_t k = 8; k + 16 <= n; k += 8) {
          diff = _mm256_or_si256(
              diff, _mm256_xor_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + k)), below));
        }
        if (_mm256_testz_si256(diff, diff)) {
          const __m256i out = BlendColor8(below, ColorTerms(middle[r]));
          for (std::size_t k = 8; k + 16 <= n; k += 8)
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(p + k), out);
          _mm256_storeu_si256(reinterpret_cast<__m256i*>(p + n - 16), out);
        } else {
          BlendColorAvx2(p + 8, n - 16, middle[r]);
        }
      } else {
        BlendColorAvx2(p + 8, n - 16, middle[r]);
      }
    }
    _mm256_storeu_si256(head, outHead);
    _mm256_storeu_si256(tail, outTail);
  }
}

// A horizontal overlay: the scales along are the same on every row, only the colour changes,
// so they are loaded once. Groups as BlendRunRowsAvx2; a row is loaded whole before any of it
// is stored.
template <std::size_t G>
KY_TARGET_AVX2 void BlendColorScaledRowsOf(TPixel* first, std::ptrdiff_t step, std::size_t count,
                                           std::size_t n, const Argb* colors, const std::uint16_t* scale) {
  std::size_t at[G];
  for (std::size_t g = 0; g < G; ++g) at[g] = std::min(8 * g, n - 8);
  __m128i scales[G];
  if constexpr (G == 1) {
    scales[0] = LoadScales(scale, scale + n - 4);
  } else {
    for (std::size_t g = 0; g < G; ++g)
      scales[g] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(scale + at[g]));
  }
  for (std::size_t r = 0; r < count; ++r) {
    const Argb color = colors[r];
    if (color >> 24 == 0) continue;
    TPixel* p = first + static_cast<std::ptrdiff_t>(r) * step;
    const __m256i s = _mm256_cvtepu8_epi16(_mm_set1_epi32(static_cast<int>(color)));
    const __m128i alpha = _mm_set1_epi16(static_cast<short>(color >> 24));
    if constexpr (G == 1) {
      Store8(p, p + n - 4, BlendColorScaled8(Load8(p, p + n - 4), s, alpha, scales[0]));
    } else {
      __m256i out[G];
      for (std::size_t g = 0; g < G; ++g) {
        out[g] = BlendColorScaled8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + at[g])), s, alpha,
                                   scales[g]);
      }
      for (std::size_t g = 0; g < G; ++g) _mm256_storeu_si256(reinterpret_cast<__m256i*>(p + at[g]), out[g]);
    }
  }
}

// Short rows spelled out, with an overlay: rows of 4 to 8 pixels, each the first four and
// the last four (overlapping under 8), loaded whole before any of it is stored. The fill is
// blended in the widened form and the overlay over that before narrowing: an opaque result
// whose alpha the overlay's blend never reads.
KY_TARGET_AVX2 void BlendPixelRowsAvx2(TPixel* first, std::ptrdiff_t step, std::size_t count, std::size_t n,
                                       const Argb* src, const Argb* overlay,
                                       const std::uint16_t* overlayScale) {
  const __m256i spread = _mm256_setr_epi8(6, 7, 6, 7, 6, 7, 6, 7, 14, 15, 14, 15, 14, 15, 14, 15,  //
                                          6, 7, 6, 7, 6, 7, 6, 7, 14, 15, 14, 15, 14, 15, 14, 15);
  const __m128i scales = overlay != nullptr ? LoadScales(overlayScale, overlayScale + n - 4) : __m128i{};
  const __m128i c128 = _mm_set1_epi16(128);
  for (std::size_t r = 0; r < count; ++r, src += n) {
    TPixel* p = first + static_cast<std::ptrdiff_t>(r) * step;
    const __m256i d = Load8(p, p + n - 4);
    const __m256i s = Load8(src, src + n - 4);
    const __m256i sLo = WidenLo(s), sHi = WidenHi(s);
    __m256i lo = BlendHalf(WidenLo(d), sLo, _mm256_shuffle_epi8(sLo, spread));
    __m256i hi = BlendHalf(WidenHi(d), sHi, _mm256_shuffle_epi8(sHi, spread));
    const Argb color = overlay != nullptr ? overlay[r] : 0;
    if (color >> 24 != 0) {
      const __m256i c = _mm256_cvtepu8_epi16(_mm_set1_epi32(static_cast<int>(color)));
      const __m128i a = _mm_srli_epi16(
          _mm_add_epi16(_mm_mullo_epi16(scales, _mm_set1_epi16(static_cast<short>(color >> 24))), c128), 8);
      __m256i aLo, aHi;
      SpreadAlphas(a, aLo, aHi);
      lo = BlendHalf(lo, c, aLo);
      hi = BlendHalf(hi, c, aHi);
    }
    Store8(p, p + n - 4, Narrow(lo, hi));
  }
}

// An opaque drawing under an overlay colour s of scaled alpha a: BlendPixel's channel
// s * a + f * (255 - a) + 128 over the drawing's f is f * 255 + 128 + (s - f) * a, under 65536
// and so exact in wrapping 16-bit lanes, with the terms c = f * 255 + 128 and d = s - f fixed
// for a pixel of the drawing. The alpha lanes take f = s = 255, which rounds to 255: the
// opaque result BlendPixel gives. Eight pixels are two registers, pixels 0, 1 | 4, 5 and
// 2, 3 | 6, 7, so that packing them gives the pixels in order.
struct TOverTerms {
  __m256i c0, d0, c1, d1;
};

KY_TARGET_AVX2 inline TOverTerms OverTerms(__m256i drawing, __m256i overlay) {
  const __m256i f = _mm256_permute4x64_epi64(drawing, _MM_SHUFFLE(3, 1, 2, 0));
  const __m256i f0 = _mm256_cvtepu8_epi16(_mm256_castsi256_si128(f));
  const __m256i f1 = _mm256_cvtepu8_epi16(_mm256_extracti128_si256(f, 1));
  const __m256i c128 = _mm256_set1_epi16(128);
  return {
      _mm256_add_epi16(_mm256_sub_epi16(_mm256_slli_epi16(f0, 8), f0), c128), _mm256_sub_epi16(overlay, f0),
      _mm256_add_epi16(_mm256_sub_epi16(_mm256_slli_epi16(f1, 8), f1), c128), _mm256_sub_epi16(overlay, f1)};
}

// Eight pixels of the drawing whose terms t gives under the overlay of alpha `alpha` (in
// every word) with the eight scales at scale.
KY_TARGET_AVX2 inline __m256i Over8(const TOverTerms& t, __m128i alpha, const std::uint16_t* scale) {
  const __m128i sc = _mm_loadu_si128(reinterpret_cast<const __m128i*>(scale));
  const __m128i a = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(sc, alpha), _mm_set1_epi16(128)), 8);
  const __m256i both = _mm256_broadcastsi128_si256(a);
  const __m256i to0 = _mm256_setr_epi8(0, 1, 0, 1, 0, 1, 0, 1, 2, 3, 2, 3, 2, 3, 2, 3,  //
                                       8, 9, 8, 9, 8, 9, 8, 9, 10, 11, 10, 11, 10, 11, 10, 11);
  const __m256i to1 = _mm256_setr_epi8(4, 5, 4, 5, 4, 5, 4, 5, 6, 7, 6, 7, 6, 7, 6, 7,  //
                                       12, 13, 12, 13, 12, 13, 12, 13, 14, 15, 14, 15, 14, 15, 14, 15);
  const __m256i v0 = _mm256_add_epi16(t.c0, _mm256_mullo_epi16(t.d0, _mm256_shuffle_epi8(both, to0)));
  const __m256i v1 = _mm256_add_epi16(t.c1, _mm256_mullo_epi16(t.d1, _mm256_shuffle_epi8(both, to1)));
  return _mm256_packus_epi16(Round(v0), Round(v1));
}

// Sixteen pixels of the drawing whose terms t gives (the same for all sixteen), under the
// overlay of alpha `alpha` (in every word) with the sixteen scales at scale: out0 the first
// eight, out1 the next. The alphas are worked out for all sixteen at once.
KY_TARGET_AVX2 inline void Over16(const TOverTerms& t, __m256i alpha, const std::uint16_t* scale,
                                  __m256i& out0, __m256i& out1) {
  const __m256i sc = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(scale));
  const __m256i a =
      _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(sc, alpha), _mm256_set1_epi16(128)), 8);
  // Pixels 0..3 of eight in the low half of a register, 4..7 in the high half.
  const __m256i to0 = _mm256_setr_epi8(0, 1, 0, 1, 0, 1, 0, 1, 2, 3, 2, 3, 2, 3, 2, 3,  //
                                       0, 1, 0, 1, 0, 1, 0, 1, 2, 3, 2, 3, 2, 3, 2, 3);
  const __m256i to1 = _mm256_setr_epi8(4, 5, 4, 5, 4, 5, 4, 5, 6, 7, 6, 7, 6, 7, 6, 7,  //
                                       4, 5, 4, 5, 4, 5, 4, 5, 6, 7, 6, 7, 6, 7, 6, 7);
  const auto eight = [&](__m256i quads) KY_TARGET_AVX2 {
    const __m256i v0 = _mm256_add_epi16(t.c0, _mm256_mullo_epi16(t.d0, _mm256_shuffle_epi8(quads, to0)));
    const __m256i v1 = _mm256_add_epi16(t.c1, _mm256_mullo_epi16(t.d1, _mm256_shuffle_epi8(quads, to1)));
    return _mm256_packus_epi16(Round(v0), Round(v1));
  };
  out0 = eight(_mm256_permute4x64_epi64(a, _MM_SHUFFLE(1, 1, 0, 0)));
  out1 = eight(_mm256_permute4x64_epi64(a, _MM_SHUFFLE(3, 3, 2, 2)));
}

// The eight pixels of an end row from x on: end at 0 and n - 1, inner at 1 and n - 2, the
// middle elsewhere.
KY_TARGET_AVX2 inline __m256i EndRowPixels8(std::size_t x, std::size_t n, Argb end, Argb inner, Argb middle) {
  const __m256i at =
      _mm256_add_epi32(_mm256_set1_epi32(static_cast<int>(x)), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
  const __m256i fromEnd = _mm256_sub_epi32(_mm256_set1_epi32(static_cast<int>(n - 1)), at);
  const __m256i zero = _mm256_setzero_si256(), one = _mm256_set1_epi32(1);
  const __m256i isInner = _mm256_or_si256(_mm256_cmpeq_epi32(at, one), _mm256_cmpeq_epi32(fromEnd, one));
  const __m256i isEnd = _mm256_or_si256(_mm256_cmpeq_epi32(at, zero), _mm256_cmpeq_epi32(fromEnd, zero));
  __m256i pixels = _mm256_set1_epi32(static_cast<int>(middle));
  pixels = _mm256_blendv_epi8(pixels, _mm256_set1_epi32(static_cast<int>(inner)), isInner);
  return _mm256_blendv_epi8(pixels, _mm256_set1_epi32(static_cast<int>(end)), isEnd);
}

// Whether scale[i] == scale[n - 1 - i] for every i.
KY_TARGET_AVX2 bool ScalesMirror(const std::uint16_t* scale, std::size_t n) {
  const std::size_t half = n / 2;
  std::size_t i = 0;
  // Sixteen from the front against sixteen from the back, turned round.
  const __m256i reverse = _mm256_setr_epi8(14, 15, 12, 13, 10, 11, 8, 9, 6, 7, 4, 5, 2, 3, 0, 1,  //
                                           14, 15, 12, 13, 10, 11, 8, 9, 6, 7, 4, 5, 2, 3, 0, 1);
  for (; i + 16 <= half; i += 16) {
    const __m256i front = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(scale + i));
    const __m256i back = _mm256_permute4x64_epi64(
        _mm256_shuffle_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(scale + n - 16 - i)),
                            reverse),
        _MM_SHUFFLE(1, 0, 3, 2));
    if (_mm256_movemask_epi8(_mm256_cmpeq_epi16(front, back)) != -1) return false;
  }
  for (; i < half; ++i) {
    if (scale[i] != scale[n - 1 - i]) return false;
  }
  return true;
}

// One row of n >= 16 opaque pixels of an end row (end, inner, middle) under the overlay o,
// made from the colours alone in groups of eight or sixteen, the last one overlapping the ones
// before it with the same pixels. Mirror: the scales read the same from both ends, and each
// group of the first half is stored turned round at the other end too.
template <bool Mirror>
KY_TARGET_AVX2 __attribute__((always_inline)) inline void OverEndRow(TPixel* p, std::size_t n,
                                                                     const std::uint16_t* scale, Argb e,
                                                                     Argb i, Argb m, Argb o) {
  const std::size_t made = Mirror ? (n + 1) / 2 : n;
  const __m256i over = _mm256_cvtepu8_epi16(_mm_set1_epi32(static_cast<int>(o | 0xFF000000u)));
  const __m128i alpha = _mm_set1_epi16(static_cast<short>(o >> 24));
  const __m256i reverse = _mm256_setr_epi32(7, 6, 5, 4, 3, 2, 1, 0);
  auto group = [&](std::size_t x, const TOverTerms& t) KY_TARGET_AVX2 {
    const __m256i out = Over8(t, alpha, scale + x);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p + x), out);
    if constexpr (Mirror)
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(p + n - 8 - x),
                          _mm256_permutevar8x32_epi32(out, reverse));
  };
  // The first eight: end, inner, then the middle (n >= 16: the far end is not among them).
  const __m256i head = _mm256_blend_epi32(_mm256_blend_epi32(_mm256_set1_epi32(static_cast<int>(m)),
                                                             _mm256_set1_epi32(static_cast<int>(i)), 0x02),
                                          _mm256_set1_epi32(static_cast<int>(e)), 0x01);
  group(0, OverTerms(head, over));
  // Then the middle, sixteen pixels and then eight at a time. Unmirrored, these may reach the
  // far end's pixels, which the last group, stored after them, makes again.
  const TOverTerms middles = OverTerms(_mm256_set1_epi32(static_cast<int>(m)), over);
  const __m256i alpha16 = _mm256_set1_epi16(static_cast<short>(o >> 24));
  std::size_t x = 8;
  for (; x + 16 < made; x += 16) {
    __m256i out0, out1;
    Over16(middles, alpha16, scale + x, out0, out1);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p + x), out0);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p + x + 8), out1);
    if constexpr (Mirror) {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(p + n - 8 - x),
                          _mm256_permutevar8x32_epi32(out0, reverse));
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(p + n - 16 - x),
                          _mm256_permutevar8x32_epi32(out1, reverse));
    }
  }
  for (; x + 8 < made; x += 8) group(x, middles);
  // The last group, of the middle alone unless it reaches an end.
  if (made > 8) {
    const std::size_t last = made - 8;
    group(last, Mirror && last >= 2 ? middles : OverTerms(EndRowPixels8(last, n, e, i, m), over));
  }
}

// Rows of 16 pixels or more: a row of opaque colours made from the colours alone, half of it
// where the scales mirror; a row with some colour not opaque is the two blends in turn.
KY_TARGET_AVX2 void BlendEndRowsOverlaidAvx2(TPixel* first, std::ptrdiff_t step, std::size_t count,
                                             std::size_t n, const Argb* end, const Argb* inner,
                                             const Argb* middle, const Argb* overlay,
                                             const std::uint16_t* scale) {
  const bool mirror = ScalesMirror(scale, n);
  for (std::size_t r = 0; r < count; ++r) {
    TPixel* p = first + static_cast<std::ptrdiff_t>(r) * step;
    const Argb e = end[r], i = inner[r], m = middle[r], o = overlay[r];
    if ((e & i & m) >> 24 != 255) {
      BlendEndRowsAvx2(p, step, 1, n, &end[r], &inner[r], &middle[r]);
      if (o >> 24 != 0) BlendColorScaledAvx2(p, n, o, scale);
    } else if (mirror) {
      OverEndRow<true>(p, n, scale, e, i, m, o);
    } else {
      OverEndRow<false>(p, n, scale, e, i, m, o);
    }
  }
}
#endif

#if defined(__SSE2__)
// The same for SSE2: the first four pixels and the last four, both loaded before either is
// stored.
void BlendPixelRowsSse2(TPixel* first, std::ptrdiff_t step, std::size_t count, std::size_t n, const Argb* src,
                        const Argb* overlay, const std::uint16_t* overlayScale) {
  const __m128i zero = _mm_setzero_si128();
  __m128i scaleHead = zero, scaleTail = zero;
  if (overlay != nullptr) {
    scaleHead = _mm_unpacklo_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(overlayScale)), zero);
    scaleTail =
        _mm_unpacklo_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(overlayScale + n - 4)), zero);
  }
  auto load = [](const TPixel* q) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(q)); };
  for (std::size_t r = 0; r < count; ++r, src += n) {
    TPixel* p = first + static_cast<std::ptrdiff_t>(r) * step;
    __m128i head = Blend4(load(p), load(src));
    __m128i tail = Blend4(load(p + n - 4), load(src + n - 4));
    const Argb color = overlay != nullptr ? overlay[r] : 0;
    if (color >> 24 != 0) {
      const __m128i c = _mm_set1_epi32(static_cast<int>(color));
      head = Blend4(head, ScaleAlpha4(c, scaleHead));
      tail = Blend4(tail, ScaleAlpha4(c, scaleTail));
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), head);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p + n - 4), tail);
  }
}
#endif

#if defined(KY_KERNELS_AVX2)
// A function's own static, not a global: a surface may be filled while globals are
// initialised, in an order between files that nothing fixes.
bool HasAvx2() {
  static const bool has = [] {
    __builtin_cpu_init();  // may run before the library's own constructors have
    return __builtin_cpu_supports("avx2") != 0;
  }();
  return has;
}
#endif

}  // namespace

bool KernelPathAvailable(TKernelPath path) {
  switch (path) {
    case TKernelPath::Scalar: return true;
    case TKernelPath::Sse2:
#if defined(__SSE2__)
      return true;
#else
      return false;
#endif
    case TKernelPath::Avx2:
#if defined(KY_KERNELS_AVX2)
      return HasAvx2();
#else
      return false;
#endif
  }
  return false;
}

TKernelPath FastestKernelPath() {
  static const TKernelPath fastest = KernelPathAvailable(TKernelPath::Avx2)   ? TKernelPath::Avx2
                                     : KernelPathAvailable(TKernelPath::Sse2) ? TKernelPath::Sse2
                                                                              : TKernelPath::Scalar;
  return fastest;
}

void BlendColor(TKernelPath path, TPixel* dst, std::size_t n, Argb color) {
#if defined(KY_KERNELS_AVX2)
  if (path == TKernelPath::Avx2 && HasAvx2()) return BlendColorAvx2(dst, n, color);
#endif
#if defined(__SSE2__)
  if (path != TKernelPath::Scalar) return BlendColorSse2(dst, n, color);
#endif
  BlendColorScalar(dst, n, color);
}

void BlendColorScaled(TKernelPath path, TPixel* dst, std::size_t n, Argb color, const std::uint16_t* scale) {
#if defined(KY_KERNELS_AVX2)
  if (path == TKernelPath::Avx2 && HasAvx2()) return BlendColorScaledAvx2(dst, n, color, scale);
#endif
#if defined(__SSE2__)
  if (path != TKernelPath::Scalar) return BlendColorScaledSse2(dst, n, color, scale);
#endif
  BlendColorScaledScalar(dst, n, color, scale);
}

void BlendPixelsScaled(TKernelPath path, TPixel* dst, std::size_t n, const Argb* src, unsigned scale) {
#if defined(KY_KERNELS_AVX2)
  if (path == TKernelPath::Avx2 && HasAvx2()) return BlendPixelsScaledAvx2(dst, n, src, scale);
#endif
#if defined(__SSE2__)
  if (path != TKernelPath::Scalar) return BlendPixelsScaledSse2(dst, n, src, scale);
#endif
  BlendPixelsScaledScalar(dst, n, src, scale);
}

bool BlendsRowsAtOnce(TKernelPath path, std::size_t n) {
#if defined(KY_KERNELS_AVX2)
  return path == TKernelPath::Avx2 && HasAvx2() && n >= 4 && n <= 32;
#else
  (void)path;
  (void)n;
  return false;
#endif
}

void BlendPixelsScaledRows(TKernelPath path, TPixel* first, std::ptrdiff_t step, std::size_t count,
                           std::size_t n, const Argb* src, const std::uint16_t* scales, unsigned scale) {
#if defined(KY_KERNELS_AVX2)
  if (BlendsRowsAtOnce(path, n)) return BlendPixelsScaledRowsAvx2(first, step, count, n, src, scales, scale);
#endif
  for (std::size_t r = 0; r < count; ++r) {
    const unsigned sc = scales != nullptr ? scales[r] : scale;
    if (sc != 0) BlendPixelsScaled(path, first + static_cast<std::ptrdiff_t>(r) * step, n, src, sc);
  }
}

void BlendEndRows(TKernelPath path, TPixel* first, std::ptrdiff_t step, std::size_t count, std::size_t n,
                  const Argb* end, const Argb* inner, const Argb* middle) {
#if defined(KY_KERNELS_AVX2)
  if (path == TKernelPath::Avx2 && HasAvx2() && n >= 8)
    return BlendEndRowsAvx2(first, step, count, n, end, inner, middle);
#endif
  for (std::size_t r = 0; r < count; ++r) {
    TPixel* p = first + static_cast<std::ptrdiff_t>(r) * step;
    auto one = [](TPixel* q, Argb color) {
      *q = color >> 24 == 255 ? color : BlendPixel(*q, color, color >> 24);
    };
    one(p, end[r]);
    one(p + 1, inner[r]);
    if (middle[r] >> 24 == 255) {
      FillPixels(path, p + 2, n - 4, middle[r]);
    } else {
      BlendColor(path, p + 2, n - 4, middle[r]);
    }
    one(p + n - 2, inner[r]);
    one(p + n - 1, end[r]);
  }
}

void BlendEndRowsOverlaid(TKernelPath path, TPixel* first, std::ptrdiff_t step, std::size_t count,
                          std::size_t n, const Argb* end, const Argb* inner, const Argb* middle,
                          const Argb* overlay, const std::uint16_t* scale) {
#if defined(KY_KERNELS_AVX2)
  if (path == TKernelPath::Avx2 && HasAvx2() && n >= 16)
    return BlendEndRowsOverlaidAvx2(first, step, count, n, end, inner, middle, overlay, scale);
#endif
  for (std::size_t r = 0; r < count; ++r) {
    TPixel* p = first + static_cast<std::ptrdiff_t>(r) * step;
    BlendEndRows(path, p, step, 1, n, &end[r], &inner[r], &middle[r]);
    if (overlay[r] >> 24 != 0) BlendColorScaled(path, p, n, overlay[r], scale);
  }
}

void BlendColorScaledRows(TKernelPath path, TPixel* first, std::ptrdiff_t step, std::size_t count,
                          std::size_t n, const Argb* colors, const std::uint16_t* scale) {
#if defined(KY_KERNELS_AVX2)
  if (path == TKernelPath::Avx2 && HasAvx2() && n >= 4 && n <= 32) {
    switch ((n + 7) / 8) {
      case 1: return BlendColorScaledRowsOf<1>(first, step, count, n, colors, scale);
      case 2: return BlendColorScaledRowsOf<2>(first, step, count, n, colors, scale);
      case 3: return BlendColorScaledRowsOf<3>(first, step, count, n, colors, scale);
      default: return BlendColorScaledRowsOf<4>(first, step, count, n, colors, scale);
    }
  }
#endif
  for (std::size_t r = 0; r < count; ++r) {
    if (colors[r] >> 24 != 0)
      BlendColorScaled(path, first + static_cast<std::ptrdiff_t>(r) * step, n, colors[r], scale);
  }
}

void BlendPixelRows(TKernelPath path, TPixel* first, std::ptrdiff_t step, std::size_t count, std::size_t n,
                    const Argb* src, const Argb* overlay, const std::uint16_t* overlayScale) {
  if (n >= 4 && n <= 8) {
#if defined(KY_KERNELS_AVX2)
    if (path == TKernelPath::Avx2 && HasAvx2())
      return BlendPixelRowsAvx2(first, step, count, n, src, overlay, overlayScale);
#endif
#if defined(__SSE2__)
    if (path != TKernelPath::Scalar)
      return BlendPixelRowsSse2(first, step, count, n, src, overlay, overlayScale);
#endif
  }
  for (std::size_t r = 0; r < count; ++r, src += n) {
    TPixel* p = first + static_cast<std::ptrdiff_t>(r) * step;
    BlendPixelsScaled(path, p, n, src, 256);
    if (overlay != nullptr && overlay[r] >> 24 != 0) BlendColorScaled(path, p, n, overlay[r], overlayScale);
  }
}

// --- Fill, copy, compare ------------------------------------------------------------------

namespace {

void FillPixelsScalar(TPixel* dst, std::size_t n, TPixel value) {
  for (; n != 0; --n) *dst++ = value;
}

void CopyPixelsScalar(TPixel* dst, const TPixel* src, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) dst[i] = src[i];
}

bool SamePixelsScalar(const TPixel* a, const TPixel* b, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

// A fill, one form for every vector width: four vectors of Lanes pixels a step while they
// fit, then one, then four pixels at once (store4) if they fit, then single pixels.
// store(p) and store4(p) store the value at p. Inlined into each caller, so that the stores
// are compiled for the caller's instruction set.
template <std::size_t Lanes, typename Store, typename Store4>
[[gnu::always_inline]] inline void FillVectors(TPixel* dst, std::size_t n, TPixel value, const Store& store,
                                               const Store4& store4) {
  for (; n >= 4 * Lanes; n -= 4 * Lanes, dst += 4 * Lanes) {
    store(dst);
    store(dst + Lanes);
    store(dst + 2 * Lanes);
    store(dst + 3 * Lanes);
  }
  for (; n >= Lanes; n -= Lanes, dst += Lanes) store(dst);
  // In line: out of line it costs a jump more.
  if (n >= 4) [[likely]] {
    store4(dst);
    dst += 4;
    n -= 4;
  }
  while (n != 0) {
    *dst++ = value;
    --n;
  }
}

#if defined(__SSE2__)
inline void Store4(TPixel* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
inline __m128i Load4(const TPixel* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

// g++ leaves a plain 32-bit fill scalar at -O2; this form stores 64 bytes a step once the
// destination is 16-byte aligned. Pixels are 4-byte aligned, so at most three lead-ins.
void FillPixelsSse2(TPixel* dst, std::size_t n, TPixel value) {
  while (n != 0 && (reinterpret_cast<std::uintptr_t>(dst) & 15u) != 0) {
    *dst++ = value;
    --n;
  }
  const __m128i v = _mm_set1_epi32(static_cast<int>(value));
  auto store = [&](TPixel* p) { _mm_store_si128(reinterpret_cast<__m128i*>(p), v); };
  FillVectors<4>(dst, n, value, store, store);
}

// Spans of a few pixels are the most common fill of a bar with many parts (the bands of a
// shaded fill, the sides of a frame): 4 to 16 pixels take at most four stores, the last ones
// overlapping the first, instead of a loop or a call per span. The choice by width is made
// once for all rows.
void FillSpansSse2(TPixel* row, std::size_t stride, std::size_t rows, std::size_t n, TPixel value) {
  const __m128i v = _mm_set1_epi32(static_cast<int>(value));
  if (n <= 8) {
    for (; rows != 0; --rows, row += stride) {
      Store4(row, v);
      Store4(row + n - 4, v);
    }
  } else {
    for (; rows != 0; --rows, row += stride) {
      Store4(row, v);
      Store4(row + 4, v);
      Store4(row + n - 8, v);
      Store4(row + n - 4, v);
    }
  }
}

// 4 pixels or more. Up to 16 at most four stores after all loads (the overlapping stores must
// not feed the loads); rows of vertical parts, a few dozen pixels, a loop of 16-byte steps
// whose last one overlaps; longer spans go to the library.
void CopyPixelsSse2(TPixel* dst, const TPixel* src, std::size_t n) {
  if (n <= 16) {
    const __m128i a = Load4(src), b = Load4(src + n - 4);
    if (n > 8) {
      const __m128i c = Load4(src + 4), d = Load4(src + n - 8);
      Store4(dst + 4, c);
      Store4(dst + n - 8, d);
    }
    Store4(dst, a);
    Store4(dst + n - 4, b);
  } else if (n <= 64) {
    for (std::size_t i = 0; i + 4 <= n; i += 4) Store4(dst + i, Load4(src + i));
    Store4(dst + n - 4, Load4(src + n - 4));
  } else {
    std::memcpy(dst, src, n * sizeof(TPixel));
  }
}

// 4 pixels or more: 16-byte steps, the last one overlapping the one before.
bool SamePixelsSse2(const TPixel* a, const TPixel* b, std::size_t n) {
  auto differ = [&](std::size_t i) {
    return _mm_movemask_epi8(_mm_cmpeq_epi32(Load4(a + i), Load4(b + i))) != 0xFFFF;
  };
  for (std::size_t i = 0; i + 4 <= n; i += 4) {
    if (differ(i)) return false;
  }
  return !differ(n - 4);
}
#endif

#if defined(KY_KERNELS_AVX2)
// Where a row starts in a cache line is wherever the caller's image lies, and an unaligned
// 32-byte store that crosses a line costs about twice one that does not. So a row of 8 or more
// pixels takes one unaligned store at its start, aligned stores from the first 32-byte boundary
// past that one's first pixel, and one unaligned store ending at its end, which may overlap the
// one before: only the two ends can cross a line, wherever the row lies. Pixels are 4-byte
// aligned, so the boundary is 1 to 8 pixels on, inside a row of 8 or more.
KY_TARGET_AVX2 inline TPixel* AlignedPast(TPixel* row) {
  return reinterpret_cast<TPixel*>(reinterpret_cast<std::uintptr_t>(row + 8) & ~std::uintptr_t{31});
}

KY_TARGET_AVX2 inline void StoreAligned(TPixel* p, __m256i v) {
  _mm256_store_si256(reinterpret_cast<__m256i*>(p), v);
}

KY_TARGET_AVX2 inline void StoreUnaligned(TPixel* p, __m256i v) {
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v);
}

// n >= 16: long rows, the background and long fills, four aligned stores a step.
KY_TARGET_AVX2 void FillPixelsAvx2(TPixel* dst, std::size_t n, TPixel value) {
  const __m256i v = _mm256_set1_epi32(static_cast<int>(value));
  TPixel* const last = dst + n - 8;
  StoreUnaligned(dst, v);
  TPixel* p = AlignedPast(dst);
  for (; last - p >= 32; p += 32) {
    StoreAligned(p, v);
    StoreAligned(p + 8, v);
    StoreAligned(p + 16, v);
    StoreAligned(p + 24, v);
  }
  for (; p < last; p += 8) StoreAligned(p, v);
  StoreUnaligned(last, v);
}

// Rows of a few dozen pixels (a vertical bar's background and fills, the bands of a shaded
// one), without a call per row. From 25 pixels on, aligned as above, each row where it lies.
// Rows of 8 to 24 pixels take three unaligned stores at most, 8 pixels apart, the last one
// ending at the row's end: aligning them would mostly take a fourth, and a vertical bar's rows
// of 21 to 23 pixels paint faster without.
KY_TARGET_AVX2 void FillSpansAvx2(TPixel* row, std::size_t stride, std::size_t rows, std::size_t n,
                                  TPixel value) {
  const __m256i v = _mm256_set1_epi32(static_cast<int>(value));
  if (n <= 24) {
    for (; rows != 0; --rows, row += stride) {
      StoreUnaligned(row, v);
      if (n > 16) StoreUnaligned(row + 8, v);
      StoreUnaligned(row + n - 8, v);
    }
    return;
  }
  for (; rows != 0; --rows, row += stride) {
    TPixel* const last = row + n - 8;
    StoreUnaligned(row, v);
    for (TPixel* p = AlignedPast(row); p < last; p += 8) StoreAligned(p, v);
    StoreUnaligned(last, v);
  }
}

// Rows of 9 to 64 pixels copied (a vertical bar's trough, rows of a kept picture): G steps of
// 32 bytes a row, the last one ending at the row's end, without a call or a loop per row. A
// row is loaded whole before it is stored.
template <std::size_t G>
KY_TARGET_AVX2 void CopyRowsOfAvx2(TPixel* dst, std::ptrdiff_t dstStep, const TPixel* src,
                                   std::ptrdiff_t srcStep, std::size_t count, std::size_t n) {
  std::size_t at[G];
  for (std::size_t g = 0; g < G; ++g) at[g] = std::min(8 * g, n - 8);
  for (; count != 0; --count, dst += dstStep, src += srcStep) {
    __m256i v[G];
    for (std::size_t g = 0; g < G; ++g)
      v[g] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + at[g]));
    for (std::size_t g = 0; g < G; ++g) _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + at[g]), v[g]);
  }
}

KY_TARGET_AVX2 void CopyRowsAvx2(TPixel* dst, std::ptrdiff_t dstStep, const TPixel* src,
                                 std::ptrdiff_t srcStep, std::size_t count, std::size_t n) {
  switch ((n + 7) / 8) {
    case 2: return CopyRowsOfAvx2<2>(dst, dstStep, src, srcStep, count, n);
    case 3: return CopyRowsOfAvx2<3>(dst, dstStep, src, srcStep, count, n);
    case 4: return CopyRowsOfAvx2<4>(dst, dstStep, src, srcStep, count, n);
    case 5: return CopyRowsOfAvx2<5>(dst, dstStep, src, srcStep, count, n);
    case 6: return CopyRowsOfAvx2<6>(dst, dstStep, src, srcStep, count, n);
    case 7: return CopyRowsOfAvx2<7>(dst, dstStep, src, srcStep, count, n);
    default: return CopyRowsOfAvx2<8>(dst, dstStep, src, srcStep, count, n);
  }
}

// Eight pixels a step: the map's bytes widened with their sign (kKeepPixel becomes -1, whose
// top bit picks the pixel below), the values looked up in one register. A step's eight
// pixels go down all the rows before the next step (from four rows on), so that the map is
// widened and looked up once a step, not once a row, and a step that keeps no pixel only
// stores. A ragged end
// repeats the last eight: pixels set already get the same value again, kept ones stay.
KY_TARGET_AVX2 void FillMappedRowsAvx2(TPixel* row, std::size_t stride, std::size_t rows,
                                       const std::uint8_t* map, std::size_t n, const TPixel* values) {
  const __m256i lut = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(values));
  if (rows < 4) {
    // Too few rows to share a step's lookup: a row at a time.
    const auto one = [&](TPixel* p, const std::uint8_t* m) KY_TARGET_AVX2 {
      const __m256i index = _mm256_cvtepi8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(m)));
      const __m256i below = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(p),
                          _mm256_blendv_epi8(_mm256_permutevar8x32_epi32(lut, index), below, index));
    };
    for (; rows != 0; --rows, row += stride) {
      std::size_t i = 0;
      for (; i + 8 <= n; i += 8) one(row + i, map + i);
      if (i != n) one(row + n - 8, map + n - 8);
    }
    return;
  }
  const auto step = [&](std::size_t i) KY_TARGET_AVX2 {
    const __m256i index = _mm256_cvtepi8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(map + i)));
    const __m256i mapped = _mm256_permutevar8x32_epi32(lut, index);
    TPixel* p = row + i;
    if (_mm256_movemask_epi8(index) == 0) {
      for (std::size_t r = rows; r != 0; --r, p += stride)
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), mapped);
      return;
    }
    for (std::size_t r = rows; r != 0; --r, p += stride) {
      const __m256i below = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), _mm256_blendv_epi8(mapped, below, index));
    }
  };
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) step(i);
  if (i != n) step(n - 8);
}

// The same with the source's pixels, read once a row from src (which stays in the first
// level of cache). n >= 8.
KY_TARGET_AVX2 void RepeatPixelsAvx2(TPixel* row, std::size_t stride, std::size_t rows, const TPixel* src,
                                     std::size_t n) {
  const auto load = [src](std::size_t i) KY_TARGET_AVX2 {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i));
  };
  const __m256i tail = load(n - 8);
  for (; rows != 0; --rows, row += stride) {
    for (std::size_t i = 0; i + 8 < n; i += 8)
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(row + i), load(i));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(row + n - 8), tail);
  }
}
#endif

}  // namespace

void FillPixels(TKernelPath path, TPixel* dst, std::size_t n, TPixel value) {
#if defined(KY_KERNELS_AVX2)
  if (path == TKernelPath::Avx2 && n >= 16 && HasAvx2()) return FillPixelsAvx2(dst, n, value);
#endif
#if defined(__SSE2__)
  if (path != TKernelPath::Scalar) return FillPixelsSse2(dst, n, value);
#endif
  (void)path;
  FillPixelsScalar(dst, n, value);
}

namespace {

// Spans longer than the short forms take: one fill a row, or on AVX2 up to 64 pixels at most
// eight stores a row without a call each. Kept out of line, so that the short spans, the most
// frequent, pay for no more than their own stores (nor for asking the processor).
[[gnu::noinline]] void FillRows(TKernelPath path, TPixel* row, std::size_t stride, std::size_t rows,
                                std::size_t n, TPixel value) {
#if defined(KY_KERNELS_AVX2)
  if (path == TKernelPath::Avx2 && n >= 8 && n <= 64 && HasAvx2())
    return FillSpansAvx2(row, stride, rows, n, value);
#endif
  for (; rows != 0; --rows, row += stride) FillPixels(path, row, n, value);
}

}  // namespace

// FillSpans past its inline part: 4 pixels or more, or any on the scalar path.
void FillSpansOutOfLine(TKernelPath path, TPixel* row, std::size_t stride, std::size_t rows, std::size_t n,
                        TPixel value) {
#if defined(__SSE2__)
  if (path != TKernelPath::Scalar && n - 4 <= 12) return FillSpansSse2(row, stride, rows, n, value);  // 4..16
#endif
  if (n == 0) return;
  FillRows(path, row, stride, rows, n, value);
}

void CopyPixels(TKernelPath path, TPixel* dst, const TPixel* src, std::size_t n) {
  if (path != TKernelPath::Scalar && n < 4) {
    if (n == 0) return;
    const TPixel first = src[0], last = src[n - 1], middle = src[n / 2];
    dst[0] = first;
    dst[n - 1] = last;
    dst[n / 2] = middle;
    return;
  }
#if defined(__SSE2__)
  if (path != TKernelPath::Scalar) return CopyPixelsSse2(dst, src, n);
#endif
  CopyPixelsScalar(dst, src, n);
}

void FillRunRows(TKernelPath path, TPixel* row, std::size_t stride, std::size_t rows, const TPixelRun* runs,
                 std::size_t count, const TPixel* values) {
  // A run at a time down all the rows: each pixel still gets its runs in their order, and a
  // run's length is looked at once, not once a row.
  for (const TPixelRun* run = runs; run != runs + count; ++run)
    FillSpans(path, row + run->from, stride, rows, static_cast<std::size_t>(run->to - run->from),
              values[run->value]);
}

void FillMappedRows(TKernelPath path, TPixel* row, std::size_t stride, std::size_t rows,
                    const std::uint8_t* map, std::size_t n, const TPixel* values) {
#if defined(KY_KERNELS_AVX2)
  if (path == TKernelPath::Avx2 && n >= 8 && HasAvx2())
    return FillMappedRowsAvx2(row, stride, rows, map, n, values);
#endif
  (void)path;
  for (; rows != 0; --rows, row += stride) {
    for (std::size_t i = 0; i < n; ++i) {
      if (map[i] != kKeepPixel) row[i] = values[map[i]];
    }
  }
}

void RepeatPixels(TKernelPath path, TPixel* row, std::size_t stride, std::size_t rows, const TPixel* src,
                  std::size_t n) {
  if (n == 0) return;
#if defined(KY_KERNELS_AVX2)
  if (path == TKernelPath::Avx2 && n >= 8 && n <= 64 && HasAvx2())
    return RepeatPixelsAvx2(row, stride, rows, src, n);
#endif
  for (; rows != 0; --rows, row += stride) CopyPixels(path, row, src, n);
}

void CopyPixelRowsOutOfLine(TKernelPath path, TPixel* dst, std::ptrdiff_t dstStep, const TPixel* src,
                            std::ptrdiff_t srcStep, std::size_t count, std::size_t n) {
#if defined(__SSE2__)
  if (path != TKernelPath::Scalar && n >= 1 && n <= 3) {
    // Under four: one pixel, or the first two and the last two, overlapping at three.
    for (; count != 0; --count, dst += dstStep, src += srcStep) {
      if (n == 1) {
        dst[0] = src[0];
        continue;
      }
      const __m128i head = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(src));
      const __m128i tail = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(src + n - 2));
      _mm_storel_epi64(reinterpret_cast<__m128i*>(dst), head);
      _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + n - 2), tail);
    }
    return;
  }
#if defined(KY_KERNELS_AVX2)
  if (path == TKernelPath::Avx2 && n > 8 && n <= 64 && HasAvx2())
    return CopyRowsAvx2(dst, dstStep, src, srcStep, count, n);
#endif
  if (path != TKernelPath::Scalar && n > 8 && n <= 64) {
    // Rows of a narrow drawing (a vertical bar's trough): the copy of each without a call.
    for (; count != 0; --count, dst += dstStep, src += srcStep) {
      for (std::size_t i = 0; i + 4 <= n; i += 4) Store4(dst + i, Load4(src + i));
      Store4(dst + n - 4, Load4(src + n - 4));
    }
    return;
  }
#endif
  for (; count != 0; --count, dst += dstStep, src += srcStep) CopyPixels(path, dst, src, n);
}

bool SamePixelRowsOutOfLine(TKernelPath path, const TPixel* a, std::ptrdiff_t aStep, const TPixel* b,
                            std::ptrdiff_t bStep, std::size_t count, std::size_t n) {
#if defined(__SSE2__)
  if (path != TKernelPath::Scalar && n >= 1 && n <= 3) {
    // Under four: the first pixel and the last, or the first two and the last two, every
    // row's differences gathered, then tested once.
    const auto load = [n](const TPixel* p, std::size_t at) {
      return n == 1 ? _mm_cvtsi32_si128(static_cast<int>(p[0]))
                    : _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + at));
    };
    const std::size_t tail = n == 1 ? 0 : n - 2;
    __m128i diff = _mm_setzero_si128();
    for (; count != 0; --count, a += aStep, b += bStep) {
      diff = _mm_or_si128(diff, _mm_xor_si128(load(a, 0), load(b, 0)));
      diff = _mm_or_si128(diff, _mm_xor_si128(load(a, tail), load(b, tail)));
    }
    return _mm_movemask_epi8(_mm_cmpeq_epi32(diff, _mm_setzero_si128())) == 0xFFFF;
  }
#endif
  for (; count != 0; --count, a += aStep, b += bStep) {
    if (!SamePixels(path, a, b, n)) return false;
  }
  return true;
}

bool SamePixels(TKernelPath path, const TPixel* a, const TPixel* b, std::size_t n) {
#if defined(__SSE2__)
  if (path != TKernelPath::Scalar && n >= 4) return SamePixelsSse2(a, b, n);
#endif
  (void)path;
  return SamePixelsScalar(a, b, n);
}

}  // namespace pixel_kernels

// FillPixels on the fastest path, asked for by length first: the short fills of a bar
// with many parts never look at the processor.
void FillPixels(TPixel* dst, std::size_t n, TPixel value) {
  using namespace pixel_kernels;
#if defined(KY_KERNELS_AVX2)
  if (n >= 16 && HasAvx2()) return FillPixelsAvx2(dst, n, value);
#endif
#if defined(__SSE2__)
  FillPixelsSse2(dst, n, value);
#else
  FillPixelsScalar(dst, n, value);
#endif
}

void BlendPixelsOver(TPixel* dst, std::size_t n, const std::uint32_t* src) {
  pixel_kernels::BlendPixelsScaled(pixel_kernels::FastestKernelPath(), dst, n, src, 256);
}

}  // namespace ky
