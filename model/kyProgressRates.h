// Rates, time left and stalls of a list's parts, worked out from what the list records of its
// changes, at the moments the program samples it, on a clock the program may supply.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "kyProgressExport.h"
#include "model/kyResourceState.h"
#include "toolkit/core/Classes.h"
#include "toolkit/core/Collections.h"

namespace ky {

// How TkyProgressRates::Sample visits the parts that the list's record of changes names.
// swPlain visits the part of each change in turn as the list holds it now. swNewest takes
// each named part once, newest change first, at the values of its newest change, which are
// what the list holds now (any other way of changing a part ends what the record
// describes): it reads neither the part nor the list's index of parts, asks for each part's
// state some changes ahead, and so costs a large list little more than a small one. Both give
// the same figures: the plain walk defines them.
enum TkySampleWalk : std::uint8_t { swNewest, swPlain };

// Watches one list. The program calls Sample() now and then (a timer, each repaint); every
// figure is as of the last sample, except that time left divides what the list says is left
// now by the rate of the last sample, so a part done since shows 0 at once. The object only
// reads the list: it never takes its change handler (OnChanged stays the program's), and the
// list must outlive it. Single-threaded, like the list.
//
// Smoothing. A rate is an exponentially weighted mean of the amount per second over the
// intervals between samples: an interval of dt seconds that ends t seconds ago weighs
// exp(-t/Window) - exp(-(t + dt)/Window), its share of a continuous exponential weight
// over time. So irregular samples weigh by the time they cover (a sample decays the past by
// exp(-dt/Window) and adds its interval's mean rate with weight 1 - exp(-dt/Window)), and the
// figure neither jumps with each sample nor lags by more than a few windows. The weighted sum
// is divided by the weight gathered since the first sample (1 - exp(-elapsed/Window)), as
// bias-corrected means are: before a window has passed, the early intervals are not taken
// for a rate of 0, so a constant rate reads exactly from the second sample on. After a change
// of rate, the old one keeps exp(-elapsed since/Window) of the weight: 5 % after three windows.
// Rates are signed: a part that goes back (a retry from 0) reads negative for a while.
//
// Time. The first Sample() starts the watch: it takes the parts as they are, counts time from
// the clock's reading, and gives no rate. A sample moves time when the clock reads later than
// at every sample before; one that reads the same, earlier, or not a finite number still
// takes the changes in, at the time of the latest sample that moved time: its amount counts
// as done in an instant (weight 1/Window per unit, the limit of a very short interval), so
// nothing is lost, nothing is divided by zero, and no figure becomes NaN or infinite.
//
// Stalls. A part is stalled when it was in process (rsProcess) at the last sample and its
// Processed has not changed for at least StallAfter seconds of sampled time, counted from the last
// sample at which its Processed differed from the sample before, or from the sample that
// first saw it in process, whichever is later. A part in process at the first sample counts
// from the first sample; one that leaves process and comes back between two samples has not
// left it. Moves are net: a part that goes from 5 to 9 and back to 5 between samples has not
// moved.
//
// Cost. The first sample, and a sample after the list's record of changes could not describe
// what happened (parts added or removed, TotalSize or a reset, more than kRecordedChanges
// changes), walks every part. Any other sample costs time in proportion to the changes since
// the last one, whatever the number of parts: it visits the parts the record names (see
// TkySampleWalk), and keeps nothing that has to be brought up to date per part per sample. A
// part's rate is stored as at its last move and decayed when it is read; whether it is stalled
// is worked out when it is asked. The list records changes from the first sample on, at the
// cost the record has: the list's SetProcessed does nothing more for this object.
//
// Memory: 16 bytes per part (its Processed at the last sample, which a walk needs to tell what
// the part moved; its weighted rate sum and the time of its last move, in single precision),
// only in pages of 4096 parts that hold a part which has moved, is in process, or had progress
// when first seen; the table of pages takes 40 bytes per 4096 parts. Whole pages come from
// blocks that double from one page to 32 (2 MB, on huge pages, so that a sample touching parts
// all over a large list does not pay a page walk for each), never beyond the whole pages the
// list has: all told never more than 16 bytes a part of the list, and for parts moving here and
// there at most twice the pages they need. A page cut short by the end of the list holds just
// its parts (and grows with the list), so a small list takes no more than its parts. Pages
// rather than a hash map of moved parts, which would take two to three times as much per part
// and rehash now and then; rather than one array, which would charge parts that never move and
// grow by copying everything. Single precision costs the rate nothing but its eighth digit: a
// sum is stated as at its part's time rounded down, and the time is within a millisecond for
// the first four hours (8 ms in the first day), by which a stall may show early. Beside the
// parts, the sample with the most changes so far leaves a table of the parts it took, 16 to
// 32 bytes per change (at most 128 KB).
//
// Parts added to the list keep every index: the new parts count as having done nothing since
// the first sample, so what they hold when first seen counts as done in the interval that
// saw them. When parts are removed (or the list's items replaced), indices may name other parts:
// the next sample starts every part afresh (rate 0, stall time from that sample) and leaves the
// interval out of the whole's rate, which goes on as it was.
class KY_EXPORT TkyProgressRates : public TObject {
public:
  // Seconds on a steady scale; only differences matter.
  using TClock = std::function<double()>;

