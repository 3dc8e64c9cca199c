// The progress model: an operation on a resource of known size, split into parts that
// proceed side by side, with a status per part and for the whole, and transfer statistics.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "kyProgressExport.h"
#include "toolkit/core/Classes.h"
#include "toolkit/core/Collections.h"

namespace ky {

// Status of one part or of the whole operation. The six values, in this order, index the
// per-status settings of a bar. Values outside the six can be stored (SetStatus takes any
// byte) and are kept as they are; whatever shows, paints, counts or names a status reads
// such a value as rsUnknown, through KnownStatus.
enum TkyResourceStatus : std::uint8_t { rsUnknown, rsSuccess, rsFailed, rsErrors, rsProcess, rsTerminated };

// The status as readers take it: one of the six, with any other value read as rsUnknown.
// Safe to index a table of six with.
constexpr TkyResourceStatus KnownStatus(TkyResourceStatus status) noexcept {
  return status <= rsTerminated ? status : rsUnknown;
}

class TkyResourceStateList;

// One change of a part's Processed or Status, as the list records it for painters that keep
// what they worked out from the parts (see TkyResourceStateList::ChangesSince): where the
// part lies and its values before and after. Stamp is the list's ChangeStamp right after it.
// Index is the part's index in the list, which every change that ChangesSince reports still
// has: parts added or removed end what the record describes.
struct TkyPartChange {
  std::uint64_t Stamp;
  std::int64_t Offset;
  std::int64_t Size;
  std::int64_t OldProcessed;
  std::int64_t NewProcessed;
  TkyResourceStatus OldStatus;
  TkyResourceStatus NewStatus;
  // In the padding after the statuses: a recorded change stays 48 bytes.
  std::int32_t Index;
};
static_assert(sizeof(TkyPartChange) == 48);

// One part of the operation. A new item has every field zero. Status and Processed
// change only through the owning list (and Assign).
class KY_EXPORT TkyResourceStateItem : public TCollectionItem {
public:
  std::int64_t Offset() const { return offset_; }
  std::int64_t Size() const { return size_; }
  TkyResourceStatus Status() const { return status_; }
  // Amount processed so far, counted from the part's own start; not bounded by Size.
  std::int64_t Processed() const { return processed_; }
  // Whether the part's amount is not known: it is at work but cannot say how far it got.
  // A bar shows a moving stripe over the part's whole place instead of its fill, whatever its
  // status. Changes only through the owning list (SetBusy); false for a new item.
  bool Busy() const { return busy_; }

  // A negative value is ignored without a report; nothing is notified.
  void SetOffset(std::int64_t value);
  void SetSize(std::int64_t value);

  // Copies Offset, Size, Status and Processed from another TkyResourceStateItem as they
  // are, without notifying (the owning list's totals follow); any other source raises
  // EConvertError.
  void Assign(const TPersistent* Source) override;

private:
  friend class TkyResourceStateList;
  // Status and the busy mark sit beside the collection's index in the base's padding: 48
  // bytes an item.
  TkyResourceStatus status_ = rsUnknown;
  bool busy_ = false;
  std::int64_t offset_ = 0;
  std::int64_t size_ = 0;
  std::int64_t processed_ = 0;
};
static_assert(sizeof(void*) != 8 || sizeof(TkyResourceStateItem) == 48);

// The ordered parts of one operation, the size of the whole, a status for the whole and
// the statistics since the last reset. Every change of the model calls OnChanged once,
// synchronously (see each operation). Single-threaded.
//
// Batches: between BeginUpdate and the EndUpdate that closes the outermost batch,
// SetProcessed and SetStatus store their values and update the statistics but do not
// notify; closing the batch notifies once (through Update). The list keeps its total
// processed amount and a count of parts per status as it goes, so no operation but the
// ones that touch every part (InitItems, Assign, ResetStatistics) costs time in proportion
// to the number of parts.
class KY_EXPORT TkyResourceStateList : public TCollection {
public:
  TkyResourceStateList();

  // The new item, or nullptr when the change handler removed it while Add notified.
  TkyResourceStateItem* Add();
  TkyResourceStateItem* Items(int Index) const {
    return static_cast<TkyResourceStateItem*>(TCollection::Items(Index));
  }

