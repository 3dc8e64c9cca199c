#include "model/kyProgressFeed.h"

#include <bit>
#include <string>

namespace ky {

TkyProgressFeed::TkyProgressFeed(TkyResourceStateList* List)
    : list_(List), base_(0), epoch_(0), last_(&stub_), first_(&stub_) {
  if (list_ == nullptr) throw Exception("A progress feed needs a list");
  base_ = list_->Count();
  epoch_ = list_->RemovalEpoch();
  slots_ = std::make_unique<Slot[]>(static_cast<std::size_t>(base_));
  for (int i = 0; i < base_; ++i) slots_[static_cast<std::size_t>(i)].index = i;
  next_.store(base_, std::memory_order_relaxed);
}

TkyProgressFeed::~TkyProgressFeed() {
  for (std::atomic<Slot*>& block : blocks_) delete[] block.load(std::memory_order_acquire);
}

void TkyProgressFeed::IndexError(int index) const {
  throw EListError(FormatMessage("Feed index out of bounds (%d)", {std::to_string(index)}));
}

int TkyProgressFeed::BlockOf(int madeIndex) {
  return std::bit_width(static_cast<unsigned>(madeIndex / kFirstBlock + 1)) - 1;
}

TkyProgressFeed::Slot* TkyProgressFeed::FindSlot(int index) const {
  const int made = index - base_;
  const int block = BlockOf(made);
  Slot* slots = blocks_[block].load(std::memory_order_acquire);
  return slots ? &slots[made - BlockStart(block)] : nullptr;
}

TkyProgressFeed::Slot& TkyProgressFeed::SplitSlotAt(int index) const {
  if (index < base_ || index >= next_.load(std::memory_order_acquire)) IndexError(index);
  Slot* slot = FindSlot(index);
  if (slot == nullptr) IndexError(index);
  return *slot;
}

TkyProgressFeed::Slot& TkyProgressFeed::InstallSlot(int index) {
  if (Slot* slot = FindSlot(index)) return *slot;
  const int made = index - base_;
  const int block = BlockOf(made);
  const int size = kFirstBlock << block;
  auto fresh = std::make_unique<Slot[]>(static_cast<std::size_t>(size));
  for (int i = 0; i < size; ++i) fresh[static_cast<std::size_t>(i)].index = base_ + BlockStart(block) + i;
  Slot* expected = nullptr;
  // Another split may install the same block meanwhile; its block stays and ours goes.
  if (blocks_[block].compare_exchange_strong(expected, fresh.get(), std::memory_order_acq_rel,
                                             std::memory_order_acquire))
    expected = fresh.release();
  return expected[made - BlockStart(block)];
}

int TkyProgressFeed::Split(int Index, std::int64_t At) {
  Slot& source = SlotAt(Index);
  if (At <= 0) throw EListError(FormatMessage("Split point out of bounds (%d)", {std::to_string(At)}));
  // The slot is there before its index is taken: a block that cannot be had leaves no index
  // handed out that would hold back every later split.
  int index = next_.load();
  Slot* slot = nullptr;
  do {
    if (index == TCollection::MaxCount)
      throw EListError(
          FormatMessage("List count out of bounds (%d)", {std::to_string(TCollection::MaxCount)}));
    slot = &InstallSlot(index);
  } while (!next_.compare_exchange_weak(index, index + 1));
  Slot& part = *slot;
  part.source = Index;
  part.at = At;
  // The moment of the split for the source's amounts: what arrives after this comes after
  // the split (the drain holds the part's amounts back while a split of it is pending).
  source.splits.fetch_add(1);
  part.ready.store(1, std::memory_order_release);
  return index;
}

void TkyProgressFeed::Enqueue(Slot& slot) {
  pushed_.fetch_add(1);
  slot.next.store(nullptr, std::memory_order_relaxed);
  Slot* before = last_.exchange(&slot, std::memory_order_acq_rel);
  before->next.store(&slot, std::memory_order_release);
}

inline TkyProgressFeed::Slot* TkyProgressFeed::Pop() {
  Slot* first = first_;
  Slot* next = first->next.load(std::memory_order_acquire);
  if (first == &stub_) {
    if (next == nullptr) return nullptr;
    first_ = first = next;
    next = next->next.load(std::memory_order_acquire);
  }
  if (next != nullptr) {
    first_ = next;
    return first;
  }
  // first looks like the last: unless a producer has swapped itself in after it and not yet
  // linked it, the stub goes behind it so that first can leave the queue.
  if (first != last_.load(std::memory_order_acquire)) return nullptr;
  stub_.next.store(nullptr, std::memory_order_relaxed);
  Slot* before = last_.exchange(&stub_, std::memory_order_acq_rel);
  before->next.store(&stub_, std::memory_order_release);
  next = first->next.load(std::memory_order_acquire);
  if (next == nullptr) return nullptr;
  first_ = next;
  return first;
}

void TkyProgressFeed::ApplySplit(const Slot& part) {
  const int source = part.source;
  TkyResourceStateItem* item = list_->Items(source);
  if (part.at < item->Size()) {
    list_->SplitPart(source, part.at);
  } else {
    TkyResourceStateItem* added = list_->Add();
    added->SetOffset(static_cast<std::int64_t>(static_cast<std::uint64_t>(item->Offset()) +
                                               static_cast<std::uint64_t>(item->Size())));
  }
  ++SlotAt(source).splitsApplied;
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
  const std::uint64_t end = pushed_.load();
  const int handedOut = next_.load();
  if (popped_ == end && base_ + made_ == handedOut) return 0;

  draining_ = true;
  int changed = 0;
  bool batch = false;  // opened at the first real change, so that empty entries notify nothing
  auto openBatch = [&] {
    if (batch) return;
    list_->BeginUpdate();
    batch = true;
  };
  try {
    // The splits first, in the order of their indices, each appending the part its index
    // names; one not written yet holds back those after it.
    while (base_ + made_ < handedOut) {
      const int index = base_ + made_;
      Slot* part = FindSlot(index);
      if (part == nullptr || part->ready.load(std::memory_order_acquire) == 0) break;
      if (list_->RemovalEpoch() != epoch_ || list_->Count() != index) {
        detached_ = true;
        break;
      }
      openBatch();
      ApplySplit(*part);
      ++made_;
      ++changed;
    }
    for (; !detached_ && popped_ != end; ++popped_) {
      Slot* slot = Pop();
      // A producer has queued this slot but not linked it yet: the rest waits for the next
      // drain, in order.
      if (slot == nullptr) break;
      const int index = slot->index;
      // A part whose split is not applied yet, or a part still to be made: its changes wait
      // for the split, in the queue (where the part stays marked, so nobody queues it twice).
      if (index >= base_ + made_ || slot->splits.load() != slot->splitsApplied) {
        Enqueue(*slot);
        continue;
      }
      // Unqueued first: a change made after this point queues the part again. The status
      // is taken before the amount, so that the amounts its producer added before setting it
      // come with it.
      // A load that finds nothing spares the exchange: a change that lands after it finds
      // the part unqueued and queues it again.
      slot->queued.exchange(0);
      const std::uint32_t status = slot->status.load() != 0 ? slot->status.exchange(0) : 0;
      const std::uint64_t amount = slot->pending.load() != 0 ? slot->pending.exchange(0) : 0;
      if (slot->splits.load() != slot->splitsApplied) {
        // A split of the part began while its changes were taken: some may belong after it,
        // so all of them go back, behind the split. A status set since stays, as the later.
        if (amount != 0) slot->pending.fetch_add(amount);
        std::uint32_t none = 0;
        if (status != 0) slot->status.compare_exchange_strong(none, status);
        MarkChanged(*slot);
        continue;
      }
      if (status == 0 && amount == 0) continue;
      // A change handler that ran inside this batch despite it (a list that notifies per
      // change) may have removed items: then nothing more is applied.
      if (list_->RemovalEpoch() != epoch_ || index >= list_->Count()) {
        detached_ = true;
        break;
      }
      openBatch();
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
