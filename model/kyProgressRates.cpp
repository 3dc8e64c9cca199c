#include "model/kyProgressRates.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>
#include <limits>
#include <sstream>
#include <string>

namespace ky {

namespace {

constexpr double kMaxDouble = std::numeric_limits<double>::max();
constexpr double kMaxFloat = std::numeric_limits<float>::max();

// Within the range of a float (a cast from beyond it is undefined); inputs are never NaN.
float ToFloat(double value) { return static_cast<float>(std::clamp(value, -kMaxFloat, kMaxFloat)); }

// The largest float at most value (value >= 0), so that a part's time never lies after the
// sample that set it.
float FloatAtMost(double value) {
  if (!(value < kMaxFloat)) return std::numeric_limits<float>::max();
  float result = static_cast<float>(value);
  if (static_cast<double>(result) > value) result = std::nextafter(result, 0.0f);
  return result;
}

// Signed difference of two amounts, wrapping like the list's sums.
double AsAmount(std::uint64_t wrapped) { return static_cast<double>(static_cast<std::int64_t>(wrapped)); }

std::string Number(double value) {
  std::ostringstream text;
  text << value;
  return text.str();
}

// Seconds left at a rate: 0 when nothing is left, empty when it cannot be told.
std::optional<double> LeftAt(std::int64_t size, std::int64_t processed, double rate, bool known) {
  if (processed >= size) return 0.0;
  if (!known || !(rate > 0.0)) return std::nullopt;
  // size > processed, so the wrapped difference is the exact amount left.
  const double left =
      static_cast<double>(static_cast<std::uint64_t>(size) - static_cast<std::uint64_t>(processed));
  const double seconds = left / rate;
  if (!std::isfinite(seconds)) return std::nullopt;
  return seconds;
}

}  // namespace

TkyProgressRates::TkyProgressRates(TkyResourceStateList* List, TClock Clock)
    : list_(List), clock_(std::move(Clock)) {
  if (list_ == nullptr) throw Exception("Progress rates need a list");
}

TkyProgressRates::~TkyProgressRates() = default;

double TkyProgressRates::ReadClock() const {
  if (clock_) return clock_();
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void TkyProgressRates::Restart() {
  started_ = false;
  elapsed_ = 0.0;
  totalSum_ = 0.0;
  weight_ = 0.0;
  DropParts();
}

void TkyProgressRates::Begin(double reading) {
  started_ = true;
  // A clock that starts with no number counts from 0: later readings still move time.
  origin_ = std::isfinite(reading) ? reading : 0.0;
  elapsed_ = 0.0;
  stepSince_ = 0.0f;
  totalSum_ = 0.0;
  weight_ = 0.0;
  Reseed();
}

void TkyProgressRates::Sample() {
  const double reading = ReadClock();
  if (!started_) {
    Begin(reading);
    return;
  }

  double dt = 0.0;
  const double at = reading - origin_;
  if (std::isfinite(at) && at > elapsed_) {
    dt = at - elapsed_;
    elapsed_ = at;
  }
  // The interval's share of the weight and its weight per unit amount, (1 - e^-x) / dt with
  // x = dt / Window. For small x the quotient is taken from its series, which stays exact
  // where the difference would cancel (and gives 1/Window for dt 0).
  const double x = dt / window_;
  stepWeight_ = -std::expm1(-x);
  stepGain_ = (x < 1e-5 ? 1.0 - x / 2.0 + x * x / 6.0 : stepWeight_ / x) / window_;
  // A part's time is a sample's time rounded down to a float. Parts that moved at the last
  // sample share one decay to this one.
  lastSince_ = stepSince_;
  stepSince_ = FloatAtMost(elapsed_);
  lastDecay_ = std::exp((static_cast<double>(lastSince_) - static_cast<double>(stepSince_)) / window_);
  // A part's sum is stated as at its time, so the gain restated there is a little larger. The
  // bound only matters for a window of milliseconds after months, where the sum saturates
  // instead of becoming infinite.
  stepGainAtSince_ = stepGain_ * std::exp(std::min((elapsed_ - stepSince_) / window_, 80.0));

  std::uint64_t moved = 0;
  bool known = true;
  const std::uint64_t stamp = list_->ChangeStamp();
  if (stamp != stamp_) {
    // The record holds only changes made while the parts stayed where they were.
    bool recorded = false;
    if (walk_ == swPlain) {
      recorded = list_->ChangesSince(stamp_, [&](const TkyPartChange& change) {
        if (change.Index >= 0 && change.Index < list_->Count()) moved += Visit(change.Index);
      });
    } else {
      const TkyPartChange* runs[2] = {};
      std::size_t lengths[2] = {};
      int count = 0;
      recorded = list_->ChangeRunsSince(stamp_, [&](const TkyPartChange* first, std::size_t length) {
        runs[count] = first;
        lengths[count] = length;
        ++count;
      });
      if (recorded) moved = TakeNewest(runs, lengths, count);
    }
    if (!recorded && list_->RemovalEpoch() != epoch_) {
      Reseed();
      known = false;
    } else if (!recorded) {
      for (int i = 0, n = list_->Count(); i < n; ++i) moved += Visit(i);
      // Records from here on (a list that records already answers at once).
      list_->ChangesSince(stamp, [](const TkyPartChange&) {});
    }
    stamp_ = stamp;
  }
  if (!known) return;
  const double decay = 1.0 - stepWeight_;
  totalSum_ = std::clamp(totalSum_ * decay + stepGain_ * AsAmount(moved), -kMaxDouble, kMaxDouble);
  weight_ = weight_ * decay + stepWeight_;
}

void TkyProgressRates::DropParts() {
  pageCount_ = 0;
  pages_.clear();
  pages_.shrink_to_fit();
  owns_.clear();
  owns_.shrink_to_fit();
  blocks_.clear();
  blocks_.shrink_to_fit();
  blockUsed_ = 0;
  wholePages_ = 0;
}

void TkyProgressRates::Reseed() {
  DropParts();
  const float since = FloatAtMost(elapsed_);
  stamp_ = list_->ChangeStamp();
  epoch_ = list_->RemovalEpoch();
  for (int i = 0, n = list_->Count(); i < n; ++i) {
    const TkyResourceStateItem* item = list_->Items(i);
    const bool inProcess = item->Status() == rsProcess;
    if (item->Processed() == 0 && !inProcess) continue;
    TPartState& part = Make(i);
    part.processed = item->Processed();
    part.since = std::copysign(since, inProcess ? -1.0f : 1.0f);
  }
  list_->ChangesSince(stamp_, [](const TkyPartChange&) {});
}

std::uint64_t TkyProgressRates::Visit(int index) {
  const TkyResourceStateItem* item = list_->Items(index);
  return Take(index, item->Processed(), item->Status() == rsProcess);
}

// Inline into both walks: a sample after many changes spends its time here.
inline std::uint64_t TkyProgressRates::Take(int index, std::int64_t processed, bool inProcess) {
  TPartState* found = Find(index);
  if (found == nullptr && processed == 0 && !inProcess) return 0;
  TPartState& part = found ? *found : Make(index);

  const std::uint64_t moved =
      static_cast<std::uint64_t>(processed) - static_cast<std::uint64_t>(part.processed);
  const bool entered = inProcess && !std::signbit(part.since);
  if (moved != 0 || entered) {
    // The part's time becomes this sample's: its sum so far decays to it, and the amount it
    // moved adds in (with the gain restated there). A part that never moved needs no decay.
    const float before = std::fabs(part.since);
    double sum = 0.0;
    if (part.rate != 0.0f) {
      const double decay =
          before == lastSince_
              ? lastDecay_
              : std::exp((static_cast<double>(before) - static_cast<double>(stepSince_)) / window_);
      sum = static_cast<double>(part.rate) * decay;
    }
    sum += stepGainAtSince_ * AsAmount(moved);
    part.rate = ToFloat(sum);
    part.since = stepSince_;
  }
  part.processed = processed;
  part.since = std::copysign(part.since, inProcess ? -1.0f : 1.0f);
  return moved;
}

std::uint64_t TkyProgressRates::TakeNewest(const TkyPartChange* const* runs, const std::size_t* lengths,
                                           int count) {
  // A part's state is asked for this many changes before it is taken: a large list's states
  // lie far apart, each a wait for memory, which then overlap.
  constexpr std::size_t kAhead = 16;
  ForgetSights(count == 2 ? lengths[0] + lengths[1] : count == 1 ? lengths[0] : 0);
  const int parts = list_->Count();
  std::uint64_t moved = 0;
  for (int r = count - 1; r >= 0; --r) {
    const TkyPartChange* run = runs[r];
    const std::size_t length = lengths[r];
    for (std::size_t k = length; k-- > 0 && length - k <= kAhead;) PrefetchState(run[k].Index);
    for (std::size_t k = length; k-- > 0;) {
      if (k >= kAhead) PrefetchState(run[k - kAhead].Index);
      const TkyPartChange& change = run[k];
      if (change.Index < 0 || change.Index >= parts || !FirstSight(change.Index)) continue;
      moved += Take(change.Index, change.NewProcessed, change.NewStatus == rsProcess);
    }
  }
  return moved;
}

void TkyProgressRates::ForgetSights(std::size_t changes) {
  std::size_t size = 64;
  while (size < 2 * changes) size *= 2;
  if (sights_.size() < size) {
    sights_.assign(size, 0);
    sightRound_ = 0;
  }
  if (++sightRound_ == 0) {
    // After 2^32 walks the rounds start over: old entries must not pass for new ones.
    std::fill(sights_.begin(), sights_.end(), 0);
    sightRound_ = 1;
  }
}

bool TkyProgressRates::FirstSight(int index) {
  const std::uint64_t entry = std::uint64_t{sightRound_} << 32 | static_cast<std::uint32_t>(index);
  const std::size_t mask = sights_.size() - 1;
  // Fibonacci hashing: the top bits of the product, which every bit of the index stirs.
  const int shift = std::countl_zero(static_cast<std::uint32_t>(mask));
  for (std::size_t at = (static_cast<std::uint32_t>(index) * std::uint32_t{0x9E3779B1}) >> shift;;
       at = (at + 1) & mask) {
    std::uint64_t& slot = sights_[at];
    if (slot == entry) return false;
    if (static_cast<std::uint32_t>(slot >> 32) != sightRound_) {
      slot = entry;
      return true;
    }
  }
}

void TkyProgressRates::PrefetchState(int index) const {
#if defined(__GNUC__)
  const std::size_t at = static_cast<unsigned>(index);
  const std::size_t page = at >> kPageShift;
  if (page >= pageCount_) return;
  const TPage& p = pages_[page];
  const std::size_t slot = at & (kPageParts - 1);
  if (slot < static_cast<std::size_t>(p.count)) __builtin_prefetch(p.parts + slot, 1);
#else
  static_cast<void>(index);
#endif
}

TkyProgressRates::TPartState* TkyProgressRates::Find(int index) const {
  const auto page = static_cast<std::size_t>(index >> kPageShift);
  if (page >= pageCount_) return nullptr;
  const TPage& p = pages_[page];
  const int slot = index & (kPageParts - 1);
  return slot < p.count ? &p.parts[slot] : nullptr;
}

TkyProgressRates::TPartState& TkyProgressRates::Make(int index) {
  const auto page = static_cast<std::size_t>(index >> kPageShift);
  const int slot = index & (kPageParts - 1);
  if (page >= pageCount_) {
    pages_.resize(page + 1);
    owns_.resize(page + 1);
    pageCount_ = page + 1;
  }
  TPage& p = pages_[page];
  if (slot >= p.count) {
    // Up to the end of the page or of the list, whichever comes first; a list that has grown
    // since the page was made gets a longer copy.
    const int first = static_cast<int>(page) << kPageShift;
    const int count = std::max(slot + 1, std::min(kPageParts, list_->Count() - first));
    TPartArray own;
    TPartState* parts = nullptr;
    if (count == kPageParts) {
      parts = TakeWholePage();
    } else {
      own.resize(static_cast<std::size_t>(count));
      parts = own.data();
    }
    if (p.count > 0) std::copy_n(p.parts, p.count, parts);
    p.parts = parts;
    p.count = count;
    owns_[page] = std::move(own);
  }
  return p.parts[slot];
}

TkyProgressRates::TPartState* TkyProgressRates::TakeWholePage() {
  if (blocks_.empty() || blockUsed_ == blocks_.back().size()) {
    // A whole page is asked for only while the list has one not handed out yet.
    const auto wholes = static_cast<std::size_t>(list_->Count() >> kPageShift);
    const std::size_t left = wholes > wholePages_ ? wholes - wholePages_ : 1;
    const std::size_t last = blocks_.empty() ? 0 : blocks_.back().size() / kPageParts;
    const std::size_t pages = std::min({std::max<std::size_t>(1, 2 * last), kBlockPages, left});
    blocks_.emplace_back(pages * kPageParts);
    blockUsed_ = 0;
  }
  TPartState* parts = blocks_.back().data() + blockUsed_;
  blockUsed_ += kPageParts;
  ++wholePages_;
  return parts;
}

double TkyProgressRates::RateSumNow(const TPartState& part) const {
  const double age = std::max(0.0, elapsed_ - static_cast<double>(std::fabs(part.since)));
  return static_cast<double>(part.rate) * std::exp(-age / window_);
}

double TkyProgressRates::Quotient(double sum) const {
  if (!(weight_ > 0.0)) return 0.0;
  return std::clamp(sum / weight_, -kMaxDouble, kMaxDouble);
}

void TkyProgressRates::CheckIndex(int index) const {
  if (index < 0 || index >= list_->Count()) [[unlikely]]
    throw EListError(FormatMessage("Rates index out of bounds (%d)", {std::to_string(index)}));
}

double TkyProgressRates::TotalRate() const { return Quotient(totalSum_); }

double TkyProgressRates::PartRate(int Index) const {
  CheckIndex(Index);
  const TPartState* part = Find(Index);
  return part ? Quotient(RateSumNow(*part)) : 0.0;
}

std::optional<double> TkyProgressRates::TimeLeft() const {
  return LeftAt(list_->TotalSize(), list_->GetTotalProcessed(), TotalRate(), started_ && elapsed_ >= 1.0);
}

std::optional<double> TkyProgressRates::PartTimeLeft(int Index) const {
  const double rate = PartRate(Index);
  const TkyResourceStateItem* item = list_->Items(Index);
  return LeftAt(item->Size(), item->Processed(), rate, started_ && elapsed_ >= 1.0);
}

std::optional<double> TkyProgressRates::StillFor(int index) const {
  CheckIndex(index);
  const TPartState* part = Find(index);
  if (part == nullptr || !std::signbit(part->since)) return std::nullopt;
  const double still = std::max(0.0, elapsed_ - static_cast<double>(std::fabs(part->since)));
  if (!(still >= stallAfter_)) return std::nullopt;
  return still;
}

bool TkyProgressRates::Stalled(int Index) const { return StillFor(Index).has_value(); }

double TkyProgressRates::StalledFor(int Index) const { return StillFor(Index).value_or(0.0); }

void TkyProgressRates::SetWindow(double Seconds) {
  if (!(Seconds >= 1e-3 && Seconds <= 1e9))
    throw Exception("Rate window out of range (" + Number(Seconds) + ")");
  if (Seconds == window_) return;
  window_ = Seconds;
  // The sums were gathered with the old window's weights, which the new one cannot continue.
  totalSum_ = 0.0;
  weight_ = 0.0;
  for (TPage& page : pages_)
    for (int i = 0; i < page.count; ++i) page.parts[i].rate = 0.0f;
}

void TkyProgressRates::SetStallAfter(double Seconds) {
  if (!(Seconds >= 0.0)) throw Exception("Stall time out of range (" + Number(Seconds) + ")");
  stallAfter_ = Seconds;
}

std::size_t TkyProgressRates::PartBytes() const {
  std::size_t bytes = pages_.capacity() * sizeof(TPage) + owns_.capacity() * sizeof(TPartArray) +
                      blocks_.capacity() * sizeof(TPartArray);
  for (const TPartArray& block : blocks_) bytes += block.capacity() * sizeof(TPartState);
  for (const TPartArray& own : owns_) bytes += own.capacity() * sizeof(TPartState);
  return bytes;
}

}  // namespace ky
