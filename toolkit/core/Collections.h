// Ordered, owning collections of persistent items with batched change notification.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

#include "kyProgressExport.h"
#include "toolkit/core/Classes.h"

namespace ky {

class TCollection;

namespace collections_detail {

// Storage for the large arrays of collections (item blocks, the index of a large list). On
// Linux, arrays of 256 KB and more are mapped on their own, those of 2 MB and more as huge
// pages, and freed ones are kept for reuse up to a few tens of megabytes; smaller arrays come
// from operator new. FreeLarge takes the size and alignment AllocateLarge was given.
KY_EXPORT void* AllocateLarge(std::size_t bytes, std::size_t align);
KY_EXPORT void FreeLarge(void* array, std::size_t bytes, std::size_t align) noexcept;

template <typename T>
struct TLargeAllocator {
  using value_type = T;
  TLargeAllocator() = default;
  template <typename U>
  TLargeAllocator(const TLargeAllocator<U>&) {}
  T* allocate(std::size_t n) { return static_cast<T*>(AllocateLarge(n * sizeof(T), alignof(T))); }
  void deallocate(T* p, std::size_t n) noexcept { FreeLarge(p, n * sizeof(T), alignof(T)); }
  friend bool operator==(const TLargeAllocator&, const TLargeAllocator&) { return true; }
};

}  // namespace collections_detail

// One element of a TCollection. The collection creates and destroys its items; an item
// knows the collection it belongs to and its position in it.
class KY_EXPORT TCollectionItem : public TPersistent {
public:
  TCollectionItem() = default;

  // The owning collection, or nullptr while the item is being made.
  TCollection* Collection() const { return collection_; }
  // Zero-based position in the owning collection; -1 when the item has none.
  int Index() const { return index_; }

private:
  friend class TCollection;
  TCollection* collection_ = nullptr;
  int index_ = -1;
};

// How a collection makes the items of its item class: the size and alignment of one item
// and a function that constructs one, every field at its default, in storage of that size.
// Collections keep their items in blocks of such storage, so an item's address stays the
// same for its whole life and adding an item costs no allocation of its own.
struct TCollectionItemClass {
  std::size_t size = 0;
  std::size_t align = 0;
  TCollectionItem* (*construct)(void* storage) = nullptr;
};

// Why TCollection::Notify is called: an item has just joined the sequence, or is about to
// leave it and be destroyed.
enum TCollectionNotification : std::uint8_t { cnAdded, cnDeleting };

// An ordered sequence of owned items of one item class, indices 0 to Count() - 1 in the
// order of addition. Every change of the sequence calls the virtual Update(nullptr),
// unless a batch (BeginUpdate / EndUpdate) is open; closing the outermost batch calls it
// once. Destroying the collection destroys its items without calling Update.
class KY_EXPORT TCollection : public TPersistent {
public:
  // Indices are signed 32-bit, so a collection never holds more than this many items.
  static constexpr int MaxCount = 2147483647;

  // An item class without a constructor stands for TCollectionItem itself.
  explicit TCollection(TCollectionItemClass itemClass);
  ~TCollection() override;

  // The item class T, which must derive from TCollectionItem.
  template <typename T>
  static TCollectionItemClass ItemClass() {
    static_assert(std::is_base_of_v<TCollectionItem, T>);
    return {sizeof(T), alignof(T), [](void* storage) -> TCollectionItem* { return new (storage) T(); }};
  }

  // Appends a new item of the item class, then notifies (outside a batch, before the
  // caller has set anything on the item). Raises EListError "List count out of bounds (%d)"
  // when the collection already holds MaxCount items. Returns nullptr when a change
  // handler removed the new item while Add notified.
  TCollectionItem* Add();
  // The item at Index; EListError "List index out of bounds (%d)" outside 0..Count()-1.
  // Inline, with its bounds check: per-item loops of the model and of painting call it.
  TCollectionItem* Items(int Index) const {
    if (Index < 0 || Index >= Count()) [[unlikely]]
      IndexError(Index);
    return items_[static_cast<std::size_t>(Index)];
  }
  int Count() const { return static_cast<int>(items_.size()); }
  // Makes room for Count() + Extra items, so that adding them allocates nothing more.
  void Reserve(int Extra);
  // Bytes that all collections of the process hold mapped outside the C heap (their large
  // arrays, see collections_detail), for memory accounting beside the heap's statistics.
  static std::size_t MappedItemBytes();
  // Calls visit(item) for each item in order. visit must not add or remove items; the walk
  // keeps the list's bounds in registers, even when visit is not inlined.
  template <typename Visit>
  void ForEachItem(Visit visit) const {
    for (TCollectionItem* item : items_) visit(item);
  }
  // The index of the first item from From on (0 when From is negative) that Pred accepts,
  // or Count(). Pred must not change the collection and may be asked about a few items past
  // the one found: long scans test four items a step, without a bounds check per item.
  template <typename Pred>
  int FindFrom(int From, Pred pred) const {
    const std::size_t n = items_.size();
    auto i = static_cast<std::size_t>(From < 0 ? 0 : From);
    for (; i + 4 <= n; i += 4) {
      const bool a = pred(items_[i]), b = pred(items_[i + 1]);
      const bool c = pred(items_[i + 2]), d = pred(items_[i + 3]);
      if (a | b | c | d) return static_cast<int>(a ? i : b ? i + 1 : c ? i + 2 : i + 3);
    }
    for (; i < n; ++i)
      if (pred(items_[i])) return static_cast<int>(i);
    return static_cast<int>(n);
  }

