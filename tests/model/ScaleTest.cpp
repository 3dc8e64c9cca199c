// The model at scale: the running total and status counts against plain sums, batches of
// changes with one notification, and item storage whose addresses never move.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "model/kyResourceState.h"

using namespace ky;

namespace {

// Each scripted step changes a list, and slow loops over its parts then rebuild the total, the
// status counts, the bit width and the combined status to compare them with the figures the list
// keeps. The tests of stamps and of the change record work the other way round: they take a stamp,
// make changes and ask the list what happened since. Recording begins with the first such
// question, so those tests ask once before the changes they want described. OtherChanges supplies
// the same set of changes to the stamp test and the record test, and Since turns the callback
// interface into a vector.
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();

// Adds in unsigned arithmetic because the amounts may pass the signed range, where overflow is
// undefined; unsigned sums wrap. For kMax, kMax and kMin the result is kMax - 1.
std::int64_t PlainTotal(const TkyResourceStateList& list) {
  std::uint64_t sum = 0;
  for (int i = 0; i < list.Count(); ++i) sum += static_cast<std::uint64_t>(list.Items(i)->Processed());
  return static_cast<std::int64_t>(sum);
}

// The whole status by its rule, from the parts as they are.
TkyResourceStatus PlainStatus(const TkyResourceStateList& list) {
  // Statuses of 6 and above are left out of the count, since they would index past the array. Such
  // a part has no say in the result.
  int count[6] = {};
  for (int i = 0; i < list.Count(); ++i)
    if (list.Items(i)->Status() < 6) ++count[list.Items(i)->Status()];
  TkyResourceStatus result = rsUnknown;
  // The order of this list is the precedence: the first status held by at least one part wins,
  // however many parts hold a later one. One rsProcess part outweighs ten rsFailed ones.
  for (TkyResourceStatus s : {rsProcess, rsTerminated, rsFailed, rsErrors, rsSuccess})
    if (count[s] > 0) {
      result = s;
      break;
    }
  // The common status counts only when no part is in process, terminated, failed or with errors.
  // If all parts are rsSuccess and the common status is rsFailed, the result is rsFailed; with one
  // rsErrors part it stays rsErrors.
  if ((result == rsUnknown || result == rsSuccess) && list.CommonStatus() != rsUnknown)
    result = list.CommonStatus();
  return result;
}

// The bit width of the largest |Processed|, part by part.
int PlainBitWidth(const TkyResourceStateList& list) {
  int width = 0;
  for (int i = 0; i < list.Count(); ++i) {
    const std::int64_t p = list.Items(i)->Processed();
    // Negating in unsigned form also works for kMin, whose magnitude of 2^63 has no signed
    // counterpart.
    const std::uint64_t magnitude = p < 0 ? 0 - static_cast<std::uint64_t>(p) : static_cast<std::uint64_t>(p);
    // The bound of 64 comes first in the loop condition because shifting a 64-bit value by 64 is
    // undefined, and kMin does use all 64 bits. Zero gives 0, 255 gives 8 and -256 gives 9.
    int w = 0;
    while (w < 64 && (magnitude >> w) != 0) ++w;
    width = std::max(width, w);
  }
  return width;
}

// Uses only non-fatal checks, so one wrong figure does not hide the others, and the trace names
// the step that led to it.
void ExpectTotalsMatch(const TkyResourceStateList& list, const std::string& where) {
  SCOPED_TRACE(where);
  EXPECT_EQ(list.GetTotalProcessed(), PlainTotal(list));
  EXPECT_EQ(list.ProcessedBitWidth(), PlainBitWidth(list));
  EXPECT_EQ(list.GetStatus(), PlainStatus(list));
  // A part whose status is none of these six appears in no count, so the counts may add up to less
  // than Count().
  for (TkyResourceStatus s : {rsUnknown, rsSuccess, rsFailed, rsErrors, rsProcess, rsTerminated}) {
    int plain = 0;
    for (int i = 0; i < list.Count(); ++i) plain += list.Items(i)->Status() == s ? 1 : 0;
    EXPECT_EQ(list.StatusCount(s), plain) << "status " << int{s};
  }
}

}  // namespace