  // Watches List, reading Clock (std::chrono::steady_clock when empty). Raises Exception for
  // no list. Takes nothing from the list until the first Sample().
  explicit TkyProgressRates(TkyResourceStateList* List, TClock Clock = {});
  ~TkyProgressRates() override;
  TkyProgressRates(const TkyProgressRates&) = delete;
  TkyProgressRates& operator=(const TkyProgressRates&) = delete;

  TkyResourceStateList* List() const { return list_; }

  // Takes in what changed since the last sample, at the clock's time now (see above).
  void Sample();
  // Forgets everything: the next Sample() is a first one.
  void Restart();

  // Seconds of sampled time since the first sample: 0 before it.
  double Elapsed() const { return elapsed_; }

  // Amount per second of the whole (the sum over the parts), 0 before any time has passed.
  // Finite: a rate beyond the range of a double (a clock that moves by a denormal) saturates.
  double TotalRate() const;
  // The same for one part; 0 for a part that never moved. An index outside the list raises
  // EListError "Rates index out of bounds (%d)".
  double PartRate(int Index) const;

  // Seconds until the whole is done at the current rate: what is left (TotalSize less the
  // total processed) over TotalRate(). Exactly 0 when nothing is left; empty while unknown:
  // less than one second of sampled time, a rate of 0 or less, or a time too large for a
  // double. Never negative, NaN or infinite.
  std::optional<double> TimeLeft() const;
  // The same for one part: Size less Processed over PartRate(Index). Index errors as for
  // PartRate.
  std::optional<double> PartTimeLeft(int Index) const;

  // Whether the part is stalled (see above); index errors as for PartRate.
  bool Stalled(int Index) const;
  // How long a stalled part has not moved, in seconds of sampled time; 0 when it is not
  // stalled (not in process, or not for long enough). Index errors as for PartRate.
  double StalledFor(int Index) const;

  // The time constant of the smoothing, in seconds (5 by default). A value outside 0.001 to
  // 1e9 seconds (or not a number) raises Exception and changes nothing. A new window starts
  // the smoothing afresh: the rates read 0 until the next sample that moves time (stall times
  // are kept).
  double Window() const { return window_; }
  void SetWindow(double Seconds);

  // How long a part in process may stand still before it counts as stalled, in seconds (10 by
  // default); 0 or more, infinity for never. A negative value or NaN raises Exception.
  double StallAfter() const { return stallAfter_; }
  void SetStallAfter(double Seconds);

  // How a sample visits the recorded changes (swNewest by default); the figures are the same
  // either way.
  TkySampleWalk SampleWalk() const { return walk_; }
  void SetSampleWalk(TkySampleWalk Walk) { walk_ = Walk; }

  // Bytes held for the parts (the pages and their table), to check what watching costs.
  std::size_t PartBytes() const;

private:
  // One part's state. All zero is a part that had Processed 0 at the last sample, was not in
  // process and has no rate: the same as a part with no state at all.
  struct TPartState {
    std::int64_t processed;  // at the last sample
    float rate;              // the weighted sum of its interval rates, as at `since`
    // Seconds from the first sample to the last move or entry into process, rounded down; its
    // sign bit says whether the part was in process at the last sample.
    float since;
  };
  static_assert(sizeof(TPartState) == 16);

