#include "component/kyProgressSummary.h"

#include <algorithm>

namespace ky {

namespace {

__extension__ typedef unsigned __int128 U128;  // GCC and Clang on 64-bit targets

// The three ranks that outshine any processed amount, most severe first.
constexpr TkyResourceStatus kFlagged[] = {rsFailed, rsErrors, rsTerminated};
// The statuses whose processed amounts compete for a pixel, in the order that wins a tie.
constexpr TkyResourceStatus kFilling[] = {rsProcess, rsSuccess, rsUnknown};

// Both read a status outside the six as rsUnknown (KnownStatus): no flag, and the last of
// the filling ranks.
int FlagIndex(TkyResourceStatus status) {
  switch (KnownStatus(status)) {
    case rsFailed: return 0;
    case rsErrors: return 1;
    case rsTerminated: return 2;
    default: return -1;
  }
}

int FillIndex(TkyResourceStatus status) {
  switch (KnownStatus(status)) {
    case rsProcess: return 0;
    case rsSuccess: return 1;
    default: return 2;
  }
}

// One part, in amounts clipped to the whole: [offset, end) the part, [offset, done) its
// processed amount. Parts at or past the whole lie in no pixel.
struct TClipped {
  std::uint64_t offset, end, done;
};

bool Clip(std::int64_t offset64, std::int64_t size64, std::int64_t processed, std::uint64_t total,
          TClipped& out) {
  const auto offset = static_cast<std::uint64_t>(offset64);  // never negative
  if (offset >= total) return false;
  const auto size = static_cast<std::uint64_t>(size64);
  const std::uint64_t end = offset + std::min(size, total - offset);
  const std::uint64_t counted =
      processed <= 0 ? 0 : std::min(static_cast<std::uint64_t>(processed), end - offset);
  out = {offset, end, offset + counted};
  return true;
}

bool Clip(const TkyResourceStateItem& item, std::uint64_t total, TClipped& out) {
  return Clip(item.Offset(), item.Size(), item.Processed(), total, out);
}

// Per-pixel tallies. Flags and whole shares are kept as differences along the band (a part
// that spans many pixels costs two entries), partly covered shares as amounts x length. A
// part taken away again is counted with the opposite sign: the unsigned amounts wrap and come
// back, so the sums stay exact.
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

// The tallies of every part over a band of L pixels and a whole of T.
class TkyDenseSummary::TTally {
public:
  TTally(std::uint64_t L, std::uint64_t T) : L_(L), T_(T), first_(L + 1), onEdge_(L + 1), pixels_(L + 1) {
    // first_[c] is the first whole amount in pixel c's share: ceil(c x T / L); onEdge_[c]
    // says that c x T / L is itself whole. first_[L] = T.
    for (std::uint64_t c = 0; c <= L; ++c) {
      const U128 n = U128{c} * T;
      const auto q = static_cast<std::uint64_t>(n / L);
      const bool whole = q * U128{L} == n;
      first_[c] = whole ? q : q + 1;
      onEdge_[c] = whole;
    }
  }

  // Counts a part in (sign 1) or out (sign -1). Parts usually come in order, so the pixel of
  // the last one is where the search for the next starts.
  void Count(std::int64_t offset, std::int64_t size, std::int64_t processed, TkyResourceStatus status,
             int sign) {
    TClipped part;
    if (!Clip(offset, size, processed, T_, part)) return;
    const std::uint64_t c0 = PixelOf(part.offset, cursor_);
    cursor_ = c0;
    if (const int f = FlagIndex(status); f >= 0) {
      const std::uint64_t c1 = part.end > part.offset ? LastBefore(part.end, c0) : c0;
      pixels_[c0].flagDelta[f] += sign;
      pixels_[c1 + 1].flagDelta[f] -= sign;
      return;  // its amounts cannot decide a pixel that it flags
    }
    if (part.done == part.offset) return;
    const int b = FillIndex(status);
    const std::uint64_t d1 = LastBefore(part.done, c0);
    const auto add = [sign](U128& to, U128 amount) { to = sign > 0 ? to + amount : to - amount; };
    if (d1 == c0) {
      add(pixels_[c0].partial[b], U128{part.done - part.offset} * L_);
      return;
    }
    add(pixels_[c0].partial[b], U128{c0 + 1} * T_ - U128{part.offset} * L_);
    add(pixels_[d1].partial[b], U128{part.done} * L_ - U128{d1} * T_);
    pixels_[c0 + 1].fullDelta[b] += sign;
    pixels_[d1].fullDelta[b] -= sign;
  }

