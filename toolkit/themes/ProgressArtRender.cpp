#include <array>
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

using pixel_kernels::BlendColor;
using pixel_kernels::BlendColorFew;
using pixel_kernels::BlendColorScaled;
using pixel_kernels::BlendColorScaledRows;
using pixel_kernels::BlendEndRows;
using pixel_kernels::BlendEndRowsOverlaid;
using pixel_kernels::BlendPixel;
using pixel_kernels::BlendPixelRows;
using pixel_kernels::BlendPixelsScaled;
using pixel_kernels::BlendPixelsScaledRows;
using pixel_kernels::BlendsRowsAtOnce;
using pixel_kernels::CopyPixelRows;
using pixel_kernels::CopyPixels;
using pixel_kernels::FastestKernelPath;
using pixel_kernels::FillPixels;
using pixel_kernels::SamePixels;
using pixel_kernels::ScaledAlpha;

// Horizontal parts: one pass per row, runs filled or blended as spans.
void RenderRows(TKernelPath path, TSurface& s, const Plan& plan, const Geometry& g, std::int64_t left,
                std::int64_t top, std::int64_t rowFrom, std::int64_t rowTo) {
  if (plan.endLayout) {
    const std::vector<Run>& r = plan.Runs();
    const auto c0 = static_cast<std::size_t>(rowFrom - top - g.vc0);
    if (plan.shortRows != nullptr) {
      // Each row spelled out beforehand and blended at once, rather than a call for each of
      // its five spans.
      const std::size_t n = plan.rowWidth;
      const Argb* colors = plan.shortRows + c0 * n;
      TPixel* row = s.Row(static_cast<std::int32_t>(rowFrom)) + (left + r[0].a0);
      for (std::int64_t y = rowFrom; y < rowTo; ++y, row += s.Stride(), colors += n) {
        BlendPixelsScaled(path, row, n, colors, 256);
      }
      return;
    }
    BlendEndRows(path, s.Row(static_cast<std::int32_t>(rowFrom)) + (left + r[0].a0), s.Stride(),
                 static_cast<std::size_t>(rowTo - rowFrom), static_cast<std::size_t>(r[4].a1 - r[0].a0),
                 &plan.Profile(r[0].kind)[c0], &plan.Profile(r[1].kind)[c0], &plan.Profile(r[2].kind)[c0]);
    return;
  }
  const std::vector<std::uint16_t>& scale = plan.Scale();
  if (!scale.empty() && plan.Runs().size() == 1 && plan.Runs()[0].kind != kSkip) {
    const Run& run = plan.Runs()[0];
    BlendColorScaledRows(path, s.Row(static_cast<std::int32_t>(rowFrom)) + (left + run.a0), s.Stride(),
                         static_cast<std::size_t>(rowTo - rowFrom), static_cast<std::size_t>(run.a1 - run.a0),
                         &plan.Profile(run.kind)[static_cast<std::size_t>(rowFrom - top - g.vc0)],
                         scale.data() + (run.a0 - g.va0));
    return;
  }
  for (std::int64_t y = rowFrom; y < rowTo; ++y) {
    TPixel* row = s.Row(static_cast<std::int32_t>(y));
    const auto ci = static_cast<std::size_t>(y - top - g.vc0);
    for (const Run& run : plan.Runs()) {
      if (run.kind == kSkip) continue;
      const Argb color = plan.Profile(run.kind)[ci];
      const unsigned alpha = Alpha(color);
      TPixel* dst = row + (left + run.a0);
      const auto n = static_cast<std::size_t>(run.a1 - run.a0);
      if (!scale.empty()) {
        if (alpha != 0) BlendColorScaled(path, dst, n, color, scale.data() + (run.a0 - g.va0));
      } else if (alpha == 255) {
        if (n <= 4) {
          for (std::size_t i = 0; i < n; ++i) dst[i] = color;
        } else {
          FillPixels(path, dst, n, color);
        }
      } else if (alpha != 0) {
        if (n < 4) {
          BlendColorFew(dst, n, color);  // the end columns: not worth a call
        } else {
          BlendColor(path, dst, n, color);
        }
      }
    }
  }
}

