#include "component/kyProgressSummary.h"

#include <algorithm>

namespace {

__extension__ typedef unsigned __int128 U128;  // GCC and Clang on 64-bit targets

// The three ranks that outshine any processed amount, most severe first.
constexpr TkyResourceStatus kFlagged[] = {rsFailed, rsErrors, rsTerminated};
// The statuses whose processed amounts compete for a pixel, in the order that wins a tie.
constexpr TkyResourceStatus kFilling[] = {rsProcess, rsSuccess, rsUnknown};

int FlagIndex(TkyResourceStatus status) {
  return status == rsFailed ? 0 : status == rsErrors ? 1 : status == rsTerminated ? 2 : -1;
}

// A status outside the six counts as rsUnknown, as the colour tables read it.
int FillIndex(TkyResourceStatus status) { return status == rsProcess ? 0 : status == rsSuccess ? 1 : 2; }

// One part, in amounts clipped to the whole: [offset, end) the part, [offset, done) its
// processed amount. Parts at or past the whole lie in no pixel.
struct TClipped {
  std::uint64_t offset, end, done;
};

bool Clip(const TkyResourceStateItem& item, std::uint64_t total, TClipped& out) {
  const auto offset = static_cast<std::uint64_t>(item.Offset());  // never negative
  if (offset >= total) return false;
  const auto size = static_cast<std::uint64_t>(item.Size());
  const std::uint64_t end = offset + std::min(size, total - offset);
  const std::int64_t processed = item.Processed();
  const std::uint64_t counted =
      processed <= 0 ? 0 : std::min(static_cast<std::uint64_t>(processed), end - offset);
  out = {offset, end, offset + counted};
  return true;
}

// Per-pixel tallies. Flags and whole shares are kept as differences along the band (a part
// that spans many pixels costs two entries), partly covered shares as amounts x length.
struct TPixel {
  std::int64_t flagDelta[3] = {};
  std::int64_t fullDelta[3] = {};
  U128 partial[3] = {};
};

std::vector<TkyDenseRun> ToRuns(const std::vector<int>& shown) {
  std::vector<TkyDenseRun> runs;
  for (std::size_t c = 0; c < shown.size(); ++c) {
    if (shown[c] < 0) continue;
    const auto status = static_cast<TkyResourceStatus>(shown[c]);
    if (!runs.empty() && runs.back().Status == status &&
        runs.back().Start + runs.back().Length == static_cast<std::int32_t>(c))
      ++runs.back().Length;
    else
      runs.push_back({static_cast<std::int32_t>(c), 1, status});
  }
  return runs;
}

// What a pixel shows from its flags and its processed amounts (x length); -1: not filled.
int Decide(const std::int64_t flags[3], const U128 amounts[3], U128 share) {
  for (int f = 0; f < 3; ++f)
    if (flags[f] > 0) return kFlagged[f];
  const U128 sum = amounts[0] + amounts[1] + amounts[2];
  if (sum * 2 < share) return -1;
  int best = 0;
  for (int b = 1; b < 3; ++b)
    if (amounts[b] > amounts[best]) best = b;
  return kFilling[best];
}

}  // namespace

