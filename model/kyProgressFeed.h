// Progress from worker threads: a hand-off from any number of threads to the one thread
// that owns a TkyResourceStateList (the GUI thread), without locks and without losing or
// reordering anything.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "kyProgressExport.h"
#include "model/kyResourceState.h"
#include "toolkit/core/Classes.h"

namespace ky {

// A feed serves the parts a list has when the feed is made, one slot per part.
//
// Producers, on any thread and at any time: Add(index, amount) adds to a part's processed
// amount and SetStatus(index, status) sets its status. Both are wait-free: no lock, no
// allocation, no loop that waits for another thread. A slot fills a cache line of its own,
// so threads that work on different parts never write the same line; only the first change
// of a part after each drain also takes a place in a shared queue of changed parts.
//
// The owner of the list, on its own thread: Drain() applies everything that has arrived
// since the last drain inside one batch of the list (one notification, so a bar repaints
// once) and returns how many parts changed. Its cost grows with the parts that changed, not
// with the parts the list has.
//
// Exact: after the producers have stopped and one more Drain(), every part's Processed is
// its amount before plus the sum of every Add for it (wrapping as signed 64-bit), and its
// status is the last one set for it. Of two SetStatus calls for one part, the later one in
// the part's own order wins; what one thread added to a part before it set a status arrives
// no later than that status.
//
// The list changing while the feed is bound:
// - Parts appended to the list keep every index the feed serves; the new parts are not
//   served (Count() stays), and an index beyond Count() is refused as any other.
// - When the list loses or replaces items (Delete, Clear, Assign), an index may name
//   another part than before. The next Drain() notices it, applies nothing, throws away what
//   was pending and leaves the feed detached: from then on producers may go on calling Add
//   and SetStatus safely, but nothing more reaches the list. Make a new feed for the new
//   parts.
// - The list must outlive every call of Drain(); the feed never touches the list otherwise.
//
// The producers must have stopped calling before the feed is destroyed.
//
// The feed takes 64 bytes per part for its slots and 8 bytes per part for its queue.
class KY_EXPORT TkyProgressFeed : public TObject {
public:
  // Serves the parts List holds now. Raises Exception for no list.
  explicit TkyProgressFeed(TkyResourceStateList* List);
  ~TkyProgressFeed() override;

  TkyResourceStateList* List() const { return list_; }
  // The number of parts served: the list's Count() when the feed was made.
  int Count() const { return count_; }

  // Any thread. Adds Amount (any value, wrapping) to the part at Index. An index outside
  // 0..Count()-1 raises EListError "Feed index out of bounds (%d)" and changes nothing.
  void Add(int Index, std::int64_t Amount) {
    Slot& slot = SlotAt(Index);
    slot.pending.fetch_add(static_cast<std::uint64_t>(Amount));
    MarkChanged(slot, Index);
  }
  // Any thread. Sets the status of the part at Index; the last one set before a drain is
  // the one applied. Index errors as for Add.
  void SetStatus(int Index, TkyResourceStatus Status) {
    Slot& slot = SlotAt(Index);
    slot.status.store(kStatusSet | Status);
    MarkChanged(slot, Index);
  }

  // The list's thread only. Applies what has arrived since the last drain in one batch of
  // the list and returns the number of parts whose amount or status changed; 0 (and no
  // batch, no notification) when nothing did. A call from inside the list's change handler
  // while a drain runs returns 0 and does nothing.
  int Drain();
  // True once a drain has found that the list lost or replaced items since the feed was
  // made; nothing reaches the list any more.
  bool Detached() const { return detached_; }

private:
  static constexpr std::uint32_t kStatusSet = 0x100;
  static constexpr std::size_t kLine = 64;

  // One part's pending changes. Written by producers, emptied by the drain.
  struct alignas(kLine) Slot {
    std::atomic<std::uint64_t> pending{0};  // the sum of Adds not yet applied, wrapping
    std::atomic<std::uint32_t> status{0};   // kStatusSet | status, or 0 for none
    std::atomic<std::uint32_t> queued{0};   // 1 while the part waits in the queue
  };

  Slot& SlotAt(int index) const {
    if (index < 0 || index >= count_) [[unlikely]]
      IndexError(index);
    return slots_[static_cast<std::size_t>(index)];
  }
  // After a change: the first change since the part was last drained queues the part.
  // Sequentially consistent, with the drain's side, so that a change the drain has not
  // taken always leaves its part queued.
  void MarkChanged(Slot& slot, int index) {
    if (slot.queued.load() == 0 && slot.queued.exchange(1) == 0) Enqueue(index);
  }
  void Enqueue(int index);
  [[noreturn]] void IndexError(int index) const;

  TkyResourceStateList* list_;
  int count_;
  std::uint64_t epoch_;
  std::unique_ptr<Slot[]> slots_;
  // The queue of changed parts: a ring of capacity_ (a power of two, at least Count())
  // entries, each holding a part index in its low 32 bits and, in its high 32 bits, the
  // round of the ring it was written in, so that the drain can tell a written entry from
  // one whose producer has taken its place but not yet stored it. A part is in the queue at
  // most once, so the ring never holds more than Count() entries.
  std::unique_ptr<std::atomic<std::uint64_t>[]> ring_;
  std::uint64_t mask_;
  unsigned roundShift_;
  alignas(kLine) std::atomic<std::uint64_t> tail_{0};  // next place a producer takes
  alignas(kLine) std::uint64_t head_ = 0;              // next place the drain reads
  bool detached_ = false;
  bool draining_ = false;
};

}  // namespace ky