  // Storage that the large-array allocator gives: blocks of 2 MB come on huge pages.
  using TPartArray = std::vector<TPartState, collections_detail::TLargeAllocator<TPartState>>;
  static constexpr int kPageShift = 12;
  static constexpr int kPageParts = 1 << kPageShift;
  static constexpr std::size_t kBlockPages = 32;
  // 16 bytes, so that a sample touching parts all over a large list reads few lines of the
  // table; a page's own storage lies beside the table (owns_).
  struct TPage {
    TPartState* parts = nullptr;
    int count = 0;  // parts in this page; may grow as the list does
  };
  static_assert(sizeof(void*) != 8 || sizeof(TPage) == 16);

  double ReadClock() const;
  void Begin(double reading);
  // Every part afresh: states for parts that have moved or are in process, nothing else.
  void Reseed();
  // Takes in one part as it is now; returns how much it moved (wrapping).
  std::uint64_t Visit(int index);
  // The same for a part that holds processed and is in process or not.
  std::uint64_t Take(int index, std::int64_t processed, bool inProcess);
  // The swNewest walk over the runs of changes ChangeRunsSince handed over, oldest first;
  // returns the sum of what the parts moved (wrapping).
  std::uint64_t TakeNewest(const TkyPartChange* const* runs, const std::size_t* lengths, int count);
  // Whether the part is named for the first time in this walk (which starts with Forget).
  bool FirstSight(int index);
  void ForgetSights(std::size_t changes);
  // A hint: the part's state, where it has one, will be read and written soon.
  void PrefetchState(int index) const;
  // The part's state, or nullptr for a part that has none (all zero).
  TPartState* Find(int index) const;
  TPartState& Make(int index);
  // Zeroed storage for a whole page, from the current block or a new one.
  TPartState* TakeWholePage();
  void DropParts();
  // A part's weighted sum decayed to the last sample's time.
  double RateSumNow(const TPartState& part) const;
  void CheckIndex(int index) const;
  // How long a stalled part has stood still; empty when it is not stalled.
  std::optional<double> StillFor(int index) const;
  double Quotient(double sum) const;

  TkyResourceStateList* list_;
  TClock clock_;
  double window_ = 5.0;
  double stallAfter_ = 10.0;
  TkySampleWalk walk_ = swNewest;

  bool started_ = false;
  double origin_ = 0.0;   // the clock's reading at the first sample
  double elapsed_ = 0.0;  // seconds from the first sample to the latest that moved time
  std::uint64_t stamp_ = 0;
  std::uint64_t epoch_ = 0;

  // The current sample's interval: its length's share of the weight (1 - exp(-dt/Window))
  // and the weight per unit amount moved in it (that share over dt, or 1/Window for dt 0).
  double stepWeight_ = 0.0;
  double stepGain_ = 0.0;
  float stepSince_ = 0.0f;        // this sample's time as a part keeps it
  double stepGainAtSince_ = 0.0;  // stepGain_ restated as at stepSince_
  // The decay from the previous sample's time to this one's, which parts that moved at
  // both share.
  float lastSince_ = 0.0f;
  double lastDecay_ = 1.0;

  double totalSum_ = 0.0;  // the whole's weighted sum of interval rates
  double weight_ = 0.0;    // the weight gathered since the first sample
  std::vector<TPage> pages_;
  // For each page of pages_, the storage of a page cut short by the end of the list.
  std::vector<TPartArray> owns_;
  // The length of both, kept once both have it.
  std::size_t pageCount_ = 0;
  // Whole pages are handed out from blocks in the order they are first needed; the blocks
  // double from one page to kBlockPages, never beyond the whole pages the list has left.
  std::vector<TPartArray> blocks_;
  std::size_t blockUsed_ = 0;   // parts of the last block handed out
  std::size_t wholePages_ = 0;  // whole pages handed out

  // The parts the swNewest walk has taken, an open-addressed table of (round << 32 | index)
  // at least twice as long as the changes; entries of earlier rounds count as empty, so a
  // walk starts without clearing it. At most 16 bytes per recorded change.
  std::vector<std::uint64_t> sights_;
  std::uint32_t sightRound_ = 0;
};

}  // namespace ky
