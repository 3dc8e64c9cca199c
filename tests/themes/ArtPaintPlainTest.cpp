// The artwork's fast painting, on every kernel path this machine can run, against its plain
// form, one pixel at a time from a plan built afresh: every part on a table of shapes inside
// guard pixels; random parts, states, rectangles (partly outside, tiny, thick), origins and
// clips over destinations of noise, of one colour, of equal rows and of equal columns; and
// several drawings in a row on one surface, as the bar paints a trough, fills and overlays.
// Plans kept between drawings are checked against plans built afresh.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
#include <string>
#include <thread>

#include "tests/themes/ThemeTestSupport.h"
#include "toolkit/themes/ProgressArt.h"
#include "toolkit/themes/ProgressArtPlan.h"

using namespace ky;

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
      SCOPED_TRACE("round " + std::to_string(round) + " drawing " + std::to_string(i) + ": " + Describe(d));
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
  const Case cases[] = {{"cell 76x16", 76, 16, false},
                        {"bar 518x25", 518, 25, false},
                        {"vertical 25x181", 25, 181, true},
                        {"thin 7x3", 7, 3, false},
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
      const std::int32_t a0 = i == 0 ? 0 : (i - 1) * along / 5,
                         a1 = i == 0 ? along * 3 / 8 : a0 + along / 10 + 1;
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
        for (std::int32_t x = 0; x < c.w; ++x)
          ASSERT_EQ(fast.Pixel(x, y), plain.Pixel(x, y)) << x << "," << y;
      }
    }
  }
}

// Every part and state over a table of rectangles: long and short both ways (one to three
// pixels along, the ends alone, the shortest middles), thin, clipped by the device, by a clip
// rectangle and by the surface's edges. The fast painting equals the plain form, and no pixel
// outside the visible rectangle changes: the surface has a guard band of noise all round.
TEST_P(ArtPaintPlainPath, EveryPartOnEveryShapeMatchesThePlainFormInsideItsGuards) {
  struct Shape {
    const char* name;
    TRect rect;
    std::optional<TRect> clip;    // in device coordinates
    std::optional<TRect> dcClip;  // the device's own clip, else the whole surface
  };
  // The surface is 48 x 48; rectangles lie in its middle unless they test its edges.
  const Shape shapes[] = {
      {"wide", {6, 10, 46, 22}, {}, {}},
      {"tall", {10, 6, 22, 46}, {}, {}},
      {"one along", {20, 10, 21, 22}, {}, {}},
      {"two along", {20, 10, 22, 22}, {}, {}},
      {"three along", {20, 10, 23, 22}, {}, {}},
      {"one tall", {10, 20, 22, 21}, {}, {}},
      {"two tall", {10, 20, 22, 22}, {}, {}},
      {"three tall", {10, 20, 22, 23}, {}, {}},
      {"five along", {20, 10, 25, 30}, {}, {}},
      {"seven along", {20, 10, 27, 30}, {}, {}},
      {"five tall", {10, 20, 30, 25}, {}, {}},
      {"nine along", {20, 10, 29, 18}, {}, {}},
      {"one thick", {4, 20, 44, 21}, {}, {}},
      {"one thick tall", {20, 4, 21, 44}, {}, {}},
      {"three thick", {4, 20, 44, 23}, {}, {}},
      {"clipped ends", {4, 8, 44, 30}, TRect{5, 2, 42, 40}, {}},
      {"clipped across", {4, 8, 44, 30}, TRect{0, 11, 48, 27}, {}},
      {"clipped tall", {8, 4, 30, 44}, TRect{11, 6, 26, 40}, {}},
      {"device clip", {4, 8, 44, 30}, {}, TRect{10, 12, 30, 20}},
      {"past the left and top", {-20, -6, 30, 12}, {}, {}},
      {"past the right and bottom", {30, 40, 70, 60}, {}, {}},
  };
  constexpr std::int32_t kSide = 48;
  std::mt19937 rng(20261216);
  for (const PartState& ps : AllPartStates()) {
    for (const Shape& shape : shapes) {
      Drawing d{ps,
                shape.rect,
                {0, 0},
                shape.dcClip.value_or(TRect{0, 0, kSide, kSide}),
                shape.clip.has_value(),
                shape.clip.value_or(TRect{})};
      SCOPED_TRACE(std::string(shape.name) + ": " + Describe(d));
      TSurface below(kSide, kSide);
      FillBelow(below, Below::Noise, rng);
      TSurface fast = below, plain = below;
      const TRect changed = Paint(fast, d, false, GetParam());
      ASSERT_EQ(changed, Paint(plain, d, true));
      for (std::int32_t y = 0; y < kSide; ++y) {
        for (std::int32_t x = 0; x < kSide; ++x) {
          ASSERT_EQ(fast.Pixel(x, y), plain.Pixel(x, y)) << "at " << x << "," << y;
          const bool inside =
              x >= changed.Left && x < changed.Right && y >= changed.Top && y < changed.Bottom;
          if (!inside) {
            ASSERT_EQ(fast.Pixel(x, y), below.Pixel(x, y)) << "guard " << x << "," << y;
          }
        }
      }
    }
  }
}

