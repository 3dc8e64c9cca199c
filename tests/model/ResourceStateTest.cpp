/*
 * Checks the list of resource parts: how it splits a total size, ranks part statuses, copies
 * itself, and turns processed amounts and counter ticks into speed and elapsed time. The fixture
 * installs a fake counter, so a test moves time by setting counter.now before an operation that
 * takes a reading. Watch feeds change events into one shared notification count, which tests zero
 * just before the action they measure. The counter frequency is cached outside the individual
 * lists, so once a nonzero value is cached, a new one takes effect only after the cache is reset.
 */
#include "model/kyResourceState.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "toolkit/core/HighResCounter.h"

using namespace ky;

namespace {

constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();

// A counter whose readings the test sets; it counts how often its frequency is asked.
class TFakeCounter : public IHighResCounter {
public:
  bool Query(std::int64_t& count) override {
    // A failed reading leaves count untouched, so the caller has to go by the return value.
    if (!ok) return false;
    count = now;
    return true;
  }
  std::int64_t Frequency() override {
    ++frequencyQueries;
    return frequency;
  }
  std::int64_t now = 0;
  bool ok = true;
  // Ticks per second: at 1000, moving now from 5000 to 7000 means 2 seconds.
  std::int64_t frequency = 1000;
  int frequencyQueries = 0;
};

// A list with a fake counter installed and its notifications counted.
class ResourceStateTest : public ::testing::Test {
protected:
  ResourceStateTest() : scope_(counter) {
    // The cached frequency outlives a single list, so a value left by an earlier test would
    // otherwise be used instead of this fake's. The destructor resets it again so that the fake's
    // frequency does not reach later tests.
    TkyResourceStateList::ResetCounterFrequencyCache();
    Watch(list);
  }
  ~ResourceStateTest() override { TkyResourceStateList::ResetCounterFrequencyCache(); }

  void Watch(TkyResourceStateList& l) {
    // The handler holds references to the fixture and to l, and a single count serves every
    // watched list. A test that watches several lists must therefore zero the count before each
    // measurement.
    l.SetOnChanged([this, &l](TObject* sender) {
      EXPECT_EQ(sender, &l);
      ++notifications;
    });
  }

  // Fills the list with parts of the given (status, processed), without counting that.
  void Fill(TkyResourceStateList& l, const std::vector<std::pair<TkyResourceStatus, std::int64_t>>& parts,
            std::int64_t totalSize = 0) {
    // Parts are made only while l is empty; on a filled list this call would just restart the
    // statistics, and the loop would address the old parts. The statistics start here with nothing
    // processed, so the amounts set below count as progress until a later restart.
    l.InitItems(static_cast<std::int64_t>(parts.size()), totalSize);
    for (std::size_t i = 0; i < parts.size(); ++i) {
      l.SetStatus(l.Items(static_cast<int>(i)), parts[i].first);
      l.SetProcessed(l.Items(static_cast<int>(i)), parts[i].second);
    }
    // Each Add, SetStatus and SetProcessed above notifies a watched list, so the count is cleared
    // last.
    notifications = 0;
  }

  // Declared before scope_, so the counter exists when it is installed and is destroyed only after
  // the scope has ended.
  TFakeCounter counter;
  TkyResourceStateList list;
  int notifications = 0;

private:
  TScopedHighResCounter scope_;
};

// A persistent object that is neither a list nor an item, used as a source that Assign has to
// reject.
class TUnrelated : public TPersistent {};

}  // namespace

