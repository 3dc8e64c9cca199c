#include "toolkit/core/Collections.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <new>
#include <string>
#include <utility>
#include <vector>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace ky {

// --- Large arrays ------------------------------------------------------------------------

namespace {

constexpr std::size_t kMaxBlockBytes = std::size_t{4} << 20;

#if defined(__linux__)
// Arrays of at least kLarge bytes are mapped on their own. Those of kHugePage and more are
// aligned to it and advised as huge pages: the first touch of fresh memory costs a fault per
// page, which dominates making a list of a million parts when pages are small.
constexpr std::size_t kLarge = std::size_t{256} << 10;
constexpr std::size_t kPage = std::size_t{4} << 10;
constexpr std::size_t kHugePage = std::size_t{2} << 20;

bool IsMapped(std::size_t bytes) { return bytes >= kLarge; }
std::size_t MappedSize(std::size_t bytes) {
  const std::size_t unit = bytes >= kHugePage ? kHugePage : kPage;
  return (bytes + unit - 1) / unit * unit;
}

// Freed mapped arrays kept for the next ones of the same size, as the C heap keeps what it
// frees: a list made after another of its size costs no fresh pages. Up to kKeptBytes; never
// destroyed, so that lists freed while the process exits still find it.
constexpr std::size_t kKeptBytes = std::size_t{32} << 20;
struct TKept {
  std::mutex lock;
  std::vector<std::pair<void*, std::size_t>> arrays;  // address, mapped size
  std::size_t bytes = 0;
};
TKept& Kept() {
  static TKept& kept = *new TKept;
  return kept;
}

void* Map(std::size_t size) {
  {
    TKept& kept = Kept();
    const std::lock_guard<std::mutex> hold(kept.lock);
    for (auto it = kept.arrays.begin(); it != kept.arrays.end(); ++it) {
      if (it->second != size) continue;
      void* array = it->first;
      kept.arrays.erase(it);
      kept.bytes -= size;
      return array;
    }
  }
  // Mappings are page-aligned; for a huge page, map one more than needed and give back
  // what lies outside the aligned range.
  const std::size_t align = size >= kHugePage ? kHugePage : kPage;
  const std::size_t span = align == kPage ? size : size + align;
  void* mapped = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) throw std::bad_alloc();
  const auto base = reinterpret_cast<std::uintptr_t>(mapped);
  const std::uintptr_t aligned = (base + align - 1) & ~(std::uintptr_t{align} - 1);
  if (aligned > base) munmap(mapped, aligned - base);
  if (base + span > aligned + size)
    munmap(reinterpret_cast<void*>(aligned + size), base + span - (aligned + size));
  // Advice only: without huge pages the array works the same, only its first touch is slower.
  if (align == kHugePage) madvise(reinterpret_cast<void*>(aligned), size, MADV_HUGEPAGE);
  return reinterpret_cast<void*>(aligned);
}

void Unmap(void* array, std::size_t size) {
  {
    TKept& kept = Kept();
    const std::lock_guard<std::mutex> hold(kept.lock);
    if (kept.bytes + size <= kKeptBytes) {
      try {
        kept.arrays.emplace_back(array, size);
        kept.bytes += size;
        return;
      } catch (const std::bad_alloc&) {
        // No room to note it: the array is given back instead (FreeLarge must not throw).
      }
    }
  }
  munmap(array, size);
}

// The caller is about to write all of [array, array + bytes), part of a mapped array: its
// pages are asked for in one call, present and writable, rather than one fault at a time at
// the first touch (which on some machines costs ten times as much). Pages already present
// (a kept array) are only looked at. Advice only: a kernel without MADV_POPULATE_WRITE (before
// 5.14) refuses it, and the pages come at the first touch as before.
void PopulateForWriting(void* array, std::size_t bytes) {
  if (!IsMapped(bytes)) return;
  const auto first = reinterpret_cast<std::uintptr_t>(array);
  const std::uintptr_t from = (first + kPage - 1) & ~(std::uintptr_t{kPage} - 1);
  const std::uintptr_t to = (first + bytes) & ~(std::uintptr_t{kPage} - 1);
#if defined(MADV_POPULATE_WRITE)
  if (from < to) madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE);
#else
  static_cast<void>(from);
  static_cast<void>(to);
#endif
}
#else
bool IsMapped(std::size_t) { return false; }
std::size_t MappedSize(std::size_t bytes) { return bytes; }
void* Map(std::size_t) { throw std::bad_alloc(); }
void Unmap(void*, std::size_t) {}
void PopulateForWriting(void*, std::size_t) {}
#endif

std::atomic<std::size_t> mappedBytes{0};

}  // namespace

void* collections_detail::AllocateLarge(std::size_t bytes, std::size_t align) {
  if (!IsMapped(bytes)) return ::operator new(bytes, std::align_val_t(align));
  void* array = Map(MappedSize(bytes));
  mappedBytes.fetch_add(MappedSize(bytes), std::memory_order_relaxed);
  return array;
}

