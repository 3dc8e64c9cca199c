// The artwork's kept stacks: a fill with its overlays, painted once and kept per thread with
// the pixels that lay below it, copied where the same pixels lie below again; and many stacks
// in one call, their layers read again only where they differ from the stack before, and the
// keys of those shown whole kept by size (a bar's parts come in a few sizes).

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <iterator>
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

using pixel_kernels::CopyPixelRows;
using pixel_kernels::FastestKernelPath;
using pixel_kernels::SamePixelRows;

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
  bool seeThrough = false;
  std::vector<TPixel> pixels, below;
};

// A probe of the pixels below rows of n, stride apart: where neighbouring parts overlap, the
// pixels below differ there, so a look at it rules most kept stacks out before a comparison.
// The four corner pixels; for a vertical stack also the middle of its second row and of its
// last but one: a vertical bar's parts overlap their neighbours by one row or two or three,
// the rows between the corners tell those apart.
std::uint64_t ProbeOf(bool vertical, const TPixel* first, std::ptrdiff_t stride, std::size_t rows,
                      std::size_t n) {
  const TPixel* last = first + static_cast<std::ptrdiff_t>(rows - 1) * stride;
  const std::uint64_t top = first[0] ^ (std::uint64_t{first[n - 1]} << 32);
  const std::uint64_t bottom = last[0] ^ (std::uint64_t{last[n - 1]} << 32);
  const std::uint64_t corners = top ^ (bottom << 16 | bottom >> 48);
  if (!vertical || rows < 3) return corners;
  const auto middle = static_cast<std::ptrdiff_t>(n / 2);
  const std::uint64_t inner = first[stride + middle] ^ std::uint64_t{last[middle - stride]} << 32;
  return corners ^ (inner << 40 | inner >> 24);
}

// At most this many pixels are kept for a stack, those below included (128 KB): larger ones
// are painted afresh.
constexpr std::int64_t kMaxStackPixels = std::int64_t{1} << 15;

// Whether the plan paints every visible pixel of g, each with an opaque colour: its runs
// follow one another over the visible range along with no gap and no scale, each of a kind
// whose profile (the range across) is opaque. Short fills, too short for the end shape, are
// such runs as well.
bool CoversOpaque(const Plan& plan, const Geometry& g) {
  const std::vector<Run>& runs = plan.Runs();
  if (!plan.Scale().empty() || runs.empty() || runs.front().a0 != g.va0 || runs.back().a1 != g.va1)
    return false;
  for (std::size_t i = 0; i < runs.size(); ++i) {
    if (runs[i].kind == kSkip || !plan.Opaque(runs[i].kind)) return false;
    if (i > 0 && runs[i].a0 != runs[i - 1].a1) return false;
  }
  return true;
}

// Room for n pixels, which are about to be written: a vector only grows, so that the pixels
// are not cleared first whenever a place of the store takes a larger stack than it held.
void Grow(std::vector<TPixel>& pixels, std::size_t n) {
  if (pixels.size() < n) pixels.resize(n);
}