std::vector<TkyDenseRun> SummarizeParts(const TkyResourceStateList& list, std::int32_t length) {
  const std::int64_t totalSize = list.TotalSize();
  if (length <= 0 || totalSize <= 0) return {};
  const auto L = static_cast<std::uint64_t>(length);
  const auto T = static_cast<std::uint64_t>(totalSize);

  // first[c] is the first whole amount in pixel c's share: ceil(c x T / L); onEdge[c] says
  // that c x T / L is itself whole. first[L] = T.
  std::vector<std::uint64_t> first(L + 1);
  std::vector<bool> onEdge(L + 1);
  for (std::uint64_t c = 0; c <= L; ++c) {
    const U128 n = U128{c} * T;
    const auto q = static_cast<std::uint64_t>(n / L);
    const bool whole = q * U128{L} == n;
    first[c] = whole ? q : q + 1;
    onEdge[c] = whole;
  }
  // The pixel that holds amount x (0 <= x < T), searched from a guess: parts usually come
  // in order, so the guess is right or a step away.
  const auto pixelOf = [&](std::uint64_t x, std::uint64_t guess) {
    if (guess >= L || first[guess] > x)
      guess = static_cast<std::uint64_t>(std::upper_bound(first.begin(), first.begin() + L, x) -
                                         first.begin()) - 1;
    while (first[guess + 1] <= x) ++guess;
    return guess;
  };
  // The last pixel whose share begins before the (whole) amount end, from the pixel that
  // holds end - 1: later shares that begin inside (end - 1, end) qualify too.
  const auto lastBefore = [&](std::uint64_t end, std::uint64_t guess) {
    std::uint64_t c = pixelOf(end - 1, guess);
    while (c + 1 < L && first[c + 1] == end && !onEdge[c + 1]) ++c;
    return c;
  };

  std::vector<TPixel> pixels(L + 1);
  std::uint64_t cursor = 0;
  list.ForEachItem([&](const TCollectionItem* each) {
    const auto& item = *static_cast<const TkyResourceStateItem*>(each);
    TClipped part;
    if (!Clip(item, T, part)) return;
    const std::uint64_t c0 = pixelOf(part.offset, cursor);
    cursor = c0;
    const TkyResourceStatus status = item.Status();
    if (const int f = FlagIndex(status); f >= 0) {
      const std::uint64_t c1 = part.end > part.offset ? lastBefore(part.end, c0) : c0;
      ++pixels[c0].flagDelta[f];
      --pixels[c1 + 1].flagDelta[f];
      return;  // its amounts cannot decide a pixel that it flags
    }
    if (part.done == part.offset) return;
    const int b = FillIndex(status);
    const std::uint64_t d1 = lastBefore(part.done, c0);
    if (d1 == c0) {
      pixels[c0].partial[b] += U128{part.done - part.offset} * L;
      return;
    }
    pixels[c0].partial[b] += U128{c0 + 1} * T - U128{part.offset} * L;
    pixels[d1].partial[b] += U128{part.done} * L - U128{d1} * T;
    ++pixels[c0 + 1].fullDelta[b];
    --pixels[d1].fullDelta[b];
  });

  std::vector<int> shown(L);
  std::int64_t flags[3] = {}, full[3] = {};
  for (std::uint64_t c = 0; c < L; ++c) {
    U128 amounts[3];
    for (int i = 0; i < 3; ++i) {
      flags[i] += pixels[c].flagDelta[i];
      full[i] += pixels[c].fullDelta[i];
      amounts[i] = pixels[c].partial[i] + U128{static_cast<std::uint64_t>(full[i])} * T;
    }
    shown[c] = Decide(flags, amounts, T);
  }
  return ToRuns(shown);
}

std::vector<TkyDenseRun> SummarizePartsPlain(const TkyResourceStateList& list, std::int32_t length) {
  const std::int64_t totalSize = list.TotalSize();
  if (length <= 0 || totalSize <= 0) return {};
  const auto L = static_cast<std::uint64_t>(length);
  const auto T = static_cast<std::uint64_t>(totalSize);
  std::vector<int> shown(L);
  for (std::uint64_t c = 0; c < L; ++c) {
    // Pixel c's share, in amounts x length: [c x T, (c + 1) x T).
    const U128 from = U128{c} * T, to = U128{c + 1} * T;
    std::int64_t flags[3] = {};
    U128 amounts[3] = {};
    for (int i = 0; i < list.Count(); ++i) {
      const TkyResourceStateItem& item = *list.Items(i);
      TClipped part;
      if (!Clip(item, T, part)) continue;
      const U128 o = U128{part.offset} * L, e = U128{part.end} * L, d = U128{part.done} * L;
      const bool meets = part.end == part.offset ? (from <= o && o < to) : (o < to && e > from);
      if (!meets) continue;
      if (const int f = FlagIndex(item.Status()); f >= 0) {
        ++flags[f];
        continue;
      }
      const U128 lo = std::max(o, from), hi = std::min(d, to);
      if (hi > lo) amounts[FillIndex(item.Status())] += hi - lo;
    }
    shown[c] = Decide(flags, amounts, T);
  }
  return ToRuns(shown);
}