// A drawing over one colour (the trough over a cleared bitmap or a backdrop), first painted
// and kept, then copied from what was kept: every part and state on every shape, over two
// colours in turn and a noisy surface each time, equals the colour set under the visible part
// and the plain form painted over it; nothing outside the visible rectangle changes. Between
// rounds more pictures are painted than are kept, so that each is made afresh again.
TEST_P(ArtPaintPlainPath, DrawingsOverOneColourMatchTheColourThenThePlainForm) {
  struct Shape {
    TRect rect;
    std::optional<TRect> clip;
    std::optional<TRect> dcClip;
  };
  const Shape shapes[] = {
      {{2, 3, 46, 28}, {}, {}},
      {{3, 2, 28, 46}, {}, {}},
      {{20, 10, 21, 22}, {}, {}},
      {{10, 20, 22, 23}, {}, {}},
      {{4, 20, 44, 21}, {}, {}},
      {{4, 8, 44, 30}, TRect{5, 2, 42, 40}, {}},
      {{8, 4, 30, 44}, {}, TRect{10, 12, 30, 40}},
      {{-20, -6, 30, 12}, {}, {}},
  };
  const TPixel unders[] = {0u, RGBPixel(240, 240, 240), 0x80102030u};
  constexpr std::int32_t kSide = 48;
  std::mt19937 rng(20261219);
  std::vector<PartState> all = AllPartStates();
  all.push_back({PP_FILL, 99});  // no drawing: the colour alone
  for (int round = 0; round < 2; ++round) {
    for (const PartState& ps : all) {
      for (const Shape& shape : shapes) {
        for (const TPixel under : unders) {
          SCOPED_TRACE("round " + std::to_string(round) + " part " + std::to_string(ps.part) + " state " +
                       std::to_string(ps.state) + " rect " + ToString(shape.rect) + " under " +
                       std::to_string(under));
          TSurface below(kSide, kSide);
          FillBelow(below, Below::Noise, rng);
          TSurface fast = below, plain = below;
          TDeviceContext fdc, pdc;
          fdc.Surface = &fast;
          pdc.Surface = &plain;
          fdc.Clip = pdc.Clip = shape.dcClip.value_or(TRect{0, 0, kSide, kSide});
          const TRect* clip = shape.clip ? &*shape.clip : nullptr;
          const TRect changed =
              progress_art::PaintOver(GetParam(), fdc, ps.part, ps.state, shape.rect, clip, under);
          ASSERT_EQ(changed, progress_art::PaintOverPlain(pdc, ps.part, ps.state, shape.rect, clip, under));
          for (std::int32_t y = 0; y < kSide; ++y) {
            for (std::int32_t x = 0; x < kSide; ++x) {
              ASSERT_EQ(fast.Pixel(x, y), plain.Pixel(x, y)) << "at " << x << "," << y;
              const bool inside =
                  x >= changed.Left && x < changed.Right && y >= changed.Top && y < changed.Bottom;
              if (!inside) {
                ASSERT_EQ(fast.Pixel(x, y), below.Pixel(x, y)) << "guard " << x << "," << y;
              }
            }
          }
          // Again over other pixels: the kept picture, copied.
          FillBelow(fast, Below::Blocks, rng);
          plain = fast;
          progress_art::PaintOver(GetParam(), fdc, ps.part, ps.state, shape.rect, clip, under);
          progress_art::PaintOverPlain(pdc, ps.part, ps.state, shape.rect, clip, under);
          for (std::int32_t y = 0; y < kSide; ++y) {
            for (std::int32_t x = 0; x < kSide; ++x)
              ASSERT_EQ(fast.Pixel(x, y), plain.Pixel(x, y)) << "again at " << x << "," << y;
          }
        }
      }
    }
  }
}

// The bar paints many parts in a row: fills of a few lengths and thicknesses with their
// overlays, troughs, chunks, some clipped, more different ones than the cache keeps and
// some again after others pushed them out. Each drawing painted with what earlier ones kept
// equals the same drawing built afresh, on the same path.
TEST_P(ArtPaintPlainPath, KeptPlansEqualFreshOnesAcrossManyDrawings) {
  std::mt19937 rng(20261217);
  const std::vector<PartState> all = AllPartStates();
  constexpr std::int32_t w = 64, h = 64;
  TSurface kept(w, h);
  FillBelow(kept, Below::Noise, rng);
  TSurface fresh = kept;
  for (int i = 0; i < 3000; ++i) {
    // A handful of parts and sizes, so that most drawings meet kept pieces and some do not.
    const PartState ps = i % 3 == 2 ? all[rng() % all.size()] : all[(i / 97) % all.size()];
    const std::int32_t lengths[] = {1, 2, 3, 4, 5, 6, 7, 9, 12, 30};
    const std::int32_t along = lengths[rng() % std::size(lengths)],
                       across = 4 + static_cast<std::int32_t>(rng() % 3) * 5;
    const std::int32_t left = Between(rng, -4, 50), top = Between(rng, -4, 50);
    const bool turn = rng() % 2 == 0;
    Drawing d{ps,     TRect{left, top, left + (turn ? across : along), top + (turn ? along : across)},
              {0, 0}, {0, 0, w, h},
              false,  {}};
    if (rng() % 4 == 0) {
      d.withClip = true;
      d.clip =
          TRect{left + Between(rng, 0, 3), top + Between(rng, 0, 3), left + 30, top + Between(rng, 2, 30)};
    }
    SCOPED_TRACE("drawing " + std::to_string(i) + ": " + Describe(d));
    TDeviceContext keptDc, freshDc;
    keptDc.Surface = &kept;
    freshDc.Surface = &fresh;
    keptDc.Clip = freshDc.Clip = d.dcClip;
    const TRect* clip = d.withClip ? &d.clip : nullptr;
    ASSERT_EQ(progress_art::Paint(GetParam(), keptDc, ps.part, ps.state, d.rect, clip),
              progress_art::PaintUncached(GetParam(), freshDc, ps.part, ps.state, d.rect, clip));
    for (std::int32_t y = 0; y < h; ++y) {
      for (std::int32_t x = 0; x < w; ++x) ASSERT_EQ(kept.Pixel(x, y), fresh.Pixel(x, y)) << x << "," << y;
    }
  }
}

