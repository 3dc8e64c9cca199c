#include "toolkit/themes/ProgressArt.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "toolkit/graphics/PixelKernels.h"
#include "toolkit/themes/Themes.h"

namespace ky {

// Every drawing is described in two coordinates of its own rectangle: "along" (left to right
// for horizontal parts, bottom to top for vertical ones) and "across" (top to bottom, or left
// to right for vertical parts, so that light falls from the top or from the left). A drawing
// is a list of runs along the rectangle, each naming one of a few cross profiles (a colour
// with alpha per pixel across), and for overlays a brightness scale per pixel along. Only the
// visible part of each is computed, so the cost follows the clipped area, whatever the
// rectangle. All arithmetic is on integers: the same call gives the same pixels everywhere.
//
// Three steps: the builder makes a plan (profiles across, runs and scale along) from the
// drawing's whole input and nothing else; a per-thread cache keeps recent pieces keyed on
// that input; the renderer paints a plan on the kernel path it is given. PaintPlain builds
// afresh and paints one pixel at a time: it defines the pixels the other two must give.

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
using pixel_kernels::BlendPixelRows;
using pixel_kernels::BlendPixelsScaled;
using pixel_kernels::BlendPixelsScaledRows;
using pixel_kernels::BlendsRowsAtOnce;
using pixel_kernels::CopyPixelRows;
using pixel_kernels::CopyPixels;
using pixel_kernels::FastestKernelPath;
using pixel_kernels::FillPixels;
using pixel_kernels::SamePixelRows;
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

// --- The table of parts -----------------------------------------------------------------

// The drawings the parts are made with; a vertical part has the drawing of its horizontal twin.
enum class Art : std::uint8_t {
  kTrough,
  kClearTrough,
  kChunks,
  kFill,
  kPulse,
  kMove,
  kDarkTrough,
  kDarkClearTrough
};

enum class SeeThrough : std::uint8_t {
  kNever,
  kAlways,
  kWhenPartial,  // only in the partial state (PBFS_PARTIAL)
};

struct PartRow {
  bool known = false;
  Art art = Art::kTrough;
  bool vertical = false;
  std::int32_t lastState = 0;  // states 0..lastState are drawn; 0 is the default look
  SeeThrough seeThrough = SeeThrough::kNever;
};

constexpr std::int32_t kLastPart = PP_DARKTRANSPARENTBARVERT;

// Every part the artwork draws, and everything each use needs to know of it. Indexed by part
// number; a part not listed is unknown to every use alike.
constexpr std::array<PartRow, kLastPart + 1> kParts = [] {
  struct Entry {
    std::int32_t part;
    PartRow row;
  };
  constexpr Entry entries[] = {
      {PP_BAR, {true, Art::kTrough, false, PBBS_PARTIAL, SeeThrough::kNever}},
      {PP_BARVERT, {true, Art::kTrough, true, PBBS_PARTIAL, SeeThrough::kNever}},
      {PP_TRANSPARENTBAR, {true, Art::kClearTrough, false, PBBS_PARTIAL, SeeThrough::kAlways}},
      {PP_TRANSPARENTBARVERT, {true, Art::kClearTrough, true, PBBS_PARTIAL, SeeThrough::kAlways}},
      {PP_CHUNK, {true, Art::kChunks, false, 1, SeeThrough::kAlways}},  // the gaps
      {PP_CHUNKVERT, {true, Art::kChunks, true, 1, SeeThrough::kAlways}},
      {PP_FILL, {true, Art::kFill, false, PBFS_PARTIAL, SeeThrough::kWhenPartial}},
      {PP_FILLVERT, {true, Art::kFill, true, PBFS_PARTIAL, SeeThrough::kWhenPartial}},
      {PP_PULSEOVERLAY, {true, Art::kPulse, false, 1, SeeThrough::kAlways}},
      {PP_PULSEOVERLAYVERT, {true, Art::kPulse, true, 1, SeeThrough::kAlways}},
      {PP_MOVEOVERLAY, {true, Art::kMove, false, 1, SeeThrough::kAlways}},
      {PP_MOVEOVERLAYVERT, {true, Art::kMove, true, 1, SeeThrough::kAlways}},
      {PP_DARKBAR, {true, Art::kDarkTrough, false, PBBS_PARTIAL, SeeThrough::kNever}},
      {PP_DARKBARVERT, {true, Art::kDarkTrough, true, PBBS_PARTIAL, SeeThrough::kNever}},
      {PP_DARKTRANSPARENTBAR, {true, Art::kDarkClearTrough, false, PBBS_PARTIAL, SeeThrough::kAlways}},
      {PP_DARKTRANSPARENTBARVERT, {true, Art::kDarkClearTrough, true, PBBS_PARTIAL, SeeThrough::kAlways}},
  };
  std::array<PartRow, kLastPart + 1> table{};
  for (const Entry& e : entries) table[static_cast<std::size_t>(e.part)] = e.row;
  return table;
}();

// The part's row when part and state name a drawing, else null.
const PartRow* KnownPart(std::int32_t part, std::int32_t state) {
  if (part < 0 || part > kLastPart) return nullptr;
  const PartRow& row = kParts[static_cast<std::size_t>(part)];
  return row.known && state >= 0 && state <= row.lastState ? &row : nullptr;
}

// --- Plans ------------------------------------------------------------------------------

constexpr int kSkip = -1;
constexpr int kMaxKinds = 3;

struct Run {
  std::int64_t a0, a1;  // along, a0 < a1
  int kind;             // a cross profile, or kSkip: the pixels are left as they are
};

struct Geometry {
  std::int64_t length, thickness;   // of the whole rectangle, along and across
  std::int64_t va0, va1, vc0, vc1;  // the visible range along and across
  friend bool operator==(const Geometry&, const Geometry&) = default;
};

// The whole input of a drawing's plan.
struct Drawing {
  Art art;
  std::int32_t state;
  Geometry g;
  friend bool operator==(const Drawing&, const Drawing&) = default;
};

// The whole input of the cross profiles.
struct AcrossKey {
  Art art = Art::kTrough;
  std::int32_t state = 0;
  std::int64_t thickness = 0, vc0 = 0, vc1 = 0;
  friend bool operator==(const AcrossKey&, const AcrossKey&) = default;
};

// The whole input of the runs and the scale along.
struct AlongKey {
  Art art = Art::kTrough;
  std::int64_t thickness = 0, length = 0, va0 = 0, va1 = 0;
  friend bool operator==(const AlongKey&, const AlongKey&) = default;
};

AcrossKey AcrossOf(const Drawing& d) { return {d.art, d.state, d.g.thickness, d.g.vc0, d.g.vc1}; }
AlongKey AlongOf(const Drawing& d) { return {d.art, d.g.thickness, d.g.length, d.g.va0, d.g.va1}; }

// The cross profiles of a drawing: for each kind it uses, a colour with alpha per visible
// pixel across, and whether all of them are opaque or some of them clear.
struct Across {
  std::array<std::vector<Argb>, kMaxKinds> colors;
  std::array<bool, kMaxKinds> opaque{};
  std::array<bool, kMaxKinds> someClear{};
};

// What a drawing paints along: runs ascending over the visible range, and for an overlay
// its scale per visible position (0..256; empty: all 256).
struct Along {
  std::vector<Run> runs;
  std::vector<std::uint16_t> scale;
  // Five runs, one pixel of a kind, one of another, a middle, the same two mirrored, meeting
  // and all painted: the visible whole of a trough or a fill.
  bool endShape = false;
};

// A plan: what to paint where. Its pieces are owned elsewhere (a cache or the caller).
struct Plan {
  const Across* across;
  const Along* along;
  // The end shape with no clear colour and no scale: BlendEndRows paints it a row at a time.
  bool endLayout;
  // For an end layout too short for that (a bar of many parts), each visible row across
  // spelled out, rowWidth colours a row: blended a row at once. Null otherwise.
  const Argb* shortRows;
  std::size_t rowWidth;