  // Destroys the item at Index, then notifies. EListError for an index outside the list.
  void Delete(int Index);
  // Destroys every item, the last first, inside one batch: one notification in all,
  // none for an empty collection.
  void Clear();

  void BeginUpdate();
  // Closes a batch; closing the outermost one calls Update(nullptr). An unbalanced call
  // (no batch open) is ignored.
  void EndUpdate();
  int UpdateCount() const { return updateCount_; }

  // Changes whenever items are removed or replaced (Delete, Clear, Assign), never when one
  // is appended. Whoever keeps indices into the collection can tell from it whether an
  // index still names the item it named: while it is unchanged, it does.
  std::uint64_t RemovalEpoch() const { return removalEpoch_; }

  // From another collection: its items are replaced by copies of the source's items,
  // made by each new item's Assign, and Update runs exactly once, also for an empty
  // source. All copies are made before anything is replaced, so a source item that this
  // item class cannot copy raises EConvertError and leaves the collection unchanged.
  // Assigning a collection to itself keeps its items and still notifies once. Any other
  // source falls back to TPersistent::Assign.
  void Assign(const TPersistent* Source) override;

protected:
  // Appends Count new items of the item class, calling init(item, k) on the k-th right after
  // it is made and put in place, without calling Notify or Update for any of them: for a
  // derived class that accounts for all of them at once for what its Notify would have done
  // for each, and notifies as it sees fit. Room for all is made first (as Reserve does), so
  // running out of memory or a Count beyond MaxCount (EListError "List count out of bounds
  // (%d)") leaves the collection as it was; a throw from an item's constructor or from init
  // leaves the items made before it appended.
  template <typename Init>
  void AppendQuietly(int Count, Init init);

  // The change hook: Item is the changed item or nullptr for a change of the sequence.
  // The base does nothing.
  virtual void Update(TCollectionItem* Item);
  // Called for each item that joins the sequence (Add, Assign; before Add notifies) and
  // for each item about to leave it (Delete, Clear, Assign), never while the collection
  // is destroyed. It must not change the sequence. The base does nothing.
  virtual void Notify(TCollectionItem* Item, TCollectionNotification Action);

private:
  // Storage for items: fixed-size slots in blocks that never move, handed out block after
  // block. Released slots are reused; when the last item goes, every block is freed. Blocks
  // are at most a few megabytes, from AllocateLarge.
  class TItemStore {
  public:
    TItemStore(std::size_t size, std::size_t align);
    ~TItemStore();
    TItemStore(const TItemStore&) = delete;
    TItemStore& operator=(const TItemStore&) = delete;
    void* Allocate();
    // Up to want slots in a row that were never handed out, at least one (a new block when
    // none is left); got says how many. Reused slots are not in a row: while there are any, a
    // run is one of them.
    std::byte* AllocateRun(std::size_t want, std::size_t& got);
    // Takes back the last count slots of the run AllocateRun handed out last.
    void ReturnRunEnd(std::size_t count);
    std::size_t SlotSize() const { return slotSize_; }
    void Release(void* slot);
    // Makes sure that the next Extra allocations take no new block.
    void Reserve(std::size_t extra);
    void FreeAll();

  private:
    void AddBlock(std::size_t slots);
    std::size_t slotSize_, align_, maxBlockSlots_;
    std::vector<std::pair<void*, std::size_t>> blocks_;  // storage, slots in it
    std::size_t current_ = 0;                            // the block slots are handed out from
    std::size_t used_ = 0;                               // slots of the current block handed out
    std::size_t unused_ = 0;                             // slots of all blocks never handed out
    std::size_t total_ = 0;                              // slots of all blocks
    std::vector<void*> free_;                            // released slots
  };

  [[noreturn]] static void IndexError(int index);
  [[noreturn]] static void CountError(std::int64_t count);
  TCollectionItem* MakeItem(int index);
  using TInitItem = void (*)(void* context, TCollectionItem* item, int k);
  void AppendQuietlyWith(int count, TInitItem init, void* context);
  // Destroys an item that is no longer in the sequence and releases its slot.
  void DestroyItem(TCollectionItem* item);
  // An empty collection gives its storage back.
  void FreeStoreIfEmpty();
  void Changed();

  TCollectionItemClass itemClass_;
  TItemStore store_;
  using TItemIndex = std::vector<TCollectionItem*, collections_detail::TLargeAllocator<TCollectionItem*>>;
  TItemIndex items_;
  int updateCount_ = 0;
  std::uint64_t removalEpoch_ = 0;
};

template <typename Init>
void TCollection::AppendQuietly(int Count, Init init) {
  AppendQuietlyWith(
      Count, [](void* context, TCollectionItem* item, int k) { (*static_cast<Init*>(context))(item, k); },
      &init);
}

}  // namespace ky
