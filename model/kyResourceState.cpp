#include "model/kyResourceState.h"

#include <algorithm>
#include <atomic>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "toolkit/core/HighResCounter.h"

namespace ky {

namespace {

// Signed 64-bit differences wrap as two's complement, like the counters and
// amounts they combine; going through unsigned keeps that free of undefined behaviour.
std::int64_t WrappingSub(std::int64_t a, std::int64_t b) {
  return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) - static_cast<std::uint64_t>(b));
}

// The one process-wide value of the model. Atomic only so that a stray use from another
// thread is not a data race; the model is otherwise single-threaded.
std::atomic<std::int64_t> counterFrequency{0};

// The source of change stamps: the last stamp of the last block of them a thread took. Each
// thread takes kStampBlock stamps at a time and hands them out itself, so that a change costs
// no locked instruction (which would also wait for every store before it, a whole paint's
// pixels, to leave the core). A block taken later starts above every stamp of every block
// taken before it, whichever thread took them.
constexpr std::uint64_t kStampBlock = 4096;
std::atomic<std::uint64_t> lastStamp{0};

// A stamp no list had, above `after`: a list's stamps rise with its changes (its record is
// searched by stamp) even when it is changed on one thread after another.
std::uint64_t NextStamp(std::uint64_t after) {
  thread_local std::uint64_t next = 0, end = 0;  // what is left of this thread's block
  // Where what is left here lies at or below `after`, that stamp came from a block another
  // thread took since: a fresh block lies above it.
  if (next == end || next <= after) {
    next = lastStamp.fetch_add(kStampBlock, std::memory_order_relaxed) + 1;
    end = next + kStampBlock;
  }
  return next++;
}

}  // namespace

// --- TkyResourceStateItem --------------------------------------------------------------

void TkyResourceStateItem::SetOffset(std::int64_t value) {
  if (value < 0) return;
  offset_ = value;
  if (TkyResourceStateList* list = TkyResourceStateList::Holder(this)) list->Touch();
}

void TkyResourceStateItem::SetSize(std::int64_t value) {
  if (value < 0) return;
  size_ = value;
  if (TkyResourceStateList* list = TkyResourceStateList::Holder(this)) list->Touch();
}

void TkyResourceStateItem::Assign(const TPersistent* Source) {
  if (const auto* source = dynamic_cast<const TkyResourceStateItem*>(Source)) {
    const TkyResourceStatus status = source->status_;
    const std::int64_t processed = source->processed_;
    const bool busy = source->busy_;
    offset_ = source->offset_;
    size_ = source->size_;
    if (TkyResourceStateList* list = TkyResourceStateList::Holder(this)) {
      // Storing the status gives the list a new stamp, which covers Offset and Size too;
      // the record of changes cannot describe the move, so it is broken there.
      list->StoreStatus(this, status);
      list->StoreProcessed(this, processed);
      list->StoreBusy(this, busy);
      list->BreakRecord();
    } else {
      status_ = status;
      processed_ = processed;
      busy_ = busy;
    }
    return;
  }
  TCollectionItem::Assign(Source);
}

// --- TkyResourceStateList --------------------------------------------------------------

TkyResourceStateList::TkyResourceStateList()
    : TCollection(ItemClass<TkyResourceStateItem>()), stamp_(NextStamp(0)) {}

void TkyResourceStateList::Touch() {
  stamp_ = NextStamp(stamp_);
  if (record_) record_->broken = stamp_;
}

void TkyResourceStateList::TouchRecorded(const TkyResourceStateItem* item, std::int64_t oldProcessed,
                                         TkyResourceStatus oldStatus) {
  stamp_ = NextStamp(stamp_);
  if (!record_) return;
  TChangeRecord& record = *record_;
  const TkyPartChange change{stamp_,           item->offset_, item->size_,   oldProcessed,
                             item->processed_, oldStatus,     item->status_, item->Index()};
  if (record.ring.size() < kRecordedChanges) {
    record.ring.push_back(change);
    record.next = record.ring.size() % kRecordedChanges;
    return;
  }
  record.dropped = record.ring[record.next].Stamp;
  record.ring[record.next] = change;
  record.next = (record.next + 1) % kRecordedChanges;
}

void TkyResourceStateList::BreakRecord() {
  if (record_) record_->broken = stamp_;
}

