// The progress model: an operation on a resource of known size, split into parts that
// proceed side by side, with a status per part and for the whole, and transfer statistics.
#pragma once

#include <bit>
#include <cstdint>
#include <utility>

#include "toolkit/core/Classes.h"
#include "toolkit/core/Collections.h"

// Status of one part or of the whole operation. The six values, in this order, index the
// per-status settings of a bar. Values outside the six can be stored (SetStatus takes any
// byte); consumers that index by status must check the range.
enum TkyResourceStatus : std::uint8_t { rsUnknown, rsSuccess, rsFailed, rsErrors, rsProcess, rsTerminated };

class TkyResourceStateList;

// One part of the operation. A new item has every field zero. Status and Processed
// change only through the owning list (and Assign).
class TkyResourceStateItem : public TCollectionItem {
public:
  std::int64_t Offset() const { return offset_; }
  std::int64_t Size() const { return size_; }
  TkyResourceStatus Status() const { return status_; }
  // Amount processed so far, counted from the part's own start; not bounded by Size.
  std::int64_t Processed() const { return processed_; }

  // A negative value is ignored without a report; nothing is notified.
  void SetOffset(std::int64_t value);
  void SetSize(std::int64_t value);

  // Copies Offset, Size, Status and Processed from another TkyResourceStateItem as they
  // are, without notifying (the owning list's totals follow); any other source raises
  // EConvertError.
  void Assign(const TPersistent* Source) override;

private:
  friend class TkyResourceStateList;
  // Status sits beside the collection's index in the base's padding: 48 bytes an item.
  TkyResourceStatus status_ = rsUnknown;
  std::int64_t offset_ = 0;
  std::int64_t size_ = 0;
  std::int64_t processed_ = 0;
};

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
class TkyResourceStateList : public TCollection {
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
  // notification per item as it is added. A count of zero or less adds none. A count
  // above TCollection::MaxCount raises EListError "List count out of bounds (%d)" before
  // TotalSize or the items change.
  void InitItems(std::int64_t count, std::int64_t totalSize);

  // Stores the item's Processed (none: no item changes), updates the statistics, notifies
  // (outside a batch).
  void SetProcessed(TkyResourceStateItem* item, std::int64_t value);
  // Stores the item's Status, or CommonStatus when there is no item; notifies (outside a
  // batch).
  void SetStatus(TkyResourceStateItem* item, TkyResourceStatus status);

  // The status of the whole: a part in process outranks everything, then terminated,
  // failed, errors and success; CommonStatus shows while the parts say only unknown or
  // success.
  TkyResourceStatus GetStatus() const;
  // The sum of every part's Processed, wrapping as signed 64-bit.
  std::int64_t GetTotalProcessed() const { return static_cast<std::int64_t>(totalProcessed_); }
  // How many parts have this status; 0 for a status outside the six.
  int StatusCount(TkyResourceStatus status) const {
    return status < kStatusCount ? statusCounts_[status] : 0;
  }
  // The bit width of the largest |Processed| of any part (0 when every part has 0, and 64
  // for INT64_MIN): every part's |Processed| is below 2^ProcessedBitWidth(). Lets a paint
  // see at once that no part can reach a pixel.
  int ProcessedBitWidth() const {
    return 64 - std::countl_zero(widthMask_);
  }

  // Sets every status to rsUnknown, clears the timing fields, takes the total processed
  // as StartProcessed and reads the counter into StartTick. Notifies nothing.
  void ResetStatistics();
  // Recomputes Speed (amount per second) and ElapsedTime (seconds) since the last reset.
  // A failed counter reading or a frequency of 0 or less leaves both 0 and LastTick as it
  // was. Notifies nothing.
  void UpdateStatistics();

  std::int64_t TotalSize() const { return totalSize_; }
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
  void Tally(const TkyResourceStateItem* item, int sign);

  // The bucket of a processed amount: the bit width of its magnitude, 0 to 64.
  static int WidthOf(std::int64_t processed);
  void CountWidth(std::int64_t processed, int sign);

  std::uint64_t totalProcessed_ = 0;  // wraps, as the signed sum it stands for
  int statusCounts_[kStatusCount] = {};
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