// Vertical parts: along runs bottom to top, so each row is one cross profile, copied or
// blended as a whole. The runs cover the visible rows: they alone say which rows to paint.
void RenderColumns(TKernelPath path, TSurface& s, const Plan& plan, const Geometry& g, std::int64_t bottom,
                   std::int64_t colFrom) {
  const auto n = static_cast<std::size_t>(g.vc1 - g.vc0);
  const std::vector<std::uint16_t>& scales = plan.Scale();
  // The scale of each visible position along, from va0; null: all 256.
  const std::uint16_t* scaleAt = scales.empty() ? nullptr : scales.data();
  if (BlendsRowsAtOnce(path, n)) {
    const auto step = -s.Stride();
    const std::vector<Run>& runs = plan.Runs();
    for (std::size_t k = 0; k < runs.size(); ++k) {
      const Run& run = runs[k];
      if (run.kind == kSkip) continue;
      // Runs of one kind that meet are one run here (a fill's middle and the columns next to
      // its ends), so that repeated rows are reused across them.
      std::int64_t a1 = run.a1;
      while (k + 1 < runs.size() && runs[k + 1].kind == run.kind && runs[k + 1].a0 == a1) a1 = runs[++k].a1;
      const Argb* profile = plan.Profile(run.kind).data();
      if (scaleAt == nullptr && plan.Opaque(run.kind)) {
        // The profile itself in every row of the run.
        CopyPixelRows(path, s.Row(static_cast<std::int32_t>(bottom - 1 - run.a0)) + colFrom, step, profile, 0,
                      static_cast<std::size_t>(a1 - run.a0), n);
        continue;
      }
      TPixel* first = s.Row(static_cast<std::int32_t>(bottom - 1 - run.a0)) + colFrom;
      BlendPixelsScaledRows(path, first, step, static_cast<std::size_t>(a1 - run.a0), n, profile,
                            scaleAt == nullptr ? nullptr : scaleAt + (run.a0 - g.va0), 256);
    }
    return;
  }
  // The row below the last blended one, what it held before, and how it was blended: a row
  // that held the same pixels and is blended the same way gets the same result, copied. A
  // row's old pixels are kept only when the next row is blended the same way (overlays
  // change their scale on most rows); without them nothing is reused, which is always sound.
  thread_local std::vector<TPixel> belowBuffer;
  if (belowBuffer.size() < n) belowBuffer.resize(n);
  TPixel* const lastBelow = belowBuffer.data();
  const TPixel* lastOut = nullptr;
  int lastKind = 0;
  unsigned lastScale = 0;
  for (const Run& run : plan.Runs()) {
    if (run.kind == kSkip) continue;
    const int kind = run.kind;
    const Argb* profile = plan.Profile(kind).data();
    const bool opaque = plan.Opaque(kind);
    for (std::int64_t a = run.a0; a < run.a1; ++a) {
      const std::int64_t y = bottom - 1 - a;
      const unsigned scale = scaleAt == nullptr ? 256u : scaleAt[a - g.va0];
      TPixel* dst = s.Row(static_cast<std::int32_t>(y)) + colFrom;
      if (scale == 256 && opaque) {
        CopyPixels(path, dst, profile, n);
        continue;
      }
      if (scale == 0) continue;
      if (lastOut != nullptr && kind == lastKind && scale == lastScale &&
          SamePixels(path, dst, lastBelow, n)) {
        CopyPixels(path, dst, lastOut, n);
        lastOut = dst;
        continue;
      }
      const bool nextAlike = a + 1 == run.a1 || scaleAt == nullptr || scaleAt[a + 1 - g.va0] == scale;
      if (nextAlike) CopyPixels(path, lastBelow, dst, n);
      lastOut = nextAlike ? dst : nullptr;
      lastKind = kind;
      lastScale = scale;
      BlendPixelsScaled(path, dst, n, profile, scale);
    }
  }
}