bool TkyResourceStateList::RecordStarted(std::uint64_t since) const {
  if (!record_) {
    record_ = std::make_unique<TChangeRecord>();
    record_->broken = stamp_;
    return since == stamp_;
  }
  return since <= stamp_ && since >= record_->broken && since >= record_->dropped;
}

TkyResourceStateList* TkyResourceStateList::Holder(const TkyResourceStateItem* item) {
  auto* list = dynamic_cast<TkyResourceStateList*>(item->Collection());
  if (list == nullptr) return nullptr;
  const int index = item->Index();
  return index >= 0 && index < list->Count() && list->Items(index) == item ? list : nullptr;
}

int TkyResourceStateList::WidthOf(std::int64_t processed) {
  const std::uint64_t magnitude = processed < 0 ? std::uint64_t{0} - static_cast<std::uint64_t>(processed)
                                                : static_cast<std::uint64_t>(processed);
  return std::bit_width(magnitude);
}

void TkyResourceStateList::CountWidth(std::int64_t processed, int sign) {
  const int width = WidthOf(processed);
  widthCounts_[width] += sign;
  if (width == 0) return;
  const std::uint64_t bit = std::uint64_t{1} << (width - 1);
  if (widthCounts_[width] > 0)
    widthMask_ |= bit;
  else
    widthMask_ &= ~bit;
}

void TkyResourceStateList::Tally(const TkyResourceStateItem* item, int sign) {
  Touch();
  const std::uint64_t processed = static_cast<std::uint64_t>(item->processed_);
  totalProcessed_ += sign > 0 ? processed : 0 - processed;
  if (item->status_ < kStatusCount) statusCounts_[item->status_] += sign;
  if (item->busy_) busyCount_ += sign;
  CountWidth(item->processed_, sign);
}

void TkyResourceStateList::StoreProcessed(TkyResourceStateItem* item, std::int64_t value) {
  const std::int64_t old = item->processed_;
  totalProcessed_ += static_cast<std::uint64_t>(value) - static_cast<std::uint64_t>(item->processed_);
  if (WidthOf(value) != WidthOf(item->processed_)) {
    CountWidth(item->processed_, -1);
    CountWidth(value, 1);
  }
  item->processed_ = value;
  TouchRecorded(item, old, item->status_);
}

void TkyResourceStateList::StoreStatus(TkyResourceStateItem* item, TkyResourceStatus status) {
  const TkyResourceStatus old = item->status_;
  if (old < kStatusCount) --statusCounts_[old];
  if (status < kStatusCount) ++statusCounts_[status];
  item->status_ = status;
  TouchRecorded(item, item->processed_, old);
}

void TkyResourceStateList::StoreBusy(TkyResourceStateItem* item, bool busy) {
  if (item->busy_ == busy) return;
  item->busy_ = busy;
  busyCount_ += busy ? 1 : -1;
  // The record holds amounts and statuses, which stay: a painter that keeps what a paint
  // showed from them alone would miss the stripe, so the record ends here.
  Touch();
}

void TkyResourceStateList::SetBusy(TkyResourceStateItem* item, bool busy) {
  if (item == nullptr || item->busy_ == busy) return;
  TkyResourceStateList* holder = item->Collection() == this ? this : Holder(item);
  if (holder)
    holder->StoreBusy(item, busy);
  else
    item->busy_ = busy;
  if (UpdateCount() == 0) DoChanged();
}

void TkyResourceStateList::SetTotalSize(std::int64_t totalSize) {
  if (totalSize < 0 || totalSize == totalSize_) return;
  totalSize_ = totalSize;
  Touch();
  if (UpdateCount() == 0) DoChanged();
}

void TkyResourceStateList::SetBusy(bool busy) {
  if (busy_ == busy) return;
  busy_ = busy;
  Touch();
  if (UpdateCount() == 0) DoChanged();
}

void TkyResourceStateList::Notify(TCollectionItem* Item, TCollectionNotification Action) {
  Tally(static_cast<TkyResourceStateItem*>(Item), Action == cnAdded ? 1 : -1);
}

TkyResourceStateItem* TkyResourceStateList::Add() {
  return static_cast<TkyResourceStateItem*>(TCollection::Add());
}