// Stacks painted in one call, as the bar paints a fill and its overlays: one to three layers
// over one rectangle (fills of every state under pulse and move overlays mostly; any part,
// a vertical one among horizontal ones, and parts that name no drawing too), of lengths
// around the short fills that are painted in one pass, with origins and clips. Each equals
// the plain form of its layers in turn and reports the rectangle they changed. Pairs of many
// sizes follow each other, so that kept plans are pushed out between the two of a pair; half
// of the stacks were painted before, over the same pixels or others, and find what was kept.
TEST_P(ArtPaintPlainPath, LayersMatchThePlainFormOfEachInTurn) {
  std::mt19937 rng(20261219);
  const std::vector<PartState> all = AllPartStates();
  const std::int32_t fillStates[] = {0, PBFS_NORMAL, PBFS_ERROR, PBFS_PAUSED, PBFS_PARTIAL};
  for (int round = 0; round < 3000; ++round) {
    const std::int32_t w = Between(rng, 1, 40), h = Between(rng, 1, 40);
    const bool vertical = rng() % 4 == 0;
    TThemeLayer layers[3];
    const std::size_t count = 1 + rng() % 3;
    for (std::size_t i = 0; i < count; ++i) {
      const unsigned pick = rng() % 10;
      if (i == 0 && pick < 7) {
        layers[i] = {vertical ? PP_FILLVERT : PP_FILL, fillStates[rng() % std::size(fillStates)]};
      } else if (i > 0 && pick < 7) {
        const bool pulse = rng() % 2 == 0;
        layers[i] = {vertical ? (pulse ? PP_PULSEOVERLAYVERT : PP_MOVEOVERLAYVERT)
                              : (pulse ? PP_PULSEOVERLAY : PP_MOVEOVERLAY),
                     0};
      } else if (pick < 9) {
        const PartState ps = all[rng() % all.size()];
        layers[i] = {ps.part, ps.state};
      } else {
        layers[i] = {rng() % 2 ? 99 : PP_FILL, 9};  // no drawing
      }
    }
    const std::int32_t lengths[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 12, 30};
    const std::int32_t along = lengths[rng() % std::size(lengths)], across = Between(rng, 1, 12);
    const std::int32_t left = Between(rng, -4, w), top = Between(rng, -4, h);
    Drawing d{{layers[0].part, layers[0].state},
              TRect{left, top, left + (vertical ? across : along), top + (vertical ? along : across)},
              {0, 0},
              {0, 0, w, h},
              false,
              {}};
    if (rng() % 4 == 0) d.origin = {Between(rng, -3, 3), Between(rng, -3, 3)};
    if (rng() % 4 == 0) {
      d.withClip = true;
      d.clip = RandomRect(rng, w, h);
    }
    SCOPED_TRACE("round " + std::to_string(round) + ", " + std::to_string(count) + " layers: " + Describe(d));
    TSurface fast(w, h);
    FillBelow(fast, rng() % 2 ? Below::Noise : Below::OneColour, rng);
    TSurface plain = fast;
    TDeviceContext fastDc, plainDc;
    fastDc.Surface = &fast;
    plainDc.Surface = &plain;
    fastDc.Origin = plainDc.Origin = d.origin;
    fastDc.Clip = plainDc.Clip = d.dcClip;
    const TRect* clip = d.withClip ? &d.clip : nullptr;
    if (rng() % 2 == 0) {
      // The same stack painted first, over the same pixels or others: its plans are kept, so a
      // pair that can go in one pass does, and the stack is copied where that gives its pixels.
      TSurface scratch = fast;
      if (rng() % 2 == 0) FillBelow(scratch, Below::Noise, rng);
      TDeviceContext scratchDc = fastDc;
      scratchDc.Surface = &scratch;
      progress_art::PaintLayers(GetParam(), scratchDc, layers, count, d.rect, clip);
    }
    TRect want{};
    for (std::size_t i = 0; i < count; ++i) {
      const TRect changed = progress_art::PaintPlain(plainDc, layers[i].part, layers[i].state, d.rect, clip);
      if (!changed.IsEmpty()) want = changed;
    }
    ASSERT_EQ(progress_art::PaintLayers(GetParam(), fastDc, layers, count, d.rect, clip), want);
    for (std::int32_t y = 0; y < h; ++y) {
      for (std::int32_t x = 0; x < w; ++x)
        ASSERT_EQ(fast.Pixel(x, y), plain.Pixel(x, y)) << "at " << x << "," << y;
    }
  }
}