// Inline into both forms of Paint: the bar calls the default one for every part it paints.
[[gnu::always_inline]] inline TRect PaintOnPath(TKernelPath path, TDeviceContext& dc, std::int32_t part,
                                                std::int32_t state, const TRect& rect, const TRect* clip) {
  const PartRow* row = KnownPart(part, state);
  Placement p;
  if (row == nullptr || !Place(dc, row->vertical, rect, clip, p)) return {};
  Render(path, *dc.Surface, CachedPlan(Drawing{row->art, state, p.g}), row->vertical, p);
  return VisibleRect(p);
}

// Whether overlay paints one run with a scale along over exactly the pixels of fill, a plan
// of the end layout: then both go in one pass, fill first, the overlay over it.
bool OverlaysEndRows(const Plan& fill, const Plan& overlay) {
  if (!fill.endLayout || overlay.Scale().empty() || overlay.Runs().size() != 1) return false;
  const Run& over = overlay.Runs()[0];
  const std::vector<Run>& runs = fill.Runs();
  return over.kind != kSkip && over.a0 == runs[0].a0 && over.a1 == runs[4].a1;
}

// Whether a plan paints every row of its whole length along with opaque colours in runs that
// mirror one another about the middle (a fill seen whole): then row a and row length - 1 - a
// hold the same pixels, whatever lay below.
bool OpaqueMirrorAlong(const Plan& plan, const Geometry& g) {
  const std::vector<Run>& runs = plan.Runs();
  if (!plan.Scale().empty() || runs.empty() || g.va0 != 0 || g.va1 != g.length) return false;
  for (std::size_t k = 0; k < runs.size(); ++k) {
    const Run& run = runs[k];
    const Run& twin = runs[runs.size() - 1 - k];
    if (run.kind == kSkip || !plan.Opaque(run.kind) || run.kind != twin.kind || run.a0 != g.length - twin.a1)
      return false;
    if (k > 0 && run.a0 != runs[k - 1].a1) return false;
  }
  return runs.front().a0 == 0 && runs.back().a1 == g.length;
}

// A vertical pulse over rows that mirror one another (OpaqueMirrorAlong): its scale is the same
// at a and at length - 1 - a (the offset from the middle is rounded towards zero, so it only
// changes sign), so the rows stay mirror images. The lower half is blended, the upper half is
// the lower one's rows copied. False, having painted nothing, where that does not apply.
bool PaintMirroredPulse(TKernelPath path, TSurface& s, const Plan& plan, const Placement& p) {
  const Geometry& g = p.g;
  const auto n = static_cast<std::size_t>(g.vc1 - g.vc0);
  const std::vector<Run>& runs = plan.Runs();
  if (runs.size() != 1 || runs[0].kind == kSkip || runs[0].a0 != 0 || runs[0].a1 != g.length || g.va0 != 0 ||
      g.va1 != g.length || plan.Scale().empty() || !BlendsRowsAtOnce(path, n))
    return false;
  const std::int64_t length = g.length, half = (length + 1) / 2;
  TPixel* first = s.Row(static_cast<std::int32_t>(p.bottom - 1)) + p.vl;
  BlendPixelsScaledRows(path, first, -s.Stride(), static_cast<std::size_t>(half), n,
                        plan.Profile(runs[0].kind).data(), plan.Scale().data(), 256);
  // Row a (from half on) is row length - 1 - a: upwards from half, downwards from its twin.
  CopyPixelRows(path, s.Row(static_cast<std::int32_t>(p.bottom - 1 - half)) + p.vl, -s.Stride(),
                s.Row(static_cast<std::int32_t>(p.bottom - length + half)) + p.vl, s.Stride(),
                static_cast<std::size_t>(length - half), n);
  return true;
}

}  // namespace

