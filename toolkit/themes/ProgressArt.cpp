#include "toolkit/themes/ProgressArt.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "toolkit/graphics/PixelKernels.h"
#include "toolkit/themes/Themes.h"

// Every drawing is described in two coordinates of its own rectangle: "along" (left to right
// for horizontal parts, bottom to top for vertical ones) and "across" (top to bottom, or left
// to right for vertical parts, so that light falls from the top or from the left). A drawing
// is a list of runs along the rectangle, each naming one of a few cross profiles (a colour
// with alpha per pixel across), and for overlays a brightness scale per pixel along. Only the
// visible part of each is computed, so the cost follows the clipped area, whatever the
// rectangle. All arithmetic is on integers: the same call gives the same pixels everywhere.

namespace progress_art {

using pixel_kernels::TKernelPath;

namespace {

using pixel_kernels::Argb;
using pixel_kernels::BlendColor;
using pixel_kernels::BlendColorFew;
using pixel_kernels::BlendColorScaled;
using pixel_kernels::BlendColorScaledRows;
using pixel_kernels::BlendEndRows;
using pixel_kernels::BlendPixel;
using pixel_kernels::BlendPixelsScaled;
using pixel_kernels::BlendPixelsScaledRows;
using pixel_kernels::BlendsRowsAtOnce;
using pixel_kernels::CopyPixels;
using pixel_kernels::FastestKernelPath;
using pixel_kernels::FillPixels;
using pixel_kernels::SamePixels;
using pixel_kernels::ScaledAlpha;

constexpr Argb Rgb(unsigned r, unsigned g, unsigned b, unsigned a = 255) {
  return (a << 24) | (r << 16) | (g << 8) | b;
}
constexpr Argb kWhite = Rgb(255, 255, 255);
constexpr Argb kBlack = Rgb(0, 0, 0);

constexpr unsigned Alpha(Argb c) { return c >> 24; }
constexpr Argb WithAlpha(Argb c, unsigned a) { return (c & 0x00FFFFFFu) | (a << 24); }

// x moved towards y by weight/256, on all four channels.
constexpr Argb Mix(Argb x, Argb y, unsigned weight) {
  Argb out = 0;
  for (unsigned shift = 0; shift < 32; shift += 8) {
    const unsigned a = (x >> shift) & 255u, b = (y >> shift) & 255u;
    out |= ((a * (256 - weight) + b * weight + 128) >> 8) << shift;
  }
  return out;
}

// A colour stop at a position across the part, in 1/65536 of its thickness.
struct Stop {
  std::int64_t pos;
  Argb color;
};
constexpr std::int64_t kOne = 65536;

template <std::size_t N>
Argb Gradient(const std::array<Stop, N>& stops, std::int64_t p) {
  if (p <= stops[0].pos) return stops[0].color;
  for (std::size_t i = 1; i < N; ++i) {
    if (p <= stops[i].pos) {
      const std::int64_t span = stops[i].pos - stops[i - 1].pos;
      const auto w = static_cast<unsigned>((p - stops[i - 1].pos) * 256 / span);
      return Mix(stops[i - 1].color, stops[i].color, w);
    }
  }
  return stops[N - 1].color;
}

// The centre of pixel c of a thickness t, as a fraction in 1/65536 (0 <= result < 65536).
std::int64_t CrossPos(std::int64_t c, std::int64_t t) { return (2 * c + 1) * kOne / (2 * t); }

// --- Colours of the artwork -------------------------------------------------------------

constexpr Argb kTroughBorder = Rgb(172, 176, 182);
constexpr Argb kTroughShade = Rgb(92, 98, 108);
constexpr std::array<Stop, 2> kTroughNormal{{{0, Rgb(222, 224, 228)}, {kOne, Rgb(244, 245, 247)}}};
constexpr std::array<Stop, 2> kTroughPartial{{{0, Rgb(230, 233, 238)}, {kOne, Rgb(249, 250, 252)}}};

// Fills: a light top that turns into the full colour a little above the middle (a soft
// glass edge), darker towards the bottom.
constexpr std::array<Stop, 4> kGreen{{{0, Rgb(140, 222, 130)},
                                      {29491, Rgb(84, 196, 84)},
                                      {36045, Rgb(58, 178, 64)},
                                      {kOne, Rgb(34, 148, 48)}}};
constexpr std::array<Stop, 4> kRed{{{0, Rgb(246, 154, 144)},
                                    {29491, Rgb(228, 88, 78)},
                                    {36045, Rgb(210, 60, 52)},
                                    {kOne, Rgb(178, 36, 34)}}};
constexpr std::array<Stop, 4> kAmber{{{0, Rgb(255, 228, 140)},
                                      {29491, Rgb(247, 198, 72)},
                                      {36045, Rgb(238, 178, 38)},
                                      {kOne, Rgb(208, 144, 16)}}};

// Overlays: white, strongest at the top, so the fill's colour still shows below.
constexpr std::array<Stop, 3> kPulseSheen{
    {{0, Rgb(255, 255, 255, 150)}, {kOne / 2, Rgb(255, 255, 255, 58)}, {kOne, Rgb(255, 255, 255, 18)}}};
constexpr std::array<Stop, 3> kMoveStreak{
    {{0, Rgb(255, 255, 255, 170)}, {kOne / 2, Rgb(255, 255, 255, 120)}, {kOne, Rgb(255, 255, 255, 70)}}};

constexpr unsigned kTransparentBorderAlpha = 240;
constexpr unsigned kTransparentCornerAlpha = 96;
constexpr unsigned kTransparentNormalAlpha = 212;
constexpr unsigned kTransparentPartialAlpha = 150;
constexpr unsigned kPartialFillAlpha = 140;

// --- Plans ------------------------------------------------------------------------------

constexpr int kSkip = -1;
constexpr int kMaxKinds = 3;

struct Run {
  std::int64_t a0, a1;  // along, a0 < a1
  int kind;             // a cross profile, or kSkip: the pixels are left as they are
};

struct Geometry {
  std::int64_t length, thickness;  // of the whole rectangle, along and across
  std::int64_t va0, va1, vc0, vc1;  // the visible range along and across
};

// What the cross profiles depend on, and for overlays their scales along too: the bar
// paints many parts of one band in a row, and they share their profiles.
struct ProfileKey {
  std::int32_t part = 0, state = -1;
  std::int64_t thickness = 0, vc0 = 0, vc1 = 0;
  std::int64_t length = 0, va0 = 0, va1 = 0;  // overlays only; 0 for the others
  friend bool operator==(const ProfileKey&, const ProfileKey&) = default;
};

// The cross profiles of one drawing: a colour with alpha per visible pixel across, for each
// kind, and whether all of a kind's colours are opaque; for an overlay its scale along.
struct Profiles {
  std::array<std::vector<Argb>, kMaxKinds> colors;
  std::array<bool, kMaxKinds> opaque{};
  std::array<bool, kMaxKinds> someClear{};  // some colour of the kind has alpha 0
  std::vector<std::uint16_t> scale;  // per visible position along, 0..256; empty: all 256
  ProfileKey key;  // whose profiles are complete; the default matches no drawing
  // The runs of the last drawing with these profiles, which also depend on its length and
  // visible range along (parts of one size share them wherever they lie); runsLength -1: none.
  std::vector<Run> runs;
  std::int64_t runsLength = -1, runsVa0 = 0, runsVa1 = 0;
  bool endLayout = false;  // IsEndLayout of these runs and profiles
};

// Kept between calls on each thread: the bar paints a fill and an overlay for each of its
// parts in turn, and those share a few sets of profiles. A set is a function of its key.
struct ProfileCache {
  std::array<Profiles, 8> sets;
  std::size_t next = 0;  // the set to replace on a miss
};

struct Plan {
  Profiles* profiles = nullptr;
  bool keepProfiles = false, keepRuns = false;