// Many stacks in one call, as a bar hands its parts over: rows of short rectangles along a
// trough-like surface (mostly equal all along), each with one of a few shared arrays of layers
// (fills of every state under overlays, a vertical stack, arrays with a layer that names no
// drawing, one array read with two counts), some rectangles empty, with origins and clips. The
// pixels equal the plain form of each stack's layers in turn, the device hears of each stack's
// changed rectangle in order, and the call says whether every stack and layer could be painted.
TEST_P(ArtPaintPlainPath, StacksMatchThePlainFormOfEachStackInTurn) {
  std::mt19937 rng(20261216);
  const TThemeLayer looks[][3] = {{{PP_FILL, PBFS_NORMAL}, {PP_PULSEOVERLAY, 0}},
                                  {{PP_FILL, PBFS_ERROR}, {PP_MOVEOVERLAY, 0}, {PP_PULSEOVERLAY, 0}},
                                  {{PP_FILL, PBFS_PARTIAL}, {PP_PULSEOVERLAY, 0}},
                                  {{PP_FILL, PBFS_PAUSED}},
                                  {{PP_FILLVERT, PBFS_NORMAL}, {PP_PULSEOVERLAYVERT, 0}},
                                  {{PP_FILL, 9}, {PP_PULSEOVERLAY, 0}},
                                  {{PP_FILL, PBFS_NORMAL}, {PP_PULSEOVERLAY, 7}}};
  const std::size_t counts[] = {2, 3, 2, 1, 2, 2, 2};
  for (int round = 0; round < 300; ++round) {
    const std::int32_t w = Between(rng, 20, 90), h = Between(rng, 6, 30);
    std::vector<TThemeStack> stacks;
    bool allKnown = true;
    std::int32_t x = Between(rng, -6, 4);
    const std::int32_t top = Between(rng, -2, 3), bottom = h - Between(rng, -2, 3);
    std::size_t look = 0;
    while (x < w + 4) {
      // Neighbours often share a look, as most parts of a bar do.
      if (rng() % 2 == 0) look = rng() % std::size(looks);
      // The first array is also read with one layer only: the same pointer, another count.
      const std::size_t count = look == 0 && rng() % 4 == 0 ? 1 : counts[look];
      const std::int32_t along = Between(rng, 0, 9);
      stacks.push_back({TRect{x, top, x + along, bottom}, looks[look], count});
      allKnown = allKnown && along > 0 && look < 5;
      x += along + Between(rng, 0, 3);
    }
    if (rng() % 8 == 0) {
      stacks.push_back({TRect{2, 2, 9, 9}, nullptr, 2});
      allKnown = false;
    }
    const TPoint origin = rng() % 4 == 0 ? TPoint{Between(rng, -3, 3), Between(rng, -3, 3)} : TPoint{0, 0};
    const TRect dcClip = rng() % 4 == 0 ? RandomRect(rng, w, h) : TRect{0, 0, w, h};
    const std::optional<TRect> clip =
        rng() % 4 == 0 ? std::optional<TRect>(RandomRect(rng, w, h)) : std::nullopt;
    SCOPED_TRACE("round " + std::to_string(round) + ", " + std::to_string(stacks.size()) + " stacks");
    TSurface fast(w, h);
    // Mostly a trough's pixels, equal all along, where kept stacks are copied.
    FillBelow(fast, rng() % 4 ? Below::EqualColumns : Below::Noise, rng);
    TSurface plain = fast;
    std::vector<TRect> heard, want;
    TDeviceContext fastDc, plainDc;
    fastDc.Surface = &fast;
    plainDc.Surface = &plain;
    fastDc.Origin = plainDc.Origin = origin;
    fastDc.Clip = plainDc.Clip = dcClip;
    fastDc.Changed = [&](const TRect& r) { heard.push_back(r); };
    for (const TThemeStack& stack : stacks) {
      if (stack.layers == nullptr || stack.rect.IsEmpty()) continue;
      TRect changed{};
      for (std::size_t i = 0; i < stack.count; ++i) {
        const TRect r = progress_art::PaintPlain(plainDc, stack.layers[i].part, stack.layers[i].state,
                                                 stack.rect, clip ? &*clip : nullptr);
        if (!r.IsEmpty()) changed = r;
      }
      if (!changed.IsEmpty()) want.push_back(changed);
    }
    // Half the rounds paint the same stacks once before, over other pixels: what was kept
    // of them must not leak into this picture.
    if (rng() % 2 == 0) {
      TSurface scratch(w, h);
      FillBelow(scratch, Below::Noise, rng);
      TDeviceContext scratchDc = fastDc;
      scratchDc.Surface = &scratch;
      scratchDc.Changed = nullptr;
      progress_art::PaintStacks(GetParam(), scratchDc, stacks.data(), stacks.size(), clip ? &*clip : nullptr);
    }
    EXPECT_EQ(
        progress_art::PaintStacks(GetParam(), fastDc, stacks.data(), stacks.size(), clip ? &*clip : nullptr),
        allKnown);
    ASSERT_EQ(heard, want);
    for (std::int32_t y = 0; y < h; ++y) {
      for (std::int32_t px = 0; px < w; ++px)
        ASSERT_EQ(fast.Pixel(px, y), plain.Pixel(px, y)) << "at " << px << "," << y;
    }
  }
}

// A kept stack belongs to one orientation: a fill and its overlay of one square size, painted
// along and then across (whose pixels are the first ones turned), each give their own picture.
// One stack painted again and again over a few different pixels below (the parts of a bar
// that overlap a neighbour by a pixel or two): each time the pixels of its plain form over
// what lies there, whichever of the kept pictures of it is copied.
TEST_P(ArtPaintPlainPath, AStackKeptOverSeveralBelowsGivesEachItsOwnPicture) {
  const TThemeLayer looks[][2] = {{{PP_FILL, PBFS_PARTIAL}, {PP_PULSEOVERLAY, 0}},
                                  {{PP_FILL, PBFS_NORMAL}, {PP_PULSEOVERLAY, 0}},
                                  {{PP_FILLVERT, PBFS_PARTIAL}, {PP_PULSEOVERLAYVERT, 0}}};
  std::mt19937 rng(20261220);
  for (const auto& layers : looks) {
    constexpr std::int32_t kW = 200, kH = 12;
    TSurface fast(kW, kH);
    // Equal columns, but for a mark every 24 pixels at one of three offsets.
    FillBelow(fast, Below::EqualColumns, rng);
    for (std::int32_t x = 0; x + 24 <= kW; x += 24)
      for (std::int32_t y = 0; y < kH; ++y) fast.SetPixel(x + (x / 24) % 3, y, 0x80FF00FFu);
    TSurface plain = fast;
    TDeviceContext fastDc, plainDc;
    fastDc.Surface = &fast;
    plainDc.Surface = &plain;
    fastDc.Clip = plainDc.Clip = TRect{0, 0, kW, kH};
    for (int pass = 0; pass < 3; ++pass) {
      for (std::int32_t x = 0; x + 24 <= kW; x += 24) {
        SCOPED_TRACE("look " + std::to_string(layers[0].part) + "/" + std::to_string(layers[0].state) +
                     " pass " + std::to_string(pass) + " at " + std::to_string(x));
        // Over fresh copies of the same marks each pass: the stack lands on the same pixels.
        const TThemeStack stack{TRect{x, 2, x + 8, 10}, layers, 2};
        ASSERT_TRUE(progress_art::PaintStacks(GetParam(), fastDc, &stack, 1, nullptr));
        for (const TThemeLayer& layer : layers)
          progress_art::PaintPlain(plainDc, layer.part, layer.state, stack.rect, nullptr);
        for (std::int32_t y = 0; y < kH; ++y)
          for (std::int32_t px = x; px < x + 24; ++px)
            ASSERT_EQ(fast.Pixel(px, y), plain.Pixel(px, y)) << "at " << px << "," << y;
        // Put the pixels below back for the next pass.
        for (std::int32_t y = 2; y < 10; ++y)
          for (std::int32_t px = x; px < x + 8; ++px) {
            const TPixel below = px == x + (x / 24) % 3 ? 0x80FF00FFu : fast.Pixel(x + 12, y);
            fast.SetPixel(px, y, below);
            plain.SetPixel(px, y, below);
          }
      }
    }
  }
}