void Render(TKernelPath path, TSurface& s, const Plan& plan, bool vertical, const Placement& p) {
  if (vertical) {
    RenderColumns(path, s, plan, p.g, p.bottom, p.vl);
  } else {
    RenderRows(path, s, plan, p.g, p.left, p.top, p.vt, p.vb);
  }
}

// The layers in turn, as Paint of each; a fill with short rows and the overlay that follows it
// in one pass. known, when given, is where the rectangle lands for parts of knownVertical.
TRect PaintEachLayer(TKernelPath path, TDeviceContext& dc, const TThemeLayer* layers, std::size_t count,
                     const TRect& rect, const TRect* clip, const Placement* known, bool knownVertical) {
  // Where the rectangle lands for horizontal and vertical parts: the visible part is the same.
  std::array<Placement, 2> placed;
  std::array<bool, 2> isPlaced{};
  if (known != nullptr) {
    placed[knownVertical ? 1 : 0] = *known;
    isPlaced[knownVertical ? 1 : 0] = true;
  }
  bool painted = false;
  // Whether the vertical layers painted so far leave rows that mirror one another along.
  bool mirrored = false;
  PlanCache& cache = Cache();
  for (std::size_t i = 0; i < count; ++i) {
    const PartRow* row = KnownPart(layers[i].part, layers[i].state);
    if (row == nullptr) continue;
    const bool vertical = row->vertical;
    Placement& p = placed[vertical ? 1 : 0];
    if (!isPlaced[vertical ? 1 : 0]) {
      if (!Place(dc, vertical, rect, clip, p)) return {};
      isPlaced[vertical ? 1 : 0] = true;
    }
    painted = true;
    const Drawing drawing{row->art, layers[i].state, p.g};
    const Plan plan = cache.Get(drawing);
    const PartRow* next = i + 1 < count ? KnownPart(layers[i + 1].part, layers[i + 1].state) : nullptr;
    if (plan.endLayout && !vertical && next != nullptr && !next->vertical) {
      const Plan overlay = cache.Get(Drawing{next->art, layers[i + 1].state, p.g});
      // The overlay's plan may have taken the places of the first one's pieces: asked for
      // again, the first is made again then, and both are whole where that made nothing.
      const std::uint64_t made = cache.Made();
      const Plan fill = cache.Get(drawing);
      mirrored = false;
      if (cache.Made() != made || !OverlaysEndRows(fill, overlay)) {
        Render(path, *dc.Surface, fill, vertical, p);
        continue;
      }
      const std::vector<Run>& r = fill.Runs();
      const Run& over = overlay.Runs()[0];
      const Geometry& g = p.g;
      const auto c0 = static_cast<std::size_t>(p.vt - p.top - g.vc0);
      TPixel* const first = dc.Surface->Row(static_cast<std::int32_t>(p.vt)) + (p.left + over.a0);
      const auto rows = static_cast<std::size_t>(p.vb - p.vt);
      const std::uint16_t* scale = overlay.Scale().data() + (over.a0 - g.va0);
      const Argb* colors = &overlay.Profile(over.kind)[c0];
      if (fill.shortRows != nullptr) {
        BlendPixelRows(path, first, dc.Surface->Stride(), rows, fill.rowWidth,
                       fill.shortRows + c0 * fill.rowWidth, colors, scale);
      } else {
        BlendEndRowsOverlaid(path, first, dc.Surface->Stride(), rows,
                             static_cast<std::size_t>(r[4].a1 - r[0].a0), &fill.Profile(r[0].kind)[c0],
                             &fill.Profile(r[1].kind)[c0], &fill.Profile(r[2].kind)[c0], colors, scale);
      }
      ++i;
      continue;
    }
    if (vertical && mirrored && row->art == Art::kPulse && PaintMirroredPulse(path, *dc.Surface, plan, p))
      continue;
    Render(path, *dc.Surface, plan, vertical, p);
    mirrored = vertical && OpaqueMirrorAlong(plan, p.g);
  }
  if (!painted) return {};
  return VisibleRect(isPlaced[0] ? placed[0] : placed[1]);
}

}  // namespace detail