  // Copies another list: restarts this list's statistics, takes the source's TotalSize
  // and copies of its items, and notifies once. CommonStatus, the timing fields and
  // OnChanged are not copied. A source that is neither a collection nor able to assign
  // itself raises EConvertError and leaves this list as it was.
  void Assign(const TPersistent* Source) override;

  // Restarts the statistics; then, on an empty list only, stores totalSize and adds count
  // items splitting it into equal parts (the remainder goes to the last part), one
  // notification per item as it is added (a list with no change handler, of this class
  // itself, which nothing can watch add by add, makes them in one go, to the same parts,
  // totals and record of changes). A count of zero or less adds none. A count above
  // TCollection::MaxCount raises EListError "List count out of bounds (%d)" before TotalSize
  // or the items change.
  void InitItems(std::int64_t count, std::int64_t totalSize);

  // Splits the part at Index at amount At (0 < At < Size, counted from the part's start)
  // into [Offset, Offset + At), which keeps Index, and a new part [Offset + At, Offset +
  // Size) appended at the end of the list: every index stays, and the bar shows each part at
  // its Offset whatever its index. The new part takes what the old one had processed beyond
  // At (the old one keeps at most At; the total does not change) and the old part's status,
  // except that the second half of a part in process waits (rsUnknown) until a worker takes
  // it. Notifies once (outside a batch); the record of changes cannot describe a split.
  // Returns the new part's index. An Index outside the list raises EListError "List index
  // out of bounds (%d)", an At outside the part EListError "Split point out of bounds (%d)",
  // a full list EListError "List count out of bounds (%d)"; the list is then unchanged.
  int SplitPart(int Index, std::int64_t At);

  // Stores the item's Processed (none: no item changes), updates the statistics, notifies
  // (outside a batch).
  void SetProcessed(TkyResourceStateItem* item, std::int64_t value);
  // Stores the item's Status, or CommonStatus when there is no item; notifies (outside a
  // batch).
  void SetStatus(TkyResourceStateItem* item, TkyResourceStatus status);

  // Marks a part as busy or not (TkyResourceStateItem::Busy); an unchanged mark does
  // nothing. A new mark gives the list a new ChangeStamp, which the record of changes cannot
  // describe (painters look at the parts again), and notifies (outside a batch).
  void SetBusy(TkyResourceStateItem* item, bool busy);
  // How many parts are busy: 0 lets a paint pass over the busy marks with one check.
  int BusyCount() const { return busyCount_; }

  // Whether the size of the whole is not known yet, as a QProgressBar with minimum and maximum
  // both 0 shows it: a bar shows a moving stripe over the whole total band instead of the
  // total's fill, and its parts as they are. False for a new list; ResetStatistics, Assign and
  // InitItems leave it as it is, so that a program marks a list busy before it knows what to
  // make of it and clears it once it does. An unchanged value does nothing; a new one gives the
  // list a new ChangeStamp and notifies (outside a batch).
  bool Busy() const { return busy_; }
  void SetBusy(bool busy);

