// The artwork's plans: the table of parts every use reads, what a drawing's plan holds, and
// the builder, which makes a plan's pieces from the drawing's whole input and nothing else.
//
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
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "toolkit/graphics/PixelKernels.h"
#include "toolkit/themes/Themes.h"

namespace ky {

namespace progress_art {

namespace detail {

using pixel_kernels::Argb;

constexpr unsigned Alpha(Argb c) { return c >> 24; }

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
inline constexpr std::array<PartRow, kLastPart + 1> kParts = [] {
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
inline const PartRow* KnownPart(std::int32_t part, std::int32_t state) {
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

inline AcrossKey AcrossOf(const Drawing& d) { return {d.art, d.state, d.g.thickness, d.g.vc0, d.g.vc1}; }
inline AlongKey AlongOf(const Drawing& d) { return {d.art, d.g.thickness, d.g.length, d.g.va0, d.g.va1}; }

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

// The builder: pure functions of their key.
void BuildAcross(const AcrossKey& k, Across& out);
void BuildAlong(const AlongKey& k, Along& out);
// The plan of the pieces; image holds its short rows, if it has them.
Plan MakePlan(const Across& across, const Along& along, std::vector<Argb>& image);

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

}  // namespace detail

}  // namespace progress_art

}  // namespace ky