  void Reset(ProfileCache& cache, const ProfileKey& next, const Geometry& g) {
    for (Profiles& set : cache.sets) {
      if (set.key == next) {
        profiles = &set;
        keepProfiles = true;
        keepRuns = set.runsLength == g.length && set.runsVa0 == g.va0 && set.runsVa1 == g.va1;
        if (!keepRuns) ClearRuns();
        return;
      }
    }
    profiles = &cache.sets[cache.next];
    cache.next = (cache.next + 1) % cache.sets.size();
    keepProfiles = false;
    keepRuns = false;
    for (auto& p : profiles->colors) p.clear();
    profiles->scale.clear();
    profiles->key = ProfileKey{};  // until the new profiles are complete
    ClearRuns();
  }
  void ClearRuns() {
    profiles->runs.clear();
    profiles->runsLength = -1;
  }
  // Ascending, covering the visible range along.
  const std::vector<Run>& Runs() const { return profiles->runs; }
  const std::vector<Argb>& Profile(int kind) const {
    return profiles->colors[static_cast<std::size_t>(kind)];
  }
  bool Opaque(int kind) const { return profiles->opaque[static_cast<std::size_t>(kind)]; }
  bool SomeClear(int kind) const { return profiles->someClear[static_cast<std::size_t>(kind)]; }
  const std::vector<std::uint16_t>& Scale() const { return profiles->scale; }
  // Fills the scale along, one value per visible position, unless the profiles are kept.
  template <typename F>
  void SetScale(const Geometry& g, F fill) {
    if (keepProfiles) return;
    profiles->scale.resize(static_cast<std::size_t>(g.va1 - g.va0));
    fill(profiles->scale);
  }
  // A run of the whole rectangle's along coordinates, kept only where visible.
  void AddRun(const Geometry& g, std::int64_t a0, std::int64_t a1, int kind) {
    if (keepRuns) return;
    a0 = std::max(a0, g.va0);
    a1 = std::min(a1, g.va1);
    if (a0 < a1) profiles->runs.push_back({a0, a1, kind});
  }
  template <typename F>
  void SetProfile(const Geometry& g, int kind, F colorAt) {
    if (keepProfiles) return;
    auto& p = profiles->colors[static_cast<std::size_t>(kind)];
    p.reserve(static_cast<std::size_t>(g.vc1 - g.vc0));
    bool allOpaque = true, someClear = false;
    for (std::int64_t c = g.vc0; c < g.vc1; ++c) {
      const Argb color = colorAt(c);
      allOpaque = allOpaque && Alpha(color) == 255;
      someClear = someClear || Alpha(color) == 0;
      p.push_back(color);
    }
    profiles->opaque[static_cast<std::size_t>(kind)] = allOpaque;
    profiles->someClear[static_cast<std::size_t>(kind)] = someClear;
  }
};

// Runs for a drawing with distinct end pixels: the outermost column at each end gets kind
// `end`, the next one `inner`, the rest `middle`. Short rectangles are all ends.
void AddEndRuns(Plan& plan, const Geometry& g, int end, int inner, int middle) {
  const std::int64_t n = g.length;
  if (n <= 2) {
    plan.AddRun(g, 0, n, end);
  } else if (n == 3) {
    plan.AddRun(g, 0, 1, end);
    plan.AddRun(g, 1, 2, inner);
    plan.AddRun(g, 2, 3, end);
  } else {
    plan.AddRun(g, 0, 1, end);
    plan.AddRun(g, 1, 2, inner);
    plan.AddRun(g, 2, n - 2, middle);
    plan.AddRun(g, n - 2, n - 1, inner);
    plan.AddRun(g, n - 1, n, end);
  }
}

// The trough: a one-pixel border with softened corners, a light gradient inside and a soft
// shade along the inner edges. The transparent bar blends its inside over what is there.
void PlanTrough(Plan& plan, const Geometry& g, bool transparent, bool partial) {
  enum { kEnd, kInner, kMiddle };
  AddEndRuns(plan, g, kEnd, kInner, kMiddle);
  const auto& stops = partial ? kTroughPartial : kTroughNormal;
  const std::int64_t t = g.thickness;
  const unsigned inside = !transparent ? 255u
                          : partial    ? kTransparentPartialAlpha
                                       : kTransparentNormalAlpha;
  const Argb border = WithAlpha(kTroughBorder, transparent ? kTransparentBorderAlpha : 255u);
  const Argb corner = transparent ? WithAlpha(kTroughBorder, kTransparentCornerAlpha)
                                  : Mix(kTroughBorder, stops[0].color, 128);
  auto interior = [&](std::int64_t c) {
    Argb color = Gradient(stops, CrossPos(c, t));
    if (c == 1) {
      color = Mix(color, kTroughShade, 60);
    } else if (c == 2 && t >= 6) {
      color = Mix(color, kTroughShade, 22);
    } else if (c == t - 2 && t >= 5) {
      color = Mix(color, kWhite, 64);
    }
    return color;
  };
  for (int kind : {kEnd, kInner, kMiddle}) {
    plan.SetProfile(g, kind, [&](std::int64_t c) {
      const bool edgeRow = c == 0 || c == t - 1;
      if (kind == kEnd) return edgeRow ? corner : border;
      if (edgeRow) return border;
      Argb color = interior(c);
      if (kind == kInner) color = Mix(color, kTroughShade, 26);
      return WithAlpha(color, inside);
    });
  }
}

// A fill colour across the part: the gradient, a bright first line and a darker last line
// where the part is thick enough to show them.
template <std::size_t N>
Argb FillColor(const std::array<Stop, N>& stops, std::int64_t c, std::int64_t t) {
  Argb color = Gradient(stops, CrossPos(c, t));
  if (t >= 4 && c == 0) color = Mix(color, kWhite, 90);
  if (t >= 4 && c == t - 1) color = Mix(color, kBlack, 34);
  return color;
}

void PlanFill(Plan& plan, const Geometry& g, std::int32_t state) {
  enum { kEnd, kMiddle };
  // A fill of one or two pixels is all colour; darker ends would be all there is of it.
  if (g.length <= 2) {
    plan.AddRun(g, 0, g.length, kMiddle);
  } else {
    AddEndRuns(plan, g, kEnd, kMiddle, kMiddle);
  }
  const auto& stops = state == PBFS_ERROR ? kRed : state == PBFS_PAUSED ? kAmber : kGreen;
  const bool partial = state == PBFS_PARTIAL;
  for (int kind : {kEnd, kMiddle}) {
    plan.SetProfile(g, kind, [&](std::int64_t c) {
      Argb color = FillColor(stops, c, g.thickness);
      if (kind == kEnd) color = Mix(color, kBlack, 44);
      if (partial) color = WithAlpha(Mix(color, kWhite, 48), kPartialFillAlpha);
      return color;
    });
  }
}

// Blocks of the normal fill colour with gaps that leave the trough visible. The block width
// follows the thickness, so blocks keep their shape at every size.
void PlanChunks(Plan& plan, const Geometry& g) {
  enum { kEdge, kMiddle };
  const std::int64_t t = g.thickness;
  const std::int64_t block = std::max<std::int64_t>(2, (2 * t + 1) / 3);
  const std::int64_t gap = std::max<std::int64_t>(1, (t + 4) / 8);
  const std::int64_t period = block + gap;
  const bool edges = block >= 4;
  std::int64_t a = g.va0;
  while (a < g.va1) {
    const std::int64_t start = a - a % period;  // the block's first pixel
    const std::int64_t phase = a - start;
    std::int64_t end;
    int kind;
    if (phase >= block) {
      end = start + period;
      kind = kSkip;
    } else if (!edges) {
      end = start + block;
      kind = kMiddle;
    } else if (phase == 0 || phase == block - 1) {
      end = a + 1;
      kind = kEdge;
    } else {
      end = start + block - 1;
      kind = kMiddle;
    }
    plan.AddRun(g, a, end, kind);
    a = std::min(end, g.va1);
  }
  for (int kind : {kEdge, kMiddle}) {
    plan.SetProfile(g, kind, [&](std::int64_t c) {
      const Argb color = FillColor(kGreen, c, t);
      return kind == kEdge ? Mix(color, kBlack, 40) : color;
    });
  }
}

// (2a + 1 - centre2) * 65536 / den, rounded towards zero, for a = a0, a0 + 1, ...: one
// division to start, then only additions. den > 0.
class OffsetRatio {
public:
  OffsetRatio(std::int64_t a0, std::int64_t centre2, std::int64_t den)
      : den_(den), num_((2 * a0 + 1 - centre2) * kOne), step_q_(2 * kOne / den), step_r_(2 * kOne % den) {
    // The floor quotient and its remainder 0 <= r_ < den.
    q_ = num_ / den_;
    r_ = num_ % den_;
    if (r_ < 0) {
      r_ += den_;
      --q_;
    }
  }
  std::int64_t Value() const { return q_ + (num_ < 0 && r_ != 0 ? 1 : 0); }
  void Next() {
    num_ += 2 * kOne;
    q_ += step_q_;
    r_ += step_r_;
    if (r_ >= den_) {
      r_ -= den_;
      ++q_;
    }
  }

private:
  std::int64_t den_, num_, step_q_, step_r_, q_ = 0, r_ = 0;
};

// The pulse: a sheen over the whole length, brightest in the middle.
void PlanPulse(Plan& plan, const Geometry& g) {
  plan.AddRun(g, 0, g.length, 0);
  plan.SetProfile(g, 0, [&](std::int64_t c) { return Gradient(kPulseSheen, CrossPos(c, g.thickness)); });
  plan.SetScale(g, [&](std::vector<std::uint16_t>& scale) {
    OffsetRatio x(g.va0, g.length, g.length);  // -1..1 in 1/65536
    for (std::uint16_t& s : scale) {
      const std::int64_t bell = kOne * kOne - x.Value() * x.Value();  // 0..1 in 1/2^32
      s = static_cast<std::uint16_t>(64 + ((192 * bell) >> 32));
      x.Next();
    }
  });
}

// The move overlay: a bright streak two thirds along, fading out to both sides.
void PlanMove(Plan& plan, const Geometry& g) {
  const std::int64_t centre2 = g.length * 4 / 3;  // twice the centre, in half pixels
  const std::int64_t half = std::max<std::int64_t>({1, 2 * g.thickness, g.length / 5});
  plan.AddRun(g, 0, g.length, 0);
  plan.SetProfile(g, 0, [&](std::int64_t c) { return Gradient(kMoveStreak, CrossPos(c, g.thickness)); });
  plan.SetScale(g, [&](std::vector<std::uint16_t>& scale) {
    OffsetRatio x(g.va0, centre2, 2 * half);
    for (std::uint16_t& s : scale) {
      const std::int64_t v = x.Value();
      const std::int64_t bell = v <= -kOne || v >= kOne ? 0 : kOne * kOne - v * v;
      s = static_cast<std::uint16_t>(bell >> 24);
      x.Next();
    }
  });
}

// Drawings with a scale along, whose profiles are kept with that scale (as BuildPlan).
bool IsOverlay(std::int32_t part) {
  switch (part) {
    case PP_BAR: case PP_BARVERT: case PP_TRANSPARENTBAR: case PP_TRANSPARENTBARVERT:
    case PP_CHUNK: case PP_CHUNKVERT: case PP_FILL: case PP_FILLVERT:
      return false;
    default:
      return true;
  }
}

bool IsVertical(std::int32_t part) {
  switch (part) {
    case PP_BARVERT: case PP_CHUNKVERT: case PP_FILLVERT: case PP_PULSEOVERLAYVERT:
    case PP_MOVEOVERLAYVERT: case PP_TRANSPARENTBARVERT:
      return true;
    default:
      return false;
  }
}

void BuildPlan(Plan& plan, const Geometry& g, std::int32_t part, std::int32_t state) {
  switch (part) {
    case PP_BAR: case PP_BARVERT:
      PlanTrough(plan, g, false, state == PBBS_PARTIAL);
      break;
    case PP_TRANSPARENTBAR: case PP_TRANSPARENTBARVERT:
      PlanTrough(plan, g, true, state == PBBS_PARTIAL);
      break;
    case PP_CHUNK: case PP_CHUNKVERT:
      PlanChunks(plan, g);
      break;
    case PP_FILL: case PP_FILLVERT:
      PlanFill(plan, g, state);
      break;
    case PP_PULSEOVERLAY: case PP_PULSEOVERLAYVERT:
      PlanPulse(plan, g);
      break;
    default:
      PlanMove(plan, g);
      break;
  }
}

// Whether the runs are one pixel of a kind, one of another, a middle of any length, then the
// same two single pixels mirrored, all painted and none with a clear colour: the visible
// whole of a trough or a fill, which BlendEndRows paints a row at a time.
bool IsEndLayout(const Plan& plan) {
  const std::vector<Run>& r = plan.Runs();
  if (r.size() != 5 || !plan.Scale().empty()) return false;
  for (std::size_t i = 0; i < 5; ++i) {
    if (r[i].kind == kSkip || plan.SomeClear(r[i].kind)) return false;
    if (i > 0 && r[i].a0 != r[i - 1].a1) return false;
  }
  const auto one = [&](std::size_t i) { return r[i].a1 - r[i].a0 == 1; };
  return one(0) && one(1) && one(3) && one(4) && r[0].kind == r[4].kind && r[1].kind == r[3].kind;
}

// Horizontal parts: one pass per row, runs filled or blended as spans.
void RenderRows(TKernelPath path, TSurface& s, const Plan& plan, const Geometry& g, std::int64_t left,
                std::int64_t top, std::int64_t rowFrom, std::int64_t rowTo) {
  if (plan.profiles->endLayout) {
    const std::vector<Run>& r = plan.Runs();
    const auto c0 = static_cast<std::size_t>(rowFrom - top - g.vc0);
    BlendEndRows(path, s.Row(static_cast<std::int32_t>(rowFrom)) + (left + r[0].a0),
                 static_cast<std::ptrdiff_t>(s.Width()), static_cast<std::size_t>(rowTo - rowFrom),
                 static_cast<std::size_t>(r[4].a1 - r[0].a0), &plan.Profile(r[0].kind)[c0],
                 &plan.Profile(r[1].kind)[c0], &plan.Profile(r[2].kind)[c0]);
    return;
  }
  const std::vector<std::uint16_t>& scale = plan.Scale();
  if (!scale.empty() && plan.Runs().size() == 1 && plan.Runs()[0].kind != kSkip) {
    const Run& run = plan.Runs()[0];
    BlendColorScaledRows(path, s.Row(static_cast<std::int32_t>(rowFrom)) + (left + run.a0),
                         static_cast<std::ptrdiff_t>(s.Width()), static_cast<std::size_t>(rowTo - rowFrom),
                         static_cast<std::size_t>(run.a1 - run.a0),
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
  const std::vector<std::uint16_t>& scales = plan.Scale();
  // The scale of each visible position along, from va0; null: all 256.
  const std::uint16_t* scaleAt = scales.empty() ? nullptr : scales.data();
  if (BlendsRowsAtOnce(path, n)) {
    const auto step = -static_cast<std::ptrdiff_t>(s.Width());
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
        for (std::int64_t a = run.a0; a < a1; ++a) {
          CopyPixels(path, s.Row(static_cast<std::int32_t>(bottom - 1 - a)) + colFrom, profile, n);
        }
        continue;
      }
      TPixel* first = s.Row(static_cast<std::int32_t>(bottom - 1 - run.a0)) + colFrom;
      BlendPixelsScaledRows(path, first, step, static_cast<std::size_t>(a1 - run.a0), n, profile,
                            scaleAt == nullptr ? nullptr : scaleAt + (run.a0 - g.va0), 256);
    }
    return;
  }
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
      if (lastOut != nullptr && kind == lastKind && scale == lastScale && SamePixels(path, dst, lastBelow, n)) {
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

}  // namespace

bool IsKnownPartState(std::int32_t part, std::int32_t state) {
  switch (part) {
    case PP_BAR: case PP_BARVERT: case PP_TRANSPARENTBAR: case PP_TRANSPARENTBARVERT:
      return state >= 0 && state <= PBBS_PARTIAL;
    case PP_FILL: case PP_FILLVERT:
      return state >= 0 && state <= PBFS_PARTIAL;
    case PP_CHUNK: case PP_CHUNKVERT: case PP_PULSEOVERLAY: case PP_MOVEOVERLAY:
    case PP_PULSEOVERLAYVERT: case PP_MOVEOVERLAYVERT:
      return state == 0 || state == 1;
    default:
      return false;
  }
}

bool IsPartiallyTransparent(std::int32_t part, std::int32_t state) {
  switch (part) {
    case PP_BAR: case PP_BARVERT:
      return false;
    case PP_FILL: case PP_FILLVERT:
      return state == PBFS_PARTIAL;
    default:  // transparent bars, chunks (their gaps) and overlays
      return true;
  }
}

namespace {

// Where a drawing lands: its rectangle and visible part in surface coordinates, and its
// geometry in its own coordinates. Empty when nothing is visible.
struct Placement {
  bool visible = false;
  std::int64_t left = 0, top = 0, bottom = 0;
  std::int64_t vl = 0, vt = 0, vr = 0, vb = 0;
  Geometry g{};
};

// False when nothing is visible; p is then left incomplete.
bool Place(const TDeviceContext& dc, std::int32_t part, const TRect& rect, const TRect* clip, Placement& p) {
  if (dc.Surface == nullptr || dc.Surface->Empty()) return false;
  // The part's rectangle in surface coordinates, in 64 bits: it may lie far outside.
  const TRect64 r = DeviceToSurface(dc, rect);
  TRect v = ClipToDevice(dc, r);
  if (clip != nullptr) v = IntersectRect(v, ClipToDevice(dc, DeviceToSurface(dc, *clip)));
  if (v.IsEmpty()) return false;
  const std::int64_t left = r.Left, top = r.Top, right = r.Right, bottom = r.Bottom;
  const std::int64_t vl = v.Left, vt = v.Top, vr = v.Right, vb = v.Bottom;
  p.visible = true;
  p.left = left;
  p.top = top;
  p.bottom = bottom;
  p.vl = vl;
  p.vt = vt;
  p.vr = vr;
  p.vb = vb;
  if (IsVertical(part)) {
    p.g = {bottom - top, right - left, bottom - vb, bottom - vt, vl - left, vr - left};
  } else {
    p.g = {right - left, bottom - top, vl - left, vr - left, vt - top, vb - top};
  }
  return true;
}

// The plan of a drawing, its profiles taken from this thread's cache or made anew.
Plan& MakePlan(const Geometry& g, std::int32_t part, std::int32_t state) {
  // Reused between calls: the bar paints many small parts in a row.
  thread_local Plan plan;
  thread_local ProfileCache profiles;
  ProfileKey key{part, state, g.thickness, g.vc0, g.vc1};
  if (IsOverlay(part)) {
    key.length = g.length;
    key.va0 = g.va0;
    key.va1 = g.va1;
  }
  plan.Reset(profiles, key, g);
  // Kept profiles and runs are all a drawing is made of.
  if (plan.keepProfiles && plan.keepRuns) return plan;
  BuildPlan(plan, g, part, state);
  plan.profiles->key = key;
  if (!plan.keepRuns) {
    plan.profiles->runsLength = g.length;
    plan.profiles->runsVa0 = g.va0;
    plan.profiles->runsVa1 = g.va1;
    plan.profiles->endLayout = IsEndLayout(plan);
  }
  return plan;
}

TRect VisibleRect(const Placement& p) {
  return TRect{static_cast<std::int32_t>(p.vl), static_cast<std::int32_t>(p.vt),
               static_cast<std::int32_t>(p.vr), static_cast<std::int32_t>(p.vb)};
}

}  // namespace

namespace {

// Inline into both forms of Paint: the bar calls the default one for every part it paints.
[[gnu::always_inline]] inline TRect PaintOnPath(TKernelPath path, TDeviceContext& dc, std::int32_t part,
                                                std::int32_t state, const TRect& rect, const TRect* clip) {
  Placement p;
  if (!Place(dc, part, rect, clip, p)) return {};
  const Plan& plan = MakePlan(p.g, part, state);
  if (IsVertical(part)) {
    RenderColumns(path, *dc.Surface, plan, p.g, p.bottom, p.vl);
  } else {
    RenderRows(path, *dc.Surface, plan, p.g, p.left, p.top, p.vt, p.vb);
  }
  return VisibleRect(p);
}

}  // namespace

TRect Paint(TDeviceContext& dc, std::int32_t part, std::int32_t state, const TRect& rect,
            const TRect* clip) {
  return PaintOnPath(FastestKernelPath(), dc, part, state, rect, clip);
}

TRect Paint(TKernelPath path, TDeviceContext& dc, std::int32_t part, std::int32_t state,
            const TRect& rect, const TRect* clip) {
  return PaintOnPath(path, dc, part, state, rect, clip);
}

TRect PaintPlain(TDeviceContext& dc, std::int32_t part, std::int32_t state, const TRect& rect,
                 const TRect* clip) {
  Placement p;
  if (!Place(dc, part, rect, clip, p)) return {};
  const Plan& plan = MakePlan(p.g, part, state);
  const Geometry& g = p.g;
  const std::vector<std::uint16_t>& scales = plan.Scale();
  const bool vertical = IsVertical(part);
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
          dst = scale == 256 && plan.Opaque(run.kind) ? color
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