// Stacks in one call laid out as a bar's parts are: rows of stacks of a few sizes and arrays
// of layers, whole inside the device or cut by its clip, the clip given or the surface's
// edge. On a surface larger than the device's clip (its guard pixels), painted three times
// over the same pixels (kept stacks are found after the first): the pixels and the rectangles heard
// are those of the plain form of each stack in turn.
TEST_P(ArtPaintPlainPath, StacksLaidOutAsABarsPartsMatchThePlainForm) {
  const TThemeLayer looks[][2] = {{{PP_FILL, PBFS_PARTIAL}, {PP_PULSEOVERLAY, 0}},
                                  {{PP_FILL, PBFS_ERROR}, {PP_PULSEOVERLAY, 0}},
                                  {{PP_FILL, PBFS_NORMAL}, {PP_PULSEOVERLAY, 0}}};
  const TThemeLayer vertical[][2] = {{{PP_FILLVERT, PBFS_PARTIAL}, {PP_PULSEOVERLAYVERT, 0}},
                                     {{PP_FILLVERT, PBFS_PAUSED}, {PP_PULSEOVERLAYVERT, 0}}};
  constexpr std::int32_t kW = 80, kH = 60;
  struct Case {
    const char* name;
    bool vertical;
    std::int32_t first, count;
    std::vector<std::int32_t> lengths, steps;  // along each part, and on to the next, in turn
    std::vector<std::size_t> looks;            // the look of each part, in turn
    TPoint origin;
    TRect dcClip;
    std::optional<TRect> clip;
    bool oneColour = false;  // below: one colour, rather than a trough's lines all alike
  };
  const TRect all{0, 0, kW, kH}, inner{3, 2, kW - 3, kH - 2};
  const Case cases[] = {
      {"touching parts of one size", false, 3, 14, {5}, {5}, {0}, {}, inner, {}},
      {"scattered sizes", false, 3, 16, {5, 6, 5, 3, 5, 9}, {5, 6, 4, 3, 6, 9}, {0}, {}, inner, {}},
      {"one pixel long", false, 3, 40, {1}, {1, 2}, {0}, {}, inner, {}},
      {"two sizes in turn", false, 3, 20, {5, 6}, {4, 6}, {0}, {}, inner, {}},
      {"two sizes in turn, vertical", true, kH - 6, 16, {4, 3}, {-2, -3}, {0}, {}, inner, {}},
      {"two sizes in turn over one colour", false, 3, 12, {5, 6}, {5, 6}, {0}, {}, inner, {}, true},
      {"over one colour, vertical", true, kH - 6, 16, {4, 3}, {-3, -4}, {0}, {}, inner, {}, true},
      {"overlapping by a pixel or two", false, 3, 25, {5}, {4, 3}, {0}, {}, inner, {}},
      {"several statuses", false, 3, 14, {5}, {5}, {0, 0, 1, 2, 1}, {}, inner, {}},
      {"from the right, as mirrored", false, kW - 8, 14, {5}, {-5, -6}, {0, 1}, {}, inner, {}},
      {"past both ends of the clip", false, -4, 20, {6}, {5}, {0}, {}, inner, {}},
      {"cut by the clip given", false, 3, 14, {5}, {5}, {0, 2}, {}, inner, TRect{20, 0, 47, 40}},
      {"cut across by the clip given", false, 3, 14, {5}, {5}, {0}, {}, inner, TRect{0, 4, kW, 9}},
      {"at an origin", false, 3, 14, {5}, {5}, {0}, TPoint{-7, 3}, inner, {}},
      {"past the surface", false, 60, 8, {5}, {5}, {0}, {}, all, {}},
      {"vertical, from the bottom up", true, kH - 6, 25, {4}, {-2, -2, -1}, {0}, {}, inner, {}},
      {"vertical, one row each, two looks", true, kH - 4, 40, {1}, {-1}, {0, 1}, {}, inner, {}},
      {"vertical, cut by the clip given", true, kH - 6, 25, {4}, {-2}, {0}, {}, inner, TRect{0, 10, 9, 30}},
  };
  std::mt19937 rng(20261219);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<TThemeStack> stacks;
    std::int32_t at = c.first;
    for (std::int32_t i = 0; i < c.count; ++i) {
      const std::int32_t length = c.lengths[static_cast<std::size_t>(i) % c.lengths.size()];
      const std::size_t look = c.looks[static_cast<std::size_t>(i) % c.looks.size()];
      // Across: rows 5 to 10 of a horizontal bar, columns 2 to 7 of a vertical one.
      stacks.push_back(c.vertical ? TThemeStack{TRect{2, at, 7, at + length}, vertical[look % 2], 2}
                                  : TThemeStack{TRect{at, 5, at + length, 10}, looks[look % 3], 2});
      at += c.steps[static_cast<std::size_t>(i) % c.steps.size()];
    }
    TSurface below(kW, kH);
    FillBelow(below,
              c.oneColour  ? Below::OneColour
              : c.vertical ? Below::EqualRows
                           : Below::EqualColumns,
              rng);
    TSurface plain = below;
    TDeviceContext plainDc;
    plainDc.Surface = &plain;
    plainDc.Origin = c.origin;
    plainDc.Clip = c.dcClip;
    std::vector<TRect> want;
    for (const TThemeStack& stack : stacks) {
      TRect changed{};
      for (std::size_t l = 0; l < stack.count; ++l) {
        const TRect r = progress_art::PaintPlain(plainDc, stack.layers[l].part, stack.layers[l].state,
                                                 stack.rect, c.clip ? &*c.clip : nullptr);
        if (!r.IsEmpty()) changed = r;
      }
      if (!changed.IsEmpty()) want.push_back(changed);
    }
    for (int paint = 0; paint < 3; ++paint) {
      SCOPED_TRACE("paint " + std::to_string(paint));
      TSurface fast = below;
      std::vector<TRect> heard;
      TDeviceContext fastDc;
      fastDc.Surface = &fast;
      fastDc.Origin = c.origin;
      fastDc.Clip = c.dcClip;
      fastDc.Changed = [&](const TRect& r) { heard.push_back(r); };
      ASSERT_TRUE(progress_art::PaintStacks(GetParam(), fastDc, stacks.data(), stacks.size(),
                                            c.clip ? &*c.clip : nullptr));
      ASSERT_EQ(heard, want);
      for (std::int32_t y = 0; y < kH; ++y)
        for (std::int32_t x = 0; x < kW; ++x)
          ASSERT_EQ(fast.Pixel(x, y), plain.Pixel(x, y)) << "at " << x << "," << y;
    }
  }
}