using namespace detail;

bool IsKnownPartState(std::int32_t part, std::int32_t state) { return KnownPart(part, state) != nullptr; }

bool IsPartiallyTransparent(std::int32_t part, std::int32_t state) {
  const PartRow* row = KnownPart(part, state);
  if (row == nullptr) return false;
  switch (row->seeThrough) {
    case SeeThrough::kNever: return false;
    case SeeThrough::kAlways: return true;
    case SeeThrough::kWhenPartial: return state == PBFS_PARTIAL;
  }
  return false;
}

TRect Paint(TDeviceContext& dc, std::int32_t part, std::int32_t state, const TRect& rect, const TRect* clip) {
  return PaintOnPath(FastestKernelPath(), dc, part, state, rect, clip);
}

TRect Paint(TKernelPath path, TDeviceContext& dc, std::int32_t part, std::int32_t state, const TRect& rect,
            const TRect* clip) {
  return PaintOnPath(path, dc, part, state, rect, clip);
}

TRect PaintUncached(TKernelPath path, TDeviceContext& dc, std::int32_t part, std::int32_t state,
                    const TRect& rect, const TRect* clip) {
  const PartRow* row = KnownPart(part, state);
  Placement p;
  if (row == nullptr || !Place(dc, row->vertical, rect, clip, p)) return {};
  const FreshPlan fresh(Drawing{row->art, state, p.g});
  Render(path, *dc.Surface, fresh.plan, row->vertical, p);
  return VisibleRect(p);
}

TRect PaintPlain(TDeviceContext& dc, std::int32_t part, std::int32_t state, const TRect& rect,
                 const TRect* clip) {
  const PartRow* row = KnownPart(part, state);
  Placement p;
  if (row == nullptr || !Place(dc, row->vertical, rect, clip, p)) return {};
  const FreshPlan fresh(Drawing{row->art, state, p.g});
  const Plan& plan = fresh.plan;
  const Geometry& g = p.g;
  const std::vector<std::uint16_t>& scales = plan.Scale();
  const bool vertical = row->vertical;
  for (const Run& run : plan.Runs()) {
    if (run.kind == kSkip) continue;
    const std::vector<Argb>& profile = plan.Profile(run.kind);
    for (std::int64_t a = run.a0; a < run.a1; ++a) {
      const unsigned scale = scales.empty() ? 256u : scales[static_cast<std::size_t>(a - g.va0)];
      // A vertical row of an opaque kind at full scale is the profile itself; one at scale 0
      // is left alone. A horizontal pixel of alpha 0 is left alone.
      if (vertical && scale == 0) continue;
      for (std::int64_t c = g.vc0; c < g.vc1; ++c) {
        const Argb color = profile[static_cast<std::size_t>(c - g.vc0)];
        const std::int64_t x = vertical ? p.vl + (c - g.vc0) : p.left + a;
        const std::int64_t y = vertical ? p.bottom - 1 - a : p.top + c;
        TPixel& dst = dc.Surface->Row(static_cast<std::int32_t>(y))[x];
        if (vertical) {
          dst = scale == 256 && plan.Opaque(run.kind)
                    ? color
                    : BlendPixel(dst, color, ScaledAlpha(Alpha(color), scale));
        } else if (Alpha(color) == 0) {
          continue;
        } else if (!scales.empty()) {
          dst = BlendPixel(dst, color, ScaledAlpha(Alpha(color), scale));
        } else {
          dst = Alpha(color) == 255 ? color : BlendPixel(dst, color, Alpha(color));
        }
      }
    }
  }
  return VisibleRect(p);
}

}  // namespace progress_art

}  // namespace ky