// The last few stacks painted, each with its key. Stacks of one key may be kept over several
// different pixels below: the parts of a bar that overlap their neighbours by a pixel or two
// find a few of them in turn.
class KeptStacks {
public:
  // What was kept of key over the pixels at corner (rows of n, stride apart), or null.
  const Stack* Find(TKernelPath path, const StackKey& key, const TPixel* corner, std::ptrdiff_t stride,
                    std::size_t rows, std::size_t n) {
    const std::uint64_t probed = ProbeOf(key.vertical, corner, stride, rows, n);
    // The probe first, from one array: kept stacks of one key over other pixels are ruled
    // out so without a look at the stacks themselves.
    const auto holds = [&](std::size_t i) {
      const bool opaque = (opaque_ >> i & 1u) != 0;
      if (!opaque && ((seeThrough_ >> i & 1u) == 0 || probe_[i] != probed)) return false;
      return keys_[i] == key && (opaque || SamePixelRows(path, corner, stride, stacks_[i].below.data(),
                                                         static_cast<std::ptrdiff_t>(n), rows, n));
    };
    // The one found last, then where a stack of this key over these pixels, or an opaque one,
    // was kept or found last: most looks end there. Otherwise every place is asked.
    if (holds(last_)) return &stacks_[last_];
    for (const std::uint64_t probe : {probed, kOpaque}) {
      const std::size_t at = where_[Bucket(key, probe)];
      if (at != 0 && holds(at - 1)) return &stacks_[last_ = at - 1];
    }
    for (std::size_t i = 0; i < kKept; ++i) {
      if (holds(i)) {
        where_[Bucket(key, (opaque_ >> i & 1u) != 0 ? kOpaque : probed)] = static_cast<std::uint8_t>(i + 1);
        return &stacks_[last_ = i];
      }
    }
    return nullptr;
  }
  // Whether a stack of key was kept at all, and if so whether it was see-through.
  const Stack* AnyOf(const StackKey& key) const {
    for (std::size_t i = 0; i < kKept; ++i) {
      if (((opaque_ | seeThrough_) >> i & 1u) != 0 && keys_[i] == key) return &stacks_[i];
    }
    return nullptr;
  }
  // True the first time in a while that a stack of key is painted: it is kept only when
  // painted again (a bar's fill that moves at every paint would cost two copies for nothing).
  bool FirstSight(const StackKey& key) {
    for (const StackKey& seen : seen_) {
      if (seen == key) return false;
    }
    seen_[nextSeen_] = key;
    nextSeen_ = (nextSeen_ + 1) % kKept;
    return true;
  }
  // Keys asked for again and again (the parts of a bar come in a few sizes, each one key), each
  // with the places that hold it: Recent gives one, RecentTicket says whether it still stands
  // for the key it was given for, FindRecent looks only at its places.
  std::size_t Recent(const StackKey& key) {
    for (std::size_t r = 0; r < kRecent; ++r) {
      if (recent_[r].used && recent_[r].key == key) return r;
    }
    const std::size_t r = nextRecent_;
    nextRecent_ = (nextRecent_ + 1) % kRecent;
    RecentKey& made = recent_[r];
    made.key = key;
    made.used = true;
    made.places = 0;
    made.byProbe = {};
    for (std::size_t i = 0; i < kKept; ++i) made.places |= (keys_[i] == key ? 1u : 0u) << i;
    ++made.ticket;
    return r;
  }
  std::uint64_t RecentTicket(std::size_t r) const { return recent_[r].ticket; }
  // What Find of recent key r would give.
  [[gnu::always_inline]] const Stack* FindRecent(TKernelPath path, std::size_t r, const TPixel* corner,
                                                 std::ptrdiff_t stride, std::size_t rows, std::size_t n) {
    RecentKey& recent = recent_[r];
    const std::uint64_t probed = ProbeOf(recent.key.vertical, corner, stride, rows, n);
    const auto over = [&](std::size_t i) __attribute__((always_inline)) {
      return (opaque_ >> i & 1u) != 0 ||
             (probe_[i] == probed && SamePixelRows(path, corner, stride, stacks_[i].below.data(),
                                                   static_cast<std::ptrdiff_t>(n), rows, n));
    };
    // The one found last over pixels of this probe first, then the one found last, then the
    // others.
    std::uint32_t places = recent.places & (opaque_ | seeThrough_);
    const auto slot = static_cast<std::size_t>(probed * 0x9E3779B97F4A7C15u >> 60);
    const std::size_t at = recent.byProbe[slot];
    if (at != 0 && (places >> (at - 1) & 1u) != 0 && over(at - 1)) return &stacks_[last_ = at - 1];
    const auto found = [&](std::size_t i) {
      recent.byProbe[slot] = static_cast<std::uint8_t>(i + 1);
      return &stacks_[last_ = recent.last = i];
    };
    if ((places >> recent.last & 1u) != 0 && over(recent.last)) return found(recent.last);
    for (places &= ~(1u << recent.last); places != 0; places &= places - 1) {
      const auto i = static_cast<std::size_t>(std::countr_zero(places));
      if (over(i)) return found(i);
    }
    return nullptr;
  }
  // The place for a new stack of key, in place of the oldest; it is found only once complete.
  Stack& Fresh(const StackKey& key) {
    last_ = next_;
    next_ = (next_ + 1) % kKept;
    keys_[last_] = key;
    for (RecentKey& recent : recent_) {
      recent.places &= ~(1u << last_);
      if (recent.used && recent.key == key) recent.places |= 1u << last_;
    }
    opaque_ &= ~(1u << last_);
    seeThrough_ &= ~(1u << last_);
    return stacks_[last_];
  }
  // The stack Fresh gave last is whole: its pixels, and when it is see-through those below,
  // whose probe is given.
  void Complete(bool seeThrough, std::uint64_t probed) {
    stacks_[last_].seeThrough = seeThrough;
    (seeThrough ? seeThrough_ : opaque_) |= 1u << last_;
    probe_[last_] = probed;
    where_[Bucket(keys_[last_], seeThrough ? probed : kOpaque)] = static_cast<std::uint8_t>(last_ + 1);
  }

private:
  static constexpr std::size_t kKept = 16;
  // The probe of an opaque stack, whatever lies below it.
  static constexpr std::uint64_t kOpaque = 0x9E3779B97F4A7C15u;
  // A bucket of where_ for a key's geometry and a probe: equal ones share it.
  static std::size_t Bucket(const StackKey& key, std::uint64_t probe) {
    const Geometry& g = key.base.g;
    const auto mixed =
        (probe ^ static_cast<std::uint64_t>(g.length) << 40 ^ static_cast<std::uint64_t>(g.va0) << 52 ^
         static_cast<std::uint64_t>(g.thickness) << 20 ^ static_cast<std::uint64_t>(key.base.state)) *
        0xD6E8FEB86659FD93u;
    return static_cast<std::size_t>(mixed >> 56);
  }
  std::array<StackKey, kKept> keys_{};
  std::array<Stack, kKept> stacks_{};
  // Of each place: the probe of the pixels below a see-through stack; which places hold a
  // whole stack, opaque or see-through.
  std::array<std::uint64_t, kKept> probe_{};
  std::uint32_t opaque_ = 0, seeThrough_ = 0;
  // Per bucket, the place (plus one; 0: none) of the stack kept or found there last.
  std::array<std::uint8_t, 256> where_{};
  std::array<StackKey, kKept> seen_{};
  std::size_t last_ = 0, next_ = 0, nextSeen_ = 0;
  // A recent key, the places that hold it, the one found last, and how many keys it was given
  // for.
  struct RecentKey {
    StackKey key;
    bool used = false;
    std::uint32_t places = 0;
    std::size_t last = 0;
    // By a bucket of the probe of the pixels below, the place (plus one; 0: none) of the one
    // found last over pixels of that bucket.
    std::array<std::uint8_t, 16> byProbe{};
    std::uint64_t ticket = 0;
  };
  static constexpr std::size_t kRecent = 4;
  std::array<RecentKey, kRecent> recent_{};
  std::size_t nextRecent_ = 0;
};

