#include "toolkit/themes/ProgressArtPlan.h"

#include <algorithm>
#include <array>
#include <vector>

#include "toolkit/themes/Themes.h"

namespace ky {

namespace progress_art {

namespace detail {

namespace {

constexpr Argb Rgb(unsigned r, unsigned g, unsigned b, unsigned a = 255) {
  return (a << 24) | (r << 16) | (g << 8) | b;
}
constexpr Argb kWhite = Rgb(255, 255, 255);
constexpr Argb kBlack = Rgb(0, 0, 0);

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

// A trough's colours: border, the shade along its inner edges, the inside in the normal and
// the partial state, and how much white lights its lower inner edge (of 256).
struct TroughColors {
  Argb border;
  Argb shade;
  std::array<Stop, 2> normal;
  std::array<Stop, 2> partial;
  unsigned highlight;
};
constexpr TroughColors kLightTrough{Rgb(172, 176, 182),
                                    Rgb(92, 98, 108),
                                    {{{0, Rgb(222, 224, 228)}, {kOne, Rgb(244, 245, 247)}}},
                                    {{{0, Rgb(230, 233, 238)}, {kOne, Rgb(249, 250, 252)}}},
                                    64};
// Beside a dark window (Fusion's dark groove: a base darker than the window, an outline
// darker still): dark enough that every fill colour stands out from it at least 3:1.
constexpr TroughColors kDarkTrough{Rgb(18, 19, 22),
                                   Rgb(0, 0, 0),
                                   {{{0, Rgb(30, 31, 35)}, {kOne, Rgb(42, 43, 48)}}},
                                   {{{0, Rgb(33, 34, 38)}, {kOne, Rgb(45, 46, 51)}}},
                                   20};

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

// --- The builder: pure functions of their key ------------------------------------------

// Sets the profile of one kind over the visible range across.
template <typename F>
void SetProfile(Across& out, const AcrossKey& k, int kind, F colorAt) {
  auto& p = out.colors[static_cast<std::size_t>(kind)];
  p.clear();
  p.reserve(static_cast<std::size_t>(k.vc1 - k.vc0));
  bool allOpaque = true, someClear = false;
  for (std::int64_t c = k.vc0; c < k.vc1; ++c) {
    const Argb color = colorAt(c);
    allOpaque = allOpaque && Alpha(color) == 255;
    someClear = someClear || Alpha(color) == 0;
    p.push_back(color);
  }
  out.opaque[static_cast<std::size_t>(kind)] = allOpaque;
  out.someClear[static_cast<std::size_t>(kind)] = someClear;
}

// The trough: a one-pixel border with softened corners, a light gradient inside and a soft
// shade along the inner edges. The transparent bar blends its inside over what is there.
enum { kTroughEnd, kTroughInner, kTroughMiddle };

void TroughAcross(Across& out, const AcrossKey& k, const TroughColors& colors, bool transparent,
                  bool partial) {
  const auto& stops = partial ? colors.partial : colors.normal;
  const std::int64_t t = k.thickness;
  const unsigned inside = !transparent ? 255u : partial ? kTransparentPartialAlpha : kTransparentNormalAlpha;
  const Argb border = WithAlpha(colors.border, transparent ? kTransparentBorderAlpha : 255u);
  const Argb corner = transparent ? WithAlpha(colors.border, kTransparentCornerAlpha)
                                  : Mix(colors.border, stops[0].color, 128);
  auto interior = [&](std::int64_t c) {
    Argb color = Gradient(stops, CrossPos(c, t));
    if (c == 1) {
      color = Mix(color, colors.shade, 60);
    } else if (c == 2 && t >= 6) {
      color = Mix(color, colors.shade, 22);
    } else if (c == t - 2 && t >= 5) {
      color = Mix(color, kWhite, colors.highlight);
    }
    return color;
  };
  for (int kind : {kTroughEnd, kTroughInner, kTroughMiddle}) {
    SetProfile(out, k, kind, [&](std::int64_t c) {
      const bool edgeRow = c == 0 || c == t - 1;
      if (kind == kTroughEnd) return edgeRow ? corner : border;
      if (edgeRow) return border;
      Argb color = interior(c);
      if (kind == kTroughInner) color = Mix(color, colors.shade, 26);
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

enum { kFillEnd, kFillMiddle };

void FillAcross(Across& out, const AcrossKey& k) {
  const auto& stops = k.state == PBFS_ERROR ? kRed : k.state == PBFS_PAUSED ? kAmber : kGreen;
  const bool partial = k.state == PBFS_PARTIAL;
  for (int kind : {kFillEnd, kFillMiddle}) {
    SetProfile(out, k, kind, [&](std::int64_t c) {
      Argb color = FillColor(stops, c, k.thickness);
      if (kind == kFillEnd) color = Mix(color, kBlack, 44);
      if (partial) color = WithAlpha(Mix(color, kWhite, 48), kPartialFillAlpha);
      return color;
    });
  }
}

// Blocks of the normal fill colour with gaps that leave the trough visible.
enum { kChunkEdge, kChunkMiddle };

void ChunksAcross(Across& out, const AcrossKey& k) {
  for (int kind : {kChunkEdge, kChunkMiddle}) {
    SetProfile(out, k, kind, [&](std::int64_t c) {
      const Argb color = FillColor(kGreen, c, k.thickness);
      return kind == kChunkEdge ? Mix(color, kBlack, 40) : color;
    });
  }
}

// Overlays: the pulse is a sheen over the whole length, brightest in the middle; the move
// overlay a bright streak two thirds along, fading out to both sides. One kind each.
void OverlayAcross(Across& out, const AcrossKey& k, const std::array<Stop, 3>& stops) {
  SetProfile(out, k, 0, [&](std::int64_t c) { return Gradient(stops, CrossPos(c, k.thickness)); });
}

}  // namespace

void BuildAcross(const AcrossKey& k, Across& out) {
  for (auto& p : out.colors) p.clear();
  out.opaque = {};
  out.someClear = {};
  switch (k.art) {
    case Art::kTrough: return TroughAcross(out, k, kLightTrough, false, k.state == PBBS_PARTIAL);
    case Art::kClearTrough: return TroughAcross(out, k, kLightTrough, true, k.state == PBBS_PARTIAL);
    case Art::kDarkTrough: return TroughAcross(out, k, kDarkTrough, false, k.state == PBBS_PARTIAL);
    case Art::kDarkClearTrough: return TroughAcross(out, k, kDarkTrough, true, k.state == PBBS_PARTIAL);
    case Art::kChunks: return ChunksAcross(out, k);
    case Art::kFill: return FillAcross(out, k);
    case Art::kPulse: return OverlayAcross(out, k, kPulseSheen);
    case Art::kMove: return OverlayAcross(out, k, kMoveStreak);
  }
}
namespace {

// A run of the whole rectangle's along coordinates, kept only where visible.
[[gnu::always_inline]] inline void AddRun(Along& out, const AlongKey& k, std::int64_t a0, std::int64_t a1,
                                          int kind) {
  a0 = std::max(a0, k.va0);
  a1 = std::min(a1, k.va1);
  if (a0 < a1) out.runs.push_back({a0, a1, kind});
}

// Runs for a drawing with distinct end pixels: the outermost column at each end gets kind
// `end`, the next one `inner`, the rest `middle`. Short rectangles are all ends.
void AddEndRuns(Along& out, const AlongKey& k, int end, int inner, int middle) {
  const std::int64_t n = k.length;
  if (n <= 2) {
    AddRun(out, k, 0, n, end);
  } else if (n == 3) {
    AddRun(out, k, 0, 1, end);
    AddRun(out, k, 1, 2, inner);
    AddRun(out, k, 2, 3, end);
  } else {
    AddRun(out, k, 0, 1, end);
    AddRun(out, k, 1, 2, inner);
    AddRun(out, k, 2, n - 2, middle);
    AddRun(out, k, n - 2, n - 1, inner);
    AddRun(out, k, n - 1, n, end);
  }
}

// The block width follows the thickness, so blocks keep their shape at every size.
void ChunkRuns(Along& out, const AlongKey& k) {
  const std::int64_t t = k.thickness;
  const std::int64_t block = std::max<std::int64_t>(2, (2 * t + 1) / 3);
  const std::int64_t gap = std::max<std::int64_t>(1, (t + 4) / 8);
  const std::int64_t period = block + gap;
  const bool edges = block >= 4;
  std::int64_t a = k.va0;
  while (a < k.va1) {
    const std::int64_t start = a - a % period;  // the block's first pixel
    const std::int64_t phase = a - start;
    std::int64_t end;
    int kind;
    if (phase >= block) {
      end = start + period;
      kind = kSkip;
    } else if (!edges) {
      end = start + block;
      kind = kChunkMiddle;
    } else if (phase == 0 || phase == block - 1) {
      end = a + 1;
      kind = kChunkEdge;
    } else {
      end = start + block - 1;
      kind = kChunkMiddle;
    }
    AddRun(out, k, a, end, kind);
    a = std::min(end, k.va1);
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

// The pulse's scale at a: a bell over the offset from the middle, -1..1 in 1/65536 rounded
// towards zero. At a and at length - 1 - a the offset differs only in sign, so the scale reads
// the same from both ends: where the mirror position is visible and worked out, it is copied.
void PulseScale(Along& out, const AlongKey& k) {
  // The scale at position a along.
  const auto at = [&](std::int64_t a) -> std::uint16_t& {
    return out.scale[static_cast<std::size_t>(a - k.va0)];
  };
  const auto bells = [&](std::int64_t from, std::int64_t to) {
    OffsetRatio x(from, k.length, k.length);
    for (std::int64_t a = from; a < to; ++a) {
      const std::int64_t bell = kOne * kOne - x.Value() * x.Value();  // 0..1 in 1/2^32
      at(a) = static_cast<std::uint16_t>(64 + ((192 * bell) >> 32));
      x.Next();
    }
  };
  // In the first half the offset is -((length - 1 - 2a) * 65536 / length), the quotient
  // rounded down: kept as a quotient and remainder, it takes a subtraction a step.
  const auto firstBells = [&](std::int64_t from, std::int64_t to) {
    if (from >= to) return;
    const std::int64_t n = k.length, step = 2 * kOne;
    std::int64_t q = (n - 1 - 2 * from) * kOne / n, r = (n - 1 - 2 * from) * kOne % n;
    const std::int64_t stepQ = step / n, stepR = step % n;
    for (std::int64_t a = from; a < to; ++a) {
      at(a) = static_cast<std::uint16_t>(64 + ((192 * (kOne * kOne - q * q)) >> 32));
      q -= stepQ;
      r -= stepR;
      if (r < 0) {
        r += n;
        --q;
      }
    }
  };
  // The visible part of the first half, then the positions whose mirror lies in it, then the rest.
  const std::int64_t firstEnd = std::min(k.va1, std::max(k.va0, (k.length + 1) / 2));
  firstBells(k.va0, firstEnd);
  const std::int64_t mirroredEnd = std::max(firstEnd, std::min(k.va1, k.length - k.va0));
  if (firstEnd < mirroredEnd) {
    // Positions firstEnd.. read length - 1 - firstEnd downwards, all in the first half.
    const std::uint16_t* mirror = &at(k.length - 1 - firstEnd);
    std::uint16_t* const to = &at(firstEnd);
    const auto count = static_cast<std::size_t>(mirroredEnd - firstEnd);
    for (std::size_t i = 0; i < count; ++i) to[i] = *(mirror - i);
  }
  bells(mirroredEnd, k.va1);
}

void MoveScale(Along& out, const AlongKey& k) {
  const std::int64_t centre2 = k.length * 4 / 3;  // twice the centre, in half pixels
  const std::int64_t half = std::max<std::int64_t>({1, 2 * k.thickness, k.length / 5});
  OffsetRatio x(k.va0, centre2, 2 * half);
  for (std::uint16_t& s : out.scale) {
    const std::int64_t v = x.Value();
    const std::int64_t bell = v <= -kOne || v >= kOne ? 0 : kOne * kOne - v * v;
    s = static_cast<std::uint16_t>(bell >> 24);
    x.Next();
  }
}

bool IsEndShape(const std::vector<Run>& r) {
  if (r.size() != 5) return false;
  for (std::size_t i = 0; i < 5; ++i) {
    if (r[i].kind == kSkip) return false;
    if (i > 0 && r[i].a0 != r[i - 1].a1) return false;
  }
  const auto one = [&](std::size_t i) { return r[i].a1 - r[i].a0 == 1; };
  return one(0) && one(1) && one(3) && one(4) && r[0].kind == r[4].kind && r[1].kind == r[3].kind;
}

}  // namespace

void BuildAlong(const AlongKey& k, Along& out) {
  out.runs.clear();
  out.scale.clear();
  switch (k.art) {
    case Art::kTrough:
    case Art::kClearTrough:
    case Art::kDarkTrough:
    case Art::kDarkClearTrough: AddEndRuns(out, k, kTroughEnd, kTroughInner, kTroughMiddle); break;
    case Art::kFill:
      // A fill of one or two pixels is all colour; darker ends would be all there is of it.
      if (k.length <= 2) {
        AddRun(out, k, 0, k.length, kFillMiddle);
      } else {
        AddEndRuns(out, k, kFillEnd, kFillMiddle, kFillMiddle);
      }
      break;
    case Art::kChunks: ChunkRuns(out, k); break;
    case Art::kPulse:
    case Art::kMove:
      AddRun(out, k, 0, k.length, 0);
      out.scale.resize(static_cast<std::size_t>(k.va1 - k.va0));
      if (k.art == Art::kPulse) {
        PulseScale(out, k);
      } else {
        MoveScale(out, k);
      }
      break;
  }
  out.endShape = IsEndShape(out.runs);
}

// Fills with a shorter middle are spelled out row by row: a bar of many parts has many of them,
// and a fill and its overlay then blend in one pass.
constexpr std::size_t kShortRowsMiddle = 12;

Plan MakePlan(const Across& across, const Along& along, std::vector<Argb>& image) {
  bool endLayout = along.endShape && along.scale.empty();
  for (std::size_t i = 0; endLayout && i < 3; ++i) {
    endLayout = !across.someClear[static_cast<std::size_t>(along.runs[i].kind)];
  }
  Plan plan{&across, &along, endLayout, nullptr, 0};
  if (!endLayout) return plan;
  const std::vector<Run>& r = along.runs;
  const auto middle = static_cast<std::size_t>(r[2].a1 - r[2].a0);
  if (middle >= kShortRowsMiddle) return plan;
  const std::vector<Argb>& ends = plan.Profile(r[0].kind);
  const std::vector<Argb>& inners = plan.Profile(r[1].kind);
  const std::vector<Argb>& middles = plan.Profile(r[2].kind);
  const std::size_t n = middle + 4;
  image.resize(n * ends.size());
  for (std::size_t c = 0; c < ends.size(); ++c) {
    Argb* row = image.data() + c * n;
    row[0] = row[n - 1] = ends[c];
    row[1] = row[n - 2] = inners[c];
    for (std::size_t i = 2; i < n - 2; ++i) row[i] = middles[c];
  }
  plan.shortRows = image.data();
  plan.rowWidth = n;
  return plan;
}

}  // namespace detail

}  // namespace progress_art

}  // namespace ky
