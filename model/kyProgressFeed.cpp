#include "model/kyProgressFeed.h"

#include <bit>
#include <string>

namespace ky {

namespace {

// The round a ring place belongs to, as stored in an entry's high half; an entry made
// before the first round holds the round just before round 0.
constexpr std::uint64_t kNoRound = 0xFFFFFFFFu;

std::uint64_t Entry(std::uint64_t round, int index) {
  return ((round & 0xFFFFFFFFu) << 32) | static_cast<std::uint32_t>(index);
}

}  // namespace

TkyProgressFeed::TkyProgressFeed(TkyResourceStateList* List)
    : list_(List), count_(0), epoch_(0), mask_(0), roundShift_(0) {
  if (list_ == nullptr) throw Exception("A progress feed needs a list");
  count_ = list_->Count();
  epoch_ = list_->RemovalEpoch();
  slots_ = std::make_unique<Slot[]>(static_cast<std::size_t>(count_));
  const std::uint64_t capacity = std::bit_ceil(static_cast<std::uint64_t>(count_ > 0 ? count_ : 1));
  mask_ = capacity - 1;
  roundShift_ = static_cast<unsigned>(std::countr_zero(capacity));
  ring_ = std::make_unique<std::atomic<std::uint64_t>[]>(capacity);
  for (std::uint64_t i = 0; i < capacity; ++i) ring_[i].store(kNoRound << 32, std::memory_order_relaxed);
}

TkyProgressFeed::~TkyProgressFeed() = default;

void TkyProgressFeed::IndexError(int index) const {
  throw EListError(FormatMessage("Feed index out of bounds (%d)", {std::to_string(index)}));
}

void TkyProgressFeed::Enqueue(int index) {
  // The place is this producer's alone: no other entry can be waiting there, since the
  // ring holds at most one entry per part and has a place for every part.
  const std::uint64_t place = tail_.fetch_add(1);
  ring_[place & mask_].store(Entry(place >> roundShift_, index), std::memory_order_release);
}

int TkyProgressFeed::Drain() {
  if (draining_ || detached_) return 0;
  if (list_->RemovalEpoch() != epoch_) {
    // The indices may name other parts now; what is pending belongs to parts that are gone.
    detached_ = true;
    return 0;
  }
  // Only what was queued when the drain began: producers that keep changing parts cannot
  // keep it going.
  const std::uint64_t end = tail_.load();
  if (head_ == end) return 0;

  draining_ = true;
  int changed = 0;
  bool batch = false;  // opened at the first real change, so that empty entries notify nothing
  try {
    for (; head_ != end; ++head_) {
      const std::uint64_t entry = ring_[head_ & mask_].load(std::memory_order_acquire);
      // A producer has taken this place but not written it yet: the rest waits for the
      // next drain, in order.
      if ((entry >> 32) != ((head_ >> roundShift_) & 0xFFFFFFFFu)) break;
      const int index = static_cast<int>(entry & 0xFFFFFFFFu);
      Slot& slot = slots_[static_cast<std::size_t>(index)];
      // Unqueued first: a change made after this point queues the part again. The status
      // is taken before the amount, so that the amounts its producer added before setting it
      // come with it.
      // A load that finds nothing spares the exchange: a change that lands after it finds
      // the part unqueued and queues it again.
      slot.queued.exchange(0);
      const std::uint32_t status = slot.status.load() != 0 ? slot.status.exchange(0) : 0;
      const std::uint64_t amount = slot.pending.load() != 0 ? slot.pending.exchange(0) : 0;
      if (status == 0 && amount == 0) continue;
      // A change handler that ran inside this batch despite it (a list that notifies per
      // change) may have removed items: then nothing more is applied.
      if (list_->RemovalEpoch() != epoch_ || index >= list_->Count()) {
        detached_ = true;
        break;
      }
      if (!batch) {
        list_->BeginUpdate();
        batch = true;
      }
      TkyResourceStateItem* item = list_->Items(index);
      if (amount != 0) {
        list_->SetProcessed(
            item, static_cast<std::int64_t>(static_cast<std::uint64_t>(item->Processed()) + amount));
        if (list_->RemovalEpoch() != epoch_) {  // the item itself may be gone
          detached_ = true;
          ++changed;
          break;
        }
      }
      if (status != 0) list_->SetStatus(item, static_cast<TkyResourceStatus>(status & 0xFFu));
      ++changed;
    }
  } catch (...) {
    draining_ = false;
    if (batch) list_->EndUpdate();
    throw;
  }
  draining_ = false;
  // The one notification of the batch.
  if (batch) list_->EndUpdate();
  return changed;
}

}  // namespace ky