TEST(ModelTotals, RunningTotalAndCountsEqualPlainSumsAfterEveryStep) {
  struct Step {
    const char* name;
    // Receives both lists so that a step can move data between them; most steps use only the
    // first.
    std::function<void(TkyResourceStateList& a, TkyResourceStateList& b)> run;
  };
  struct Row {
    const char* name;
    std::vector<Step> steps;
  };
  // The item is looked up when the step runs, not when the table is built, because the lists do
  // not exist yet and earlier steps may shift the indexes.
  const auto set = [](int i, std::int64_t v) {
    return [i, v](TkyResourceStateList& a, TkyResourceStateList&) { a.SetProcessed(a.Items(i), v); };
  };
  // Takes a plain int so that the table can also pass values with no enumerator, such as 200.
  const auto status = [](int i, int s) {
    return [i, s](TkyResourceStateList& a, TkyResourceStateList&) {
      a.SetStatus(a.Items(i), static_cast<TkyResourceStatus>(s));
    };
  };
  // In the wrapping row the total goes kMax, -2, kMax - 1, -6, then kMax - 5 once the kMin part is
  // deleted, then 250 and -1. The bit width falls from 64 to 63 with that delete, to 8 when 255
  // replaces kMax, and rises to 9 for -256. So the width has to shrink as well as grow.
  const std::vector<Row> rows = {
      {"set, reset and delete",
       {{"init", [](auto& a, auto&) { a.InitItems(4, 400); }},
        {"set", set(1, 70)},
        {"set again", set(1, 30)},
        {"status", status(2, rsFailed)},
        {"process", status(3, rsProcess)},
        {"delete a part with an amount", [](auto& a, auto&) { a.Delete(1); }},
        {"reset", [](auto& a, auto&) { a.ResetStatistics(); }},
        {"delete the last", [](auto& a, auto&) { a.Delete(a.Count() - 1); }},
        {"add", [](auto& a, auto&) { a.Add(); }},
        {"clear", [](auto& a, auto&) { a.Clear(); }}}},
      {"wrapping amounts",
       {{"init", [](auto& a, auto&) { a.InitItems(3, 3); }},
        {"max", set(0, kMax)},
        {"max again", set(1, kMax)},
        {"min", set(2, kMin)},
        {"back down", set(1, -5)},
        {"delete the min", [](auto& a, auto&) { a.Delete(2); }},
        {"the last wide amount goes down", set(0, 255)},
        {"one more bit", set(1, -256)}}},
      {"statuses outside the six",
       {{"init", [](auto& a, auto&) { a.InitItems(2, 10); }},
        {"odd status", status(0, 200)},
        {"back to errors", status(0, rsErrors)},
        {"common", [](auto& a, auto&) { a.SetStatus(nullptr, rsSuccess); }}}},
      {"items from other lists",
       {{"init both",
         [](auto& a, auto& b) {
           a.InitItems(3, 300);
           b.InitItems(2, 20);
           // Gives the second list one part with a wide amount and one with a status, so that the
           // item assignments below bring in something the first list's figures must pick up.
           b.SetProcessed(b.Items(0), kMax);
           b.SetStatus(b.Items(1), rsTerminated);
         }},
        {"item assigned from the other list", [](auto& a, auto& b) { a.Items(1)->Assign(b.Items(0)); }},
        {"status assigned from the other list", [](auto& a, auto& b) { a.Items(2)->Assign(b.Items(1)); }},
        {"the other list's item set through this list",
         [](auto& a, auto& b) {
           // These items belong to b although the calls go through a, so the amount and the status
           // must land in b's figures and leave a's alone. The loop below checks only a, hence the
           // check of b here.
           a.SetProcessed(b.Items(1), 11);
           a.SetStatus(b.Items(0), rsFailed);
           ExpectTotalsMatch(b, "the other list");
         }},
        {"list assigned", [](auto& a, auto& b) { a.Assign(&b); }},
        {"assigned to itself", [](auto& a, auto&) { a.Assign(&a); }},
        {"failed assign", [](auto& a, auto&) { EXPECT_THROW(a.Assign(nullptr), EConvertError); }}}},
      {"a handler that deletes while parts are added",
       {{"init with a handler",
         [](auto& a, auto&) {
           // Acts only at exactly three parts, so once the list has grown that far each further
           // add is answered by a delete, in the middle of InitItems. Parts remain afterwards for
           // the next step to set.
           a.SetOnChanged([&a](TObject*) {
             if (a.Count() == 3) a.Delete(0);
           });
           a.InitItems(5, 50);
           // Takes the handler off again so that the steps after this one run without it.
           a.SetOnChanged(nullptr);
         }},
        {"set", set(0, 9)}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // A new pair of lists for each row; within a row every step builds on what the steps before it
    // left.
    TkyResourceStateList a, b;
    for (const Step& step : row.steps) {
      step.run(a, b);
      ExpectTotalsMatch(a, step.name);
    }
  }
}

TEST(ModelBatches, ABatchNotifiesOnceAtTheOutermostEndAndKeepsTheStatisticsCurrent) {
  TkyResourceStateList list;
  list.InitItems(4, 4000);
  int notifications = 0;
  // Starts at a value the total does not take here, so a handler that never ran cannot pass for
  // one that saw the right total.
  std::int64_t totalSeen = -1;
  // Reads the total from inside the handler, which shows that the figures are already current when
  // the notification arrives.
  list.SetOnChanged([&](TObject*) {
    ++notifications;
    totalSeen = list.GetTotalProcessed();
  });

  // Two levels, so that the first EndUpdate closes only the inner one.
  list.BeginUpdate();
  list.BeginUpdate();
  // The amounts are 100, 200, 300 and 400, which make the 1000 expected below.
  for (int i = 0; i < 4; ++i) {
    list.SetProcessed(list.Items(i), 100 * (i + 1));
    list.SetStatus(list.Items(i), rsProcess);
  }
  // A null item sets the list's common status. The parts in rsProcess take precedence over it, so
  // GetStatus still reports rsProcess.
  list.SetStatus(nullptr, rsSuccess);
  // Values and totals are current inside the batch, without a notification.
  EXPECT_EQ(list.GetTotalProcessed(), 1000);
  EXPECT_EQ(list.GetStatus(), rsProcess);
  EXPECT_EQ(notifications, 0);
  list.EndUpdate();
  EXPECT_EQ(notifications, 0) << "an inner batch closes silently";
  list.EndUpdate();
  EXPECT_EQ(notifications, 1);
  EXPECT_EQ(totalSeen, 1000);

  // Outside a batch every change notifies at once, as before.
  list.SetProcessed(list.Items(0), 5);
  list.SetStatus(list.Items(0), rsFailed);
  // One notification from the batch and one for each of the two single changes.
  EXPECT_EQ(notifications, 3);
  list.EndUpdate();  // unbalanced: ignored
  EXPECT_EQ(notifications, 3);
}

TEST(ItemStore, ItemsKeepTheirAddressesWhileTheListGrowsAndShrinks) {
  TkyResourceStateList list;
  list.InitItems(1000, 1000);
  // Raw pointers taken before the growth; they are compared with the items at the same indexes
  // afterwards.
  std::vector<TkyResourceStateItem*> held;
  for (int i = 0; i < list.Count(); ++i) held.push_back(list.Items(i));
  for (int i = 0; i < 5000; ++i) list.Add();  // past the reserved block
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(list.Items(i), held[static_cast<std::size_t>(i)]);
  // A total of 1000 over 1000 parts gives each part a size of 1, so the last one starts at 999.
  EXPECT_EQ(list.Items(999)->Offset(), 999);

  // Deleted slots are reused without disturbing the rest.
  list.Delete(10);
  // Whatever slot this part gets, it must show nothing of a part that was there before: offset,
  // amount and status are those of a new one.
  TkyResourceStateItem* added = list.Add();
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(added->Offset(), 0);
  EXPECT_EQ(added->Processed(), 0);
  EXPECT_EQ(added->Status(), rsUnknown);
  // Deleting part 10 moves the later parts down by one index but not in memory, so the former part
  // 11 now answers to index 10 at its old address.
  EXPECT_EQ(list.Items(10), held[11]);
  EXPECT_EQ(list.Items(10)->Index(), 10);

  // An emptied list starts over with fresh storage.
  list.Clear();
  list.InitItems(3, 30);
  EXPECT_EQ(list.Items(2)->Offset(), 20);
  EXPECT_EQ(list.GetTotalProcessed(), 0);
}

// Large lists keep their items and index in arrays mapped on their own; those arrays are
// counted while in use, reused by the next list of the same size, and their items are as
// fresh ones.
TEST(ItemStore, LargeListsCountTheirMappedArraysAndStartFresh) {
  // The counter belongs to the class and not to one list, so the test compares differences and not
  // absolute values.
  const std::size_t before = TCollection::MappedItemBytes();
  // The second round is the one that meets reused arrays. The amount 7 and the status rsFailed set
  // at the end of the first round must not show through in part 123456.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    TkyResourceStateList list;
    list.InitItems(200000, 2000000);
    // A lower bound only, because the index array counts too.
    EXPECT_GE(TCollection::MappedItemBytes() - before, std::size_t{200000} * sizeof(TkyResourceStateItem));
    // Each part has a size of 2000000 / 200000 = 10, so the last starts at 199999 * 10.
    EXPECT_EQ(list.Items(199999)->Offset(), 1999990);
    EXPECT_EQ(list.Items(123456)->Processed(), 0);
    EXPECT_EQ(list.Items(123456)->Status(), rsUnknown);
    list.SetProcessed(list.Items(123456), 7);
    list.SetStatus(list.Items(123456), rsFailed);
    EXPECT_EQ(list.Items(123456)->Index(), 123456);
  }
  // Each list was destroyed at the end of its round, and by then its arrays must have left the
  // count.
  EXPECT_EQ(TCollection::MappedItemBytes(), before);
}

namespace {

struct ChangeRow {
  const char* name;
  std::function<void()> change;
};

// The changes of a list of at least four parts other than a part's Processed or Status.
std::vector<ChangeRow> OtherChanges(TkyResourceStateList& list, TkyResourceStateList& other) {
  // The closures hold references to both lists, which must outlive the returned rows, and they
  // look items up only when run. The order matters to a caller that runs them all on one list: the
  // steps that need part 2 or 3 come before Assign, which leaves only the other list's parts, and
  // InitItems follows Clear.
  return {
      {"SetOffset", [&] { list.Items(2)->SetOffset(7); }},
      {"SetSize", [&] { list.Items(2)->SetSize(9); }},
      {"item Assign", [&] { list.Items(0)->Assign(other.Items(0)); }},
      {"Add", [&] { list.Add(); }},
      {"Delete", [&] { list.Delete(3); }},
      {"ResetStatistics", [&] { list.ResetStatistics(); }},
      {"Assign", [&] { list.Assign(&other); }},
      {"Clear", [&] { list.Clear(); }},
      {"InitItems", [&] { list.InitItems(2, 20); }},
  };
}

}  // namespace

TEST(ModelStamps, EveryChangeOfWhatThePartsShowGivesANewStamp) {
  TkyResourceStateList list, other;
  list.InitItems(4, 40);
  other.InitItems(1, 10);
  // Gives the other list's part an amount, so that assigning it brings a value along.
  other.SetProcessed(other.Items(0), 4);
  std::vector<ChangeRow> rows = {
      {"SetProcessed", [&] { list.SetProcessed(list.Items(0), 5); }},
      {"SetStatus", [&] { list.SetStatus(list.Items(1), rsFailed); }},
      {"an item of this list set through another list", [&] { other.SetProcessed(list.Items(1), 3); }},
  };
  // The shared rows go last because they end by replacing and clearing the parts that the three
  // rows above need.
  for (ChangeRow& row : OtherChanges(list, other)) rows.push_back(std::move(row));
  for (const ChangeRow& row : rows) {
    SCOPED_TRACE(row.name);
    const std::uint64_t before = list.ChangeStamp();
    row.change();
    EXPECT_NE(list.ChangeStamp(), before);
    // Holds after Assign too: a list that has taken over another's parts still has a stamp of its
    // own.
    EXPECT_NE(list.ChangeStamp(), other.ChangeStamp());
  }
}

namespace {

// The changes a list reports since a stamp, or nullopt when it cannot describe them.
std::optional<std::vector<TkyPartChange>> Since(const TkyResourceStateList& list, std::uint64_t stamp) {
  // Changes collected before a refusal would be thrown away with the vector, so callers see either
  // the full answer or none. An empty vector means that nothing changed, which is not the same as
  // nullopt. Asking also starts the recording, even though the list is const here.
  std::vector<TkyPartChange> changes;
  if (!list.ChangesSince(stamp, [&](const TkyPartChange& c) { changes.push_back(c); })) return std::nullopt;
  return changes;
}

}  // namespace

TEST(ModelChangeRecord, RecordsProcessedAndStatusChangesInOrderFromTheFirstQuestion) {
  TkyResourceStateList list, other;
  list.InitItems(4, 40);
  const std::uint64_t unasked = list.ChangeStamp();
  list.SetProcessed(list.Items(0), 3);
  // Nothing was recorded before the first question: only the current stamp is known.
  EXPECT_FALSE(Since(list, unasked).has_value());
  // From here on the list is being asked, so the changes below are recorded.
  const std::uint64_t start = list.ChangeStamp();
  ASSERT_TRUE(Since(list, start).has_value());
  EXPECT_TRUE(Since(list, start)->empty());

  list.SetProcessed(list.Items(1), 7);
  // The batch holds back notifications, not the record: both changes made inside it appear as
  // entries of their own.
  list.BeginUpdate();
  list.SetStatus(list.Items(1), rsFailed);
  other.SetProcessed(list.Items(2), -5);  // an item of this list, set through another list
  list.EndUpdate();
  const auto changes = Since(list, start);
  ASSERT_TRUE(changes.has_value());
  ASSERT_EQ(changes->size(), 3u);
  const TkyPartChange& a = (*changes)[0];
  // Four parts share 40, so part 1 lies at 10 with size 10. An entry carries both amount and
  // status, and the one that did not change has equal old and new values.
  EXPECT_EQ(std::tuple(a.Offset, a.Size, a.OldProcessed, a.NewProcessed, a.OldStatus, a.NewStatus),
            std::tuple(10, 10, 0, 7, rsUnknown, rsUnknown));
  const TkyPartChange& b = (*changes)[1];
  EXPECT_EQ(std::tuple(b.OldProcessed, b.NewProcessed, b.OldStatus, b.NewStatus),
            std::tuple(7, 7, rsUnknown, rsFailed));
  const TkyPartChange& c = (*changes)[2];
  EXPECT_EQ(std::tuple(c.Offset, c.OldProcessed, c.NewProcessed), std::tuple(20, 0, -5));
  EXPECT_EQ(std::tuple(a.Index, b.Index, c.Index), std::tuple(1, 1, 2));
  // The newest entry bears the list's current stamp, so a reader can go on from the last stamp it
  // was given.
  EXPECT_EQ(c.Stamp, list.ChangeStamp());
  EXPECT_LT(a.Stamp, b.Stamp);
  // From a later stamp, only what came after it; another list's record is its own.
  const auto later = Since(list, b.Stamp);
  ASSERT_TRUE(later.has_value());
  ASSERT_EQ(later->size(), 1u);
  EXPECT_EQ((*later)[0].Stamp, c.Stamp);
  // A stamp the list has not reached yet cannot be described either.
  EXPECT_FALSE(Since(list, list.ChangeStamp() + 1).has_value());
}

TEST(ModelChangeRecord, AnyOtherChangeBreaksTheRecord) {
  TkyResourceStateList list, other;
  other.InitItems(1, 10);
  // The rows are made while the list is still empty, which works because each closure fetches its
  // items only when it runs.
  for (const ChangeRow& row : OtherChanges(list, other)) {
    SCOPED_TRACE(row.name);
    // Rebuilds four parts for every row, since the row before may have left fewer or changed their
    // layout.
    list.Clear();
    list.InitItems(4, 40);
    const std::uint64_t start = list.ChangeStamp();
    ASSERT_TRUE(Since(list, start).has_value());
    // A change the record can describe comes first, so the row has to break a record that already
    // holds an entry.
    list.SetProcessed(list.Items(1), 2);
    row.change();
    EXPECT_FALSE(Since(list, start).has_value());
    // Work done from the parts as they are now can follow again.
    const std::uint64_t now = list.ChangeStamp();
    // After the Clear row there is no part to change, so the expected answer is an empty list of
    // changes and not a refusal.
    if (list.Count() > 0) list.SetStatus(list.Items(0), rsErrors);
    const auto after = Since(list, now);
    ASSERT_TRUE(after.has_value());
    EXPECT_EQ(after->size(), list.Count() > 0 ? 1u : 0u);
  }
}

// InitItems makes its parts in one go where nothing can watch the adds; a change handler, or
// a derived class, sees every add as before. Either way the parts, the totals and the record
// of changes are the same.
class TWatchingList : public TkyResourceStateList {
public:
  int added = 0;

protected:
  void Notify(TCollectionItem* Item, TCollectionNotification Action) override {
    if (Action == cnAdded) ++added;
    // Passes the call on so that the list's own handling of the notification still takes place.
    TkyResourceStateList::Notify(Item, Action);
  }
};

TEST(ModelInitItems, MakesInOneGoWhatAddingPartByPartMakes) {
  struct Row {
    std::int64_t count, totalSize;
    bool busy;
  };
  // Past the largest block of items (87381 of 48 bytes) too.
  const Row rows[] = {{1, 0, false},   {1, 7, true},    {3, 10, false},      {7, 3, false},
                      {3, -30, false}, {5, 5000, true}, {4101, kMax, false}, {100000, 999999937, false}};
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.count) + " parts of " + std::to_string(row.totalSize));
    // Only the first list has neither a handler nor an overridden Notify, so it alone may make its
    // parts in one go; the other two are the yardstick.
    TkyResourceStateList quiet, watched;
    TWatchingList derived;
    int notified = 0;
    watched.SetOnChanged([&notified](TObject*) { ++notified; });
    std::vector<std::uint64_t> before;
    for (TkyResourceStateList* list : {&quiet, &watched, static_cast<TkyResourceStateList*>(&derived)}) {
      list->SetBusy(row.busy);
      before.push_back(list->ChangeStamp());
      // Asking starts the recording on each list, so InitItems has a live record to break.
      ASSERT_TRUE(list->ChangesSince(list->ChangeStamp(), [](const TkyPartChange&) {}));
    }
    // Drops whatever was counted during the setup above, so that only the notifications of
    // InitItems remain.
    notified = 0;
    for (TkyResourceStateList* list : {&quiet, &watched, static_cast<TkyResourceStateList*>(&derived)})
      list->InitItems(row.count, row.totalSize);
    EXPECT_EQ(notified, row.count);
    EXPECT_EQ(derived.added, row.count);
    std::size_t at = 0;
    for (TkyResourceStateList* list : {&quiet, &watched, static_cast<TkyResourceStateList*>(&derived)}) {
      SCOPED_TRACE(at);
      ASSERT_EQ(list->Count(), row.count);
      EXPECT_EQ(list->TotalSize(), row.totalSize);
      EXPECT_EQ(list->Busy(), row.busy);
      // Setting the list busy marks no part as busy, so this is 0 in the busy rows too.
      EXPECT_EQ(list->BusyCount(), 0);
      ExpectTotalsMatch(*list, "after InitItems");
      // The index advances here, once per list, so this loop must visit the lists in the order in
      // which the stamps were stored.
      EXPECT_FALSE(list->ChangesSince(before[at++], [](const TkyPartChange&) {}));
    }
    for (int i = 0; i < quiet.Count(); ++i) {
      const TkyResourceStateItem* made = quiet.Items(i);
      const TkyResourceStateItem* added = watched.Items(i);
      ASSERT_EQ(
          std::tuple(made->Offset(), made->Size(), made->Processed(), made->Status(), made->Busy()),
          std::tuple(added->Offset(), added->Size(), added->Processed(), added->Status(), added->Busy()))
          << "part " << i;
      // Parts made in one go must still know their list and their place in it.
      ASSERT_EQ(std::tuple(made->Collection(), made->Index()), std::tuple(&quiet, i));
      ASSERT_EQ(derived.Items(i)->Offset(), made->Offset());
      ASSERT_EQ(derived.Items(i)->Size(), made->Size());
    }
    // The record starts afresh at the list's stamp and then describes the same changes.
    const auto last = static_cast<int>(row.count - 1);
    for (TkyResourceStateList* list : {&quiet, &watched}) {
      const std::uint64_t start = list->ChangeStamp();
      ASSERT_TRUE(list->ChangesSince(start, [](const TkyPartChange&) { ADD_FAILURE() << "a change"; }));
      list->SetProcessed(list->Items(last), 5);
      list->SetStatus(list->Items(0), rsProcess);
      const auto changes = Since(*list, start);
      ASSERT_TRUE(changes.has_value());
      ASSERT_EQ(changes->size(), 2u);
      EXPECT_EQ(std::tuple((*changes)[0].Index, (*changes)[0].Offset, (*changes)[0].Size),
                std::tuple(last, quiet.Items(last)->Offset(), quiet.Items(last)->Size()));
      EXPECT_EQ(std::tuple((*changes)[1].Index, (*changes)[1].NewStatus), std::tuple(0, rsProcess));
      ExpectTotalsMatch(*list, "after changes");
    }
    // Parts added later come after the made ones.
    TkyResourceStateItem* more = quiet.Add();
    ASSERT_NE(more, nullptr);
    EXPECT_EQ(more->Index(), row.count);
    ExpectTotalsMatch(quiet, "after an add");
  }
}