TEST_F(ResourceStateTest, NotificationsPerOperation) {
  struct Row {
    const char* name;
    std::function<void(TkyResourceStateList&)> action;
    bool startFilled;
    int expected;
  };
  // Both sources are captured by reference in the rows below, so they must outlive the loop that
  // runs the actions.
  TkyResourceStateList source;
  source.InitItems(3, 30);
  TkyResourceStateList empty;
  // InitItems notifies once per added part, while Assign batches its work into one event even with
  // three items or none. Setting a status or amount on a null item still notifies. Clear stays
  // silent when there is nothing to remove, and the two statistics calls are silent too.
  const std::vector<Row> rows = {
      {"Add", [](auto& l) { l.Add(); }, false, 1},
      {"InitItems on an empty list", [](auto& l) { l.InitItems(5, 5000); }, false, 5},
      {"InitItems on a list with items", [](auto& l) { l.InitItems(5, 5000); }, true, 0},
      {"SetProcessed of an item", [](auto& l) { l.SetProcessed(l.Items(0), 5); }, true, 1},
      {"SetProcessed of none", [](auto& l) { l.SetProcessed(nullptr, 5); }, true, 1},
      {"SetStatus of an item", [](auto& l) { l.SetStatus(l.Items(0), rsFailed); }, true, 1},
      {"SetStatus of none", [](auto& l) { l.SetStatus(nullptr, rsFailed); }, false, 1},
      {"Clear with items", [](auto& l) { l.Clear(); }, true, 1},
      {"Clear when empty", [](auto& l) { l.Clear(); }, false, 0},
      {"Assign from a list", [&](auto& l) { l.Assign(&source); }, true, 1},
      {"Assign from an empty list", [&](auto& l) { l.Assign(&empty); }, false, 1},
      {"Delete", [](auto& l) { l.Delete(1); }, true, 1},
      {"ResetStatistics", [](auto& l) { l.ResetStatistics(); }, true, 0},
      {"UpdateStatistics", [](auto& l) { l.UpdateStatistics(); }, true, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TkyResourceStateList l;
    // Filling comes before Watch, so the events of the setup cannot reach the count.
    if (row.startFilled) l.InitItems(2, 100);
    Watch(l);
    notifications = 0;
    row.action(l);
    EXPECT_EQ(notifications, row.expected);
  }

  {
    // The inner scope destroys the list while its handler is still attached, so an event raised
    // during destruction would be counted.
    TkyResourceStateList doomed;
    doomed.InitItems(2, 100);
    Watch(doomed);
    notifications = 0;
  }
  EXPECT_EQ(notifications, 0) << "destroying a list notifies nothing";
}

TEST_F(ResourceStateTest, InitItemsNotifiesEachAddBeforeThePartIsPlaced) {
  std::vector<std::string> seen;
  // The handler records the count and the newest part's offset and size at the moment of the
  // event. Even the third part, which ends up at offset 20, is still seen as 0/0, so handlers
  // cannot rely on the placement yet.
  list.SetOnChanged([&](TObject*) {
    const TkyResourceStateItem* last = list.Items(list.Count() - 1);
    seen.push_back(std::to_string(list.Count()) + ":" + std::to_string(last->Offset()) + "/" +
                   std::to_string(last->Size()));
  });
  list.InitItems(3, 30);
  EXPECT_EQ(seen, (std::vector<std::string>{"1:0/0", "2:0/0", "3:0/0"}));
  EXPECT_EQ(list.Items(2)->Offset(), 20);
}

TEST_F(ResourceStateTest, InitItemsSplitsTheTotalAndGivesTheRemainderToTheLastPart) {
  struct Row {
    const char* name;
    std::int64_t count, totalSize;
    std::vector<std::pair<std::int64_t, std::int64_t>> parts;  // offset, size
  };
  const std::int64_t third = kMax / 3;
  // The chunk is the total divided by the count, rounded down, and the last part takes what is
  // left: 10 over 3 gives 3, 3 and 4, and 2 over 5 gives four empty parts and one of 2. The
  // largest total leaves a remainder of 1, so its last part is third + 1. A total of zero or less
  // gives empty parts, and a count of zero or less gives none.
  const std::vector<Row> rows = {
      {"even split", 5, 5000, {{0, 1000}, {1000, 1000}, {2000, 1000}, {3000, 1000}, {4000, 1000}}},
      {"remainder to the last", 3, 10, {{0, 3}, {3, 3}, {6, 4}}},
      {"chunk of zero", 5, 2, {{0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 2}}},
      {"one part", 1, 7, {{0, 7}}},
      {"zero total", 4, 0, {{0, 0}, {0, 0}, {0, 0}, {0, 0}}},
      {"negative total", 4, -10, {{0, 0}, {0, 0}, {0, 0}, {0, 0}}},
      {"no parts", 0, 5000, {}},
      {"negative count", -3, 5000, {}},
      {"largest total", 3, kMax, {{0, third}, {third, third}, {2 * third, kMax - 2 * third}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TkyResourceStateList l;
    Watch(l);
    notifications = 0;
    l.InitItems(row.count, row.totalSize);
    // The total is stored as passed, even when it is negative or no part is made.
    EXPECT_EQ(l.TotalSize(), row.totalSize);
    EXPECT_EQ(notifications, static_cast<int>(row.parts.size()));
    std::vector<std::pair<std::int64_t, std::int64_t>> parts;
    for (int i = 0; i < l.Count(); ++i) parts.emplace_back(l.Items(i)->Offset(), l.Items(i)->Size());
    EXPECT_EQ(parts, row.parts);
  }
}

TEST_F(ResourceStateTest, InitItemsOnAListWithItemsOnlyRestartsTheStatistics) {
  counter.now = 100;
  Fill(list, {{rsSuccess, 40}, {rsFailed, 60}}, 200);
  list.SetStatus(nullptr, rsTerminated);
  const std::int64_t offset = list.Items(1)->Offset(), size = list.Items(1)->Size();
  notifications = 0;
  // Moving the clock makes a restart visible: StartTick has to follow to 900.
  counter.now = 900;

  // Both arguments are ignored because the list has items; neither the total nor the two parts
  // change.
  list.InitItems(7, 9999);

  EXPECT_EQ(list.Count(), 2);
  EXPECT_EQ(list.TotalSize(), 200);
  EXPECT_EQ(list.Items(1)->Offset(), offset);
  EXPECT_EQ(list.Items(1)->Size(), size);
  EXPECT_EQ(list.Items(1)->Processed(), 60);
  EXPECT_EQ(list.Items(0)->Status(), rsUnknown);
  EXPECT_EQ(list.Items(1)->Status(), rsUnknown);
  EXPECT_EQ(list.CommonStatus(), rsUnknown);
  EXPECT_EQ(list.StartTick(), 900);
  // The amounts already processed stay and become the new baseline, 40 + 60 = 100, while the part
  // statuses and the common status go back to unknown.
  EXPECT_EQ(list.StartProcessed(), 100);
  EXPECT_EQ(notifications, 0);
}

TEST_F(ResourceStateTest, InitItemsRefusesCountsBeyondIndicesWithTheListUnchanged) {
  // 2147483648 is one more than the largest 32-bit signed index, the smallest count that has to be
  // refused.
  for (std::int64_t count : {std::int64_t{2147483648}, kMax}) {
    SCOPED_TRACE(count);
    TkyResourceStateList l;
    Watch(l);
    notifications = 0;
    try {
      l.InitItems(count, 5000);
      ADD_FAILURE() << "no exception";
    } catch (const EListError& e) {
      EXPECT_EQ(e.Message(), "List count out of bounds (" + std::to_string(count) + ")");
    }
    EXPECT_EQ(l.Count(), 0);
    // The check has to come before the total is stored, or 5000 would be left behind in a list
    // without parts.
    EXPECT_EQ(l.TotalSize(), 0);
    EXPECT_EQ(notifications, 0);
  }
}

TEST_F(ResourceStateTest, InitItemsGoesOnSplittingAfterAHandlerChangesTheList) {
  // Each Add is followed by that item's Offset and Size for its own index, whatever the
  // handler did to the list; only an item the handler destroyed is skipped.
  bool cleared = false;
  list.SetOnChanged([&](TObject*) {
    // The flag limits this to one Clear. Without it the fourth Add would bring the count back to 2
    // and empty the list again.
    if (list.Count() == 2 && !cleared) {
      cleared = true;
      list.Clear();
    }
  });
  list.InitItems(4, 400);  // the second part is destroyed inside its own Add
  EXPECT_TRUE(cleared);
  // The chunk is 400 / 4 = 100. Parts 0 and 1 are gone, and parts 2 and 3 keep the offsets of
  // their split index, 200 and 300, although they now sit at positions 0 and 1.
  ASSERT_EQ(list.Count(), 2);
  EXPECT_EQ(list.Items(0)->Offset(), 200);
  EXPECT_EQ(list.Items(0)->Size(), 100);
  EXPECT_EQ(list.Items(1)->Offset(), 300);
  EXPECT_EQ(list.Items(1)->Size(), 100);

  // A handler that adds a part of its own: the split still places every part it made.
  TkyResourceStateList other;
  bool added = false;
  other.SetOnChanged([&](TObject*) {
    if (!added) {
      // Set before the nested Add, since that Add raises the event again and would otherwise
      // recurse without end.
      added = true;
      other.Add();  // lands after the first part, as index 1
    }
  });
  other.InitItems(3, 30);
  ASSERT_EQ(other.Count(), 4);
  std::vector<std::pair<std::int64_t, std::int64_t>> parts;
  for (int i = 0; i < other.Count(); ++i)
    parts.emplace_back(other.Items(i)->Offset(), other.Items(i)->Size());
  // The handler's own part stays at 0/0 in position 1. The split goes on by its own index, so the
  // part at position 2 gets offset 10, not 20.
  EXPECT_EQ(parts, (std::vector<std::pair<std::int64_t, std::int64_t>>{{0, 10}, {0, 0}, {10, 10}, {20, 10}}));
}

TEST_F(ResourceStateTest, ItemSettersIgnoreNegativeValuesOnly) {
  struct Row {
    const char* name;
    std::function<void(TkyResourceStateItem&, std::int64_t)> set;
    std::function<std::int64_t(const TkyResourceStateItem&)> get;
  };
  const std::vector<Row> rows = {
      {"Offset", [](auto& i, std::int64_t v) { i.SetOffset(v); }, [](auto& i) { return i.Offset(); }},
      {"Size", [](auto& i, std::int64_t v) { i.SetSize(v); }, [](auto& i) { return i.Size(); }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TkyResourceStateItem* item = list.Add();
    notifications = 0;
    // The value 42 is a marker: it must survive -1 and the minimum, whereas 0 is a valid value and
    // replaces it. These setters belong to the item and raise no list event.
    row.set(*item, 42);
    row.set(*item, -1);
    EXPECT_EQ(row.get(*item), 42);
    row.set(*item, kMin);
    EXPECT_EQ(row.get(*item), 42);
    row.set(*item, 0);
    EXPECT_EQ(row.get(*item), 0);
    row.set(*item, kMax);
    EXPECT_EQ(row.get(*item), kMax);
    EXPECT_EQ(notifications, 0);
  }
}

TEST_F(ResourceStateTest, GetStatusRanksThePartsAndFallsBackToTheCommonStatus) {
  struct Row {
    const char* name;
    std::vector<TkyResourceStatus> items;
    TkyResourceStatus common;
    TkyResourceStatus expected;
  };
  // A running part wins over everything, including the common status. Terminated, failed and
  // errors are also kept against a common status, and errors ranks below the other two. Success
  // and unknown are weak: they give way as soon as the common status is something other than
  // unknown.
  const std::vector<Row> rows = {
      {"process outranks all", {rsSuccess, rsFailed, rsProcess}, rsUnknown, rsProcess},
      {"process outranks the common status", {rsProcess}, rsTerminated, rsProcess},
      {"terminated over errors", {rsErrors, rsTerminated}, rsUnknown, rsTerminated},
      {"failed over errors", {rsErrors, rsFailed}, rsUnknown, rsFailed},
      {"errors over success", {rsSuccess, rsErrors}, rsUnknown, rsErrors},
      {"all success", {rsSuccess, rsSuccess}, rsUnknown, rsSuccess},
      {"all unknown", {rsUnknown, rsUnknown}, rsUnknown, rsUnknown},
      {"success yields to the common status", {rsSuccess, rsSuccess}, rsTerminated, rsTerminated},
      {"unknown and success yield to it", {rsUnknown, rsSuccess}, rsFailed, rsFailed},
      {"a failed part keeps its status", {rsFailed}, rsTerminated, rsFailed},
      {"errors keep their status", {rsErrors}, rsSuccess, rsErrors},
      {"an empty list gives the common status", {}, rsErrors, rsErrors},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TkyResourceStateList l;
    l.InitItems(static_cast<std::int64_t>(row.items.size()), 100);
    for (std::size_t i = 0; i < row.items.size(); ++i)
      l.SetStatus(l.Items(static_cast<int>(i)), row.items[i]);
    l.SetStatus(nullptr, row.common);
    EXPECT_EQ(l.GetStatus(), row.expected);
    EXPECT_EQ(l.CommonStatus(), row.common);
  }
}

TEST_F(ResourceStateTest, SetProcessedOfNoneChangesNoItemButRecomputesTheStatistics) {
  Fill(list, {{rsProcess, 10}, {rsProcess, 20}});
  counter.now = 5000;
  list.SetProcessed(nullptr, 999);
  EXPECT_EQ(list.Items(0)->Processed(), 10);
  EXPECT_EQ(list.Items(1)->Processed(), 20);
  // The reading is taken even without an item, so a null item serves to refresh the statistics and
  // notify.
  EXPECT_EQ(list.LastTick(), 5000);
  EXPECT_EQ(notifications, 1);
}

TEST_F(ResourceStateTest, ClearRestartsTheStatisticsAndTheCommonStatus) {
  Fill(list, {{rsSuccess, 300}});
  list.SetStatus(nullptr, rsTerminated);
  notifications = 0;
  counter.now = 777;
  list.Clear();
  EXPECT_EQ(notifications, 1);
  EXPECT_EQ(list.CommonStatus(), rsUnknown);
  EXPECT_EQ(list.StartTick(), 777);
  // Zero rather than 300: the baseline is taken once the items are gone.
  EXPECT_EQ(list.StartProcessed(), 0);
  EXPECT_EQ(list.Speed(), 0.0);
}

TEST_F(ResourceStateTest, AssignCopiesThePartsAndTheTotalButNotTheCommonStatus) {
  TkyResourceStateList source;
  Fill(source, {{rsSuccess, 100}, {rsFailed, 200}, {rsProcess, 300}}, 900);
  // The split gave this part 300. A different size shows that Assign copies each part's fields
  // instead of splitting the total again.
  source.Items(2)->SetSize(5);
  source.SetStatus(nullptr, rsTerminated);
  Fill(list, {{rsErrors, 50}});
  list.SetStatus(nullptr, rsFailed);
  notifications = 0;
  counter.now = 4242;

  list.Assign(&source);

  ASSERT_EQ(list.Count(), 3);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const TkyResourceStateItem *to = list.Items(i), *from = source.Items(i);
    EXPECT_NE(to, from);
    EXPECT_EQ(to->Collection(), &list);
    EXPECT_EQ(to->Offset(), from->Offset());
    EXPECT_EQ(to->Size(), from->Size());
    EXPECT_EQ(to->Status(), from->Status());
    EXPECT_EQ(to->Processed(), from->Processed());
  }
  EXPECT_EQ(list.TotalSize(), 900);
  EXPECT_EQ(list.CommonStatus(), rsUnknown);
  // The statistics restart before the parts are replaced, so the baseline is the 50 held by the
  // old item, not the 600 of the source.
  EXPECT_EQ(list.StartProcessed(), 50) << "the receiving list's own total before the copy";
  EXPECT_EQ(list.StartTick(), 4242);
  EXPECT_EQ(notifications, 1);
  EXPECT_EQ(source.CommonStatus(), rsTerminated);
  EXPECT_EQ(source.Items(1)->Status(), rsFailed);
}

TEST_F(ResourceStateTest, AssignFromAnEmptyListEmptiesAndRestarts) {
  TkyResourceStateList source;
  // Makes no parts but still stores the total, which the copy has to carry over.
  source.InitItems(0, 5000);
  Fill(list, {{rsProcess, 10}, {rsProcess, 20}}, 30);
  counter.now = 31;
  list.Assign(&source);
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.TotalSize(), 5000);
  EXPECT_EQ(list.StartTick(), 31);
  // Unlike a copy from a filled list, the baseline here is 0 and not the 30 processed before,
  // because the list is emptied first.
  EXPECT_EQ(list.StartProcessed(), 0);
  EXPECT_EQ(notifications, 1);
}

TEST_F(ResourceStateTest, AssignToItselfKeepsThePartsAndTheTotal) {
  Fill(list, {{rsSuccess, 10}, {rsFailed, 20}}, 30);
  // Source and target are the same object, so emptying the target before reading the source would
  // lose the parts.
  list.Assign(&list);
  ASSERT_EQ(list.Count(), 2);
  EXPECT_EQ(list.TotalSize(), 30);
  EXPECT_EQ(list.Items(1)->Status(), rsFailed);
  EXPECT_EQ(list.Items(1)->Processed(), 20);
  EXPECT_EQ(notifications, 1);
}

TEST_F(ResourceStateTest, FailedAssignRaisesConvertErrorAndLosesNothing) {
  TUnrelated unrelated;
  TCollection plain(TCollection::ItemClass<TCollectionItem>());
  plain.Add();
  struct Row {
    const char* name;
    const TPersistent* source;
    const char* message;
  };
  // The first two sources fail at the list level. The plain collection is accepted as a kind of
  // source but its item is not, so that message names the item classes.
  const Row rows[] = {
      {"nil", nullptr, "Cannot assign a nil to a TkyResourceStateList"},
      {"unrelated class", &unrelated, "Cannot assign a TUnrelated to a TkyResourceStateList"},
      {"collection of other items", &plain, "Cannot assign a TCollectionItem to a TkyResourceStateItem"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    counter.now = 10;
    TkyResourceStateList l;
    Fill(l, {{rsSuccess, 100}, {rsProcess, 50}}, 400);
    l.SetStatus(nullptr, rsErrors);
    counter.now = 2010;
    l.SetProcessed(l.Items(0), 200);
    Watch(l);
    notifications = 0;
    // A later time than any recorded one, so a restart or update of the statistics during the
    // failed copy would show in StartTick or LastTick.
    counter.now = 9999;
    try {
      l.Assign(row.source);
      ADD_FAILURE() << "no exception";
    } catch (const EConvertError& e) {
      EXPECT_EQ(e.Message(), row.message);
    }
    ASSERT_EQ(l.Count(), 2);
    EXPECT_EQ(l.TotalSize(), 400);
    EXPECT_EQ(l.Items(0)->Status(), rsSuccess);
    EXPECT_EQ(l.Items(1)->Status(), rsProcess);
    EXPECT_EQ(l.CommonStatus(), rsErrors);
    EXPECT_EQ(l.StartTick(), 10);
    EXPECT_EQ(l.LastTick(), 2010);
    // Start was at tick 10 with nothing processed. The update at 2010 saw 200 + 50 = 250 in 2
    // seconds, which gives 125 per second.
    EXPECT_EQ(l.Speed(), 125.0);
    EXPECT_EQ(notifications, 0);
  }
}

TEST_F(ResourceStateTest, ItemAssignCopiesAnotherItemOnly) {
  TkyResourceStateItem* a = list.Add();
  TkyResourceStateItem* b = list.Add();
  a->SetOffset(5);
  a->SetSize(6);
  list.SetStatus(a, rsErrors);
  // Unlike offset and size, a processed amount may be negative, and the copy has to keep it.
  list.SetProcessed(a, -7);
  notifications = 0;
  b->Assign(a);
  EXPECT_EQ(b->Offset(), 5);
  EXPECT_EQ(b->Size(), 6);
  EXPECT_EQ(b->Status(), rsErrors);
  EXPECT_EQ(b->Processed(), -7);
  EXPECT_EQ(notifications, 0);
  try {
    b->Assign(nullptr);
    FAIL() << "no exception";
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), "Cannot assign a nil to a TkyResourceStateItem");
  }
  TUnrelated unrelated;
  EXPECT_THROW(b->Assign(&unrelated), EConvertError);
}

TEST_F(ResourceStateTest, SixHundredInTwoSecondsIsThreeHundredPerSecond) {
  counter.frequency = 1000;
  Fill(list, {{rsProcess, 100}, {rsProcess, 0}});
  counter.now = 5000;
  list.ResetStatistics();
  EXPECT_EQ(list.StartTick(), 5000);
  EXPECT_EQ(list.StartProcessed(), 100);
  counter.now = 7000;
  // The total becomes 100 + 600 = 700. Minus the baseline of 100 that is 600 over 2000 ticks, or 2
  // seconds at 1000 ticks per second.
  list.SetProcessed(list.Items(1), 600);
  EXPECT_EQ(list.Speed(), 300.0);
  EXPECT_EQ(list.ElapsedTime(), 2.0);
  EXPECT_EQ(list.LastTick(), 7000);
}

TEST_F(ResourceStateTest, NoCounterTimeSinceTheResetGivesSpeedZero) {
  counter.now = 123;
  Fill(list, {{rsProcess, 0}});
  // The clock still stands at 123, so the elapsed time is zero; speed is then defined as 0 instead
  // of dividing by it.
  list.SetProcessed(list.Items(0), 500);
  EXPECT_EQ(list.Speed(), 0.0);
  EXPECT_EQ(list.ElapsedTime(), 0.0);
  EXPECT_EQ(list.LastTick(), 123);
}

TEST_F(ResourceStateTest, WithoutAUsableCounterTheStatisticsStayZeroAndStillNotify) {
  struct Row {
    const char* name;
    bool readingOk;
    std::int64_t frequency;
  };
  const Row rows[] = {
      {"failed reading", false, 1000}, {"frequency 0", true, 0}, {"negative frequency", true, -5}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TkyResourceStateList::ResetCounterFrequencyCache();
    counter.ok = true;
    counter.frequency = 1000;
    counter.now = 1000;
    TkyResourceStateList l;
    Fill(l, {{rsProcess, 0}});
    counter.now = 3000;
    l.SetProcessed(l.Items(0), 100);  // a good update first: LastTick 3000
    ASSERT_EQ(l.LastTick(), 3000);

    // The good update has cached 1000, so without this reset the row's zero or negative frequency
    // would never be asked for.
    TkyResourceStateList::ResetCounterFrequencyCache();
    counter.ok = row.readingOk;
    counter.frequency = row.frequency;
    counter.now = 8000;
    Watch(l);
    notifications = 0;
    l.SetProcessed(l.Items(0), 900);
    EXPECT_EQ(l.Speed(), 0.0);
    EXPECT_EQ(l.ElapsedTime(), 0.0);
    // Speed and elapsed time drop to zero, but the tick of the last good update stays.
    EXPECT_EQ(l.LastTick(), 3000);
    EXPECT_EQ(notifications, 1);
  }
}

TEST_F(ResourceStateTest, FrequencyIsCachedOnceKnownAndAskedAgainWhileZero) {
  counter.frequency = 0;
  EXPECT_EQ(TkyResourceStateList::GetCounterFrequency(), 0);
  EXPECT_EQ(TkyResourceStateList::GetCounterFrequency(), 0);
  // Zero counts as not known yet, so both calls reached the counter.
  EXPECT_EQ(counter.frequencyQueries, 2);

  counter.frequency = 1000;
  EXPECT_EQ(TkyResourceStateList::GetCounterFrequency(), 1000);
  counter.frequency = 5;
  // The cached 1000 hides the change to 5, and the query count stays at 3.
  EXPECT_EQ(TkyResourceStateList::GetCounterFrequency(), 1000);
  EXPECT_EQ(counter.frequencyQueries, 3);
}

TEST_F(ResourceStateTest, SumsAndDifferencesWrapAsTwosComplement) {
  struct Row {
    const char* name;
    std::vector<std::int64_t> processed;
    std::int64_t total;
  };
  // The last row passes through -1, since the maximum plus the minimum is -1, and adding 1 gives
  // 0.
  const std::vector<Row> rows = {
      {"past the maximum", {kMax, 1}, kMin},
      {"below the minimum", {kMin, -1}, kMax},
      {"extremes cancel", {kMax, kMin, 1}, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TkyResourceStateList l;
    l.InitItems(static_cast<std::int64_t>(row.processed.size()), 0);
    for (std::size_t i = 0; i < row.processed.size(); ++i)
      l.SetProcessed(l.Items(static_cast<int>(i)), row.processed[i]);
    EXPECT_EQ(l.GetTotalProcessed(), row.total);
  }

  // Started at the largest amount and tick; one more of each wraps to the smallest,
  // which is still one unit in one second.
  TkyResourceStateList::ResetCounterFrequencyCache();
  counter.frequency = 1;
  Fill(list, {{rsProcess, kMax}});
  counter.now = kMax;
  list.ResetStatistics();
  EXPECT_EQ(list.StartProcessed(), kMax);
  // Minimum minus maximum wraps to 1 in 64 bits, for the tick as well as the amount.
  counter.now = kMin;
  list.SetProcessed(list.Items(0), kMin);
  EXPECT_EQ(list.Speed(), 1.0);
  EXPECT_EQ(list.ElapsedTime(), 1.0);
}

TEST_F(ResourceStateTest, ExtremeAmountsAndTicksGiveFiniteStatistics) {
  struct Row {
    const char* name;
    std::int64_t startTick, now, frequency, amount;
  };
  // In the first row the time is 1/kMax seconds, so the speed is about kMax squared, 8.5e37, which
  // a double still holds. In the last row the tick difference wraps to -1 instead of covering the
  // whole range.
  const Row rows[] = {
      {"huge amount in one tick of the fastest counter", 0, 1, kMax, kMax},
      {"negative amount", 0, 1, kMax, kMin},
      {"counter ran backwards", kMax, 0, 1, 100},
      {"whole range of ticks", kMin, kMax, 1, kMax},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TkyResourceStateList::ResetCounterFrequencyCache();
    counter.frequency = row.frequency;
    counter.now = row.startTick;
    TkyResourceStateList l;
    Fill(l, {{rsProcess, 0}});
    counter.now = row.now;
    l.SetProcessed(l.Items(0), row.amount);
    EXPECT_TRUE(std::isfinite(l.Speed()));
    EXPECT_TRUE(std::isfinite(l.ElapsedTime()));
    // Zero is the result for an unusable counter or no elapsed time, so these extremes must not be
    // mistaken for either.
    EXPECT_NE(l.Speed(), 0.0);
  }
}

// Uses no fixture, because the fixture would already have replaced the standard counter with a
// fake.
TEST(HighResCounter, DefaultIsMonotonicNanosecondsAndInstalledCountersAreRestored) {
  IHighResCounter& standard = HighResCounter();
  std::int64_t first = 0, second = 0;
  ASSERT_TRUE(standard.Query(first));
  ASSERT_TRUE(standard.Query(second));
  EXPECT_GE(second, first);
  EXPECT_EQ(standard.Frequency(), 1'000'000'000);
  {
    TFakeCounter fake;
    // Declared after the fake, so the scope ends first and puts the standard counter back while
    // the fake still exists.
    TScopedHighResCounter scope(fake);
    EXPECT_EQ(&HighResCounter(), &fake);
  }
  EXPECT_EQ(&HighResCounter(), &standard);
}

TEST_F(ResourceStateTest, SetTotalSizeStoresWholeAmountsAndNotifiesOutsideABatch) {
  list.InitItems(2, 10);
  notifications = 0;
  const std::uint64_t before = list.ChangeStamp();
  list.SetTotalSize(25);
  EXPECT_EQ(list.TotalSize(), 25);
  EXPECT_NE(list.ChangeStamp(), before);
  EXPECT_EQ(notifications, 1);
  // A negative total is ignored without an event, although InitItems stores one as given.
  list.SetTotalSize(-1);
  EXPECT_EQ(list.TotalSize(), 25);
  EXPECT_EQ(notifications, 1);

  list.BeginUpdate();
  // Inside the batch the event is held back, and EndUpdate then raises it once.
  list.SetTotalSize(kMax);
  EXPECT_EQ(notifications, 1);
  list.EndUpdate();
  EXPECT_EQ(list.TotalSize(), kMax);
  EXPECT_EQ(notifications, 2);
  // The parts stay as they were.
  EXPECT_EQ(list.Items(1)->Offset(), 5);
  // The split of 10 into 5 and 5 is not redone when the total changes, so the sizes of the parts
  // need not add up to TotalSize.
  EXPECT_EQ(list.Items(1)->Size(), 5);
}