// A vertical bar's parts in one call, from the bottom up, each over the trough and the parts
// below it, which it overlaps by one row or more: the parts below differ only in the rows
// between a stack's corners from one part to the next. Painted three times over the same
// pixels, so that kept stacks are found the second and third time, the pixels (guard rows and
// columns around the parts included) are those of the plain form of each part in turn.
TEST_P(ArtPaintPlainPath, AVerticalBarsOverlappingPartsMatchThePlainFormAtEveryPaint) {
  const TThemeLayer looks[][2] = {{{PP_FILLVERT, PBFS_PARTIAL}, {PP_PULSEOVERLAYVERT, 0}},
                                  {{PP_FILLVERT, PBFS_NORMAL}, {PP_PULSEOVERLAYVERT, 0}},
                                  {{PP_FILLVERT, PBFS_ERROR}, {PP_PULSEOVERLAYVERT, 0}}};
  struct Case {
    const char* name;
    std::int32_t across, rows;
    std::vector<std::int32_t> steps;  // up from one part to the next, in turn
    std::size_t lookRun;              // parts in a row of one look
  };
  const Case cases[] = {
      {"a bar's parts, overlapping by two rows or three", 5, 4, {2, 2, 1, 2, 2, 2, 1}, 100},
      {"overlapping by three rows mostly", 5, 4, {1, 1, 1, 3}, 100},
      {"of several looks", 5, 4, {2, 1, 2}, 1},
      {"one pixel across", 1, 3, {1, 2}, 3},
      {"wide, touching and apart", 23, 5, {2, 3, 4, 5, 6}, 2},
      {"two rows each", 5, 2, {1}, 100},
  };
  std::mt19937 rng(20261219);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    constexpr std::int32_t kH = 90, kGuard = 2;
    const std::int32_t w = c.across + 2 * kGuard;
    TSurface below(w, kH);
    // The trough: rows all alike.
    FillBelow(below, Below::EqualRows, rng);
    std::vector<TThemeStack> stacks;
    std::int32_t bottom = kH - kGuard;
    for (std::size_t i = 0; bottom - c.rows >= kGuard; ++i) {
      stacks.push_back({TRect{kGuard, bottom - c.rows, kGuard + c.across, bottom},
                        looks[(i / c.lookRun) % std::size(looks)], 2});
      bottom -= c.steps[i % c.steps.size()];
    }
    TSurface plain = below;
    TDeviceContext plainDc;
    plainDc.Surface = &plain;
    plainDc.Clip = TRect{0, 0, w, kH};
    for (const TThemeStack& stack : stacks)
      for (std::size_t l = 0; l < stack.count; ++l)
        progress_art::PaintPlain(plainDc, stack.layers[l].part, stack.layers[l].state, stack.rect, nullptr);
    for (int paint = 0; paint < 3; ++paint) {
      SCOPED_TRACE("paint " + std::to_string(paint));
      TSurface fast = below;
      TDeviceContext fastDc;
      fastDc.Surface = &fast;
      fastDc.Clip = TRect{0, 0, w, kH};
      ASSERT_TRUE(progress_art::PaintStacks(GetParam(), fastDc, stacks.data(), stacks.size(), nullptr));
      for (std::int32_t y = 0; y < kH; ++y)
        for (std::int32_t x = 0; x < w; ++x)
          ASSERT_EQ(fast.Pixel(x, y), plain.Pixel(x, y)) << "at " << x << "," << y;
    }
  }
}

// A vertical opaque fill seen whole, and its pulse over it: the upper half of the rows is the
// lower half mirrored. Every length from one row (odd and even middles), whole and cut off
// along by a clip at either end, over noise: the pixels of the plain form of each layer.
TEST_P(ArtPaintPlainPath, AVerticalPulseOverAWholeFillMatchesThePlainForm) {
  std::mt19937 rng(20261223);
  for (const std::int32_t state : {PBFS_NORMAL, PBFS_ERROR, PBFS_PARTIAL}) {
    for (std::int32_t length = 1; length <= 40; ++length) {
      for (const int cut : {0, 1, 2}) {
        SCOPED_TRACE("state " + std::to_string(state) + " length " + std::to_string(length) + " cut " +
                     std::to_string(cut));
        const std::int32_t w = 30, h = 50;
        TSurface fast(w, h);
        FillBelow(fast, Below::Noise, rng);
        TSurface plain = fast;
        TDeviceContext fdc, pdc;
        fdc.Surface = &fast;
        pdc.Surface = &plain;
        fdc.Clip = pdc.Clip = TRect{0, 0, w, h};
        const TRect rect{3, 4, 3 + 23, 4 + length};
        const TRect clip = cut == 1 ? TRect{0, 5, w, h} : TRect{0, 0, w, 3 + length};
        const TRect* clipOrNull = cut == 0 ? nullptr : &clip;
        const TThemeLayer layers[] = {{PP_FILLVERT, state}, {PP_PULSEOVERLAYVERT, 0}};
        progress_art::PaintLayers(GetParam(), fdc, layers, 2, rect, clipOrNull);
        for (const TThemeLayer& layer : layers)
          progress_art::PaintPlain(pdc, layer.part, layer.state, rect, clipOrNull);
        for (std::int32_t y = 0; y < h; ++y)
          for (std::int32_t x = 0; x < w; ++x)
            ASSERT_EQ(fast.Pixel(x, y), plain.Pixel(x, y)) << x << "," << y;
      }
    }
  }
}

