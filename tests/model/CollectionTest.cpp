/*
 * Checks what a collection promises about the order and indices of its items, the moments of
 * Update, the destruction of items and the state after a failure. TRecordingCollection makes
 * TTaggedItem objects and notes the Count at each Update, so that a test can compare tags, updates
 * and a destruction log with plain lists. Setting up causes updates too, which is why many tests
 * clear the record right before the step they examine. For failures inside AppendQuietly,
 * TFragileItem throws at a number held in globals, which TQuietCollection's tests set anew for
 * each row.
 */
#include "toolkit/core/Collections.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

using namespace ky;

namespace {

// An item that carries a value to copy and writes its destruction to a shared log.
class TTaggedItem : public TCollectionItem {
public:
  // The log has to outlive the collection, because items write to it as they are destroyed. Items
  // that were given none stay silent.
  ~TTaggedItem() override {
    if (log) log->push_back(tag);
  }
  // Copies the tag but not the log, so that the end of a copy does not show among the entries of
  // its source. A null source or one of another class is left to the base class.
  void Assign(const TPersistent* Source) override {
    if (const auto* source = dynamic_cast<const TTaggedItem*>(Source)) {
      tag = source->tag;
      return;
    }
    TCollectionItem::Assign(Source);
  }
  std::string tag;
  std::vector<std::string>* log = nullptr;
};

// Records the Count seen by every Update call.
class TRecordingCollection : public TCollection {
public:
  TRecordingCollection() : TCollection(ItemClass<TTaggedItem>()) {}
  // Add has already run Update when tag and log are set, so onUpdate sees the new item with an
  // empty tag. It must not remove that item here, as Add would then return null.
  TTaggedItem* AddTagged(const std::string& tag, std::vector<std::string>* log = nullptr) {
    auto* item = static_cast<TTaggedItem*>(Add());
    item->tag = tag;
    item->log = log;
    return item;
  }
  std::string Tags() const {
    std::string tags;
    for (int i = 0; i < Count(); ++i) tags += static_cast<TTaggedItem*>(Items(i))->tag;
    return tags;
  }
  std::vector<int> updates;
  // Runs inside Update, after the count was noted, for tests that react to a notification or
  // forbid one.
  std::function<void()> onUpdate;

protected:
  // A null Item means that the collection as a whole changed, which is the only kind of update
  // these tests cause.
  void Update(TCollectionItem* Item) override {
    EXPECT_EQ(Item, nullptr);
    updates.push_back(Count());
    if (onUpdate) onUpdate();
  }
};

// Persistent but neither a collection nor an item, so a source that Assign has to refuse.
class TUnrelated : public TPersistent {};

}  // namespace

TEST(TCollection, AddUpdatesOncePerItemOutsideABatchAndOnceAtTheOutermostEnd) {
  TRecordingCollection c;
  TCollectionItem* a = c.Add();
  EXPECT_EQ(c.updates, (std::vector<int>{1}));  // ran before Add returned
  EXPECT_EQ(a->Collection(), &c);
  EXPECT_EQ(a->Index(), 0);

  c.BeginUpdate();
  c.BeginUpdate();
  c.Add();
  c.Add();
  c.EndUpdate();
  EXPECT_EQ(c.updates.size(), 1u);  // inner end: still inside a batch
  c.EndUpdate();
  // The first Add reported 1 by itself; the two adds of the batch were reported together as 3.
  EXPECT_EQ(c.updates, (std::vector<int>{1, 3}));
  EXPECT_EQ(c.Items(2)->Index(), 2);

  c.EndUpdate();  // unbalanced: ignored, no Update, depth stays 0
  EXPECT_EQ(c.UpdateCount(), 0);
  EXPECT_EQ(c.updates.size(), 2u);
}

TEST(TCollection, ItemsOutsideTheListRaiseListErrorNamingTheIndex) {
  TRecordingCollection c;
  c.Add();
  c.Add();
  // The first index past the end, the one before the start, and the smallest int, written as a
  // subtraction because 2147483648 does not fit an int.
  for (int index : {2, -1, -2147483647 - 1}) {
    try {
      c.Items(index);
      ADD_FAILURE() << "no exception for " << index;
    } catch (const EListError& e) {
      EXPECT_EQ(e.Message(), "List index out of bounds (" + std::to_string(index) + ")");
    }
  }
  EXPECT_THROW(c.Delete(2), EListError);
  EXPECT_EQ(c.Count(), 2);
}

