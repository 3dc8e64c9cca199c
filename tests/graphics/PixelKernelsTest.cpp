// The pixel kernels on every path this machine can run. Fill, copy and compare against
// their plain definitions; the blends against BlendPixel, which the scalar path is made of:
// random destinations (noise and runs of equal pixels, which the uniform-colour kernel
// reuses results for), colours and alphas, every length up to 40 and unaligned starts.
// Pixels around the span must stay as they were.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "toolkit/graphics/PixelKernels.h"

using namespace ky;

namespace ky::pixel_kernels {
void PrintTo(TKernelPath path, std::ostream* os) {
  *os << (path == TKernelPath::Avx2 ? "AVX2" : path == TKernelPath::Sse2 ? "SSE2" : "scalar");
}
}  // namespace ky::pixel_kernels

namespace {

using pixel_kernels::Argb;
using pixel_kernels::TKernelPath;

constexpr std::size_t kMaxLength = 40;
constexpr std::size_t kGuard = 12;  // pixels either side of the span that must not change
constexpr TPixel kGuardValue = 0x5A5A5A5Au;

// A destination buffer with the span starting at an offset that varies its alignment.
struct Span {
  std::vector<TPixel> buffer;
  std::size_t start = 0, length = 0;

  TPixel* Data() { return buffer.data() + start; }
  TPixel& operator[](std::size_t i) { return buffer[start + i]; }
};

// Destinations of three kinds: noise, runs of a few colours, and one colour throughout.
Span MakeDestination(std::mt19937& rng, std::size_t offset, std::size_t length) {
  Span s;
  s.start = kGuard + offset;
  s.length = length;
  s.buffer.assign(s.start + length + kGuard, kGuardValue);
  const TPixel palette[] = {0u, 0xFF000000u, static_cast<TPixel>(rng()), static_cast<TPixel>(rng())};
  const unsigned kind = rng() % 3;
  TPixel run = palette[rng() % 4];
  for (std::size_t i = 0; i < length; ++i) {
    if (kind == 0) {
      s[i] = static_cast<TPixel>(rng());
    } else if (kind == 1) {
      if (rng() % 9 == 0) run = palette[rng() % 4];
      s[i] = run;
    } else {
      s[i] = palette[0];
    }
  }
  return s;
}

// Colours with the alphas that matter most: none, full, and anything between.
Argb RandomColor(std::mt19937& rng) {
  const unsigned alphas[] = {0u, 255u, 1u, 254u, static_cast<unsigned>(rng() % 256)};
  return (static_cast<Argb>(rng()) & 0x00FFFFFFu) | (alphas[rng() % 5] << 24);
}

unsigned RandomScale(std::mt19937& rng) {
  const unsigned scales[] = {0u, 256u, 255u, 1u, static_cast<unsigned>(rng() % 257)};
  return scales[rng() % 5];
}

void ExpectBlended(Span& actual, const Span& before, const std::vector<TPixel>& expected) {
  for (std::size_t i = 0; i < actual.buffer.size(); ++i) {
    const bool inside = i >= actual.start && i < actual.start + actual.length;
    const TPixel want = inside ? expected[i - actual.start] : before.buffer[i];
    ASSERT_EQ(actual.buffer[i], want)
        << "pixel " << static_cast<long long>(i - actual.start) << " of " << actual.length;
  }
}

// A surface for the row kernels: rows of n pixels a MakeDestination each, the first at
// stride + kGuard and each next one stride pixels on, with guard pixels around every row and
// a guard row above and below.
std::vector<TPixel> RowsSurface(std::mt19937& rng, std::size_t rows, std::size_t stride, std::size_t n) {
  std::vector<TPixel> surface((rows + 2) * stride, kGuardValue);
  for (std::size_t r = 0; r < rows; ++r) {
    const Span below = MakeDestination(rng, 0, n);
    std::copy_n(below.buffer.begin() + static_cast<std::ptrdiff_t>(below.start), n,
                surface.begin() + static_cast<std::ptrdiff_t>((r + 1) * stride + kGuard));
  }
  return surface;
}

// Whether a surface of rows stride pixels apart, guards included, is as expected; names the
// first pixel that is not, by its row and its place from the start of the row's span.
testing::AssertionResult SameRows(const std::vector<TPixel>& surface, const std::vector<TPixel>& expected,
                                  std::size_t stride) {
  for (std::size_t i = 0; i < surface.size(); ++i) {
    if (surface[i] != expected[i])
      return testing::AssertionFailure()
             << "row " << i / stride << " pixel "
             << static_cast<long long>(i % stride) - static_cast<long long>(kGuard) << ": " << surface[i]
             << ", expected " << expected[i];
  }
  return testing::AssertionSuccess();
}

class PixelKernels : public testing::TestWithParam<TKernelPath> {
protected:
  void SetUp() override {
    if (!pixel_kernels::KernelPathAvailable(GetParam())) GTEST_SKIP() << "path not available here";
  }
  // Calls check(rng, offset, length) for every length and several starts, repeatedly.
  template <typename F>
  void ForEachSpan(F check) {
    std::mt19937 rng(20240611);
    for (int round = 0; round < 12; ++round)
      for (std::size_t length = 0; length <= kMaxLength; ++length)
        for (std::size_t offset = 0; offset < 8; offset += 1 + round % 3) {
          SCOPED_TRACE("length " + std::to_string(length) + ", offset " + std::to_string(offset));
          check(rng, offset, length);
          if (testing::Test::HasFatalFailure()) return;
        }
  }
};

TEST_P(PixelKernels, OneColourMatchesPixelFormula) {
  ForEachSpan([&](std::mt19937& rng, std::size_t offset, std::size_t length) {
    Span dst = MakeDestination(rng, offset, length);
    const Span before = dst;
    const Argb color = RandomColor(rng);
    std::vector<TPixel> expected(length);
    for (std::size_t i = 0; i < length; ++i)
      expected[i] = pixel_kernels::BlendPixel(dst[i], color, color >> 24);
    pixel_kernels::BlendColor(GetParam(), dst.Data(), length, color);
    ExpectBlended(dst, before, expected);
  });
}

TEST_P(PixelKernels, ColourScaledAlongMatchesPixelFormula) {
  ForEachSpan([&](std::mt19937& rng, std::size_t offset, std::size_t length) {
    Span dst = MakeDestination(rng, offset, length);
    const Span before = dst;
    const Argb color = RandomColor(rng);
    // The scales start at their own unaligned offset.
    std::vector<std::uint16_t> scales(length + 3);
    for (auto& s : scales) s = static_cast<std::uint16_t>(RandomScale(rng));
    const std::uint16_t* scale = scales.data() + rng() % 4;
    std::vector<TPixel> expected(length);
    for (std::size_t i = 0; i < length; ++i)
      expected[i] =
          pixel_kernels::BlendPixel(dst[i], color, pixel_kernels::ScaledAlpha(color >> 24, scale[i]));
    pixel_kernels::BlendColorScaled(GetParam(), dst.Data(), length, color, scale);
    ExpectBlended(dst, before, expected);
  });
}

TEST_P(PixelKernels, PixelsScaledMatchPixelFormula) {
  ForEachSpan([&](std::mt19937& rng, std::size_t offset, std::size_t length) {
    Span dst = MakeDestination(rng, offset, length);
    const Span before = dst;
    std::vector<Argb> sources(length + 3);
    for (auto& c : sources) c = RandomColor(rng);
    const Argb* src = sources.data() + rng() % 4;
    const unsigned scale = RandomScale(rng);
    std::vector<TPixel> expected(length);
    for (std::size_t i = 0; i < length; ++i)
      expected[i] =
          pixel_kernels::BlendPixel(dst[i], src[i], pixel_kernels::ScaledAlpha(src[i] >> 24, scale));
    pixel_kernels::BlendPixelsScaled(GetParam(), dst.Data(), length, src, scale);
    ExpectBlended(dst, before, expected);
  });
}

// The rows of a vertical run, bottom to top or top to bottom, over rows that repeat (which
// the kernel reuses results for), rows that differ in one pixel and rows of noise, with one
// scale for all or a scale per row (repeated ones and 0 among them).
TEST_P(PixelKernels, RowsOfARunMatchPixelFormula) {
  std::mt19937 rng(20261215);
  for (int round = 0; round < 40; ++round) {
    for (std::size_t n = 0; n <= kMaxLength; ++n) {
      const std::size_t rows = rng() % 12, stride = n + 2 * kGuard + rng() % 3;
      SCOPED_TRACE("width " + std::to_string(n) + ", rows " + std::to_string(rows));
      std::vector<TPixel> surface((rows + 2) * stride, kGuardValue);
      const Span base = MakeDestination(rng, 0, n);
      for (std::size_t r = 0; r < rows; ++r) {
        TPixel* row = surface.data() + (r + 1) * stride + kGuard;
        const Span noise = MakeDestination(rng, 0, n);
        for (std::size_t i = 0; i < n; ++i)
          row[i] = rng() % 4 == 0 ? noise.buffer[noise.start + i] : base.buffer[base.start + i];
        if (n > 0 && rng() % 3 == 0) row[rng() % n] ^= 1u << (rng() % 32);
      }
      std::vector<Argb> sources(n + 3);
      for (auto& c : sources) c = RandomColor(rng);
      const Argb* src = sources.data() + rng() % 4;
      const unsigned palette[] = {RandomScale(rng), RandomScale(rng), 0u};
      std::vector<std::uint16_t> scales(rows);
      for (auto& sc : scales) sc = static_cast<std::uint16_t>(palette[rng() % 3]);
      const bool perRow = rng() % 2 == 0, upwards = rng() % 2 == 0;
      const unsigned scale = RandomScale(rng);
      std::vector<TPixel> expected = surface;
      auto rowAt = [&](std::vector<TPixel>& pixels, std::size_t r) {
        return pixels.data() + (upwards ? rows - r : r + 1) * stride + kGuard;
      };
      for (std::size_t r = 0; r < rows; ++r) {
        const unsigned sc = perRow ? scales[r] : scale;
        if (sc == 0) continue;
        TPixel* row = rowAt(expected, r);
        for (std::size_t i = 0; i < n; ++i)
          row[i] = pixel_kernels::BlendPixel(row[i], src[i], pixel_kernels::ScaledAlpha(src[i] >> 24, sc));
      }
      const auto step = (upwards ? -1 : 1) * static_cast<std::ptrdiff_t>(stride);
      pixel_kernels::BlendPixelsScaledRows(GetParam(), rows == 0 ? surface.data() : rowAt(surface, 0), step,
                                           rows, n, src, perRow ? scales.data() : nullptr, scale);
      ASSERT_TRUE(SameRows(surface, expected, stride));
    }
  }
}

// Rows with distinct end pixels: each pixel with its own colour's alpha, at every width where
// the ends and the middle meet or overlap in the vector form, over noise and uniform rows.
TEST_P(PixelKernels, EndRowsMatchPixelFormula) {
  std::mt19937 rng(20261216);
  auto visibleColor = [&] {
    const Argb c = RandomColor(rng);
    return c >> 24 == 0 ? c | 0x01000000u : c;  // the kernel is never given alpha 0
  };
  for (int round = 0; round < 30; ++round) {
    for (std::size_t n = 4; n <= kMaxLength; ++n) {
      const std::size_t rows = rng() % 6, stride = n + 2 * kGuard + rng() % 3;
      SCOPED_TRACE("width " + std::to_string(n) + ", rows " + std::to_string(rows));
      std::vector<TPixel> surface = RowsSurface(rng, rows, stride, n);
      std::vector<Argb> end(rows), inner(rows), middle(rows);
      for (std::size_t r = 0; r < rows; ++r) {
        end[r] = visibleColor();
        inner[r] = visibleColor();
        middle[r] = visibleColor();
      }
      std::vector<TPixel> expected = surface;
      for (std::size_t r = 0; r < rows; ++r) {
        TPixel* row = expected.data() + (r + 1) * stride + kGuard;
        for (std::size_t x = 0; x < n; ++x) {
          const Argb c = x == 0 || x == n - 1 ? end[r] : x == 1 || x == n - 2 ? inner[r] : middle[r];
          row[x] = pixel_kernels::BlendPixel(row[x], c, c >> 24);
        }
      }
      pixel_kernels::BlendEndRows(GetParam(), surface.data() + stride + kGuard,
                                  static_cast<std::ptrdiff_t>(stride), rows, n, end.data(), inner.data(),
                                  middle.data());
      ASSERT_TRUE(SameRows(surface, expected, stride));
    }
  }
}

// Rows with distinct ends and an overlay over them in one pass, against the two blends in
// turn: widths from 4 on, long ones too, drawings mostly opaque (made without the pixels below)
// and some not, overlays of every alpha, scales that read the same from both ends (half of
// each row worked out), all but one pair of them, and any; guard pixels around every row.
TEST_P(PixelKernels, EndRowsWithOverlayMatchPixelFormula) {
  std::mt19937 rng(20261219);
  auto visibleColor = [&] {
    const Argb c = RandomColor(rng);
    return c >> 24 == 0 ? c | 0x01000000u : c;  // the kernel is never given alpha 0
  };
  std::vector<std::size_t> widths;
  for (std::size_t n = 4; n <= kMaxLength; ++n) widths.push_back(n);
  for (std::size_t n : {47u, 63u, 64u, 65u, 100u, 217u, 258u, 1031u}) widths.push_back(n);
  enum Scales { kMirrored, kMirroredButOne, kAny };
  for (int round = 0; round < 24; ++round) {
    for (const std::size_t n : widths) {
      const auto scales = static_cast<Scales>(round % 3);
      const std::size_t rows = rng() % 6, stride = n + 2 * kGuard + rng() % 3;
      SCOPED_TRACE("width " + std::to_string(n) + ", rows " + std::to_string(rows) + ", scales " +
                   std::to_string(scales));
      std::vector<TPixel> surface = RowsSurface(rng, rows, stride, n);
      std::vector<Argb> end(rows), inner(rows), middle(rows), overlay(rows);
      for (std::size_t r = 0; r < rows; ++r) {
        const bool opaque = rng() % 4 != 0;
        end[r] = opaque ? visibleColor() | 0xFF000000u : visibleColor();
        inner[r] = opaque ? visibleColor() | 0xFF000000u : visibleColor();
        middle[r] = opaque ? visibleColor() | 0xFF000000u : visibleColor();
        overlay[r] = RandomColor(rng);
      }
      std::vector<std::uint16_t> scale(n);
      for (auto& sc : scale) sc = static_cast<std::uint16_t>(RandomScale(rng));
      if (scales != kAny) {
        for (std::size_t x = 0; x < n / 2; ++x) scale[n - 1 - x] = scale[x];
      }
      if (scales == kMirroredButOne && n >= 2) {
        const std::size_t x = rng() % (n / 2);
        scale[x] = static_cast<std::uint16_t>(scale[n - 1 - x] == 256 ? 255 : scale[n - 1 - x] + 1);
      }
      std::vector<TPixel> expected = surface;
      for (std::size_t r = 0; r < rows; ++r) {
        TPixel* row = expected.data() + (r + 1) * stride + kGuard;
        for (std::size_t x = 0; x < n; ++x) {
          const Argb c = x == 0 || x == n - 1 ? end[r] : x == 1 || x == n - 2 ? inner[r] : middle[r];
          row[x] = pixel_kernels::BlendPixel(row[x], c, c >> 24);
          if (overlay[r] >> 24 != 0)
            row[x] = pixel_kernels::BlendPixel(row[x], overlay[r],
                                               pixel_kernels::ScaledAlpha(overlay[r] >> 24, scale[x]));
        }
      }
      pixel_kernels::BlendEndRowsOverlaid(GetParam(), surface.data() + stride + kGuard,
                                          static_cast<std::ptrdiff_t>(stride), rows, n, end.data(),
                                          inner.data(), middle.data(), overlay.data(), scale.data());
      ASSERT_TRUE(SameRows(surface, expected, stride));
    }
  }
}

// Rows of a horizontal overlay: one colour a row (alpha 0 among them: the row is left alone)
// and the same scales along every row, at every width the vector form groups differently.
TEST_P(PixelKernels, ScaledRowsMatchPixelFormula) {
  std::mt19937 rng(20261217);
  for (int round = 0; round < 30; ++round) {
    for (std::size_t n = 0; n <= kMaxLength; ++n) {
      const std::size_t rows = rng() % 6, stride = n + 2 * kGuard + rng() % 3;
      SCOPED_TRACE("width " + std::to_string(n) + ", rows " + std::to_string(rows));
      std::vector<TPixel> surface = RowsSurface(rng, rows, stride, n);
      std::vector<Argb> colors(rows);
      for (auto& c : colors) c = RandomColor(rng);
      std::vector<std::uint16_t> scales(n + 3);
      for (auto& sc : scales) sc = static_cast<std::uint16_t>(RandomScale(rng));
      const std::uint16_t* scale = scales.data() + rng() % 4;
      std::vector<TPixel> expected = surface;
      for (std::size_t r = 0; r < rows; ++r) {
        if (colors[r] >> 24 == 0) continue;
        TPixel* row = expected.data() + (r + 1) * stride + kGuard;
        for (std::size_t x = 0; x < n; ++x)
          row[x] = pixel_kernels::BlendPixel(row[x], colors[r],
                                             pixel_kernels::ScaledAlpha(colors[r] >> 24, scale[x]));
      }
      pixel_kernels::BlendColorScaledRows(GetParam(), surface.data() + stride + kGuard,
                                          static_cast<std::ptrdiff_t>(stride), rows, n, colors.data(), scale);
      ASSERT_TRUE(SameRows(surface, expected, stride));
    }
  }
}

// Short rows spelled out, each with an overlay over it in the same pass: every width (the
// vector forms take 4 to 8 pixels a row at once), colours of every alpha, overlays of alpha 0
// among them (the row keeps the first blend) and no overlay at all, over noise and uniform
// rows; the result is the two blends one after the other, and the guard pixels stay.
TEST_P(PixelKernels, PixelRowsWithOverlayMatchPixelFormula) {
  std::mt19937 rng(20261218);
  for (int round = 0; round < 30; ++round) {
    for (std::size_t n = 0; n <= kMaxLength; ++n) {
      const std::size_t rows = rng() % 6, stride = n + 2 * kGuard + rng() % 3;
      const bool withOverlay = rng() % 4 != 0;
      SCOPED_TRACE("width " + std::to_string(n) + ", rows " + std::to_string(rows) +
                   (withOverlay ? ", overlay" : ""));
      std::vector<TPixel> surface((rows + 2) * stride, kGuardValue);
      for (std::size_t r = 0; r < rows; ++r) {
        const Span below = MakeDestination(rng, 0, n);
        std::copy_n(below.buffer.begin() + static_cast<std::ptrdiff_t>(below.start), n,
                    surface.begin() + static_cast<std::ptrdiff_t>((r + 1) * stride + kGuard));
      }
      std::vector<Argb> src(rows * n), overlay(rows);
      for (auto& c : src) c = RandomColor(rng);
      for (auto& c : overlay) c = RandomColor(rng);
      std::vector<std::uint16_t> scales(n + 3);
      for (auto& sc : scales) sc = static_cast<std::uint16_t>(RandomScale(rng));
      const std::uint16_t* scale = scales.data() + rng() % 4;
      std::vector<TPixel> expected = surface;
      for (std::size_t r = 0; r < rows; ++r) {
        TPixel* row = expected.data() + (r + 1) * stride + kGuard;
        for (std::size_t x = 0; x < n; ++x) {
          const Argb c = src[r * n + x];
          row[x] = pixel_kernels::BlendPixel(row[x], c, c >> 24);
          if (withOverlay && overlay[r] >> 24 != 0)
            row[x] = pixel_kernels::BlendPixel(row[x], overlay[r],
                                               pixel_kernels::ScaledAlpha(overlay[r] >> 24, scale[x]));
        }
      }
      pixel_kernels::BlendPixelRows(GetParam(), surface.data() + stride + kGuard,
                                    static_cast<std::ptrdiff_t>(stride), rows, n, src.data(),
                                    withOverlay ? overlay.data() : nullptr, withOverlay ? scale : nullptr);
      for (std::size_t i = 0; i < surface.size(); ++i) {
        ASSERT_EQ(surface[i], expected[i])
            << "row " << i / stride << " pixel "
            << static_cast<long long>(i % stride) - static_cast<long long>(kGuard);
      }
    }
  }
}

// Rows copied between a surface and a packed image, both ways (downwards and upwards, packed
// or strided source), at every width: exactly the rows' pixels change.
TEST_P(PixelKernels, PixelRowsCopyExactlyTheirRows) {
  std::mt19937 rng(20261220);
  for (int round = 0; round < 20; ++round) {
    // Past the longest rows copied without a call per row, too.
    for (std::size_t n = 0; n <= 70; ++n) {
      const std::size_t rows = rng() % 6, stride = n + 2 * kGuard + rng() % 3;
      const bool upwards = rng() % 2 == 0, packedSource = rng() % 2 == 0;
      SCOPED_TRACE("width " + std::to_string(n) + ", rows " + std::to_string(rows));
      std::vector<TPixel> surface((rows + 2) * stride, kGuardValue), source((rows + 2) * stride);
      for (auto& p : source) p = static_cast<TPixel>(rng());
      const std::ptrdiff_t srcStep =
          packedSource ? static_cast<std::ptrdiff_t>(n) : static_cast<std::ptrdiff_t>(stride);
      const TPixel* src = source.data() + (packedSource ? 0 : kGuard);
      std::vector<TPixel> expected = surface;
      auto rowAt = [&](std::vector<TPixel>& pixels, std::size_t r) {
        return pixels.data() + (upwards ? rows - r : r + 1) * stride + kGuard;
      };
      for (std::size_t r = 0; r < rows; ++r)
        std::copy_n(src + static_cast<std::ptrdiff_t>(r) * srcStep, n, rowAt(expected, r));
      const auto step = (upwards ? -1 : 1) * static_cast<std::ptrdiff_t>(stride);
      pixel_kernels::CopyPixelRows(GetParam(), rows == 0 ? surface.data() : rowAt(surface, 0), step, src,
                                   srcStep, rows, n);
      ASSERT_EQ(surface, expected);
    }
  }
}

// One row copied into each of several (a source step of 0, as a vertical drawing copies its
// profile), downwards and upwards, at every width: exactly the rows' pixels change.
TEST_P(PixelKernels, OneRowCopiesIntoEveryRow) {
  std::mt19937 rng(20261222);
  for (std::size_t n = 0; n <= kMaxLength; ++n) {
    for (const bool upwards : {false, true}) {
      const std::size_t rows = 1 + rng() % 6, stride = n + 2 * kGuard + rng() % 3;
      SCOPED_TRACE("width " + std::to_string(n) + ", rows " + std::to_string(rows));
      std::vector<TPixel> surface((rows + 2) * stride, kGuardValue), row(n);
      for (auto& p : row) p = static_cast<TPixel>(rng());
      std::vector<TPixel> expected = surface;
      const auto rowAt = [&](std::vector<TPixel>& pixels, std::size_t r) {
        return pixels.data() + (upwards ? rows - r : r + 1) * stride + kGuard;
      };
      for (std::size_t r = 0; r < rows; ++r) std::copy_n(row.data(), n, rowAt(expected, r));
      const auto step = (upwards ? -1 : 1) * static_cast<std::ptrdiff_t>(stride);
      pixel_kernels::CopyPixelRows(GetParam(), rowAt(surface, 0), step, row.data(), 0, rows, n);
      ASSERT_EQ(surface, expected);
    }
  }
}

// Rows compared with a packed image: equal rows, and one bit of one pixel changed anywhere
// (any row, first, last or middle pixel), at every width; pixels past the rows never count.
TEST_P(PixelKernels, PixelRowsCompareExactlyTheirRows) {
  std::mt19937 rng(20261221);
  for (int round = 0; round < 20; ++round) {
    for (std::size_t n = 0; n <= kMaxLength; ++n) {
      const std::size_t rows = rng() % 6, stride = n + 2 * kGuard + rng() % 3;
      SCOPED_TRACE("width " + std::to_string(n) + ", rows " + std::to_string(rows));
      std::vector<TPixel> surface((rows + 2) * stride);
      for (auto& p : surface) p = static_cast<TPixel>(rng());
      std::vector<TPixel> image(rows * n);
      for (std::size_t r = 0; r < rows; ++r)
        std::copy_n(surface.data() + (r + 1) * stride + kGuard, n, image.data() + r * n);
      const TPixel* first = surface.data() + stride + kGuard;
      const auto step = static_cast<std::ptrdiff_t>(stride), packed = static_cast<std::ptrdiff_t>(n);
      ASSERT_TRUE(pixel_kernels::SamePixelRows(GetParam(), first, step, image.data(), packed, rows, n));
      if (rows == 0 || n == 0) continue;
      const std::size_t r = rng() % rows, x = std::array<std::size_t, 3>{0, n - 1, rng() % n}[rng() % 3];
      image[r * n + x] ^= 1u << (rng() % 32);
      ASSERT_FALSE(pixel_kernels::SamePixelRows(GetParam(), first, step, image.data(), packed, rows, n))
          << "row " << r << " pixel " << x;
    }
  }
}

// Fill and copy at every length up to past the sizes where the vector forms change their
// steps (4, 8, 16, 32, 64), at every alignment; copy from a source at its own alignment.
TEST_P(PixelKernels, FillAndCopyWriteExactlyTheirSpan) {
  std::mt19937 rng(20261219);
  for (std::size_t length = 0; length <= 100; ++length) {
    for (std::size_t offset = 0; offset < 4; ++offset) {
      SCOPED_TRACE("length " + std::to_string(length) + ", offset " + std::to_string(offset));
      Span dst = MakeDestination(rng, offset, length);
      const Span before = dst;
      const TPixel value = static_cast<TPixel>(rng());
      pixel_kernels::FillPixels(GetParam(), dst.Data(), length, value);
      ExpectBlended(dst, before, std::vector<TPixel>(length, value));

      Span src = MakeDestination(rng, (offset + 1 + rng() % 3) % 4, length);
      for (std::size_t i = 0; i < length; ++i) src[i] = static_cast<TPixel>(rng());
      const std::vector<TPixel> expected(
          src.buffer.begin() + static_cast<std::ptrdiff_t>(src.start),
          src.buffer.begin() + static_cast<std::ptrdiff_t>(src.start + length));
      const Span beforeCopy = dst;
      pixel_kernels::CopyPixels(GetParam(), dst.Data(), src.Data(), length);
      ExpectBlended(dst, beforeCopy, expected);
      if (testing::Test::HasFatalFailure()) return;
    }
  }
}

// Spans of one value on rows of a surface: every width, up to a few rows, rows a stride
// apart; the pixels between the spans are guards.
TEST_P(PixelKernels, FillSpansWriteExactlyTheirRows) {
  std::mt19937 rng(20261220);
  for (std::size_t n = 0; n <= kMaxLength; ++n) {
    for (std::size_t rows = 0; rows <= 4; ++rows) {
      const std::size_t stride = n + 2 * kGuard + rng() % 3;
      SCOPED_TRACE("width " + std::to_string(n) + ", rows " + std::to_string(rows));
      std::vector<TPixel> surface((rows + 2) * stride, kGuardValue);
      std::vector<TPixel> expected = surface;
      const TPixel value = static_cast<TPixel>(rng());
      for (std::size_t r = 0; r < rows; ++r)
        std::fill_n(expected.begin() + static_cast<std::ptrdiff_t>((r + 1) * stride + kGuard), n, value);
      pixel_kernels::FillSpans(GetParam(), surface.data() + stride + kGuard, stride, rows, n, value);
      ASSERT_EQ(surface, expected);
    }
  }
}

// The rows of vertical fills and backgrounds are a few dozen pixels: fills and repeated
// profiles of every width to past the longest short form, on rows a stride apart, leave the
// guards between the rows and the source as they were.
TEST_P(PixelKernels, WideSpansAndRepeatedRowsWriteExactlyTheirRows) {
  std::mt19937 rng(20261219);
  for (std::size_t n = 0; n <= 80; ++n) {
    for (const std::size_t rows : {std::size_t{0}, std::size_t{1}, std::size_t{2}, std::size_t{5}}) {
      const std::size_t stride = n + 2 * kGuard + rng() % 3;
      SCOPED_TRACE("width " + std::to_string(n) + ", rows " + std::to_string(rows));
      std::vector<TPixel> src(n + 2 * kGuard, kGuardValue);
      for (std::size_t i = 0; i < n; ++i) src[kGuard + i] = static_cast<TPixel>(rng());
      const std::vector<TPixel> srcBefore = src;
      std::vector<TPixel> filled((rows + 2) * stride, kGuardValue), repeated = filled;
      std::vector<TPixel> expectFilled = filled, expectRepeated = repeated;
      const TPixel value = static_cast<TPixel>(rng());
      for (std::size_t r = 0; r < rows; ++r) {
        const auto at = static_cast<std::ptrdiff_t>((r + 1) * stride + kGuard);
        std::fill_n(expectFilled.begin() + at, n, value);
        std::copy_n(src.begin() + kGuard, n, expectRepeated.begin() + at);
      }
      pixel_kernels::FillSpans(GetParam(), filled.data() + stride + kGuard, stride, rows, n, value);
      pixel_kernels::RepeatPixels(GetParam(), repeated.data() + stride + kGuard, stride, rows,
                                  src.data() + kGuard, n);
      ASSERT_EQ(filled, expectFilled);
      ASSERT_EQ(repeated, expectRepeated);
      ASSERT_EQ(src, srcBefore);
    }
  }
}

// The vector fills and copies store whole 32-byte words from where each row lies: every kernel
// that writes rows, with its first row 0 to 7 pixels past a 32-byte boundary and rows a stride
// apart that is no multiple of 8 (each next row lies elsewhere in its 32 bytes, as in a 518
// pixel image), at every width past the steps of the vector forms and at a bar's whole rows;
// guard pixels around and between the rows, the source as it was.
TEST_P(PixelKernels, RowsWriteExactlyTheirPixelsWhereverTheyLie) {
  using Write = void (*)(TKernelPath, TPixel * row, std::size_t stride, std::size_t rows, std::size_t n,
                         const TPixel* src);
  struct Kernel {
    const char* name;
    Write write;
    enum { kValue, kFirstRow, kOwnRow } gets;  // src[0] throughout, src's first row, its own row
  };
  const Kernel kernels[] = {
      {"FillPixels",
       [](TKernelPath path, TPixel* row, std::size_t stride, std::size_t rows, std::size_t n,
          const TPixel* src) {
         for (std::size_t r = 0; r < rows; ++r) pixel_kernels::FillPixels(path, row + r * stride, n, src[0]);
       },
       Kernel::kValue},
      {"FillSpans",
       [](TKernelPath path, TPixel* row, std::size_t stride, std::size_t rows, std::size_t n,
          const TPixel* src) { pixel_kernels::FillSpans(path, row, stride, rows, n, src[0]); },
       Kernel::kValue},
      {"RepeatPixels",
       [](TKernelPath path, TPixel* row, std::size_t stride, std::size_t rows, std::size_t n,
          const TPixel* src) { pixel_kernels::RepeatPixels(path, row, stride, rows, src, n); },
       Kernel::kFirstRow},
      {"CopyPixels",
       [](TKernelPath path, TPixel* row, std::size_t stride, std::size_t rows, std::size_t n,
          const TPixel* src) {
         for (std::size_t r = 0; r < rows; ++r)
           pixel_kernels::CopyPixels(path, row + r * stride, src + r * n, n);
       },
       Kernel::kOwnRow},
      {"CopyPixelRows",
       [](TKernelPath path, TPixel* row, std::size_t stride, std::size_t rows, std::size_t n,
          const TPixel* src) {
         pixel_kernels::CopyPixelRows(path, row, static_cast<std::ptrdiff_t>(stride), src,
                                      static_cast<std::ptrdiff_t>(n), rows, n);
       },
       Kernel::kOwnRow},
  };
  std::vector<std::size_t> widths;
  for (std::size_t n = 0; n <= 72; ++n) widths.push_back(n);
  for (const std::size_t n : {95, 96, 97, 127, 128, 129, 518, 1037}) widths.push_back(n);
  constexpr std::size_t kRows = 9;  // with an odd stride, the rows lie at every place in 32 bytes
  std::mt19937 rng(20261223);
  for (const Kernel& kernel : kernels) {
    for (const std::size_t n : widths) {
      // An odd stride, and one of 6 modulo 8 (a row of 518 pixels).
      for (const std::size_t stride : {n + 2 * kGuard + 1, (n + 2 * kGuard + 7) / 8 * 8 + 6}) {
        for (std::size_t at = 0; at < 8; ++at) {
          SCOPED_TRACE(std::string(kernel.name) + ", width " + std::to_string(n) + ", stride " +
                       std::to_string(stride) + ", first row " + std::to_string(at) +
                       " pixels past 32 bytes");
          // Room for a guard row above and below, and for moving the first row to any place.
          std::vector<TPixel> surface((kRows + 2) * stride + 32);
          for (TPixel& p : surface) p = rng() % 2 ? kGuardValue : static_cast<TPixel>(rng());
          const auto address = reinterpret_cast<std::uintptr_t>(surface.data() + stride + kGuard);
          const std::size_t first = stride + kGuard + (8 - address / sizeof(TPixel) % 8) % 8 + at;
          std::vector<TPixel> src(kRows * n + 1);
          for (TPixel& p : src) p = static_cast<TPixel>(rng());
          const std::vector<TPixel> srcBefore = src;
          std::vector<TPixel> expected = surface;
          for (std::size_t r = 0; r < kRows; ++r) {
            for (std::size_t i = 0; i < n; ++i) {
              expected[first + r * stride + i] = kernel.gets == Kernel::kValue      ? src[0]
                                                 : kernel.gets == Kernel::kFirstRow ? src[i]
                                                                                    : src[r * n + i];
            }
          }
          kernel.write(GetParam(), surface.data() + first, stride, kRows, n, src.data());
          ASSERT_TRUE(SameRows(surface, expected, stride));
          ASSERT_EQ(src, srcBefore);
        }
      }
    }
  }
}

// Rows painted with runs of values, as a band of many parts is: runs of every length up to
// past the widest store, overlapping runs (the later one's value stays), runs at the row's
// ends; the pixels between the runs and around the rows keep theirs.
TEST_P(PixelKernels, RunRowsPaintEachRunInTurn) {
  std::mt19937 rng(20261218);
  for (int round = 0; round < 400; ++round) {
    const std::size_t width = 1 + rng() % 90, rows = rng() % 4, count = rng() % 12;
    const std::size_t stride = width + 2 * kGuard + rng() % 3;
    std::vector<pixel_kernels::TPixelRun> runs;
    for (std::size_t k = 0; k < count; ++k) {
      const auto from = static_cast<std::int32_t>(rng() % width);
      const auto to = static_cast<std::int32_t>(from + 1 + rng() % (width - from));
      runs.push_back({from, to, static_cast<std::uint8_t>(rng() % 6)});
    }
    TPixel values[6];
    for (TPixel& v : values) v = static_cast<TPixel>(rng());
    std::vector<TPixel> surface((rows + 2) * stride);
    for (TPixel& p : surface) p = rng() % 2 ? kGuardValue : static_cast<TPixel>(rng());
    std::vector<TPixel> expected = surface;
    for (std::size_t r = 0; r < rows; ++r) {
      for (const pixel_kernels::TPixelRun& run : runs) {
        for (std::int32_t x = run.from; x < run.to; ++x)
          expected[(r + 1) * stride + kGuard + static_cast<std::size_t>(x)] = values[run.value];
      }
    }
    pixel_kernels::FillRunRows(GetParam(), surface.data() + stride + kGuard, stride, rows, runs.data(),
                               runs.size(), values);
    ASSERT_EQ(surface, expected) << "round " << round << ", width " << width << ", " << count << " runs";
  }
}

// Rows painted through a map: every length to past a few steps of eight, maps of values and
// pixels kept in runs and alone, steps that keep none; a row at a time and (from four rows)
// a step down all the rows; the kept pixels, those around the rows and the map stay.
TEST_P(PixelKernels, MappedRowsSetEachMappedPixelAndKeepTheRest) {
  std::mt19937 rng(20261217);
  for (std::size_t n = 0; n <= kMaxLength; ++n) {
    for (const std::size_t rows :
         {std::size_t{0}, std::size_t{1}, std::size_t{3}, std::size_t{4}, std::size_t{7}}) {
      SCOPED_TRACE("width " + std::to_string(n) + ", rows " + std::to_string(rows));
      const std::size_t stride = n + 2 * kGuard + rng() % 3;
      std::vector<std::uint8_t> map(n);
      std::uint8_t run = 0;
      for (std::uint8_t& m : map) {
        if (rng() % 3 == 0)
          run = rng() % 3 == 0 ? pixel_kernels::kKeepPixel : static_cast<std::uint8_t>(rng() % 8);
        m = run;
      }
      const std::vector<std::uint8_t> mapBefore = map;
      TPixel values[8];
      for (TPixel& v : values) v = static_cast<TPixel>(rng());
      std::vector<TPixel> surface((rows + 2) * stride);
      for (TPixel& p : surface) p = static_cast<TPixel>(rng());
      std::vector<TPixel> expected = surface;
      for (std::size_t r = 0; r < rows; ++r) {
        for (std::size_t i = 0; i < n; ++i) {
          if (map[i] != pixel_kernels::kKeepPixel) expected[(r + 1) * stride + kGuard + i] = values[map[i]];
        }
      }
      pixel_kernels::FillMappedRows(GetParam(), surface.data() + stride + kGuard, stride, rows, map.data(), n,
                                    values);
      ASSERT_EQ(surface, expected);
      ASSERT_EQ(map, mapBefore);
    }
  }
}

// Equal spans, and spans that differ in one bit of one pixel anywhere (the first, the last,
// and the pixels the overlapping last step reads twice); the pixels around them differ, so a
// comparison that reads past either end is caught.
TEST_P(PixelKernels, SamePixelsComparesExactlyItsSpan) {
  std::mt19937 rng(20261221);
  for (std::size_t length = 0; length <= kMaxLength; ++length) {
    for (std::size_t at = 0; at <= length; ++at) {  // at == length: no difference
      SCOPED_TRACE("length " + std::to_string(length) + ", difference at " + std::to_string(at));
      Span a = MakeDestination(rng, rng() % 4, length);
      Span b = MakeDestination(rng, rng() % 4, length);
      for (auto& p : b.buffer) p = ~kGuardValue;
      for (std::size_t i = 0; i < length; ++i) b[i] = a[i];
      if (at < length) b[at] ^= 1u << (rng() % 32);
      EXPECT_EQ(pixel_kernels::SamePixels(GetParam(), a.Data(), b.Data(), length), at == length);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Paths, PixelKernels,
                         testing::Values(TKernelPath::Scalar, TKernelPath::Sse2, TKernelPath::Avx2),
                         [](const testing::TestParamInfo<TKernelPath>& row) {
                           switch (row.param) {
                             case TKernelPath::Scalar: return std::string("Scalar");
                             case TKernelPath::Sse2: return std::string("Sse2");
                             case TKernelPath::Avx2: return std::string("Avx2");
                           }
                           return std::string("Unknown");
                         });

// The path callers take for speed is one this machine can run, and the fastest it has.
// A map's bytes of every length to past the inline stores, at every alignment: those memset
// would set, and not one byte either side.
TEST(MapBytes, SetWhatMemsetSetsAndNothingAround) {
  for (std::size_t n = 0; n <= 20; ++n) {
    for (std::size_t at = 0; at < 8; ++at) {
      SCOPED_TRACE("length " + std::to_string(n) + " at " + std::to_string(at));
      std::vector<std::uint8_t> got(n + 16 + 8, pixel_kernels::kKeepPixel), expected = got;
      const auto value = static_cast<std::uint8_t>(n % 6);
      std::memset(expected.data() + 8 + at, value, n);
      pixel_kernels::FillMapBytes(got.data() + 8 + at, value, n);
      ASSERT_EQ(got, expected);
    }
  }
}

TEST(KernelPath, FastestIsAvailable) {
  const TKernelPath fastest = pixel_kernels::FastestKernelPath();
  EXPECT_TRUE(pixel_kernels::KernelPathAvailable(fastest));
  if (pixel_kernels::KernelPathAvailable(TKernelPath::Avx2)) {
    EXPECT_EQ(fastest, TKernelPath::Avx2);
  }
}

}  // namespace

// Worked examples of the pixel blend, each channel src * a + dst * (255 - a), divided by 255
// and rounded to the nearest, reckoned by hand; the result is always opaque.
TEST(ArtBlendExamples, BlendPixelRoundsEachChannelToTheNearest) {
  struct Row {
    const char* name;
    TPixel dst;
    pixel_kernels::Argb src;
    unsigned a;
    TPixel expected;
  };
  const Row rows[] = {
      // G and B: 255 * 127 / 255 = 127.
      {"red half over white", 0xFFFFFFFFu, 0x00FF0000u, 128, 0xFFFF7F7Fu},
      // R 200 * 64 / 255 = 50.2; G (100 * 64 + 50 * 191) / 255 = 62.55; B 255 * 191 / 255 = 191.
      {"a quarter over a mix", 0xFF0032FFu, 0x00C86400u, 64, 0xFF323FBFu},
      {"opaque source", 0xFF000000u, 0x00123456u, 255, 0xFF123456u},
      {"transparent source", 0x00ABCDEFu, 0xFF123456u, 0, 0xFFABCDEFu},
      // R (254 * 254 + 1 * 1) / 255 = 253.0; G (1 * 254 + 254 * 1) / 255 = 1.99; B 254.
      {"nearly opaque", 0xFF01FE00u, 0x00FE01FFu, 254, 0xFFFD02FEu},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(pixel_kernels::BlendPixel(row.dst, row.src, row.a), row.expected) << std::hex << row.expected;
    TPixel few = row.dst;
    pixel_kernels::BlendColorFew(&few, 1, (row.src & 0x00FFFFFFu) | (row.a << 24));
    EXPECT_EQ(few, row.expected) << std::hex << row.expected;
  }
  // An alpha scaled by scale / 256, rounded to the nearest: 200 * 128 / 256 = 100.
  EXPECT_EQ(pixel_kernels::ScaledAlpha(200, 128), 100u);
  EXPECT_EQ(pixel_kernels::ScaledAlpha(255, 256), 255u);
  EXPECT_EQ(pixel_kernels::ScaledAlpha(1, 127), 0u);  // 0.496
  EXPECT_EQ(pixel_kernels::ScaledAlpha(1, 128), 1u);  // 0.5 rounds up
}
