#include "toolkit/core/Collections.h"

#include <string>
#include <utility>

void TCollection::IndexError(int index) {
  throw EListError(FormatMessage("List index out of bounds (%d)", {std::to_string(index)}));
}

TCollection::TCollection(TCollectionItemFactory itemClass)
    : itemClass_(itemClass ? std::move(itemClass) : ItemClass<TCollectionItem>()) {}

TCollection::~TCollection() {
  // Last first, as Clear does; no Update while the collection goes away.
  while (!items_.empty()) items_.pop_back();
}

std::unique_ptr<TCollectionItem> TCollection::MakeItem(int index) {
  std::unique_ptr<TCollectionItem> item = itemClass_();
  if (!item) throw Exception("The item class of " + ClassName() + " made no item");
  item->collection_ = this;
  item->index_ = index;
  return item;
}

void TCollection::Changed() {
  if (updateCount_ == 0) Update(nullptr);
}

TCollectionItem* TCollection::Add() {
  if (Count() == MaxCount)
    throw EListError(FormatMessage("List count out of bounds (%d)", {std::to_string(MaxCount)}));
  const int index = Count();
  items_.push_back(MakeItem(index));
  TCollectionItem* item = items_.back().get();
  Changed();
  // Only compares addresses: a handler that removed the item has freed it.
  const bool kept = index < Count() && items_[static_cast<std::size_t>(index)].get() == item;
  return kept ? item : nullptr;
}

void TCollection::Delete(int Index) {
  if (Index < 0 || Index >= Count()) IndexError(Index);
  ++removalEpoch_;
  items_.erase(items_.begin() + Index);
  for (std::size_t i = static_cast<std::size_t>(Index); i < items_.size(); ++i)
    items_[i]->index_ = static_cast<int>(i);
  Changed();
}

void TCollection::Clear() {
  if (items_.empty()) return;
  ++removalEpoch_;
  BeginUpdate();
  while (!items_.empty()) items_.pop_back();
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
  std::vector<std::unique_ptr<TCollectionItem>> copies;
  copies.reserve(source->items_.size());
  for (const auto& from : source->items_) {
    copies.push_back(MakeItem(static_cast<int>(copies.size())));
    copies.back()->Assign(from.get());
  }
  ++removalEpoch_;
  BeginUpdate();
  while (!items_.empty()) items_.pop_back();
  items_ = std::move(copies);
  EndUpdate();
}

void TCollection::Update(TCollectionItem* /*Item*/) {}