TEST(TCollection, ClearDestroysLastFirstInOneBatchAndDoesNothingWhenEmpty) {
  std::vector<std::string> log;
  TRecordingCollection c;
  c.Clear();
  EXPECT_TRUE(c.updates.empty());

  c.BeginUpdate();
  for (const char* tag : {"a", "b", "c"}) c.AddTagged(tag, &log);
  c.EndUpdate();
  c.updates.clear();
  c.Clear();
  EXPECT_EQ(log, (std::vector<std::string>{"c", "b", "a"}));
  // A single 0 rather than 2, 1, 0: the three removals share one batch.
  EXPECT_EQ(c.updates, (std::vector<int>{0}));
}

// Destroying the collection destroys every item, last first, without an Update, also after
// deletes left slots to reuse.
TEST(TCollection, DestroyingTheCollectionDestroysEveryItemLastFirst) {
  // Lives outside the block, since the items still write to it while the collection is destroyed.
  std::vector<std::string> log;
  {
    TRecordingCollection c;
    for (const char* tag : {"a", "b", "c", "d"}) c.AddTagged(tag, &log);
    c.Delete(1);
    // The new item may take the memory "b" left, between "a" and "c". Destruction has to follow
    // the places in the list, not the addresses, and so begins with "e".
    c.AddTagged("e", &log);
    log.clear();
    c.updates.clear();
    // Set last, because the adds and the delete above do update.
    c.onUpdate = [] { ADD_FAILURE() << "an update while the collection goes away"; };
  }
  EXPECT_EQ(log, (std::vector<std::string>{"e", "d", "c", "a"}));
}

TEST(TCollection, DeleteRenumbersTheFollowingItemsAndUpdatesOnce) {
  TRecordingCollection c;
  for (const char* tag : {"a", "b", "c"}) c.AddTagged(tag);
  c.updates.clear();
  c.Delete(0);
  EXPECT_EQ(c.Tags(), "bc");
  EXPECT_EQ(c.Items(0)->Index(), 0);
  EXPECT_EQ(c.Items(1)->Index(), 1);
  EXPECT_EQ(c.updates, (std::vector<int>{2}));
}

TEST(TCollection, AssignReplacesItemsByCopiesWithOneUpdateEvenFromAnEmptySource) {
  TRecordingCollection source;
  for (const char* tag : {"x", "y"}) source.AddTagged(tag);
  TRecordingCollection empty;

  TRecordingCollection c;
  c.AddTagged("old");
  c.updates.clear();
  c.Assign(&source);
  EXPECT_EQ(c.Tags(), "xy");
  EXPECT_NE(c.Items(0), source.Items(0));
  EXPECT_EQ(c.Items(1)->Collection(), &c);
  EXPECT_EQ(c.Items(1)->Index(), 1);
  // Only the final count shows: neither the removal of "old" nor the first copy is reported by
  // itself.
  EXPECT_EQ(c.updates, (std::vector<int>{2}));
  EXPECT_EQ(source.Tags(), "xy");

  c.Assign(&empty);
  EXPECT_EQ(c.Count(), 0);
  EXPECT_EQ(c.updates, (std::vector<int>{2, 0}));
  empty.updates.clear();
  // Nothing changes here, yet an assignment that succeeds still reports once.
  empty.Assign(&empty);
  EXPECT_EQ(empty.updates, (std::vector<int>{0}));
}

TEST(TCollection, AssignToItselfKeepsItsItems) {
  TRecordingCollection c;
  for (const char* tag : {"a", "b"}) c.AddTagged(tag);
  c.updates.clear();
  // Source and target are the same object, so clearing the target before copying would lose the
  // items.
  c.Assign(&c);
  EXPECT_EQ(c.Tags(), "ab");
  EXPECT_EQ(c.updates, (std::vector<int>{2}));
}