  void CountAll(const TkyResourceStateList& list) {
    list.ForEachItem([this](const TCollectionItem* each) {
      const auto& item = *static_cast<const TkyResourceStateItem*>(each);
      Count(item.Offset(), item.Size(), item.Processed(), item.Status(), 1);
    });
  }

  std::vector<TkyDenseRun> Runs() const {
    std::vector<int> shown(L_);
    std::int64_t flags[3] = {}, full[3] = {};
    for (std::uint64_t c = 0; c < L_; ++c) {
      U128 amounts[3];
      for (int i = 0; i < 3; ++i) {
        flags[i] += pixels_[c].flagDelta[i];
        full[i] += pixels_[c].fullDelta[i];
        amounts[i] = pixels_[c].partial[i] + U128{static_cast<std::uint64_t>(full[i])} * T_;
      }
      shown[c] = Decide(flags, amounts, T_);
    }
    return ToRuns(shown);
  }

private:
  // The pixel that holds amount x (0 <= x < T): the guess or the next pixel, or else searched.
  std::uint64_t PixelOf(std::uint64_t x, std::uint64_t guess) const {
    if (guess >= L_ || first_[guess] > x || (guess + 2 <= L_ && first_[guess + 2] <= x))
      guess = static_cast<std::uint64_t>(
                  std::upper_bound(first_.begin(), first_.begin() + static_cast<std::ptrdiff_t>(L_), x) -
                  first_.begin()) -
              1;
    while (first_[guess + 1] <= x) ++guess;
    return guess;
  }
  // The last pixel whose share begins before the (whole) amount end, from the pixel that
  // holds end - 1: later shares that begin inside (end - 1, end) qualify too.
  std::uint64_t LastBefore(std::uint64_t end, std::uint64_t guess) const {
    std::uint64_t c = PixelOf(end - 1, guess);
    while (c + 1 < L_ && first_[c + 1] == end && !onEdge_[c + 1]) ++c;
    return c;
  }

  std::uint64_t L_, T_;
  std::vector<std::uint64_t> first_;
  std::vector<bool> onEdge_;
  std::vector<TPixel> pixels_;
  std::uint64_t cursor_ = 0;
};

std::vector<TkyDenseRun> SummarizeParts(const TkyResourceStateList& list, std::int32_t length) {
  const std::int64_t totalSize = list.TotalSize();
  if (length <= 0 || totalSize <= 0) return {};
  TkyDenseSummary::TTally tally(static_cast<std::uint64_t>(length), static_cast<std::uint64_t>(totalSize));
  tally.CountAll(list);
  return tally.Runs();
}

TkyDenseSummary::TkyDenseSummary() = default;
TkyDenseSummary::~TkyDenseSummary() = default;

std::shared_ptr<const std::vector<TkyDenseRun>> TkyDenseSummary::Runs(const TkyResourceStateList& list,
                                                                      std::int32_t length) {
  const std::uint64_t stamp = list.ChangeStamp();
  if (runs_ != nullptr && stamp == stamp_ && length == length_) return runs_;
  const std::int64_t totalSize = list.TotalSize();
  if (length <= 0 || totalSize <= 0) {
    tally_.reset();
    runs_ = std::make_shared<const std::vector<TkyDenseRun>>();
  } else {
    // The same list over the same band, changed only in some parts' Processed or Status:
    // take those parts out as they were and count them in as they are.
    const bool sameBand = tally_ != nullptr && list_ == &list && length == length_ && totalSize == totalSize_;
    const bool updated = sameBand && list.ChangesSince(stamp_, [this](const TkyPartChange& change) {
      tally_->Count(change.Offset, change.Size, change.OldProcessed, change.OldStatus, -1);
      tally_->Count(change.Offset, change.Size, change.NewProcessed, change.NewStatus, 1);
    });
    if (!updated) {
      tally_ =
          std::make_unique<TTally>(static_cast<std::uint64_t>(length), static_cast<std::uint64_t>(totalSize));
      tally_->CountAll(list);
      // Starts the list's record of changes, so that the next paint can follow them.
      list.ChangesSince(stamp, [](const TkyPartChange&) {});
    }
    runs_ = std::make_shared<const std::vector<TkyDenseRun>>(tally_->Runs());
  }
  list_ = &list;
  stamp_ = stamp;
  length_ = length;
  totalSize_ = totalSize;
  return runs_;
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

}  // namespace ky