// A fill and its overlays in one call, as the bar paints its total, against the plain form of
// each in turn: lengths from one pixel on (odd and even, the shortest end shapes, the widths the
// one-pass kernel groups differently, long ones), thicknesses of one pixel to a bar at twice
// the size, every fill state (the partial one lets the pixels below show), the pulse (whose
// scale reads the same from both ends), the move overlay (whose scale does not) and both, both
// orientations, the drawing whole, cut at either end along or across, and past the surface's
// edge; the surface around it is noise that must stay as it was. Painted twice, the second time
// from kept plans and a kept stack.
TEST_P(ArtPaintPlainPath, AFillAndItsOverlaysInOnePassMatchThePlainForm) {
  std::mt19937 rng(20261224);
  const std::int32_t lengths[] = {1,  2,  3,  4,  5,  6,  7,  15, 16,  17,  18,  19,
                                  24, 31, 32, 33, 34, 47, 48, 49, 100, 173, 258, 519};
  const std::int32_t thicknesses[] = {1, 2, 3, 17, 34};
  const std::int32_t states[] = {0, PBFS_NORMAL, PBFS_ERROR, PBFS_PAUSED, PBFS_PARTIAL};
  enum Overlays { kPulse, kMove, kMoveAndPulse };
  enum Cut { kWhole, kCutAtStart, kCutAtEnd, kCutAcross, kPastTheEdge };
  int round = 0;
  for (const bool vertical : {false, true}) {
    for (const std::int32_t length : lengths) {
      for (const std::int32_t state : states) {
        for (const Overlays overlays : {kPulse, kMove, kMoveAndPulse}) {
          for (const Cut cut : {kWhole, kCutAtStart, kCutAtEnd, kCutAcross, kPastTheEdge}) {
            const std::int32_t thickness = thicknesses[round++ % std::size(thicknesses)];
            SCOPED_TRACE(std::string(vertical ? "vertical" : "horizontal") + " length " +
                         std::to_string(length) + " thickness " + std::to_string(thickness) + " state " +
                         std::to_string(state) + " overlays " + std::to_string(overlays) + " cut " +
                         std::to_string(cut));
            // The drawing lies 3 pixels in from the surface's corner, and as far from its far
            // edges, except where it is to reach past them.
            const std::int32_t along = cut == kPastTheEdge ? length - 2 : length + 6;
            const std::int32_t w = vertical ? thickness + 6 : along, h = vertical ? along : thickness + 6;
            const TRect rect =
                vertical ? TRect{3, 3, 3 + thickness, 3 + length} : TRect{3, 3, 3 + length, 3 + thickness};
            TRect clip = rect;
            if (cut == kCutAtStart)
              (vertical ? clip.Bottom : clip.Left) += vertical ? -1 - length / 3 : 1 + length / 3;
            if (cut == kCutAtEnd) (vertical ? clip.Top : clip.Right) += vertical ? 1 : -1;
            if (cut == kCutAcross) (vertical ? clip.Left : clip.Top) += 1;
            const TRect* clipOrNull =
                cut == kCutAtStart || cut == kCutAtEnd || cut == kCutAcross ? &clip : nullptr;
            std::vector<TThemeLayer> layers = {{vertical ? PP_FILLVERT : PP_FILL, state}};
            if (overlays != kPulse) layers.push_back({vertical ? PP_MOVEOVERLAYVERT : PP_MOVEOVERLAY, 0});
            if (overlays != kMove) layers.push_back({vertical ? PP_PULSEOVERLAYVERT : PP_PULSEOVERLAY, 0});
            TSurface below(w, h);
            FillBelow(below, Below::Noise, rng);
            TSurface plain = below;
            TDeviceContext pdc;
            pdc.Surface = &plain;
            pdc.Clip = TRect{0, 0, w, h};
            for (const TThemeLayer& layer : layers)
              progress_art::PaintPlain(pdc, layer.part, layer.state, rect, clipOrNull);
            for (int paint = 0; paint < 2; ++paint) {
              SCOPED_TRACE("paint " + std::to_string(paint));
              TSurface fast = below;
              TDeviceContext fdc = pdc;
              fdc.Surface = &fast;
              progress_art::PaintLayers(GetParam(), fdc, layers.data(), layers.size(), rect, clipOrNull);
              for (std::int32_t y = 0; y < h; ++y)
                for (std::int32_t x = 0; x < w; ++x)
                  ASSERT_EQ(fast.Pixel(x, y), plain.Pixel(x, y)) << x << "," << y;
            }
          }
        }
      }
    }
  }
}

// Layers of both orientations in one call: a vertical pulse after horizontal layers finds rows
// that no longer mirror one another, whatever the vertical fill under them left.
TEST_P(ArtPaintPlainPath, LayersOfBothOrientationsMatchThePlainForm) {
  std::mt19937 rng(20261225);
  const std::vector<std::vector<TThemeLayer>> stacks = {
      {{PP_FILLVERT, PBFS_NORMAL}, {PP_FILL, PBFS_NORMAL}, {PP_PULSEOVERLAY, 0}, {PP_PULSEOVERLAYVERT, 0}},
      {{PP_FILLVERT, PBFS_ERROR}, {PP_FILL, PBFS_PAUSED}, {PP_PULSEOVERLAYVERT, 0}},
      {{PP_FILL, PBFS_NORMAL}, {PP_PULSEOVERLAY, 0}, {PP_FILLVERT, PBFS_NORMAL}, {PP_PULSEOVERLAYVERT, 0}},
  };
  for (const auto& layers : stacks) {
    for (const std::int32_t side : {6, 9, 20, 33}) {
      SCOPED_TRACE(std::to_string(layers.size()) + " layers, side " + std::to_string(side));
      const std::int32_t w = side + 6, h = side + 6;
      const TRect rect{3, 3, 3 + side, 3 + side};
      TSurface fast(w, h);
      FillBelow(fast, Below::Noise, rng);
      TSurface plain = fast;
      TDeviceContext fdc, pdc;
      fdc.Surface = &fast;
      pdc.Surface = &plain;
      fdc.Clip = pdc.Clip = TRect{0, 0, w, h};
      progress_art::PaintLayers(GetParam(), fdc, layers.data(), layers.size(), rect, nullptr);
      for (const TThemeLayer& layer : layers)
        progress_art::PaintPlain(pdc, layer.part, layer.state, rect, nullptr);
      for (std::int32_t y = 0; y < h; ++y)
        for (std::int32_t x = 0; x < w; ++x) ASSERT_EQ(fast.Pixel(x, y), plain.Pixel(x, y)) << x << "," << y;
    }
  }
}