void TkyResourceStateList::Assign(const TPersistent* Source) {
  // A failed copy must not cost the list its statuses and total, so what the reset and
  // the new total overwrite is kept until the items have been replaced.
  const std::int64_t savedTotal = totalSize_;
  const TkyResourceStatus savedCommon = commonStatus_;
  const std::int64_t savedLast = lastTick_, savedStart = startTick_, savedStartProcessed = startProcessed_;
  const double savedSpeed = speed_, savedElapsed = elapsedTime_;
  std::vector<TkyResourceStatus> savedStatuses;
  savedStatuses.reserve(static_cast<std::size_t>(Count()));
  for (int i = 0; i < Count(); ++i) savedStatuses.push_back(Items(i)->status_);
  auto restoreStatuses = [&] {
    for (int i = 0; i < Count() && static_cast<std::size_t>(i) < savedStatuses.size(); ++i)
      StoreStatus(Items(i), savedStatuses[static_cast<std::size_t>(i)]);
  };

  const auto* sourceList = dynamic_cast<const TkyResourceStateList*>(Source);
  // Read before the reset, which would otherwise clear it when the source is this list.
  const std::int64_t sourceTotal = sourceList ? sourceList->totalSize_ : 0;
  const std::uint64_t updatesBefore = updates_;
  try {
    ResetStatistics();
    totalSize_ = sourceTotal;
    // A list assigned to itself stays as an identical copy would leave it.
    if (sourceList == this) restoreStatuses();
    TCollection::Assign(Source);
  } catch (...) {
    if (updates_ == updatesBefore) {
      totalSize_ = savedTotal;
      Touch();
      commonStatus_ = savedCommon;
      lastTick_ = savedLast;
      startTick_ = savedStart;
      startProcessed_ = savedStartProcessed;
      speed_ = savedSpeed;
      elapsedTime_ = savedElapsed;
      restoreStatuses();
    }
    throw;
  }
}

void TkyResourceStateList::InitItems(std::int64_t count, std::int64_t totalSize) {
  ResetStatistics();
  if (Count() > 0) return;
  if (count > MaxCount)
    throw EListError(FormatMessage("List count out of bounds (%d)", {std::to_string(count)}));

  totalSize_ = totalSize;
  Touch();
  if (count <= 0) return;
  const int n = static_cast<int>(count);
  const std::int64_t chunk = totalSize > 0 ? totalSize / count : 0;
  // Stored as SetOffset and SetSize would (both are whole amounts); the stamp changes after
  // the loop, before anything can paint.
  auto place = [n, chunk, totalSize](TkyResourceStateItem* item, int i) {
    if (totalSize <= 0) return;
    const std::int64_t offset = i * chunk;  // at most totalSize: no overflow
    item->offset_ = offset;
    item->size_ = i < n - 1 ? chunk : totalSize - offset;
  };
  if (AddsObservable()) {
    // Room for every part at once: the items come from one block. A change handler that
    // adds items of its own only makes the store take another block.
    Reserve(n);
    for (int i = 0; i < n; ++i) {
      TkyResourceStateItem* item = Add();
      // The change handler runs inside Add and may change the list; the split goes on, and
      // only an item that the handler removed is skipped.
      if (item != nullptr) place(item, i);
    }
  } else {
    // Nothing can watch the adds one by one, so they are made in one go; what Notify would
    // have counted for each new part (nothing processed, unknown, not busy) is counted once.
    static_assert(std::is_nothrow_default_constructible_v<TkyResourceStateItem>);
    AppendQuietly(
        n, [&place](TCollectionItem* item, int i) { place(static_cast<TkyResourceStateItem*>(item), i); });
    statusCounts_[rsUnknown] += n;
    widthCounts_[0] += n;
  }
  Touch();
}

bool TkyResourceStateList::AddsObservable() const {
  // A derived class may watch through Notify, Update or DoChanged.
  return static_cast<bool>(onChanged_) || typeid(*this) != typeid(TkyResourceStateList);
}

