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

// A feed serves the parts a list has when the feed is made, one slot per part, and the
// parts its own splits add.
//
// Producers, on any thread and at any time: Add(index, amount) adds to a part's processed
// amount and SetStatus(index, status) sets its status. Both are wait-free: no lock, no
// allocation, no loop that waits for another thread. A slot fills a cache line of its own,
// so threads that work on different parts never write the same line; only the first change
// of a part after each drain also takes a place in a shared queue of changed parts.
//
// Split(index, at) cuts a part in two, as the list's SplitPart does, and returns the new
// part's index at once; Add and SetStatus take that index at once, from any thread. Split is
// lock-free (it may retry when another split takes an index at the same moment, and
// allocates a block of slots now and then); it never holds up Add or SetStatus.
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
// Splits: a drain applies the splits that have arrived, in the order of the indices they
// handed out, before anything sent to either half with or after the split. A split cuts the
// part as the list holds it then: what was sent to the part before the split but has not
// been drained yet lands on the half that keeps the index, as does what comes after. Each
// new part is appended to the list, so its index is the list's index for it; a split whose
// point lies at or past the part's end by then (the part was split since, for one) appends
// an empty part at the part's end and leaves the part as it was, so that the index still
// names a part.
//
// The list changing while the feed is bound:
// - Parts the owner appends to the list keep every index the feed serves; they are not
//   served (Count() does not count them), and an index beyond Count() is refused as any
//   other. The feed's splits append parts too, so the two cannot share the list's indices:
//   a drain that finds the list longer than the parts the feed knows when it comes to apply
//   a split detaches, as below, rather than hand producers indices of the owner's parts.
// - When the list loses or replaces items (Delete, Clear, Assign), an index may name
//   another part than before. The next Drain() notices it, applies nothing, throws away what
//   was pending and leaves the feed detached: from then on producers may go on calling Add,
//   SetStatus and Split safely, but nothing more reaches the list. Make a new feed for the
//   new parts.
// - The list must outlive every call of Drain(); the feed never touches the list otherwise.
//
// The producers must have stopped calling before the feed is destroyed.
//
// The feed takes 64 bytes per part for its slot, the queue of changed parts running
// through the slots themselves. Parts made by splits take their slots from blocks of 64, 128,
// 256 and so on: at most twice 64 bytes per part made, and 64 slots at least once a split
// has been made.
class KY_EXPORT TkyProgressFeed : public TObject {
public:
  // Serves the parts List holds now. Raises Exception for no list.
  explicit TkyProgressFeed(TkyResourceStateList* List);
  ~TkyProgressFeed() override;

  TkyResourceStateList* List() const { return list_; }
  // The number of parts served: the list's Count() when the feed was made and one more for
  // each Split so far.
  int Count() const { return next_.load(std::memory_order_acquire); }

  // Any thread. Adds Amount (any value, wrapping) to the part at Index. An index outside
  // 0..Count()-1 raises EListError "Feed index out of bounds (%d)" and changes nothing.
  void Add(int Index, std::int64_t Amount) {
    Slot& slot = SlotAt(Index);
    slot.pending.fetch_add(static_cast<std::uint64_t>(Amount));
    MarkChanged(slot);
  }
  // Any thread. Sets the status of the part at Index; the last one set before a drain is
  // the one applied. Index errors as for Add.
  void SetStatus(int Index, TkyResourceStatus Status) {
    Slot& slot = SlotAt(Index);
    slot.status.store(kStatusSet | Status);
    MarkChanged(slot);
  }
  // Any thread. Splits the part at Index at At, counted from the part's start, and returns
  // the new part's index (see Splits above). Index errors as for Add; an At of 0 or less
  // raises EListError "Split point out of bounds (%d)", and a feed that has handed out
  // TCollection::MaxCount indices EListError "List count out of bounds (%d)"; then nothing
  // changes.
  int Split(int Index, std::int64_t At);