// The pulse's scale along, at every visible position, is the bell over the offset from the
// middle, worked out on its own for each position: odd and even lengths, one pixel, a bar far
// longer than any surface, seen whole, from one end, to the other, one half, the other, a
// window across the middle and one pixel at either end.
TEST(ArtPaintPlain, ThePulsesScaleIsTheBellAtEveryVisiblePosition) {
  const auto bell = [](std::int64_t a, std::int64_t length) {
    const std::int64_t x = (2 * a + 1 - length) * 65536 / length;  // rounded towards zero
    return static_cast<std::uint16_t>(64 + ((192 * ((std::int64_t{1} << 32) - x * x)) >> 32));
  };
  for (const std::int64_t length :
       {1LL, 2LL, 3LL, 4LL, 5LL, 16LL, 17LL, 100LL, 517LL, 518LL, 1037LL, 1LL << 20, 2147483647LL}) {
    const std::int64_t half = length / 2, wide = std::min<std::int64_t>(length, 3000);
    const std::pair<std::int64_t, std::int64_t> ranges[] = {
        {0, wide},
        {length - wide, length},
        {length / 3, std::max(length / 3 + 1, std::min(length, length / 3 + wide))},
        {0, std::max<std::int64_t>(1, std::min(half, wide))},
        {half, std::min(length, half + wide)},
        {std::max<std::int64_t>(0, half - 7), std::min(length, half + 3)},
        {std::max<std::int64_t>(0, length / 4), std::min(length, length / 4 + std::min(half + 3, wide))},
        {0, 1},
        {length - 1, length},
    };
    for (const auto& [va0, va1] : ranges) {
      SCOPED_TRACE("length " + std::to_string(length) + " visible " + std::to_string(va0) + ".." +
                   std::to_string(va1));
      progress_art::detail::Along along;
      progress_art::detail::BuildAlong({progress_art::detail::Art::kPulse, 9, length, va0, va1}, along);
      ASSERT_EQ(along.scale.size(), static_cast<std::size_t>(va1 - va0));
      for (std::int64_t a = va0; a < va1; ++a)
        ASSERT_EQ(along.scale[static_cast<std::size_t>(a - va0)], bell(a, length)) << "at " << a;
    }
  }
}

TEST(ArtPaintPlain, AKeptStackKeepsItsOrientation) {
  const TThemeLayer along[] = {{PP_FILL, PBFS_NORMAL}, {PP_PULSEOVERLAY, 0}};
  const TThemeLayer across[] = {{PP_FILLVERT, PBFS_NORMAL}, {PP_PULSEOVERLAYVERT, 0}};
  for (const std::int32_t side : {3, 5, 8}) {
    SCOPED_TRACE("side " + std::to_string(side));
    const TRect rect{2, 2, 2 + side, 2 + side};
    for (const auto* layers : {along, across, along}) {
      TSurface fast(12, 12), plain(12, 12);
      fast.FillClipped(TRect{0, 0, 12, 12}, kMarker);
      plain.FillClipped(TRect{0, 0, 12, 12}, kMarker);
      TDeviceContext fastDc, plainDc;
      fastDc.Surface = &fast;
      plainDc.Surface = &plain;
      fastDc.Clip = plainDc.Clip = TRect{0, 0, 12, 12};
      progress_art::PaintLayers(fastDc, layers, 2, rect, nullptr);
      for (std::size_t i = 0; i < 2; ++i)
        progress_art::PaintPlain(plainDc, layers[i].part, layers[i].state, rect, nullptr);
      for (std::int32_t y = 0; y < 12; ++y)
        for (std::int32_t x = 0; x < 12; ++x) ASSERT_EQ(fast.Pixel(x, y), plain.Pixel(x, y)) << x << "," << y;
    }
  }
}

// Which parts and states name a drawing: exactly the list the tests paint, with state 0 (each
// part's default look) and 1 (its normal state) for every part. Any other pair paints nothing and reports nothing changed.
TEST(ArtPaintPlain, OnlyTheKnownPartsAndStatesPaint) {
  std::vector<PartState> known;
  for (const PartState& ps : AllPartStates()) {
    known.push_back(ps);
    known.push_back({ps.part, 0});
    known.push_back({ps.part, 1});
  }
  for (std::int32_t part = -2; part <= 16; ++part) {
    for (std::int32_t state = -2; state <= 7; ++state) {
      SCOPED_TRACE("part " + std::to_string(part) + " state " + std::to_string(state));
      const bool listed = std::any_of(known.begin(), known.end(), [&](const PartState& ps) {
        return ps.part == part && ps.state == state;
      });
      EXPECT_EQ(progress_art::IsKnownPartState(part, state), listed);
      TSurface s(20, 20);
      s.FillClipped(TRect{0, 0, 20, 20}, kMarker);
      const TSurface before = s;
      TDeviceContext dc;
      dc.Surface = &s;
      dc.Clip = TRect{0, 0, 20, 20};
      const TRect changed = progress_art::Paint(dc, part, state, TRect{2, 2, 18, 18}, nullptr);
      EXPECT_EQ(progress_art::PaintPlain(dc, part, state, TRect{2, 2, 18, 18}, nullptr), changed);
      if (listed) {
        EXPECT_EQ(changed, (TRect{2, 2, 18, 18}));
      } else {
        EXPECT_TRUE(changed.IsEmpty());
        for (std::int32_t y = 0; y < 20; ++y)
          for (std::int32_t x = 0; x < 20; ++x) ASSERT_EQ(s.Pixel(x, y), before.Pixel(x, y));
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
        d.clip = TRect{left + Between(rng, -1, rw), top + Between(rng, -1, rh),
                       left + Between(rng, 1, rw + 1), top + Between(rng, 1, rh + 1)};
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