int TkyResourceStateList::SplitPart(int Index, std::int64_t At) {
  TkyResourceStateItem* item = Items(Index);
  if (At <= 0 || At >= item->size_)
    throw EListError(FormatMessage("Split point out of bounds (%d)", {std::to_string(At)}));
  if (Count() == MaxCount)
    throw EListError(FormatMessage("List count out of bounds (%d)", {std::to_string(MaxCount)}));
  // One batch, so that the handler never sees the new part before both halves are cut.
  BeginUpdate();
  int index = 0;
  try {
    TkyResourceStateItem* part = Add();
    index = part->Index();
    const std::int64_t processed = item->processed_;
    const TkyResourceStatus status = item->status_;
    // 0 < At < Size: the sum stays within [Offset, Offset + Size), unless Assign stored an
    // Offset that no setter would; that wraps like any other amount.
    part->offset_ =
        static_cast<std::int64_t>(static_cast<std::uint64_t>(item->offset_) + static_cast<std::uint64_t>(At));
    part->size_ = item->size_ - At;
    item->size_ = At;
    if (processed > At) {
      StoreProcessed(item, At);
      StoreProcessed(part, processed - At);  // both positive: no overflow
    }
    StoreStatus(part, status == rsProcess ? rsUnknown : status);
    Touch();
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
  return index;
}

void TkyResourceStateList::SetProcessed(TkyResourceStateItem* item, std::int64_t value) {
  if (item) {
    // An item of another list changes that list's total.
    TkyResourceStateList* holder = item->Collection() == this ? this : Holder(item);
    if (holder)
      holder->StoreProcessed(item, value);
    else
      item->processed_ = value;
  }
  UpdateStatistics();
  if (UpdateCount() == 0) DoChanged();
}

void TkyResourceStateList::SetStatus(TkyResourceStateItem* item, TkyResourceStatus status) {
  if (item) {
    TkyResourceStateList* holder = item->Collection() == this ? this : Holder(item);
    if (holder)
      holder->StoreStatus(item, status);
    else
      item->status_ = status;
  } else {
    commonStatus_ = status;
  }
  if (UpdateCount() == 0) DoChanged();
}

TkyResourceStatus TkyResourceStateList::GetStatus() const {
  TkyResourceStatus result = rsUnknown;
  for (TkyResourceStatus status : {rsProcess, rsTerminated, rsFailed, rsErrors, rsSuccess})
    if (statusCounts_[status] > 0) {
      result = status;
      break;
    }
  if ((result == rsUnknown || result == rsSuccess) && commonStatus_ != rsUnknown) result = commonStatus_;
  return result;
}

void TkyResourceStateList::ResetStatistics() {
  Touch();
  for (int i = 0; i < Count(); ++i) Items(i)->status_ = rsUnknown;
  for (int& count : statusCounts_) count = 0;
  statusCounts_[rsUnknown] = Count();
  commonStatus_ = rsUnknown;
  lastTick_ = 0;
  startTick_ = 0;
  speed_ = 0.0;
  elapsedTime_ = 0.0;
  startProcessed_ = GetTotalProcessed();
  std::int64_t now = 0;
  HighResCounter().Query(now);  // a failed reading leaves 0, counting from the origin
  startTick_ = now;
}

void TkyResourceStateList::UpdateStatistics() {
  speed_ = 0.0;
  elapsedTime_ = 0.0;
  std::int64_t now = 0;
  if (!HighResCounter().Query(now)) return;
  const std::int64_t frequency = GetCounterFrequency();
  if (frequency <= 0) return;
  const std::int64_t done = WrappingSub(GetTotalProcessed(), startProcessed_);
  const long double seconds =
      static_cast<long double>(WrappingSub(now, startTick_)) / static_cast<long double>(frequency);
  // With no counter time since the reset the speed is undefined; it stays 0, a plain
  // number every reader can show. Otherwise the quotient is bounded (|done| < 2^63,
  // |seconds| >= 1 / frequency), so it is always finite.
  if (seconds != 0.0L) speed_ = static_cast<double>(static_cast<long double>(done) / seconds);
  lastTick_ = now;
  elapsedTime_ = static_cast<double>(static_cast<long double>(WrappingSub(lastTick_, startTick_)) /
                                     static_cast<long double>(frequency));
}

std::int64_t TkyResourceStateList::GetCounterFrequency() {
  std::int64_t frequency = counterFrequency.load(std::memory_order_relaxed);
  if (frequency == 0) {
    frequency = HighResCounter().Frequency();
    counterFrequency.store(frequency, std::memory_order_relaxed);
  }
  return frequency;
}

void TkyResourceStateList::ResetCounterFrequencyCache() {
  counterFrequency.store(0, std::memory_order_relaxed);
}

void TkyResourceStateList::DoChanged() {
  if (onChanged_) onChanged_(this);
}

void TkyResourceStateList::Update(TCollectionItem* Item) {
  ++updates_;
  TCollection::Update(Item);
  if (Count() == 0) ResetStatistics();
  DoChanged();
}

}  // namespace ky