  // The list's thread only. Applies what has arrived since the last drain in one batch of
  // the list and returns the number of parts whose amount or status changed, counting each
  // part a split made; 0 (and no batch, no notification) when nothing did. A call from
  // inside the list's change handler while a drain runs returns 0 and does nothing.
  int Drain();
  // True once a drain has found that the list lost or replaced items since the feed was
  // made, or gained parts where a split was to go; nothing reaches the list any more.
  bool Detached() const { return detached_; }

private:
  static constexpr std::uint32_t kStatusSet = 0x100;
  static constexpr std::size_t kLine = 64;
  // Slots of parts made by splits: block b holds kFirstBlock << b slots, enough blocks for
  // every index a list can have.
  static constexpr int kFirstBlock = 64;
  static constexpr int kBlocks = 26;

  // One part's pending changes. Written by producers, emptied by the drain.
  struct alignas(kLine) Slot {
    std::atomic<std::uint64_t> pending{0};  // the sum of Adds not yet applied, wrapping
    std::atomic<std::uint32_t> status{0};   // kStatusSet | status, or 0 for none
    std::atomic<std::uint32_t> queued{0};   // 1 while the part waits in the queue
    std::atomic<Slot*> next{nullptr};       // the queue's link while it waits
    std::atomic<std::uint32_t> splits{0};   // splits of this part handed out
    std::uint32_t splitsApplied = 0;        // of those, the ones drained (the drain's own)
    int index = 0;                          // set before any producer can reach the slot
    // Of a part made by a split: which part it splits and where, written before ready.
    std::atomic<std::uint32_t> ready{0};
    int source = 0;
    std::int64_t at = 0;
  };

  Slot& SlotAt(int index) const {
    if (static_cast<unsigned>(index) < static_cast<unsigned>(base_)) [[likely]]
      return slots_[static_cast<std::size_t>(index)];
    return SplitSlotAt(index);
  }
  Slot& SplitSlotAt(int index) const;
  // The block and the place in it of the slot for index, an index a split handed out.
  static int BlockOf(int madeIndex);
  static int BlockStart(int block) { return kFirstBlock * ((1 << block) - 1); }
  // The slot of a part made by a split, installing its block when nobody has yet.
  Slot& InstallSlot(int index);
  // The slot of a part made by a split, or nullptr while its block is not installed.
  Slot* FindSlot(int index) const;

  // After a change: the first change since the part was last drained queues the part.
  // Sequentially consistent, with the drain's side, so that a change the drain has not
  // taken always leaves its part queued.
  void MarkChanged(Slot& slot) {
    if (slot.queued.load() == 0 && slot.queued.exchange(1) == 0) Enqueue(slot);
  }
  void Enqueue(Slot& slot);
  // The queue's consumer side: the oldest slot whose producer has linked it, or nullptr.
  Slot* Pop();
  void ApplySplit(const Slot& part);
  [[noreturn]] void IndexError(int index) const;

  TkyResourceStateList* list_;
  int base_;  // the parts of the list when the feed was made
  std::uint64_t epoch_;
  std::unique_ptr<Slot[]> slots_;
  std::atomic<Slot*> blocks_[kBlocks] = {};
  alignas(kLine) std::atomic<int> next_{0};  // the next index a split hands out
  // The queue of changed parts, an intrusive list of slots: producers swap themselves in as
  // the last and then link the one before to them, so queueing never waits; the drain takes
  // from the first and leaves a slot whose link is not written yet for the next drain. stub_
  // stands in when the queue would otherwise be empty. A part is in the queue at most once.
  alignas(kLine) std::atomic<Slot*> last_;
  std::atomic<std::uint64_t> pushed_{0};  // slots queued so far, for the drain's bound
  alignas(kLine) Slot* first_;
  std::uint64_t popped_ = 0;
  int made_ = 0;  // parts made by splits that drains have applied
  bool detached_ = false;
  bool draining_ = false;
  Slot stub_;
};

}  // namespace ky