TEST(TCollection, FailedAssignLeavesTheCollectionAsItWas) {
  // A collection whose items are of another class. The message expected for it names the two item
  // classes, not the collections.
  TCollection plain(TCollection::ItemClass<TCollectionItem>());
  plain.Add();
  TUnrelated unrelated;
  struct Row {
    const char* name;
    const TPersistent* source;
    const char* message;
  };
  const Row rows[] = {
      {"nil", nullptr, "Cannot assign a nil to a TRecordingCollection"},
      {"not a collection", &unrelated, "Cannot assign a TUnrelated to a TRecordingCollection"},
      {"items of another class", &plain, "Cannot assign a TCollectionItem to a TTaggedItem"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TRecordingCollection c;
    for (const char* tag : {"a", "b"}) c.AddTagged(tag);
    c.updates.clear();
    try {
      c.Assign(row.source);
      ADD_FAILURE() << "no exception";
    } catch (const EConvertError& e) {
      EXPECT_EQ(e.Message(), row.message);
    }
    EXPECT_EQ(c.Tags(), "ab");
    EXPECT_TRUE(c.updates.empty());
    // A batch left open by the failure would hold back every later Update.
    EXPECT_EQ(c.UpdateCount(), 0);
  }
}

TEST(TCollection, AddReturnsNothingWhenTheNotificationRemovedTheNewItem) {
  TRecordingCollection c;
  c.AddTagged("a");
  bool removed = false;
  c.onUpdate = [&] {
    if (removed) return;
    // Set before Delete, because Delete updates as well and so enters this callback again. Without
    // the flag, that inner call would remove "a" too.
    removed = true;
    c.Delete(c.Count() - 1);
  };
  // The item is gone by the time Add returns, so null takes the place of a dangling pointer.
  EXPECT_EQ(c.Add(), nullptr);
  EXPECT_EQ(c.Tags(), "a");
}

// The scan tests four items a step, then the rest one by one: a match in each lane of a
// step and in the tail, a start inside a step, starts before and past the ends.
TEST(TCollection, FindFromGivesTheFirstMatchAtOrAfterTheStart) {
  TRecordingCollection c;
  // Counted from item 0, the matches at 2, 8, 9 and 11 fall on lanes 2, 0, 1 and 3 of a step, and
  // the one at 14 in the tail.
  const std::string tags = "..x.....xx.x..x";  // 15 items: three full steps and a tail
  for (char tag : tags) c.AddTagged(std::string(1, tag));
  const auto marked = [](const TCollectionItem* item) {
    return static_cast<const TTaggedItem*>(item)->tag == "x";
  };
  // The plain scan to compare with. A start below 0 counts as 0, and without a match the result is
  // the number of items: from 3 it gives 8, from 15 to 17 it gives 15.
  auto expected = [&](int from) {
    for (int i = from < 0 ? 0 : from; i < static_cast<int>(tags.size()); ++i)
      if (tags[static_cast<std::size_t>(i)] == 'x') return i;
    return static_cast<int>(tags.size());
  };
  for (int from = -3; from <= 17; ++from) EXPECT_EQ(c.FindFrom(from, marked), expected(from)) << from;

  TRecordingCollection empty;
  EXPECT_EQ(empty.FindFrom(0, marked), 0);
}

// Whoever keeps indices into a collection learns from the epoch whether they may now name
// other items: only a removal or a replacement changes it.
TEST(TCollection, RemovalEpochChangesWhenItemsGoOrAreReplaced) {
  struct TCase {
    const char* name;
    std::function<void(TRecordingCollection&)> change;
    bool changes;
  };
  const TCase cases[] = {
      {"Add", [](TRecordingCollection& c) { c.AddTagged("d"); }, false},
      {"BatchWithoutRemoval",
       [](TRecordingCollection& c) {
         c.BeginUpdate();
         c.EndUpdate();
       },
       false},
      {"AssignToItself", [](TRecordingCollection& c) { c.Assign(&c); }, false},
      {"DeleteLast", [](TRecordingCollection& c) { c.Delete(2); }, true},
      {"DeleteFirst", [](TRecordingCollection& c) { c.Delete(0); }, true},
      {"Clear", [](TRecordingCollection& c) { c.Clear(); }, true},
      {"AssignFromAnother",
       [](TRecordingCollection& c) {
         TRecordingCollection other;
         other.AddTagged("x");
         other.AddTagged("y");
         // Three items, as many as c holds, so the epoch has to change although the Count does
         // not.
         other.AddTagged("z");
         c.Assign(&other);
       },
       true},
  };
  for (const TCase& test : cases) {
    SCOPED_TRACE(test.name);
    TRecordingCollection c;
    for (const char* tag : {"a", "b", "c"}) c.AddTagged(tag);
    const std::uint64_t before = c.RemovalEpoch();
    test.change(c);
    // Compares for difference only; by how much the epoch moves is left open.
    EXPECT_EQ(c.RemovalEpoch() != before, test.changes);
  }
  TRecordingCollection empty;
  empty.Clear();
  EXPECT_EQ(empty.RemovalEpoch(), 0u) << "clearing nothing removes nothing";
}

namespace {

// Throws from the constructor of the item numbered throwAt (counted over all collections).
int madeItems = 0;
// With -1 no constructor throws, since madeItems starts at 0 and only grows.
int throwAt = -1;
class TFragileItem : public TCollectionItem {
public:
  TFragileItem() {
    // A failed attempt is counted too, so the next construction gets another number and succeeds.
    if (madeItems++ == throwAt) throw std::runtime_error("no item");
  }
  // Stays 0 until init sets it to k + 1, which tells an item that init missed from the first one.
  int value = 0;
};

// Counts Notify and Update, and lets a test append without either.
class TQuietCollection : public TCollection {
public:
  TQuietCollection() : TCollection(ItemClass<TFragileItem>()) {}
  using TCollection::AppendQuietly;
  int notified = 0, updated = 0;

protected:
  void Notify(TCollectionItem*, TCollectionNotification) override { ++notified; }
  void Update(TCollectionItem*) override { ++updated; }
};

}  // namespace

TEST(TCollection, AppendQuietlyMakesItemsInOrderWithoutNotifyingAndKeepsWhatItMadeWhenOneFails) {
  struct Row {
    const char* name;
    int before, count;  // items added one by one first, then appended
    int failAt;         // the appended item whose constructor (or, below 0, whose init: -1 - k) throws
  };
  // 87381 items of 48 bytes fill a block: the runs of a large append span blocks.
  const Row rows[] = {{"small", 0, 5, 99},
                      {"after adds", 3, 40, 99},
                      {"across blocks", 0, 200000, 999999},
                      {"constructor fails", 2, 30, 17},
                      {"init fails", 0, 30, -1 - 9},
                      {"first fails", 0, 10, 0}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TQuietCollection list;
    for (int i = 0; i < row.before; ++i) list.Add();
    list.notified = list.updated = 0;
    // Restarted after the single adds, so that failAt counts appended items only.
    madeItems = 0;
    throwAt = row.failAt >= 0 ? row.failAt : -1;
    // Undoes the coding of failAt: -10 gives 9 here and -1 for throwAt, while 17 gives -1 here,
    // which no k equals.
    const int initFails = row.failAt < 0 ? -1 - row.failAt : -1;
    std::vector<int> seen;
    auto append = [&] {
      list.AppendQuietly(row.count, [&](TCollectionItem* item, int k) {
        seen.push_back(k);
        EXPECT_EQ(item->Collection(), &list);
        EXPECT_EQ(item->Index(), row.before + k);
        // Init is given an item that is already in the list, with its index and collection in
        // place.
        EXPECT_EQ(list.Items(item->Index()), item);
        // Set before the throw, so that the item whose init fails also passes the value check
        // below.
        static_cast<TFragileItem*>(item)->value = k + 1;
        if (k == initFails) throw std::runtime_error("no init");
      });
    };
    // A number at or beyond count is never reached: 99 with 5 items means no failure, while 17 or
    // a coded 9 with 30 items means one.
    const bool fails = row.failAt < row.count && (row.failAt >= 0 || initFails < row.count);
    if (fails)
      EXPECT_THROW(append(), std::runtime_error);
    else
      append();
    // Switched off before further items are made, here or by the adds of the next row.
    throwAt = -1;
    // Made before the failure (an item whose init threw was made): in the sequence, in order.
    const int made = !fails ? row.count : row.failAt >= 0 ? row.failAt : initFails + 1;
    ASSERT_EQ(list.Count(), row.before + made);
    EXPECT_EQ(seen.size(), static_cast<std::size_t>(made));
    for (int k = 0; k < made; ++k)
      ASSERT_EQ(static_cast<TFragileItem*>(list.Items(row.before + k))->value, k + 1);
    EXPECT_EQ(list.notified, 0);
    EXPECT_EQ(list.updated, 0);
    // The collection goes on as before: a slot a failure left is taken again, no address twice.
    TCollectionItem* next = list.Add();
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->Index(), row.before + made);
    for (int i = 0; i + 1 < list.Count(); ++i) ASSERT_NE(list.Items(i), next);
    if (fails && made > 0) {
      // The new item has to lie directly behind the last one made, so the slot of a failed
      // constructor is not skipped. The row where the first item fails has no such neighbour and
      // is left out.
      EXPECT_EQ(reinterpret_cast<char*>(next),
                reinterpret_cast<char*>(list.Items(row.before + made - 1)) + sizeof(TFragileItem));
    }
  }
}

TEST(TCollection, AppendQuietlyRefusesCountsBeyondIndicesWithTheCollectionUnchanged) {
  TQuietCollection list;
  list.Add();
  try {
    // One item is present, so the sum is 2147483648, one more than an int holds. The count is
    // refused before any item is made, and the message names the full sum, not a wrapped one.
    list.AppendQuietly(TCollection::MaxCount, [](TCollectionItem*, int) { ADD_FAILURE() << "an item"; });
    ADD_FAILURE() << "no error";
  } catch (const EListError& e) {
    EXPECT_EQ(e.Message(), "List count out of bounds (2147483648)");
  }
  EXPECT_EQ(list.Count(), 1);
  list.AppendQuietly(0, [](TCollectionItem*, int) { ADD_FAILURE() << "an item"; });
  // A negative count is treated like 0: no item, no error and nothing removed.
  list.AppendQuietly(-3, [](TCollectionItem*, int) { ADD_FAILURE() << "an item"; });
  EXPECT_EQ(list.Count(), 1);
}