void collections_detail::FreeLarge(void* array, std::size_t bytes, std::size_t align) noexcept {
  if (!IsMapped(bytes)) {
    ::operator delete(array, std::align_val_t(align));
    return;
  }
  mappedBytes.fetch_sub(MappedSize(bytes), std::memory_order_relaxed);
  Unmap(array, MappedSize(bytes));
}

std::size_t TCollection::MappedItemBytes() { return mappedBytes.load(std::memory_order_relaxed); }

// --- TCollection::TItemStore -------------------------------------------------------------

TCollection::TItemStore::TItemStore(std::size_t size, std::size_t align)
    : slotSize_((size + align - 1) / align * align),
      align_(align),
      maxBlockSlots_(std::max<std::size_t>(16, kMaxBlockBytes / slotSize_)) {}

TCollection::TItemStore::~TItemStore() { FreeAll(); }

void TCollection::TItemStore::AddBlock(std::size_t slots) {
  blocks_.reserve(blocks_.size() + 1);
  void* storage = collections_detail::AllocateLarge(slots * slotSize_, align_);
  blocks_.emplace_back(storage, slots);
  unused_ += slots;
  total_ += slots;
}

void* TCollection::TItemStore::Allocate() {
  if (!free_.empty()) {
    void* slot = free_.back();
    free_.pop_back();
    return slot;
  }
  while (current_ < blocks_.size() && used_ == blocks_[current_].second) {
    ++current_;
    used_ = 0;
  }
  // Blocks double the capacity, as a vector would, from 16 slots up to the largest block.
  if (current_ == blocks_.size()) AddBlock(std::clamp<std::size_t>(total_, 16, maxBlockSlots_));
  --unused_;
  return static_cast<std::byte*>(blocks_[current_].first) + used_++ * slotSize_;
}

std::byte* TCollection::TItemStore::AllocateRun(std::size_t want, std::size_t& got) {
  if (!free_.empty() || want <= 1) {
    got = 1;
    return static_cast<std::byte*>(Allocate());
  }
  while (current_ < blocks_.size() && used_ == blocks_[current_].second) {
    ++current_;
    used_ = 0;
  }
  if (current_ == blocks_.size()) AddBlock(std::clamp<std::size_t>(total_, 16, maxBlockSlots_));
  got = std::min(want, blocks_[current_].second - used_);
  std::byte* run = static_cast<std::byte*>(blocks_[current_].first) + used_ * slotSize_;
  used_ += got;
  unused_ -= got;
  return run;
}

void TCollection::TItemStore::ReturnRunEnd(std::size_t count) {
  used_ -= count;
  unused_ += count;
}

void TCollection::TItemStore::Release(void* slot) { free_.push_back(slot); }

void TCollection::TItemStore::Reserve(std::size_t extra) {
  std::size_t have = free_.size() + unused_;
  while (have < extra) {
    const std::size_t slots = std::min(extra - have, maxBlockSlots_);
    AddBlock(slots);
    // The caller means to add the items: every slot of the block will be written.
    PopulateForWriting(blocks_.back().first, slots * slotSize_);
    have += slots;
  }
}

void TCollection::TItemStore::FreeAll() {
  for (const auto& block : blocks_)
    collections_detail::FreeLarge(block.first, block.second * slotSize_, align_);
  blocks_.clear();
  free_.clear();
  current_ = used_ = unused_ = total_ = 0;
}

// --- TCollection -------------------------------------------------------------------------

namespace {

TCollectionItemClass OrDefault(TCollectionItemClass itemClass) {
  return itemClass.construct ? itemClass : TCollection::ItemClass<TCollectionItem>();
}

}  // namespace

void TCollection::IndexError(int index) {
  throw EListError(FormatMessage("List index out of bounds (%d)", {std::to_string(index)}));
}

void TCollection::CountError(std::int64_t count) {
  throw EListError(FormatMessage("List count out of bounds (%d)", {std::to_string(count)}));
}

TCollection::TCollection(TCollectionItemClass itemClass)
    : itemClass_(OrDefault(itemClass)), store_(itemClass_.size, itemClass_.align) {}

TCollection::~TCollection() {
  // Last first, as Clear does; no Update while the collection goes away. The slots are not
  // given back one by one (a list of a million parts would grow a list of free slots of 8 MB
  // on its way out): the store frees its blocks whole.
  while (!items_.empty()) {
    TCollectionItem* item = items_.back();
    items_.pop_back();
    item->~TCollectionItem();
  }
}

TCollectionItem* TCollection::MakeItem(int index) {
  void* storage = store_.Allocate();
  TCollectionItem* item = nullptr;
  try {
    item = itemClass_.construct(storage);
  } catch (...) {
    store_.Release(storage);
    throw;
  }
  item->collection_ = this;
  item->index_ = index;
  return item;
}