  // The status of the whole: a part in process outranks everything, then terminated,
  // failed, errors and success; CommonStatus shows while the parts say only unknown or
  // success.
  TkyResourceStatus GetStatus() const;
  // The sum of every part's Processed, wrapping as signed 64-bit.
  std::int64_t GetTotalProcessed() const { return static_cast<std::int64_t>(totalProcessed_); }
  // How many parts have exactly this status; 0 for a value outside the six, whose parts are
  // counted nowhere (GetStatus reads them as rsUnknown does: they outrank nothing).
  int StatusCount(TkyResourceStatus status) const {
    return status < kStatusCount ? statusCounts_[status] : 0;
  }
  // A number that differs whenever what the parts show may have changed: any part's Offset,
  // Size, Status, Processed or busy mark, the parts themselves, TotalSize, or Busy. Unique in
  // the whole process, so two lists, or one list at two moments, never share a stamp unless
  // nothing changed in between; a list's stamps rise with its changes, on whichever thread
  // they are made. Lets a painter keep what it worked out from the parts.
  std::uint64_t ChangeStamp() const { return stamp_; }
  // Calls each(const TkyPartChange&) for every change of a part's Processed or Status made
  // after `since`, oldest first, and returns true, when `since` is a ChangeStamp this list had
  // and those changes are all that happened since: then a painter that worked from the parts
  // at `since` can bring its work up to date from them alone. Returns false, calling nothing,
  // when anything else changed (parts added, removed or moved, a busy mark, TotalSize, Busy, a
  // reset, an Assign), when more changes came than the list keeps (kRecordedChanges), or when
  // `since` is not one of this list's stamps. The list records changes only from the first
  // call on, so that lists nobody asks pay nothing; that first call returns true only for
  // the current stamp.
  template <typename F>
  bool ChangesSince(std::uint64_t since, F&& each) const;
  // The same as ChangesSince, the changes handed over in at most two runs of consecutive
  // ones, each(const TkyPartChange* first, std::size_t count), oldest first, no run empty:
  // for a reader that looks ahead (asks for the memory of parts it will visit soon). The
  // runs stay valid until the list changes.
  template <typename F>
  bool ChangeRunsSince(std::uint64_t since, F&& each) const;
  static constexpr std::size_t kRecordedChanges = 8192;

  // The bit width of the largest |Processed| of any part (0 when every part has 0, and 64
  // for INT64_MIN): every part's |Processed| is below 2^ProcessedBitWidth(). Lets a paint
  // see at once that no part can reach a pixel.
  int ProcessedBitWidth() const { return 64 - std::countl_zero(widthMask_); }

  // Sets every status to rsUnknown, clears the timing fields, takes the total processed
  // as StartProcessed and reads the counter into StartTick. Notifies nothing.
  void ResetStatistics();
  // Recomputes Speed (amount per second) and ElapsedTime (seconds) since the last reset.
  // A failed counter reading or a frequency of 0 or less leaves both 0 and LastTick as it
  // was. Notifies nothing.
  void UpdateStatistics();

  std::int64_t TotalSize() const { return totalSize_; }
  // Stores a new size of the whole: for parts added one by one (InitItems sets it for equal
  // parts), or a list whose size becomes known or grows while its parts stay as they are. A
  // negative value is ignored, an unchanged one does nothing. A new size gives the list a new
  // ChangeStamp and notifies (outside a batch), so that a bar is laid out again in one paint.
  void SetTotalSize(std::int64_t totalSize);
  TkyResourceStatus CommonStatus() const { return commonStatus_; }
  std::int64_t LastTick() const { return lastTick_; }
  std::int64_t StartTick() const { return startTick_; }
  double Speed() const { return speed_; }
  double ElapsedTime() const { return elapsedTime_; }
  std::int64_t StartProcessed() const { return startProcessed_; }

  const TNotifyEvent& OnChanged() const { return onChanged_; }
  void SetOnChanged(TNotifyEvent handler) { onChanged_ = std::move(handler); }

  // Calls OnChanged with the list as sender, when it is set.
  virtual void DoChanged();

  // The counter frequency, cached for the whole process. A cache of 0 (a failed query)
  // asks the counter again at the next call.
  static std::int64_t GetCounterFrequency();
  // Empties the frequency cache, so that the next GetCounterFrequency asks the counter.
  static void ResetCounterFrequencyCache();

protected:
  // After a change of the sequence: an empty list restarts its statistics; then notifies.
  void Update(TCollectionItem* Item) override;
  // Keeps the total and the status counts when parts join or leave.
  void Notify(TCollectionItem* Item, TCollectionNotification Action) override;

private:
  friend class TkyResourceStateItem;
  static constexpr unsigned kStatusCount = 6;
  // The list that holds item in its sequence, or nullptr (an item of no list, or a copy
  // that Assign has not put in place yet).
  static TkyResourceStateList* Holder(const TkyResourceStateItem* item);
  // Store one field of an item of this list, keeping the total and the counts.
  void StoreProcessed(TkyResourceStateItem* item, std::int64_t value);
  void StoreStatus(TkyResourceStateItem* item, TkyResourceStatus status);
  void StoreBusy(TkyResourceStateItem* item, bool busy);
  void Tally(const TkyResourceStateItem* item, int sign);
  // Whether anything can tell the adds of InitItems one from another: a change handler, or a
  // derived class. When nothing can, InitItems makes its parts in one go.
  bool AddsObservable() const;