  const std::vector<Run>& Runs() const { return along->runs; }
  const std::vector<std::uint16_t>& Scale() const { return along->scale; }
  const std::vector<Argb>& Profile(int kind) const { return across->colors[static_cast<std::size_t>(kind)]; }
  bool Opaque(int kind) const { return across->opaque[static_cast<std::size_t>(kind)]; }
};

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

// A run of the whole rectangle's along coordinates, kept only where visible.
void AddRun(Along& out, const AlongKey& k, std::int64_t a0, std::int64_t a1, int kind) {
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

void PulseScale(Along& out, const AlongKey& k) {
  OffsetRatio x(k.va0, k.length, k.length);  // -1..1 in 1/65536
  for (std::uint16_t& s : out.scale) {
    const std::int64_t bell = kOne * kOne - x.Value() * x.Value();  // 0..1 in 1/2^32
    s = static_cast<std::uint16_t>(64 + ((192 * bell) >> 32));
    x.Next();
  }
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

// The plan of the pieces; image holds its short rows, if it has them.
Plan MakePlan(const Across& across, const Along& along, std::vector<Argb>& image) {
  bool endLayout = along.endShape && along.scale.empty();
  for (std::size_t i = 0; endLayout && i < 3; ++i) {
    endLayout = !across.someClear[static_cast<std::size_t>(along.runs[i].kind)];
  }
  Plan plan{&across, &along, endLayout, nullptr, 0};
  if (!endLayout) return plan;
  const std::vector<Run>& r = along.runs;
  const auto middle = static_cast<std::size_t>(r[2].a1 - r[2].a0);
  if (middle >= 4) return plan;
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

// --- The cache: pieces of recent plans, each kept with its whole input -------------------

// The last few pieces built, each a function of its key alone. The two found last are asked
// first (the bar alternates a fill and an overlay); the oldest piece is replaced on a miss.
template <typename Key, typename Piece, std::size_t N>
class KeptPieces {
public:
  template <typename Build>
  Piece& Get(const Key& key, Build build) {
    if (Holds(recent_[0], key)) return pieces_[recent_[0]];
    if (Holds(recent_[1], key)) return Found(recent_[1]);
    for (std::size_t i = 0; i < N; ++i) {
      if (Holds(i, key)) return Found(i);
    }
    const std::size_t i = next_;
    next_ = (next_ + 1) % N;
    filled_[i] = false;  // until the new piece is complete
    build(key, pieces_[i]);
    keys_[i] = key;
    filled_[i] = true;
    return Found(i);
  }

private:
  bool Holds(std::size_t i, const Key& key) const { return filled_[i] && keys_[i] == key; }
  Piece& Found(std::size_t i) {
    if (i != recent_[0]) {
      recent_[1] = recent_[0];
      recent_[0] = i;
    }
    return pieces_[i];
  }

  std::array<Key, N> keys_{};
  std::array<Piece, N> pieces_{};
  std::array<bool, N> filled_{};
  std::array<std::size_t, 2> recent_{};
  std::size_t next_ = 0;
};

// Kept between calls on each thread: the bar paints a trough, then a fill and an overlay for
// its total and for each of its parts in turn, of a few thicknesses and lengths. Recent plans
// are kept whole too, keyed on their drawing; they point into the pieces, so a plan made
// before any piece was built anew is made again before use.
class PlanCache {
public:
  Plan Get(const Drawing& d) {
    Entry& e = plans_.Get(d, [this](const Drawing& key, Entry& entry) { Fill(key, entry); });
    if (e.generation != generation_) Fill(d, e);
    return e.plan;
  }

  // How many plans were made: while it stays the same, every plan given out since still
  // points at what it was made of.
  std::uint64_t Made() const { return made_; }

private:
  struct Entry {
    Plan plan{};
    std::vector<Argb> image;       // the plan's short rows
    std::uint64_t generation = 0;  // of the pieces it points into
  };

  void Fill(const Drawing& d, Entry& e) {
    const Across& across = across_.Get(AcrossOf(d), [this](const AcrossKey& key, Across& piece) {
      ++generation_;
      BuildAcross(key, piece);
    });
    const Along& along = along_.Get(AlongOf(d), [this](const AlongKey& key, Along& piece) {
      ++generation_;
      BuildAlong(key, piece);
    });
    e.plan = MakePlan(across, along, e.image);
    e.generation = generation_;
    ++made_;
  }

  KeptPieces<AcrossKey, Across, 8> across_;
  KeptPieces<AlongKey, Along, 8> along_;
  KeptPieces<Drawing, Entry, 8> plans_;
  std::uint64_t generation_ = 0;  // how many pieces were built
  std::uint64_t made_ = 0;
};

PlanCache& Cache() {
  thread_local PlanCache cache;
  return cache;
}

Plan CachedPlan(const Drawing& d) { return Cache().Get(d); }

// A plan built afresh into pieces the caller owns.
struct FreshPlan {
  Across across;
  Along along;
  std::vector<Argb> image;
  Plan plan;
  explicit FreshPlan(const Drawing& d) : plan{} {
    BuildAcross(AcrossOf(d), across);
    BuildAlong(AlongOf(d), along);
    plan = MakePlan(across, along, image);
  }
  FreshPlan(const FreshPlan&) = delete;
  FreshPlan& operator=(const FreshPlan&) = delete;
};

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

// Where a drawing lands: its rectangle and visible part in surface coordinates, and its
// geometry in its own coordinates.
struct Placement {
  std::int64_t left, top, right, bottom;
  std::int64_t vl, vt, vr, vb;
  Geometry g;
};

// The geometry of a placed drawing, from the placement's corners. Callers that key on it build
// it afresh from these: copied from p.g right after Place stored it, its wide loads would stall
// on the narrow stores.
[[gnu::always_inline]] inline Geometry GeometryOf(bool vertical, const Placement& p) {
  if (vertical) {
    return {p.bottom - p.top, p.right - p.left, p.bottom - p.vb,
            p.bottom - p.vt,  p.vl - p.left,    p.vr - p.left};
  }
  return {p.right - p.left, p.bottom - p.top, p.vl - p.left, p.vr - p.left, p.vt - p.top, p.vb - p.top};
}

// False when nothing is visible; p is then left incomplete. Inline: the placement is read
// right after it is stored, and as a call its wide loads stall on the narrow stores.
[[gnu::always_inline]] inline bool Place(const TDeviceContext& dc, bool vertical, const TRect& rect,
                                         const TRect* clip, Placement& p) {
  if (dc.Surface == nullptr || dc.Surface->Empty()) return false;
  // The part's rectangle in surface coordinates, in 64 bits: it may lie far outside.
  const TRect64 r = DeviceToSurface(dc, rect);
  TRect v = ClipToDevice(dc, r);
  if (clip != nullptr) v = IntersectRect(v, ClipToDevice(dc, DeviceToSurface(dc, *clip)));
  if (v.IsEmpty()) return false;
  const std::int64_t left = r.Left, top = r.Top, right = r.Right, bottom = r.Bottom;
  const std::int64_t vl = v.Left, vt = v.Top, vr = v.Right, vb = v.Bottom;
  p.left = left;
  p.top = top;
  p.right = right;
  p.bottom = bottom;
  p.vl = vl;
  p.vt = vt;
  p.vr = vr;
  p.vb = vb;
  p.g = GeometryOf(vertical, p);
  return true;
}

TRect VisibleRect(const Placement& p) {
  return TRect{static_cast<std::int32_t>(p.vl), static_cast<std::int32_t>(p.vt),
               static_cast<std::int32_t>(p.vr), static_cast<std::int32_t>(p.vb)};
}

void Render(TKernelPath path, TSurface& s, const Plan& plan, bool vertical, const Placement& p) {
  if (vertical) {
    RenderColumns(path, s, plan, p.g, p.bottom, p.vl);
  } else {
    RenderRows(path, s, plan, p.g, p.left, p.top, p.vt, p.vb);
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
// with short rows: then both go in one pass, fill first, the overlay over it.
bool OverlaysShortRows(const Plan& fill, const Plan& overlay) {
  if (fill.shortRows == nullptr || overlay.Scale().empty() || overlay.Runs().size() != 1) return false;
  const Run& over = overlay.Runs()[0];
  const std::vector<Run>& runs = fill.Runs();
  return over.kind != kSkip && over.a0 == runs[0].a0 && over.a1 == runs[4].a1;
}

// The layers in turn, as Paint of each; a fill with short rows and the overlay that follows it
// in one pass. known, when given, is where the rectangle lands for parts of knownVertical.
TRect PaintEachLayer(TKernelPath path, TDeviceContext& dc, const TThemeLayer* layers, std::size_t count,
                     const TRect& rect, const TRect* clip, const Placement* known = nullptr,
                     bool knownVertical = false) {
  // Where the rectangle lands for horizontal and vertical parts: the visible part is the same.
  std::array<Placement, 2> placed;
  std::array<bool, 2> isPlaced{};
  if (known != nullptr) {
    placed[knownVertical ? 1 : 0] = *known;
    isPlaced[knownVertical ? 1 : 0] = true;
  }
  bool painted = false;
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
    if (plan.shortRows != nullptr && !vertical && next != nullptr && !next->vertical) {
      const std::uint64_t made = cache.Made();
      const Plan overlay = cache.Get(Drawing{next->art, layers[i + 1].state, p.g});
      // Unless a plan was made just now (which may have taken the pieces of the first),
      // both plans are whole.
      if (cache.Made() == made && OverlaysShortRows(plan, overlay)) {
        const Run& over = overlay.Runs()[0];
        const Geometry& g = p.g;
        const auto c0 = static_cast<std::size_t>(p.vt - p.top - g.vc0);
        BlendPixelRows(path, dc.Surface->Row(static_cast<std::int32_t>(p.vt)) + (p.left + over.a0),
                       dc.Surface->Stride(), static_cast<std::size_t>(p.vb - p.vt), plan.rowWidth,
                       plan.shortRows + c0 * plan.rowWidth, &overlay.Profile(over.kind)[c0],
                       overlay.Scale().data() + (over.a0 - g.va0));
        ++i;
        continue;
      }
      Render(path, *dc.Surface, cache.Made() == made ? plan : cache.Get(drawing), vertical, p);
      continue;
    }
    Render(path, *dc.Surface, plan, vertical, p);
  }
  if (!painted) return {};
  return VisibleRect(isPlaced[0] ? placed[0] : placed[1]);
}

// --- Stacks: a drawing with others over it, kept painted ----------------------------------

// The whole input of a stack's pixels: its first drawing and the drawings over it, all of one
// orientation on one rectangle, and that orientation (a drawing's plan is the same along and
// across, the pixels it leaves are turned).
struct StackKey {
  Drawing base{};
  bool vertical = false;
  std::size_t count = 0;  // drawings over the first, one or two
  Art over1 = Art::kTrough, over2 = Art::kTrough;
  std::int32_t overState1 = 0, overState2 = 0;
  friend bool operator==(const StackKey&, const StackKey&) = default;
};

// A stack's pixels are a function of its key and of the pixels below. Kept with them, the
// visible rectangle's rows one after another: where the same pixels lie below again (the
// trough under a bar's parts), the kept ones are copied. A stack whose first drawing covers
// every visible pixel with opaque colours gives the same pixels whatever lies below: those
// are kept alone.
struct Stack {
  bool known = false;  // whether pixels (and below) are complete
  bool seeThrough = false;
  std::vector<TPixel> pixels, below;
};

// At most this many pixels are kept for a stack, those below included (128 KB): larger ones
// are painted afresh.
constexpr std::int64_t kMaxStackPixels = std::int64_t{1} << 15;

// Whether the plan paints every visible pixel, each with an opaque colour: the five runs of
// its end shape cover the visible range along, its profiles the range across.
bool CoversOpaque(const Plan& plan) {
  if (!plan.endLayout) return false;
  for (std::size_t i = 0; i < 3; ++i) {
    if (!plan.Opaque(plan.Runs()[i].kind)) return false;
  }
  return true;
}

KeptPieces<StackKey, Stack, 8>& Stacks() {
  thread_local KeptPieces<StackKey, Stack, 8> stacks;
  return stacks;
}

// What a stack's layers give before it is placed: the first drawing's row when the stack can
// be kept (a fill with one or two overlays, all of one orientation), and its key but for the
// first drawing's geometry. Without a base row the layers are painted in turn.
struct StackLayers {
  const PartRow* base = nullptr;
  StackKey key;
};

StackLayers ReadStack(const TThemeLayer* layers, std::size_t count) {
  StackLayers read;
  if (count < 2 || count > 3) return read;
  const PartRow* base = KnownPart(layers[0].part, layers[0].state);
  if (base == nullptr) return read;
  read.key.count = count - 1;
  for (std::size_t i = 1; i < count; ++i) {
    const PartRow* over = KnownPart(layers[i].part, layers[i].state);
    if (over == nullptr || over->vertical != base->vertical) return read;
    (i == 1 ? read.key.over1 : read.key.over2) = over->art;
    (i == 1 ? read.key.overState1 : read.key.overState2) = layers[i].state;
  }
  read.key.vertical = base->vertical;
  read.base = base;
  return read;
}

// The bar's fills: a stack that can be kept is copied from what was kept of it where it can
// be; otherwise the layers are painted in turn, and kept. read is ReadStack of the layers.
[[gnu::always_inline]] inline TRect PaintStack(TKernelPath path, TDeviceContext& dc, const StackLayers& read,
                                               const TThemeLayer* layers, std::size_t count,
                                               const TRect& rect, const TRect* clip,
                                               KeptPieces<StackKey, Stack, 8>& stacks) {
  if (read.base == nullptr) return PaintEachLayer(path, dc, layers, count, rect, clip);
  const bool vertical = read.base->vertical;
  Placement p;
  if (!Place(dc, vertical, rect, clip, p)) return {};
  const std::int64_t width = p.vr - p.vl, height = p.vb - p.vt;
  if (width * height > kMaxStackPixels)
    return PaintEachLayer(path, dc, layers, count, rect, clip, &p, vertical);
  StackKey key = read.key;
  key.base = Drawing{read.base->art, layers[0].state, GeometryOf(vertical, p)};
  Stack& stack = stacks.Get(key, [](const StackKey&, Stack& fresh) { fresh.known = false; });
  TSurface& s = *dc.Surface;
  TPixel* const corner = s.Row(static_cast<std::int32_t>(p.vt)) + p.vl;
  const auto stride = s.Stride();
  const auto rows = static_cast<std::size_t>(height), n = static_cast<std::size_t>(width);
  if (stack.known &&
      (!stack.seeThrough || SamePixelRows(path, corner, stride, stack.below.data(), width, rows, n))) {
    CopyPixelRows(path, corner, stride, stack.pixels.data(), width, rows, n);
    return VisibleRect(p);
  }
  const bool seeThrough = stack.known ? stack.seeThrough : !CoversOpaque(CachedPlan(key.base));
  if (seeThrough && 2 * width * height > kMaxStackPixels) {
    stack.known = false;
    return PaintEachLayer(path, dc, layers, count, rect, clip, &p, vertical);
  }
  stack.known = false;  // until complete
  if (seeThrough) {
    stack.below.resize(n * rows);
    CopyPixelRows(path, stack.below.data(), width, corner, stride, rows, n);
  }
  const TRect changed = PaintEachLayer(path, dc, layers, count, rect, clip, &p, vertical);
  stack.pixels.resize(n * rows);
  CopyPixelRows(path, stack.pixels.data(), width, corner, stride, rows, n);
  stack.seeThrough = seeThrough;
  stack.known = true;
  return changed;
}

[[gnu::always_inline]] inline TRect PaintLayersOnPath(TKernelPath path, TDeviceContext& dc,
                                                      const TThemeLayer* layers, std::size_t count,
                                                      const TRect& rect, const TRect* clip) {
  return PaintStack(path, dc, ReadStack(layers, count), layers, count, rect, clip, Stacks());
}

// Many stacks in turn. The layers are read again only where a stack's differ from the one
// before it (the bar's parts share a few arrays of layers, one per status).
[[gnu::always_inline]] inline bool PaintStacksOnPath(TKernelPath path, TDeviceContext& dc,
                                                     const TThemeStack* stacks, std::size_t count,
                                                     const TRect* clip) {
  KeptPieces<StackKey, Stack, 8>& kept = Stacks();
  bool allKnown = true;
  // What was read last; it starts as what no layers give.
  const TThemeLayer* readLayers = nullptr;
  std::size_t readCount = 0;
  bool readKnown = true;
  StackLayers read;
  for (std::size_t i = 0; i < count; ++i) {
    const TThemeStack& stack = stacks[i];
    if (stack.rect.IsEmpty() || (stack.layers == nullptr && stack.count != 0)) {
      allKnown = false;
      continue;
    }
    if (stack.layers != readLayers || stack.count != readCount) {
      readLayers = stack.layers;
      readCount = stack.count;
      read = ReadStack(stack.layers, stack.count);
      readKnown = true;
      for (std::size_t l = 0; l < stack.count; ++l) {
        readKnown = readKnown && KnownPart(stack.layers[l].part, stack.layers[l].state) != nullptr;
      }
    }
    allKnown = allKnown && readKnown;
    const TRect changed = PaintStack(path, dc, read, stack.layers, stack.count, stack.rect, clip, kept);
    if (!changed.IsEmpty() && dc.Changed) dc.Changed(changed);
  }
  return allKnown;
}

}  // namespace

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

TRect PaintLayers(TDeviceContext& dc, const TThemeLayer* layers, std::size_t count, const TRect& rect,
                  const TRect* clip) {
  return PaintLayersOnPath(FastestKernelPath(), dc, layers, count, rect, clip);
}

TRect PaintLayers(TKernelPath path, TDeviceContext& dc, const TThemeLayer* layers, std::size_t count,
                  const TRect& rect, const TRect* clip) {
  return PaintLayersOnPath(path, dc, layers, count, rect, clip);
}

bool PaintStacks(TDeviceContext& dc, const TThemeStack* stacks, std::size_t count, const TRect* clip) {
  return PaintStacksOnPath(FastestKernelPath(), dc, stacks, count, clip);
}

bool PaintStacks(TKernelPath path, TDeviceContext& dc, const TThemeStack* stacks, std::size_t count,
                 const TRect* clip) {
  return PaintStacksOnPath(path, dc, stacks, count, clip);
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
