// The artwork's fast painting, on every kernel path this machine can run, against its plain
// form, one pixel at a time from the same plan: random parts, states, rectangles (partly outside, tiny, thick), origins and clips, over
// destinations of noise, of one colour, of equal rows and of equal columns, and several
// drawings in a row on one surface, as the bar paints a trough, fills and overlays.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <thread>

#include "tests/themes/ThemeTestSupport.h"
#include "toolkit/themes/ProgressArt.h"

namespace {

enum class Below { Noise, OneColour, EqualRows, EqualColumns, Blocks };

// Pixels of every alpha: the plain form and the fast one must agree on all of them.
void FillBelow(TSurface& s, Below kind, std::mt19937& rng) {
  const TPixel a = static_cast<TPixel>(rng()), b = rng() % 2 ? 0u : static_cast<TPixel>(rng());
  for (std::int32_t y = 0; y < s.Height(); ++y) {
    for (std::int32_t x = 0; x < s.Width(); ++x) {
      TPixel v = a;
      switch (kind) {
        case Below::Noise: v = static_cast<TPixel>(rng()); break;
        case Below::OneColour: break;
        case Below::EqualRows: v = x % 3 == 0 ? a : b + static_cast<TPixel>(x); break;
        case Below::EqualColumns: v = y % 4 == 0 ? a : b + static_cast<TPixel>(y); break;
        case Below::Blocks: v = (x / 5 + y / 7) % 2 ? a : b; break;
      }
      s.SetPixel(x, y, v);
    }
  }
}

struct Drawing {
  PartState ps;
  TRect rect;
  TPoint origin;
  TRect dcClip;
  bool withClip;
  TRect clip;
};

std::string Describe(const Drawing& d) {
  return "part " + std::to_string(d.ps.part) + " state " + std::to_string(d.ps.state) + " rect " +
         ToString(d.rect) + " origin " + std::to_string(d.origin.X) + "," + std::to_string(d.origin.Y) +
         " dc clip " + ToString(d.dcClip) + (d.withClip ? " clip " + ToString(d.clip) : std::string());
}

std::int32_t Between(std::mt19937& rng, std::int32_t lo, std::int32_t hi) {
  return std::uniform_int_distribution<std::int32_t>(lo, hi)(rng);
}

// Rectangles mostly on the surface, some past its edges, of one to a few hundred pixels.
TRect RandomRect(std::mt19937& rng, std::int32_t w, std::int32_t h) {
  const std::int32_t left = Between(rng, -8, w), top = Between(rng, -8, h);
  const std::int32_t sizes[] = {1, 2, 3, 4, 5, 6, 8, 11, 16, 25, Between(rng, 1, 200)};
  const auto pick = [&] { return sizes[rng() % std::size(sizes)]; };
  return TRect{left, top, left + pick(), top + pick()};
}

TRect Paint(TSurface& s, const Drawing& d, bool plain,
            pixel_kernels::TKernelPath path = pixel_kernels::FastestKernelPath()) {
  TDeviceContext dc;
  dc.Surface = &s;
  dc.Origin = d.origin;
  dc.Clip = d.dcClip;
  const TRect* clip = d.withClip ? &d.clip : nullptr;
  return plain ? progress_art::PaintPlain(dc, d.ps.part, d.ps.state, d.rect, clip)
               : progress_art::Paint(path, dc, d.ps.part, d.ps.state, d.rect, clip);
}

// The fast painting on the path of the parameter.
class ArtPaintPlainPath : public testing::TestWithParam<pixel_kernels::TKernelPath> {
protected:
  void SetUp() override {
    if (!pixel_kernels::KernelPathAvailable(GetParam())) GTEST_SKIP() << "path not available here";
  }
};

TEST_P(ArtPaintPlainPath, FastPaintingMatchesThePlainForm) {
  std::mt19937 rng(20261215);
  const std::vector<PartState> all = AllPartStates();
  const Below kinds[] = {Below::Noise, Below::OneColour, Below::EqualRows, Below::EqualColumns,
                         Below::Blocks};
  for (int round = 0; round < 1500; ++round) {
    const std::int32_t w = Between(rng, 1, 90), h = Between(rng, 1, 200);
    TSurface fast(w, h);
    FillBelow(fast, kinds[rng() % std::size(kinds)], rng);
    TSurface plain = fast;
    const int drawings = Between(rng, 1, 4);
    for (int i = 0; i < drawings; ++i) {
      Drawing d{all[rng() % all.size()], RandomRect(rng, w, h), {0, 0}, {0, 0, w, h}, false, {}};
      if (rng() % 4 == 0) d.origin = {Between(rng, -5, 5), Between(rng, -5, 5)};
      if (rng() % 4 == 0) d.dcClip = TRect{Between(rng, -2, w / 2), Between(rng, -2, h / 2), w, h};
      if (rng() % 3 == 0) {
        d.withClip = true;
        d.clip = RandomRect(rng, w, h);
      }
      SCOPED_TRACE("round " + std::to_string(round) + " drawing " + std::to_string(i) + ": " +
                   Describe(d));
      ASSERT_EQ(Paint(fast, d, false, GetParam()), Paint(plain, d, true));
      for (std::int32_t y = 0; y < h; ++y) {
        for (std::int32_t x = 0; x < w; ++x) {
          ASSERT_EQ(fast.Pixel(x, y), plain.Pixel(x, y)) << "at " << x << "," << y;
        }
      }
    }
  }
}

// The bar's own sequences at the sample's sizes: a transparent trough over a cleared bitmap,
// then a total fill and item fills, each followed by an overlay on the same rectangle.
TEST_P(ArtPaintPlainPath, BarSequencesMatchThePlainForm) {
  struct Case {
    const char* name;
    std::int32_t w, h;
    bool vertical;
  };
  const Case cases[] = {{"cell 76x16", 76, 16, false}, {"bar 518x25", 518, 25, false},
                        {"vertical 25x181", 25, 181, true}, {"thin 7x3", 7, 3, false},
                        {"thin vertical 3x7", 3, 7, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::int32_t trough = c.vertical ? PP_TRANSPARENTBARVERT : PP_TRANSPARENTBAR;
    const std::int32_t fill = c.vertical ? PP_FILLVERT : PP_FILL;
    const std::int32_t overlay = c.vertical ? PP_PULSEOVERLAYVERT : PP_PULSEOVERLAY;
    const std::int32_t move = c.vertical ? PP_MOVEOVERLAYVERT : PP_MOVEOVERLAY;
    std::vector<Drawing> drawings;
    const TRect whole{0, 0, c.w, c.h};
    drawings.push_back({{trough, PBBS_PARTIAL}, whole, {0, 0}, whole, false, {}});
    for (std::int32_t i = 0; i < 6; ++i) {
      // The total first, then items spread along the bar, a third of the thickness each.
      const std::int32_t along = c.vertical ? c.h : c.w, across = c.vertical ? c.w : c.h;
      const std::int32_t a0 = i == 0 ? 0 : (i - 1) * along / 5, a1 = i == 0 ? along * 3 / 8 : a0 + along / 10 + 1;
      const std::int32_t c0 = i == 0 ? 1 : across * 2 / 3, c1 = across - 1;
      const TRect r = c.vertical ? TRect{c0, c.h - a1, c1, c.h - a0} : TRect{a0, c0, a1, c1};
      const std::int32_t state = i == 0 ? PBFS_NORMAL : 1 + i % 4;
      drawings.push_back({{fill, state}, r, {0, 0}, whole, false, {}});
      drawings.push_back({{i % 2 ? move : overlay, 0}, r, {0, 0}, whole, false, {}});
    }
    TSurface fast(c.w, c.h), plain(c.w, c.h);
    for (const Drawing& d : drawings) {
      SCOPED_TRACE(Describe(d));
      ASSERT_EQ(Paint(fast, d, false, GetParam()), Paint(plain, d, true));
      for (std::int32_t y = 0; y < c.h; ++y) {
        for (std::int32_t x = 0; x < c.w; ++x) ASSERT_EQ(fast.Pixel(x, y), plain.Pixel(x, y)) << x << "," << y;
      }
    }
  }
}

// What a thread painted before does not change a drawing: a drawing painted right after one
// of the same part and size elsewhere, clipped otherwise (which shares what is kept), equals
// the same drawing painted by a new thread, whose kept profiles and runs start empty.
TEST(ArtPaintPlain, EarlierDrawingsDoNotChangeALaterOne) {
  std::mt19937 rng(20261218);
  const std::vector<PartState> all = AllPartStates();
  const std::int32_t w = 60, h = 60;
  for (int round = 0; round < 400; ++round) {
    const std::int32_t sizes[] = {1, 3, 5, 8, 16, 25};
    const std::int32_t rw = sizes[rng() % 6], rh = sizes[rng() % 6];
    const PartState ps = all[rng() % all.size()];
    auto drawing = [&] {
      const std::int32_t left = Between(rng, -3, 30), top = Between(rng, -3, 30);
      Drawing d{ps, TRect{left, top, left + rw, top + rh}, {0, 0}, {0, 0, w, h}, false, {}};
      if (rng() % 2 == 0) {
        d.withClip = true;
        d.clip = TRect{left + Between(rng, -1, rw), top + Between(rng, -1, rh), left + Between(rng, 1, rw + 1),
                       top + Between(rng, 1, rh + 1)};
      }
      return d;
    };
    const Drawing before = drawing(), d = drawing();
    SCOPED_TRACE("round " + std::to_string(round) + ": " + Describe(before) + " then " + Describe(d));
    TSurface warm(w, h);
    FillBelow(warm, Below::Noise, rng);
    TSurface fresh = warm, scratch = warm;
    Paint(scratch, before, false);
    const TRect warmChanged = Paint(warm, d, false);
    TRect freshChanged;
    std::thread([&] { freshChanged = Paint(fresh, d, false); }).join();
    ASSERT_EQ(warmChanged, freshChanged);
    for (std::int32_t y = 0; y < h; ++y) {
      for (std::int32_t x = 0; x < w; ++x) ASSERT_EQ(warm.Pixel(x, y), fresh.Pixel(x, y)) << x << "," << y;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Paths, ArtPaintPlainPath,
                         testing::Values(pixel_kernels::TKernelPath::Scalar, pixel_kernels::TKernelPath::Sse2,
                                         pixel_kernels::TKernelPath::Avx2),
                         [](const testing::TestParamInfo<pixel_kernels::TKernelPath>& row) {
                           switch (row.param) {
                             case pixel_kernels::TKernelPath::Scalar: return std::string("Scalar");
                             case pixel_kernels::TKernelPath::Sse2: return std::string("Sse2");
                             case pixel_kernels::TKernelPath::Avx2: return std::string("Avx2");
                           }
                           return std::string("Unknown");
                         });

}  // namespace