// The record hands its changes over in at most two runs, oldest first, whether the ring is
// filling, full or wrapped, from any stamp it still describes.
TEST(ModelChangeRecord, RunsHoldTheChangesInOrderWhereverTheRingWraps) {
  const std::size_t kept = TkyResourceStateList::kRecordedChanges;
  // An empty ring, one entry, one short of full, exactly full, the first overwrite, half a turn
  // past full, and several turns.
  for (const std::size_t made :
       {std::size_t{0}, std::size_t{1}, kept - 1, kept, kept + 1, kept + kept / 2, 3 * kept + 5}) {
    SCOPED_TRACE(made);
    TkyResourceStateList list;
    list.InitItems(10, 100);
    // Entry n is the stamp after n changes. Change number i therefore lies just after stamps[i]
    // and has the amount i, which lets the amounts serve as sequence numbers.
    std::vector<std::uint64_t> stamps{list.ChangeStamp()};
    ASSERT_TRUE(list.ChangesSince(stamps[0], [](const TkyPartChange&) {}));
    for (std::size_t i = 0; i < made; ++i) {
      // The very first call sets 0 where 0 already stands, and the test still expects it in the
      // record.
      list.SetProcessed(list.Items(static_cast<int>(i % 10)), static_cast<std::int64_t>(i));
      stamps.push_back(list.ChangeStamp());
    }
    // From the oldest stamp the ring describes (the start while nothing was dropped) to the last.
    const std::size_t oldest = made > kept ? made - kept : 0;
    // The std::min keeps the unsigned subtraction from wrapping when no change was made. In that
    // case oldest + 1 lies past the end and is skipped below.
    for (const std::size_t from :
         {oldest, oldest + 1, (oldest + made) / 2, made - std::min<std::size_t>(made, 1), made}) {
      if (from > made) continue;
      SCOPED_TRACE(from);
      std::vector<std::int64_t> values;
      std::size_t runs = 0;
      ASSERT_TRUE(list.ChangeRunsSince(stamps[from], [&](const TkyPartChange* first, std::size_t count) {
        ++runs;
        // A run is never empty; when nothing changed since the stamp, the callback is simply not
        // called.
        EXPECT_GT(count, 0u);
        for (std::size_t k = 0; k < count; ++k) values.push_back(first[k].NewProcessed);
      }));
      EXPECT_LE(runs, 2u);
      std::vector<std::int64_t> expected;
      for (std::size_t i = from; i < made; ++i) expected.push_back(static_cast<std::int64_t>(i));
      EXPECT_EQ(values, expected);
      // The call that hands over single changes must give the same sequence as the runs.
      const auto one = Since(list, stamps[from]);
      ASSERT_TRUE(one.has_value());
      ASSERT_EQ(one->size(), expected.size());
      for (std::size_t k = 0; k < expected.size(); ++k) ASSERT_EQ((*one)[k].NewProcessed, expected[k]);
    }
    if (oldest > 0) {
      // One stamp earlier, the first change needed is gone. The list must refuse without handing
      // over the part it still has.
      EXPECT_FALSE(list.ChangeRunsSince(stamps[oldest - 1], [](const TkyPartChange*, std::size_t) {
        ADD_FAILURE() << "a run of a broken record";
      }));
    }
  }
}

TEST(ModelChangeRecord, KeepsOnlyTheNewestChanges) {
  TkyResourceStateList list;
  list.InitItems(10, 100);
  const std::uint64_t start = list.ChangeStamp();
  ASSERT_TRUE(Since(list, start).has_value());
  const std::size_t kept = TkyResourceStateList::kRecordedChanges;
  for (std::size_t i = 0; i < kept; ++i)
    list.SetProcessed(list.Items(static_cast<int>(i % 10)), static_cast<std::int64_t>(i));
  // Exactly as many as it keeps: still complete.
  ASSERT_TRUE(Since(list, start).has_value());
  EXPECT_EQ(Since(list, start)->size(), kept);
  const std::uint64_t middle = list.ChangeStamp();
  // One change more than fits pushes out the oldest, so the start can no longer be answered while
  // the stamp just before this change still can.
  list.SetProcessed(list.Items(0), -1);
  EXPECT_FALSE(Since(list, start).has_value());
  const auto recent = Since(list, middle);
  ASSERT_TRUE(recent.has_value());
  ASSERT_EQ(recent->size(), 1u);
  EXPECT_EQ((*recent)[0].NewProcessed, -1);
}