void TCollection::AppendQuietlyWith(int count, TInitItem init, void* context) {
  if (count <= 0) return;
  if (count > MaxCount - Count()) CountError(std::int64_t{Count()} + count);
  Reserve(count);
  const std::size_t slotSize = store_.SlotSize();
  for (int k = 0; k < count;) {
    std::size_t got = 0;
    std::byte* run = store_.AllocateRun(static_cast<std::size_t>(count - k), got);
    std::size_t placed = 0;  // slots of the run that hold an item of the sequence
    try {
      for (; placed < got; ++k) {
        TCollectionItem* item = itemClass_.construct(run + placed * slotSize);
        item->collection_ = this;
        item->index_ = Count();
        items_.push_back(item);  // within the room made above: no allocation, no throw
        ++placed;
        init(context, item, k);
      }
    } catch (...) {
      store_.ReturnRunEnd(got - placed);
      throw;
    }
  }
}

void TCollection::DestroyItem(TCollectionItem* item) {
  void* storage = dynamic_cast<void*>(item);  // the start of the most derived object
  item->~TCollectionItem();
  store_.Release(storage);
}

void TCollection::FreeStoreIfEmpty() {
  if (items_.empty()) store_.FreeAll();
}

void TCollection::Changed() {
  if (updateCount_ == 0) Update(nullptr);
}

void TCollection::Reserve(int Extra) {
  if (Extra <= 0) return;
  const std::size_t before = items_.capacity();
  items_.reserve(items_.size() + static_cast<std::size_t>(Extra));
  // A new index: the adds to come write it up to the size asked for (the part up to the
  // present size is written by the copy).
  if (items_.capacity() != before)
    PopulateForWriting(items_.data() + items_.size(),
                       static_cast<std::size_t>(Extra) * sizeof(TCollectionItem*));
  store_.Reserve(static_cast<std::size_t>(Extra));
}

TCollectionItem* TCollection::Add() {
  if (Count() == MaxCount) CountError(MaxCount);
  const int index = Count();
  TCollectionItem* item = MakeItem(index);
  try {
    items_.push_back(item);
  } catch (...) {
    DestroyItem(item);
    throw;
  }
  Notify(item, cnAdded);
  Changed();
  // Only compares addresses: a handler that removed the item has destroyed it.
  const bool kept = index < Count() && items_[static_cast<std::size_t>(index)] == item;
  return kept ? item : nullptr;
}

void TCollection::Delete(int Index) {
  if (Index < 0 || Index >= Count()) IndexError(Index);
  ++removalEpoch_;
  TCollectionItem* item = items_[static_cast<std::size_t>(Index)];
  Notify(item, cnDeleting);
  items_.erase(items_.begin() + Index);
  DestroyItem(item);
  for (std::size_t i = static_cast<std::size_t>(Index); i < items_.size(); ++i)
    items_[i]->index_ = static_cast<int>(i);
  FreeStoreIfEmpty();
  Changed();
}

void TCollection::Clear() {
  if (items_.empty()) return;
  ++removalEpoch_;
  BeginUpdate();
  while (!items_.empty()) {
    TCollectionItem* item = items_.back();
    Notify(item, cnDeleting);
    items_.pop_back();
    DestroyItem(item);
  }
  FreeStoreIfEmpty();
  EndUpdate();
}

void TCollection::BeginUpdate() { ++updateCount_; }

void TCollection::EndUpdate() {
  if (updateCount_ == 0) return;
  --updateCount_;
  Changed();
}

void TCollection::Assign(const TPersistent* Source) {
  const auto* source = dynamic_cast<const TCollection*>(Source);
  if (source == nullptr) {
    TPersistent::Assign(Source);
    return;
  }
  if (source == this) {
    BeginUpdate();
    EndUpdate();
    return;
  }
  // Every copy is made before anything is replaced; a failed copy destroys the copies
  // made so far and leaves the collection as it was.
  TItemIndex copies;
  try {
    copies.reserve(source->items_.size());
    for (TCollectionItem* from : source->items_) {
      copies.push_back(MakeItem(static_cast<int>(copies.size())));
      copies.back()->Assign(from);
    }
  } catch (...) {
    while (!copies.empty()) {
      DestroyItem(copies.back());
      copies.pop_back();
    }
    FreeStoreIfEmpty();
    throw;
  }
  ++removalEpoch_;
  BeginUpdate();
  TItemIndex old = std::move(items_);
  items_ = std::move(copies);
  while (!old.empty()) {
    TCollectionItem* item = old.back();
    old.pop_back();
    Notify(item, cnDeleting);
    DestroyItem(item);
  }
  FreeStoreIfEmpty();
  for (TCollectionItem* item : items_) Notify(item, cnAdded);
  EndUpdate();
}

void TCollection::Update(TCollectionItem* /*Item*/) {}

void TCollection::Notify(TCollectionItem* /*Item*/, TCollectionNotification /*Action*/) {}

}  // namespace ky