// Out of line: its callers then hold the stacks by a plain pointer, rather than work out the
// thread's address of them again at every use.
[[gnu::noinline]] KeptStacks& Stacks() {
  thread_local KeptStacks stacks;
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

// No recent key of the kept stacks.
constexpr std::size_t kNoRecent = ~std::size_t{0};

// A stack that can be kept (read.base set) of key, placed at p; recent, when given, the recent
// key of stacks that is key. looked: the kept stacks were already asked and hold none of it.
[[gnu::always_inline]] inline TRect PaintPlaced(TKernelPath path, TDeviceContext& dc, const StackLayers& read,
                                                const StackKey& key, const TThemeLayer* layers,
                                                std::size_t count, const TRect& rect, const TRect* clip,
                                                const Placement& p, KeptStacks& stacks,
                                                std::size_t recent = kNoRecent, bool looked = false) {
  const bool vertical = read.base->vertical;
  const std::int64_t width = p.vr - p.vl, height = p.vb - p.vt;
  if (width * height > kMaxStackPixels)
    return PaintEachLayer(path, dc, layers, count, rect, clip, &p, vertical);
  TSurface& s = *dc.Surface;
  TPixel* const corner = s.Row(static_cast<std::int32_t>(p.vt)) + p.vl;
  const auto stride = s.Stride();
  const auto rows = static_cast<std::size_t>(height), n = static_cast<std::size_t>(width);
  if (const Stack* kept = looked                ? nullptr
                          : recent != kNoRecent ? stacks.FindRecent(path, recent, corner, stride, rows, n)
                                                : stacks.Find(path, key, corner, stride, rows, n)) {
    CopyPixelRows(path, corner, stride, kept->pixels.data(), width, rows, n);
    return VisibleRect(p);
  }
  const Stack* before = stacks.AnyOf(key);
  if (before == nullptr && stacks.FirstSight(key))
    return PaintEachLayer(path, dc, layers, count, rect, clip, &p, vertical);
  const bool seeThrough =
      before != nullptr ? before->seeThrough : !CoversOpaque(CachedPlan(key.base), key.base.g);
  if (seeThrough && 2 * width * height > kMaxStackPixels)
    return PaintEachLayer(path, dc, layers, count, rect, clip, &p, vertical);
  Stack& stack = stacks.Fresh(key);
  std::uint64_t probed = 0;
  if (seeThrough) {
    Grow(stack.below, n * rows);
    CopyPixelRows(path, stack.below.data(), width, corner, stride, rows, n);
    probed = ProbeOf(vertical, corner, stride, rows, n);
  }
  const TRect changed = PaintEachLayer(path, dc, layers, count, rect, clip, &p, vertical);
  Grow(stack.pixels, n * rows);
  CopyPixelRows(path, stack.pixels.data(), width, corner, stride, rows, n);
  stacks.Complete(seeThrough, probed);
  return changed;
}

// The key of a stack that can be kept, placed at p.
[[gnu::always_inline]] inline StackKey KeyOf(const StackLayers& read, const TThemeLayer* layers,
                                             const Placement& p) {
  StackKey key = read.key;
  key.base = Drawing{read.base->art, layers[0].state, GeometryOf(read.base->vertical, p)};
  return key;
}

// The bar's fills: a stack that can be kept is copied from what was kept of it where it can
// be; otherwise the layers are painted in turn, and kept. read is ReadStack of the layers.
[[gnu::always_inline]] inline TRect PaintStack(TKernelPath path, TDeviceContext& dc, const StackLayers& read,
                                               const TThemeLayer* layers, std::size_t count,
                                               const TRect& rect, const TRect* clip, KeptStacks& stacks) {
  if (read.base == nullptr) return PaintEachLayer(path, dc, layers, count, rect, clip);
  Placement p;
  if (!Place(dc, read.base->vertical, rect, clip, p)) return {};
  return PaintPlaced(path, dc, read, KeyOf(read, layers, p), layers, count, rect, clip, p, stacks);
}

// Where a call's stacks show whole: the part of the surface inside the device's clip and the
// clip given. A rectangle inside it is placed as it is, and its drawing's geometry follows
// from its size alone (all of it visible), as Place would find.
struct WholeBox {
  std::int64_t left = 0, top = 0, right = 0, bottom = 0;

  WholeBox(const TDeviceContext& dc, const TRect* clip) {
    if (dc.Surface == nullptr || dc.Surface->Empty()) return;
    constexpr std::int64_t kFar = std::int64_t{1} << 40;
    TRect v = ClipToDevice(dc, TRect64{-kFar, -kFar, kFar, kFar});
    if (clip != nullptr) v = IntersectRect(v, ClipToDevice(dc, DeviceToSurface(dc, *clip)));
    if (v.IsEmpty()) return;
    left = v.Left;
    top = v.Top;
    right = v.Right;
    bottom = v.Bottom;
  }
  // r (device coordinates, not empty) placed at p when it shows whole; false otherwise, p then
  // left as it was.
  [[gnu::always_inline]] bool Place(const TDeviceContext& dc, bool vertical, const TRect& r,
                                    Placement& p) const {
    const TRect64 s = DeviceToSurface(dc, r);
    if (s.Left < left || s.Top < top || s.Right > right || s.Bottom > bottom) return false;
    p.left = p.vl = s.Left;
    p.top = p.vt = s.Top;
    p.right = p.vr = s.Right;
    p.bottom = p.vb = s.Bottom;
    p.g = GeometryOf(vertical, p);
    return true;
  }
};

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
  KeptStacks& kept = Stacks();
  const WholeBox whole(dc, clip);
  // The same for every stack of the call: where the surface's pixels are, and how device
  // coordinates move to them.
  TPixel* const pixels = dc.Surface != nullptr ? dc.Surface->Row(0) : nullptr;
  const std::ptrdiff_t stride = dc.Surface != nullptr ? dc.Surface->Stride() : 0;
  const std::int64_t originX = dc.Origin.X, originY = dc.Origin.Y;
  // The keys of stacks shown whole, of the layers read last, by size; each a recent key of the
  // kept stacks while its ticket stands.
  struct WholeKey {
    bool used = false;
    std::int64_t width = 0, height = 0;
    StackKey key;
    std::size_t recent = 0;
    std::uint64_t ticket = 0;
  };
  WholeKey wholeKeys[4];
  std::size_t nextWholeKey = 0;
  const auto keyOfSize = [&wholeKeys](std::int64_t width, std::int64_t height) -> WholeKey* {
    for (WholeKey& k : wholeKeys) {
      if (k.used && k.width == width && k.height == height) return &k;
    }
    return nullptr;
  };
  bool allKnown = true;
  // What was read last; it starts as what no layers give.
  const TThemeLayer* readLayers = nullptr;
  std::size_t readCount = 0;
  bool readKnown = true;
  StackLayers read;
  // Whether a stack of the layers read last was shown whole: a stack of those layers, shown
  // whole, of a size one of them had, is looked for among its key's places straight away.
  bool anyWhole = false;
  for (std::size_t i = 0; i < count; ++i) {
    const TThemeStack& stack = stacks[i];
    // The key of the size looked for already, whose kept stacks hold none of this one.
    const WholeKey* looked = nullptr;
    if (anyWhole && stack.layers == readLayers && stack.count == readCount) {
      const std::int64_t left = std::int64_t{stack.rect.Left} + originX,
                         top = std::int64_t{stack.rect.Top} + originY;
      const std::int64_t right = std::int64_t{stack.rect.Right} + originX,
                         bottom = std::int64_t{stack.rect.Bottom} + originY;
      const std::int64_t width = right - left, height = bottom - top;
      const WholeKey* known = keyOfSize(width, height);
      // Of a size seen (never empty) and shown whole, its key the recent one still.
      if (known != nullptr && left >= whole.left && top >= whole.top && right <= whole.right &&
          bottom <= whole.bottom && kept.RecentTicket(known->recent) == known->ticket) {
        const auto rows = static_cast<std::size_t>(height), n = static_cast<std::size_t>(width);
        TPixel* const corner = pixels + top * stride + left;
        if (const Stack* hit = kept.FindRecent(path, known->recent, corner, stride, rows, n)) {
          CopyPixelRows(path, corner, stride, hit->pixels.data(), width, rows, n);
          if (dc.Changed)
            dc.Changed(TRect{static_cast<std::int32_t>(left), static_cast<std::int32_t>(top),
                             static_cast<std::int32_t>(right), static_cast<std::int32_t>(bottom)});
          continue;
        }
        looked = known;
      }
    }
    if (stack.rect.IsEmpty() || (stack.layers == nullptr && stack.count != 0)) {
      allKnown = false;
      continue;
    }
    if (stack.layers != readLayers || stack.count != readCount) {
      readLayers = stack.layers;
      readCount = stack.count;
      read = ReadStack(stack.layers, stack.count);
      for (WholeKey& k : wholeKeys) k.used = false;
      anyWhole = false;
      readKnown = true;
      for (std::size_t l = 0; l < stack.count; ++l) {
        readKnown = readKnown && KnownPart(stack.layers[l].part, stack.layers[l].state) != nullptr;
      }
    }
    allKnown = allKnown && readKnown;
    TRect changed;
    Placement p;
    if (read.base == nullptr || !whole.Place(dc, read.base->vertical, stack.rect, p)) {
      changed = PaintStack(path, dc, read, stack.layers, stack.count, stack.rect, clip, kept);
    } else {
      // Stacks of one array of layers and one size shown whole have one key: the bar's parts,
      // of a few sizes.
      const std::int64_t width = p.right - p.left, height = p.bottom - p.top;
      WholeKey* known = keyOfSize(width, height);
      if (known == nullptr) {
        known = &wholeKeys[nextWholeKey];
        nextWholeKey = (nextWholeKey + 1) % std::size(wholeKeys);
        known->key = KeyOf(read, stack.layers, p);
        known->used = true;
        known->width = width;
        known->height = height;
        known->recent = kept.Recent(known->key);
        known->ticket = kept.RecentTicket(known->recent);
      } else if (kept.RecentTicket(known->recent) != known->ticket) {
        known->recent = kept.Recent(known->key);
        known->ticket = kept.RecentTicket(known->recent);
      }
      changed = PaintPlaced(path, dc, read, known->key, stack.layers, stack.count, stack.rect, clip, p, kept,
                            known->recent, looked != nullptr && looked == known);
      anyWhole = true;
    }
    if (!changed.IsEmpty() && dc.Changed) dc.Changed(changed);
  }
  return allKnown;
}

}  // namespace

}  // namespace detail

using namespace detail;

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

}  // namespace progress_art

}  // namespace ky