  // The bucket of a processed amount: the bit width of its magnitude, 0 to 64.
  static int WidthOf(std::int64_t processed);
  void CountWidth(std::int64_t processed, int sign);

  // Gives the list a new ChangeStamp, for a change that the record of changes cannot
  // describe: a painter must work from the parts again.
  void Touch();
  // Gives the list a new ChangeStamp for a change of one part's Processed or Status, and
  // records it when changes are recorded.
  void TouchRecorded(const TkyResourceStateItem* item, std::int64_t oldProcessed,
                     TkyResourceStatus oldStatus);
  // Marks the changes up to the current stamp as not described by the record, without a
  // new stamp (for a change that stored fields and then recorded values).
  void BreakRecord();

  // The last kRecordedChanges changes of Processed and Status, in a ring. Changes at or
  // before broken are not described by it; nor are those at or before dropped, which the
  // ring overwrote.
  struct TChangeRecord {
    std::vector<TkyPartChange> ring;
    std::size_t next = 0;  // where the next change goes
    std::uint64_t broken = 0, dropped = 0;
  };
  bool RecordStarted(std::uint64_t since) const;
  mutable std::unique_ptr<TChangeRecord> record_;

  std::uint64_t stamp_;
  std::uint64_t totalProcessed_ = 0;  // wraps, as the signed sum it stands for
  int statusCounts_[kStatusCount] = {};
  int busyCount_ = 0;
  bool busy_ = false;
  // Parts per bit width of |Processed| (bucket 0 holds the zeros, which need no bit), and
  // one bit per non-empty bucket 1..64 (bit w - 1 for width w).
  int widthCounts_[65] = {};
  std::uint64_t widthMask_ = 0;
  std::int64_t totalSize_ = 0;
  TkyResourceStatus commonStatus_ = rsUnknown;
  std::int64_t lastTick_ = 0;
  std::int64_t startTick_ = 0;
  double speed_ = 0.0;
  double elapsedTime_ = 0.0;
  std::int64_t startProcessed_ = 0;
  TNotifyEvent onChanged_;
  // Counts Update calls, so that a failing Assign can tell whether it got as far as
  // replacing the items.
  std::uint64_t updates_ = 0;
};

template <typename F>
bool TkyResourceStateList::ChangeRunsSince(std::uint64_t since, F&& each) const {
  if (!RecordStarted(since)) return false;
  const TChangeRecord& record = *record_;
  // Oldest first the ring reads [next, size) then [0, next) (the first is empty until the
  // ring is full), stamps rising all along. The first change after since is searched for from
  // the newest end, in steps that double: a reader that asks often finds it in a few.
  auto firstAfter = [since](const TkyPartChange* begin, const TkyPartChange* end) {
    const TkyPartChange* after = end;  // [after, end) lie after since
    for (std::size_t step = 1; after != begin; step *= 2) {
      const TkyPartChange* probe = static_cast<std::size_t>(after - begin) > step ? after - step : begin;
      if (probe->Stamp <= since)
        return std::partition_point(probe + 1, after,
                                    [since](const TkyPartChange& change) { return change.Stamp <= since; });
      after = probe;
    }
    return begin;
  };
  const TkyPartChange* ring = record.ring.data();
  const TkyPartChange* const newer = ring + record.next;
  const TkyPartChange* const older = ring + record.ring.size();
  const TkyPartChange* first = firstAfter(ring, newer);
  if (first == ring) {
    const TkyPartChange* oldest = firstAfter(newer, older);
    if (oldest != older) each(oldest, static_cast<std::size_t>(older - oldest));
  }
  if (first != newer) each(first, static_cast<std::size_t>(newer - first));
  return true;
}

template <typename F>
bool TkyResourceStateList::ChangesSince(std::uint64_t since, F&& each) const {
  return ChangeRunsSince(since, [&each](const TkyPartChange* first, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) each(first[i]);
  });
}

}  // namespace ky
